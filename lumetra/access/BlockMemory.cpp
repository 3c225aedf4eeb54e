// Memory for strip blocks, with the blocks given back kept for reuse.
#include "BlockMemory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "lumetra.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BLOCK_POISON(block) ASAN_POISON_MEMORY_REGION(block, BLOCK_BYTES)
#define BLOCK_UNPOISON(block) ASAN_UNPOISON_MEMORY_REGION(block, BLOCK_BYTES)
#else
#define BLOCK_POISON(block) ((void)(block))
#define BLOCK_UNPOISON(block) ((void)(block))
#endif

namespace {

constexpr size_t BLOCK_BYTES = STRIP_BLOCK_SIZE + CACHE_BLOCK_SLACK;
// At most this many blocks (8 MB) are kept: a pool and a spill store of a fine page many
// times over, while a wild cache size does not pin its memory for the life of the process.
constexpr size_t MAXIMUM_KEPT_BLOCKS = 512;

// A kept block is poisoned for the address sanitizer, so that a use after its return is
// found as if it had been freed.
std::vector<uint8_t*> kept;

}

uint8_t* TakeBlockMemory(bool& zeroed)
{
    if (kept.empty()) {
        zeroed = true;
        return static_cast<uint8_t*>(std::calloc(1, BLOCK_BYTES));
    }
    uint8_t* block = kept.back();
    kept.pop_back();
    BLOCK_UNPOISON(block);
    std::memset(block + STRIP_BLOCK_SIZE, 0, CACHE_BLOCK_SLACK);
    zeroed = false;
    return block;
}

void GiveBackBlockMemory(uint8_t* block)
{
    if (!block)
        return;
    if (kept.size() >= MAXIMUM_KEPT_BLOCKS) {
        std::free(block);
        return;
    }
    kept.push_back(block);
    BLOCK_POISON(block);
}

void FreeKeptBlockMemory()
{
    for (uint8_t* block : kept) {
        BLOCK_UNPOISON(block);
        std::free(block);
    }
    kept.clear();
    kept.shrink_to_fit();
}
