// Memory for strip blocks, with the blocks given back kept for reuse.
#include "BlockMemory.h"

#include <cstdlib>
#include <cstring>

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
// found as if it had been freed. Plain storage without a destructor, so that the library's
// unload, which runs after static destructors, still finds the blocks to free.
uint8_t* kept[MAXIMUM_KEPT_BLOCKS];
size_t keptCount = 0;

}

uint8_t* TakeBlockMemory(bool& zeroed)
{
    if (keptCount == 0) {
        zeroed = true;
        return static_cast<uint8_t*>(std::calloc(1, BLOCK_BYTES));
    }
    uint8_t* block = kept[--keptCount];
    BLOCK_UNPOISON(block);
    std::memset(block + STRIP_BLOCK_SIZE, 0, CACHE_BLOCK_SLACK);
    zeroed = false;
    return block;
}

void GiveBackBlockMemory(uint8_t* block)
{
    if (!block)
        return;
    if (keptCount == MAXIMUM_KEPT_BLOCKS) {
        std::free(block);
        return;
    }
    kept[keptCount++] = block;
    BLOCK_POISON(block);
}

void FreeKeptBlockMemory()
{
    while (keptCount > 0) {
        uint8_t* block = kept[--keptCount];
        BLOCK_UNPOISON(block);
        std::free(block);
    }
}
