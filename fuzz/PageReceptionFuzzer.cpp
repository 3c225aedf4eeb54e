// Page reception on arbitrary modem bytes: DLE unescaping up to DLE ETX, the growing page
// buffer and the line count, fed in blocks of the sizes a serial read gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "PageStream.h"

// Input: one byte that sets the block size (1 to 256), then the modem's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const size_t block = size_t(data[0]) + 1;
    PageStream page;
    if (!page.Start(PageStream::kGrowthStep, size_t(1) << 20)) {
        return 0;
    }
    size_t at = 1;
    while (at < size && !page.Ended()) {
        const size_t length = std::min(block, size - at);
        const size_t taken = page.Take(data + at, length);
        if (taken == 0 || taken > length || (taken < length && !page.Ended())) {
            __builtin_trap(); // a block is taken whole unless the page ends inside it
        }
        at += taken;
    }
    const uint32_t stored = page.Bytes();
    const PageBuffer buffer = page.Release();
    if (buffer.data && !page.OverLimit() && buffer.bytes != stored) {
        __builtin_trap();
    }
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; buffer.data && i < buffer.bytes; ++i) {
        sum = uint8_t(sum + buffer.data[i]);
    }
    return 0;
}
