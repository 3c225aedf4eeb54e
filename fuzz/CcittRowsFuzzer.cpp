// The CCITT row decoder on arbitrary coded data, driven as the loader drives it: row after
// row, resynchronising after a bad row, until the data or its EOL codes run out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CcittDecoder.h"

namespace {

constexpr int32_t MAX_ROWS = 1024;

} // namespace

// Input: a mode byte (0 uncompressed, 1 MH, 2 T.4 1-D, 3 T.4 2-D; bit 2 keeps a bit state;
// bit 3 keeps the changing elements of the previous row, as the loader does, instead of
// finding them in the reference row), the row width as two little-endian bytes, then the
// coded data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const uint8_t mode = CcittModeForCompression(data[0] & 3);
    const bool keepBitState = (data[0] & 4) != 0;
    const auto width = uint16_t(1 + (data[1] | data[2] << 8) % 4096);
    // The coded data and the rows in blocks of their own exact size, so that the sanitizer
    // catches any read or write past them.
    const std::vector<uint8_t> coded(data + 3, data + size);
    const size_t rowBytes = (size_t(width) + 7) / 8;
    std::vector<uint8_t> current(rowBytes, 0);
    std::vector<uint8_t> reference(rowBytes, 0);
    uint8_t bitState[2] = {0, 0};
    CcittInput input{coded.data(), coded.data() + coded.size(), keepBitState ? bitState : nullptr};
    CcittRowChanges changes;
    changes.Reset(width);
    CcittRowChanges* keptChanges = (data[0] & 8) != 0 ? &changes : nullptr;
    for (int32_t row = 0; row < MAX_ROWS && input.position < input.end; ++row) {
        const uint8_t* before = input.position;
        const int16_t status = DecodeCcittRow(mode, width, input, current.data(), reference.data(), keptChanges);
        if (input.position < coded.data() || input.position > input.end) {
            __builtin_trap();
        }
        if (status == 0) {
            const auto limit = uint16_t(std::min<ptrdiff_t>(input.end - input.position, 0xFFFF));
            if (mode == CCITT_MH || ResynchroniseCcitt(mode, limit, input) == 0 || input.position <= before) {
                break;
            }
        } else if (status >= 3) {
            break;
        }
        current.swap(reference);
    }
    return 0;
}
