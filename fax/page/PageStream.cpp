/*
 * Collects one page from the modem's stream: Start resets every field and allocates the first
 * block, Take strips the DLE escaping and passes each data byte to Store, and Release hands the
 * block on. After an allocation failure Store only counts bytes, so the page is still drained to
 * its DLE ETX.
 */
#include "PageStream.h"

#include <algorithm>

bool PageStream::Start(size_t initialCapacity, size_t pageLimit)
{
    *this = PageStream();
    limit = pageLimit;
    // At least one byte and at most the limit: a limit of 0 still allocates 1 byte, and 8192 under
    // a 2000-byte limit gives 2000.
    initialCapacity = std::clamp<size_t>(initialCapacity, 1, std::max<size_t>(limit, 1));
    buffer.data.reset(static_cast<uint8_t*>(std::malloc(initialCapacity)));
    if (!buffer.data) {
        dataLost = true;
        return false;
    }
    capacity = initialCapacity;
    return true;
}

size_t PageStream::Take(const uint8_t* block, size_t length)
{
    for (size_t i = 0; i < length && !overLimit; ++i) {
        const uint8_t byte = block[i];
        // dlePending lasts between calls, so a DLE ending one block pairs with the first byte of
        // the next.
        if (dlePending) {
            dlePending = false;
            if (byte == ETX) {
                ended = true;
                return i + 1;
            }
            Store(byte); // DLE DLE gives one 0x10; DLE and any other byte give that byte
        } else if (byte == DLE) {
            dlePending = true;
        } else {
            Store(byte);
        }
    }
    return length;
}

void PageStream::Store(uint8_t byte)
{
    if (counter.bytes >= limit) {
        overLimit = dataLost = true;
        buffer = PageBuffer();
        return;
    }
    if (dataLost) {
        ++counter.bytes; // a drained page still counts toward its limit
        return;
    }
    if (counter.bytes == capacity) {
        auto* grown = static_cast<uint8_t*>(std::realloc(buffer.data.get(), capacity + kGrowthStep));
        if (grown == nullptr) {
            dataLost = true;
            buffer = PageBuffer();
            return;
        }
        // realloc has already freed or reused the old block, so it is released, not freed; when
        // realloc fails, the old block stays owned and is freed with the buffer.
        buffer.data.release();
        buffer.data.reset(grown);
        capacity += kGrowthStep;
    }
    buffer.data[counter.bytes] = byte;
    counter.CountByte(byte);
}

PageBuffer PageStream::Release()
{
    if (!dataLost)
        buffer.bytes = counter.bytes;
    return std::move(buffer);
}
