// The spill file and its block map.
#include "SpillFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "lumetra.h"

namespace {

constexpr uint16_t BLOCK_OWNED = 1;
constexpr uint16_t BLOCK_WRITTEN = 2; // written since it was last claimed

// Blocks move between memory and the spill file through a shared mapping of the file, which
// grows (with its disk space reserved first, so that writing to it cannot fault) as blocks
// further on are written.
struct SpillFile
{
    int descriptor = -1;
    uint8_t* mapping = nullptr;
    size_t mapped = 0; // bytes of the file mapped (and reserved)
};

// The file grows in steps of at least this many blocks, and at least doubles.
constexpr size_t SPILL_GROWTH_BLOCKS = 64;

struct SpillBlockMap
{
    uint16_t* bits = nullptr;  // one entry per block handed out so far: BLOCK_OWNED, BLOCK_WRITTEN
    int32_t count = 0;
    int32_t freeHint = 0;      // no free block lies below it
};

SpillFile spill;
SpillBlockMap blockMap;

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

int64_t BlockOffset(uint32_t blockNumber)
{
    return int64_t(blockNumber) * STRIP_BLOCK_SIZE;
}

// Maps the file up to and including block `blockNumber`; false when the disk space or the
// mapping cannot be had.
bool MapThrough(uint32_t blockNumber)
{
    const size_t needed = (size_t(blockNumber) + 1) * STRIP_BLOCK_SIZE;
    if (needed <= spill.mapped)
        return true;
    const size_t size = std::max({needed, spill.mapped * 2, SPILL_GROWTH_BLOCKS * STRIP_BLOCK_SIZE});
    if (::posix_fallocate(spill.descriptor, 0, off_t(size)) != 0)
        return false;
    void* mapping = spill.mapping
                        ? ::mremap(spill.mapping, spill.mapped, size, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, spill.descriptor, 0);
    if (mapping == MAP_FAILED)
        return false;
    spill.mapping = static_cast<uint8_t*>(mapping);
    spill.mapped = size;
    return true;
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

}

bool CreateSpillFile()
{
    DeleteSpillFile();
    std::string path = TemporaryFolder() + "/ZQXXXXXX";
    int descriptor = ::mkostemp(path.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::unlink(path.c_str());
    spill.descriptor = descriptor;
    return true;
}

void DeleteSpillFile()
{
    if (!SpillFileIsOpen())
        return;
    if (spill.mapping)
        ::munmap(spill.mapping, spill.mapped);
    ::close(spill.descriptor);
    spill = SpillFile();
}

bool SpillFileIsOpen()
{
    return spill.descriptor >= 0;
}

static bool SpillBlockWritten(uint32_t blockNumber)
{
    return blockNumber < uint32_t(blockMap.count) && (blockMap.bits[blockNumber] & BLOCK_WRITTEN);
}

int32_t ReadSpillBlock(uint8_t* block, uint32_t blockNumber, uint8_t blank)
{
    if (!SpillFileIsOpen())
        return -1;
    // A block never written since it was claimed may still hold a closed image's strip.
    if (!SpillBlockWritten(blockNumber) || (size_t(blockNumber) + 1) * STRIP_BLOCK_SIZE > spill.mapped) {
        std::memset(block, blank, STRIP_BLOCK_SIZE);
        return 0;
    }
    std::memcpy(block, spill.mapping + BlockOffset(blockNumber), STRIP_BLOCK_SIZE);
    return STRIP_BLOCK_SIZE;
}

int32_t WriteSpillBlock(const uint8_t* block, uint32_t blockNumber)
{
    if (!SpillFileIsOpen())
        return -1;
    if (!MapThrough(blockNumber))
        return 0;
    std::memcpy(spill.mapping + BlockOffset(blockNumber), block, STRIP_BLOCK_SIZE);
    if (blockNumber < uint32_t(blockMap.count))
        blockMap.bits[blockNumber] |= BLOCK_WRITTEN;
    return STRIP_BLOCK_SIZE;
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
