// The strip cache: a small pool of STRIP_BLOCK_SIZE memory blocks that holds the strips being
// worked on and lends blocks as scratch memory (cache ids); everything else lives in the
// spill file. The exports LIBCacheAllocate, LIBLockCacheID, LIBUnlockCacheID and
// LIBCacheDeAllocate lend and return scratch blocks.
#pragma once

#include <cstdint>

#include "SpillFile.h"

// Bytes of slack after the STRIP_BLOCK_SIZE bytes of every cache block (zero when the block is
// obtained), so that a decoder that looks a few bytes ahead of its position never leaves it.
constexpr int32_t CACHE_BLOCK_SLACK = 16;

// Cache entry states.
constexpr uint16_t CE_IN_USE = 1;   // pinned: holds a strip or scratch data still needed
constexpr uint16_t CE_LOCKED = 2;   // at least one lock is outstanding
constexpr uint16_t CE_DIRTY = 4;    // the strip differs from its copy in the spill file
constexpr uint16_t CE_DISABLED = 8; // the reserved block while it has no memory

// Sets the pool and the spill file up unless a pool exists; returns the blocks obtained, 0
// on failure.
int32_t SetUpCache();
// Frees the pool and deletes the spill file; returns 1, or 0 while images are open.
int32_t TearDownCache();
// Tears the pool down when no image is open and LIBEnforceCacheAlloc did not ask to keep it,
// so that a failed open leaves no spill file behind.
void ReleaseIdleCache();
// Number of active blocks that nobody holds (each can take a strip or a cache id).
int32_t FreeCacheBlocks();

// Forgets every cached strip of an image without writing changes back.
void DropImageStrips(int32_t handle);

// Give the reserved block memory for the time of a rotation, and take it back; 1 or 0.
int32_t EnableReservedBlock();
int32_t DisableReservedBlock();

// Writes a finished strip's STRIP_BLOCK_SIZE bytes to its home block in the spill file;
// returns 0, LIB_ERR_SPILL_WRITE on a short write, LIB_ERR_SPILL_OPEN without a spill file,
// or LIB_ERR_ARGUMENT when the image has no such strip.
int32_t WriteStripToSpill(int32_t handle, int32_t strip, int32_t plane, const uint8_t* block);
