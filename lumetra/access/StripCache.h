// The strip cache: a small pool of STRIP_BLOCK_SIZE memory blocks that holds the strips being
// worked on and lends blocks as scratch memory (cache ids); everything else lives in the
// spill store. The exports LIBCacheAllocate, LIBLockCacheID, LIBUnlockCacheID and
// LIBCacheDeAllocate lend and return scratch blocks. When no block can be had, the operations
// return why: LIB_ERR_CACHE when every block is pinned, the spill store's code when a changed
// strip could not be written to the spill file to free one.
#pragma once

#include <cstdint>

#include "BlockMemory.h"

// Cache entry states.
constexpr uint16_t CE_IN_USE = 1;   // pinned: holds a strip or scratch data still needed
constexpr uint16_t CE_LOCKED = 2;   // at least one lock is outstanding
constexpr uint16_t CE_DIRTY = 4;    // the strip differs from its copy in the spill store
constexpr uint16_t CE_DISABLED = 8; // the reserved block while it has no memory

// Sets the pool and the spill store up unless a pool exists; returns the blocks obtained, 0
// on failure.
int32_t SetUpCache();
// Frees the pool and the spill store (deleting the spill file); the caller makes sure that no
// image is open.
void TearDownCache();
// Whether LIBEnforceCacheAlloc asked to keep the pool while no image is open.
bool CacheIsEnforced();
// Number of active blocks that nobody holds (each can take a strip or a cache id).
int32_t FreeCacheBlocks();

// Forgets every cached strip of an image without writing changes back.
void DropImageStrips(int32_t handle);

// Writes the changed strips of one image (or of all, for handle 0) to the spill store; returns 1,
// or the spill store's code when one cannot be written (it stays changed in the cache).
int32_t WriteBackChangedStrips(int32_t handle);

// Give the reserved block memory for the time of a rotation, and take it back; 1 or 0.
int32_t EnableReservedBlock();
int32_t DisableReservedBlock();
