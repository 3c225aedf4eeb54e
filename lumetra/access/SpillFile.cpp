// The spill store, its file and its block map.
#include "SpillFile.h"

#include "PositionedIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "BlockMemory.h"
#include "lumetra.h"

namespace {

constexpr uint16_t BLOCK_OWNED = 1;
constexpr uint16_t BLOCK_WRITTEN = 2; // written since it was last claimed

// The blocks kept in memory, by block number (nullptr until first written), and the file that
// takes every other block at its offset, blockNumber * STRIP_BLOCK_SIZE. The table is plain
// memory, which the library's unload (after static destructors) can still give back.
struct SpillStore
{
    uint8_t** memory = nullptr;
    uint32_t memoryBlocks = 0;
    std::string folder;
    int descriptor = -1;
};

struct SpillBlockMap
{
    uint16_t* bits = nullptr;  // one entry per block handed out so far: BLOCK_OWNED, BLOCK_WRITTEN
    int32_t count = 0;
    int32_t freeHint = 0;      // no free block lies below it
};

SpillStore store;
SpillBlockMap blockMap;

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

off_t BlockOffset(uint32_t blockNumber)
{
    return off_t(blockNumber) * STRIP_BLOCK_SIZE;
}

// Creates the spill file; its name is removed at once, so that nothing is left behind when the
// process is killed.
bool CreateSpillFile()
{
    std::string path = store.folder + "/ZQXXXXXX";
    int descriptor = ::mkostemp(path.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::unlink(path.c_str());
    store.descriptor = descriptor;
    return true;
}

// The block's memory, taken on its first write; nullptr when it lives in the file.
uint8_t* MemoryBlock(uint32_t blockNumber, bool writing)
{
    if (blockNumber >= store.memoryBlocks)
        return nullptr;
    uint8_t*& block = store.memory[blockNumber];
    if (!block && writing) {
        bool zeroed;
        block = TakeBlockMemory(zeroed);
    }
    return block;
}

int32_t FindFreeSpillBlock()
{
    for (int32_t block = blockMap.freeHint; block < blockMap.count; ++block)
        if (!(blockMap.bits[block] & BLOCK_OWNED))
            return block;
    return -1;
}

bool GrowSpillBlockMap(int32_t more)
{
    if (more > INT32_MAX - blockMap.count)
        return false;
    int32_t count = blockMap.count + more;
    auto* bits = static_cast<uint16_t*>(std::realloc(blockMap.bits, size_t(count) * sizeof(uint16_t)));
    if (!bits)
        return false;
    std::memset(bits + blockMap.count, 0, size_t(more) * sizeof(uint16_t));
    blockMap.bits = bits;
    blockMap.count = count;
    return true;
}

bool SpillBlockWritten(uint32_t blockNumber)
{
    return blockNumber < uint32_t(blockMap.count) && (blockMap.bits[blockNumber] & BLOCK_WRITTEN);
}

}

bool PrepareSpillStore(int32_t memoryBlocks)
{
    CloseSpillStore();
    store.folder = TemporaryFolder();
    if (::access(store.folder.c_str(), W_OK | X_OK) != 0)
        return false;
    memoryBlocks = std::max(memoryBlocks, SPILL_MEMORY_MINIMUM_BLOCKS);
    store.memory = static_cast<uint8_t**>(std::calloc(size_t(memoryBlocks), sizeof(uint8_t*)));
    store.memoryBlocks = store.memory ? uint32_t(memoryBlocks) : 0;
    return true;
}

void CloseSpillStore()
{
    for (uint32_t block = 0; block < store.memoryBlocks; ++block)
        GiveBackBlockMemory(store.memory[block]);
    std::free(store.memory);
    store.memory = nullptr;
    store.memoryBlocks = 0;
    if (store.descriptor >= 0)
        ::close(store.descriptor);
    store.descriptor = -1;
}

bool SpillFileIsOpen()
{
    return store.descriptor >= 0;
}

int32_t ReadSpillBlock(uint8_t* block, uint32_t blockNumber, uint8_t blank)
{
    // A block never written since it was claimed may still hold a closed image's strip.
    if (!SpillBlockWritten(blockNumber)) {
        std::memset(block, blank, STRIP_BLOCK_SIZE);
        return 0;
    }
    if (const uint8_t* memory = MemoryBlock(blockNumber, false)) {
        std::memcpy(block, memory, STRIP_BLOCK_SIZE);
        return 0;
    }
    const bool read = SpillFileIsOpen() && ReadWholeAt(store.descriptor, BlockOffset(blockNumber), block, STRIP_BLOCK_SIZE);
    return read ? 0 : LIB_ERR_SPILL_OPEN;
}

// The written mark is set only once the whole block has reached memory or the file.
int32_t WriteSpillBlock(const uint8_t* block, uint32_t blockNumber)
{
    if (uint8_t* memory = MemoryBlock(blockNumber, true)) {
        std::memcpy(memory, block, STRIP_BLOCK_SIZE);
    } else {
        if (!SpillFileIsOpen() && !CreateSpillFile())
            return LIB_ERR_SPILL_OPEN;
        if (!WriteWholeAt(store.descriptor, BlockOffset(blockNumber), block, STRIP_BLOCK_SIZE))
            return LIB_ERR_SPILL_WRITE;
    }
    if (blockNumber < uint32_t(blockMap.count))
        blockMap.bits[blockNumber] |= BLOCK_WRITTEN;
    return 0;
}

bool IsSpillFailure(int32_t code)
{
    return code == LIB_ERR_SPILL_WRITE || code == LIB_ERR_SPILL_OPEN;
}

int32_t ClaimSpillBlocks(uint32_t* entries, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t block = FindFreeSpillBlock();
        if (block < 0 && GrowSpillBlockMap(count - i))
            block = FindFreeSpillBlock();
        if (block < 0) {
            for (int32_t given = 0; given < i; ++given)
                ReleaseSpillBlock(entries[given]);
            return LIB_ERR_MEMORY;
        }
        blockMap.bits[block] = BLOCK_OWNED;
        blockMap.freeHint = block;
        entries[i] = uint32_t(block);
    }
    return 1;
}

void ReleaseSpillBlock(uint32_t blockNumber)
{
    if (blockNumber >= uint32_t(blockMap.count))
        return;
    blockMap.bits[blockNumber] &= uint16_t(~BLOCK_OWNED);
    if (int32_t(blockNumber) < blockMap.freeHint)
        blockMap.freeHint = int32_t(blockNumber);
}

void FreeSpillBlockMap()
{
    std::free(blockMap.bits);
    blockMap = SpillBlockMap();
}
