// The entries of the strip cache and the operations on them that the cache and the strip
// exports share.
#pragma once

#include <cstdint>

struct CacheEntry
{
    uint8_t* memory;    // STRIP_BLOCK_SIZE bytes plus slack; none while disabled
    int32_t owner;      // 0 = nothing, an image handle, or CACHE_OWNER_LENT
    int32_t strip;
    int32_t plane;
    uint16_t state;     // CE_ bits
    int32_t lockCount;
    uint16_t age;       // larger is more recent
    uint32_t home;      // spill block of the strip held
    bool unzeroed;      // memory kept from an earlier pool, cleared when first locked
};

// Owner of a block lent through LIBCacheAllocate.
constexpr int32_t CACHE_OWNER_LENT = -2;
// Owner argument of FindCacheEntry that matches every owner but 0.
constexpr int32_t ANY_OWNER = -1;
// State mask of FindCacheEntry that matches every state.
constexpr uint16_t ANY_STATE = 0xFFFF;

bool CacheIsSetUp();
// Number of entries that searches cover, from the start of the table.
int32_t ActiveCacheEntries();
CacheEntry& CacheEntryAt(int32_t index);
// The first active entry that matches; strip or plane -1 match any value.
int32_t FindCacheEntry(int32_t owner, int32_t strip, int32_t plane, uint16_t stateMask);

// Advances the age counter and gives the entry the new stamp.
void StampCacheEntry(int32_t index);
// Pins and locks; returns the block's memory.
uint8_t* LockCacheBlock(int32_t index);
// Returns 1 when no lock remains, 0 when locks remain, -1 when it was not locked.
int32_t UnlockCacheBlock(int32_t index);
// Unlocks once and unpins when no lock remains; returns 1 when unpinned, else 0.
int32_t ReleaseCacheBlock(int32_t index);
// Writes a dirty strip to its home in the spill store and unpins the entry if unlocked; returns
// 0, or the spill store's code with the entry left dirty.
int32_t WriteBackCacheBlock(int32_t index);
// The least recently used evictable entry; when it is dirty, every dirty entry is written back
// first. LIB_ERR_CACHE when none is evictable, the spill store's code when a write-back fails.
int32_t ChooseVictim();
