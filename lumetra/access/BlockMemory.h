// Memory for strip blocks: the cache pool's blocks and the spill store's blocks in memory. A
// block given back is kept for the next taker, so that opening one page after another does
// not ask the system for fresh pages (and fault them in) every time.
#pragma once

#include <cstdint>

// Bytes of slack after the STRIP_BLOCK_SIZE bytes of every block (zero whenever a block is
// taken), so that a decoder that looks a few bytes ahead of its position never leaves it.
constexpr int32_t CACHE_BLOCK_SLACK = 16;

// A block of STRIP_BLOCK_SIZE + CACHE_BLOCK_SLACK bytes, or nullptr when memory is short. `zeroed`
// tells whether its first STRIP_BLOCK_SIZE bytes are zero; a kept block holds what it held.
uint8_t* TakeBlockMemory(bool& zeroed);
// Gives a block back; it is kept for a later taker while few are kept, else freed.
void GiveBackBlockMemory(uint8_t* block);
// Frees every kept block (library unload).
void FreeKeptBlockMemory();
