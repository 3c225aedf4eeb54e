// The strip cache: the pool of blocks, their entries, eviction, and the cache exports.
#include "StripCache.h"

#include <cstdlib>
#include <cstring>

#include "BlockMemory.h"
#include "CacheEntries.h"
#include "SpillFile.h"
#include "lumetra.h"

namespace {

// The smallest pool: two active blocks and the reserved one.
constexpr int32_t MINIMUM_POOL_BLOCKS = 3;
// The largest pool a host can ask for (256 MB), so that a wild size cannot take all memory.
constexpr int32_t MAXIMUM_POOL_BLOCKS = 16384;
// When the counter reaches this value, StampCacheEntry restarts it at 1 and sets every active
// entry's age to 1. After that, all ages tie, and ChooseVictim takes the lowest index among them.
constexpr uint16_t AGE_WRAP = 32766;

// The single pool behind every export. Every search loop covers indices 0 to active - 1, so the
// reserved entry, kept at the last index, stays out of searches while it is disabled.
struct CachePool
{
    CacheEntry* entries = nullptr;
    int32_t obtained = 0;       // entries in the table, the reserved one included
    int32_t active = 0;         // entries that searches cover
    int32_t reserved = -1;      // index of the reserved entry, or -1
    // Set by LIBSetCacheSize and kept across FreePool, so that each new set-up asks for the same
    // number of blocks.
    int32_t requestedBlocks = 0;
    // These counts are only stored and reported back by LIBGetCacheSize; nothing here obtains
    // memory for them.
    int32_t emsBlocks = 0;
    int32_t xmsBlocks = 0;
    bool enforced = false;
};

CachePool pool;
// This lives outside CachePool, so FreePool's reset leaves it alone.
uint16_t ageCounter = 0;  // survives tear-down

// An entry with a block of memory; a block kept from an earlier pool is cleared when it is
// first locked, so every block starts zero-filled as a new one does.
CacheEntry EntryWithMemory(uint8_t* memory, bool zeroed)
{
    CacheEntry entry{memory};
    // Marks memory that LockCacheBlock must clear on its first lock. CacheEntry{memory} leaves
    // every other field at its default.
    entry.unzeroed = !zeroed;
    return entry;
}

// Obtains up to `count` more blocks, stopping at the first that memory refuses.
void ObtainBlocks(int32_t count)
{
    for (int32_t i = 0; i < count && pool.obtained < MAXIMUM_POOL_BLOCKS; ++i) {
        // The table grows by one entry before the block is taken. If TakeBlockMemory then fails,
        // the extra slot stays unused, because obtained counts only entries that got memory.
        auto* entries = static_cast<CacheEntry*>(std::realloc(pool.entries, size_t(pool.obtained + 1) * sizeof(CacheEntry)));
        if (!entries)
            return;
        pool.entries = entries;
        bool zeroed;
        uint8_t* memory = TakeBlockMemory(zeroed);
        if (!memory)
            return;
        pool.entries[pool.obtained++] = EntryWithMemory(memory, zeroed);
    }
}

void FreePool()
{
    for (int32_t i = 0; i < pool.obtained; ++i)
        GiveBackBlockMemory(pool.entries[i].memory);
    std::free(pool.entries);
    // Everything but the requested size returns to its defaults.
    int32_t requested = pool.requestedBlocks;
    pool = CachePool();
    pool.requestedBlocks = requested;
    CloseSpillStore();
}

// With the minimum pool, the last block becomes the reserved one, without memory until a
// rotation enables it.
void FinishSetUp()
{
    // Only a pool of exactly MINIMUM_POOL_BLOCKS gets a reserved entry. For example, with 3
    // obtained, the reserved index is 2 and active is 2.
    pool.active = pool.obtained;
    if (pool.obtained != MINIMUM_POOL_BLOCKS)
        return;
    pool.reserved = pool.obtained - 1;
    CacheEntry& reserved = pool.entries[pool.reserved];
    GiveBackBlockMemory(reserved.memory);
    reserved = CacheEntry{nullptr};
    reserved.state = CE_DISABLED;
    --pool.active;
}

void ClearCacheEntry(CacheEntry& entry)
{
    // Resets every field to its default except the memory and its pending zero-fill flag. The
    // block's bytes are not wiped.
    entry = EntryWithMemory(entry.memory, !entry.unzeroed);
}

bool IsLentBlock(int32_t cacheId)
{
    return cacheId >= 0 && cacheId < pool.active && pool.entries[cacheId].owner == CACHE_OWNER_LENT;
}

bool IsEvictable(const CacheEntry& entry)
{
    // Dirty entries can still be evicted; ChooseVictim writes them back before handing one out.
    return !(entry.state & (CE_IN_USE | CE_LOCKED | CE_DISABLED));
}

}

// The spill store keeps as many blocks in memory as the pool has (and at least
// SPILL_MEMORY_MINIMUM_BLOCKS), so a page that fits never touches the spill file. Set-up fails when the temporary folder could not take
// the file.
int32_t SetUpCache()
{
    // A pool that already exists is returned as it stands, not rebuilt.
    if (pool.obtained > 0)
        return pool.obtained;
    ObtainBlocks(pool.requestedBlocks);
    // With the default request of 0 nothing is obtained. The partial pool is then freed and
    // exactly the minimum is tried, which gives a 3-block pool with a reserved entry.
    if (pool.obtained < MINIMUM_POOL_BLOCKS) {
        FreePool();
        ObtainBlocks(MINIMUM_POOL_BLOCKS);
        if (pool.obtained < MINIMUM_POOL_BLOCKS) {
            FreePool();
            return 0;
        }
    }
    // The count passed here includes the block that FinishSetUp will reserve.
    if (!PrepareSpillStore(pool.obtained)) {
        FreePool();
        return 0;
    }
    FinishSetUp();
    return pool.obtained;
}

void TearDownCache()
{
    FreePool();
}

bool CacheIsEnforced()
{
    return pool.enforced;
}

int32_t FreeCacheBlocks()
{
    int32_t free = 0;
    for (int32_t i = 0; i < pool.active; ++i)
        if (!(pool.entries[i].state & CE_IN_USE))
            ++free;
    return free;
}

void DropImageStrips(int32_t handle)
{
    // Dirty strips are discarded here without any write-back.
    for (int32_t i = 0; i < pool.active; ++i)
        if (pool.entries[i].owner == handle)
            ClearCacheEntry(pool.entries[i]);
}

int32_t WriteBackChangedStrips(int32_t handle)
{
    for (int32_t i = 0; i < pool.active; ++i) {
        const CacheEntry& entry = pool.entries[i];
        // Handle 0 selects every entry whose owner is above 0. The loop stops at the first failed
        // write, and strips written before that stay clean.
        bool ofImage = handle == 0 ? entry.owner > 0 : entry.owner == handle;
        if (ofImage && (entry.state & CE_DIRTY)) {
            int32_t written = WriteBackCacheBlock(i);
            if (written < 0)
                return written;
        }
    }
    return 1;
}

int32_t EnableReservedBlock()
{
    // Returns 1 both when the reserved block is already enabled and when the pool has no reserved
    // entry.
    if (pool.active == pool.obtained)
        return 1;
    bool zeroed;
    uint8_t* memory = TakeBlockMemory(zeroed);
    if (!memory)
        return 0;
    pool.entries[pool.reserved] = EntryWithMemory(memory, zeroed);
    ++pool.active;
    return 1;
}

int32_t DisableReservedBlock()
{
    // Fails unless a reserved entry exists and is currently enabled.
    if (pool.reserved < 0 || pool.active != pool.obtained)
        return 0;
    CacheEntry& reserved = pool.entries[pool.reserved];
    if (reserved.state & (CE_IN_USE | CE_LOCKED))
        return 0;
    // A strip held in the reserved block is written out first. If the write fails, the block stays
    // enabled.
    if ((reserved.state & CE_DIRTY) && WriteBackCacheBlock(pool.reserved) < 0)
        return 0;
    GiveBackBlockMemory(reserved.memory);
    reserved = CacheEntry{nullptr};
    reserved.state = CE_DISABLED;
    --pool.active;
    return 1;
}

bool CacheIsSetUp()
{
    return pool.obtained > 0;
}

int32_t ActiveCacheEntries()
{
    return pool.active;
}

CacheEntry& CacheEntryAt(int32_t index)
{
    return pool.entries[index];
}

int32_t FindCacheEntry(int32_t owner, int32_t strip, int32_t plane, uint16_t stateMask)
{
    for (int32_t i = 0; i < pool.active; ++i) {
        const CacheEntry& entry = pool.entries[i];
        // ANY_OWNER matches any occupied entry, and -1 is a wildcard for strip or plane. The first
        // match by index is returned.
        bool ownerMatches = owner == ANY_OWNER ? entry.owner != 0 : entry.owner == owner;
        bool stateMatches = stateMask == ANY_STATE || (entry.state & stateMask);
        if (ownerMatches && stateMatches && (strip == -1 || entry.strip == strip) && (plane == -1 || entry.plane == plane))
            return i;
    }
    return -1;
}

void StampCacheEntry(int32_t index)
{
    if (ageCounter == AGE_WRAP) {
        ageCounter = 1;
        for (int32_t i = 0; i < pool.active; ++i)
            pool.entries[i].age = 1;
    } else {
        ++ageCounter;
    }
    pool.entries[index].age = ageCounter;
}

uint8_t* LockCacheBlock(int32_t index)
{
    CacheEntry& entry = pool.entries[index];
    // Clearing is deferred to the first lock, as EntryWithMemory arranges.
    if (entry.unzeroed) {
        std::memset(entry.memory, 0, STRIP_BLOCK_SIZE);
        entry.unzeroed = false;
    }
    // Locks nest, and each one makes the entry the youngest.
    ++entry.lockCount;
    entry.state |= CE_IN_USE | CE_LOCKED;
    StampCacheEntry(index);
    return entry.memory;
}

int32_t UnlockCacheBlock(int32_t index)
{
    CacheEntry& entry = pool.entries[index];
    // Returns -1 for an unlock with no matching lock, 0 while other locks remain, and 1 when the
    // last lock is released.
    if (entry.lockCount <= 0)
        return -1;
    if (--entry.lockCount > 0)
        return 0;
    entry.state &= uint16_t(~CE_LOCKED);
    return 1;
}

int32_t ReleaseCacheBlock(int32_t index)
{
    CacheEntry& entry = pool.entries[index];
    // Only one lock is dropped. If others remain, the entry stays in use and 0 is returned.
    if ((entry.state & CE_LOCKED) && UnlockCacheBlock(index) == 0)
        return 0;
    entry.state &= uint16_t(~CE_IN_USE);
    return 1;
}

int32_t WriteBackCacheBlock(int32_t index)
{
    CacheEntry& entry = pool.entries[index];
    int32_t written = WriteSpillBlock(entry.memory, entry.home);
    // WriteSpillBlock returns 0 on success, so the entry stays dirty on failure. CE_IN_USE is
    // cleared either way when the entry is unlocked.
    if (written == 0)
        entry.state &= uint16_t(~CE_DIRTY);
    if (!(entry.state & CE_LOCKED))
        entry.state &= uint16_t(~CE_IN_USE);
    StampCacheEntry(index);
    return written;
}

int32_t ChooseVictim()
{
    int32_t victim = -1;
    // Picks the oldest evictable entry, taking the first index when ages tie.
    for (int32_t i = 0; i < pool.active; ++i)
        if (IsEvictable(pool.entries[i]) && (victim < 0 || pool.entries[i].age < pool.entries[victim].age))
            victim = i;
    if (victim < 0)
        return LIB_ERR_CACHE;
    // A dirty victim causes every dirty active entry to be written back, not just the victim. Each
    // write also clears CE_IN_USE on unlocked entries and restamps their ages.
    if (pool.entries[victim].state & CE_DIRTY)
        for (int32_t i = 0; i < pool.active; ++i)
            if (pool.entries[i].state & CE_DIRTY) {
                int32_t written = WriteBackCacheBlock(i);
                if (written < 0)
                    return written;
            }
    return victim;
}

int32_t LIBEMSSize()
{
    return 0;
}

int32_t LIBConventionalSize()
{
    return LIBEMSSize();
}

int32_t LIBXMSSize()
{
    // Reports that no XMS exists.
    return LIB_ERR_NO_XMS;
}

int32_t LIBSetCacheSize(int32_t conventional, int32_t ems, int32_t xms)
{
    // Sizes come in units of which 16 make one block; the remainder is dropped. For example, 1000
    // gives 62 blocks, which LIBGetCacheSize reports back as 992. The new size applies only to the
    // next pool SetUpCache builds.
    pool.requestedBlocks = conventional >> 4;
    pool.emsBlocks = ems >> 4;
    pool.xmsBlocks = xms >> 4;
    return 0;
}

int32_t LIBGetCacheSize(int32_t* conventional, int32_t* ems, int32_t* xms)
{
    if (conventional)
        *conventional = pool.requestedBlocks * 16;
    if (ems)
        *ems = pool.emsBlocks * 16;
    if (xms)
        *xms = pool.xmsBlocks * 16;
    // The total includes the reserved entry even while it has no memory.
    return pool.obtained * 16;
}

int32_t LIBEnforceCacheAlloc()
{
    int32_t obtained = SetUpCache();
    // The enforced flag is set only when set-up succeeds.
    if (obtained > 0)
        pool.enforced = true;
    return obtained;
}

int32_t LIBCacheAllocate()
{
    int32_t victim = ChooseVictim();
    if (victim < 0)
        return victim;
    CacheEntry& entry = pool.entries[victim];
    // The victim's previous strip is simply taken over; a dirty one was already written back in
    // ChooseVictim. The lent block starts in use and unlocked.
    entry.owner = CACHE_OWNER_LENT;
    entry.home = 0;
    entry.strip = 0;
    entry.plane = 0;
    entry.lockCount = 0;
    entry.state = CE_IN_USE;
    return victim;
}

intptr_t LIBLockCacheID(int32_t cacheId)
{
    if (!IsLentBlock(cacheId))
        return LIB_ERR_ARGUMENT;
    return reinterpret_cast<intptr_t>(LockCacheBlock(cacheId));
}

int32_t LIBUnlockCacheID(int32_t cacheId)
{
    if (!IsLentBlock(cacheId))
        return LIB_ERR_ARGUMENT;
    return UnlockCacheBlock(cacheId);
}

int32_t LIBCacheDeAllocate(int32_t cacheId)
{
    // A negative id is passed straight back, so a failed LIBCacheAllocate result can be handed
    // here unchanged.
    if (cacheId < 0)
        return cacheId;
    if (!IsLentBlock(cacheId))
        return LIB_ERR_ARGUMENT;
    ClearCacheEntry(pool.entries[cacheId]);
    return 1;
}
