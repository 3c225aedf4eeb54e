// Collects one page of fax data as the modem streams it: removes the DLE escaping up to
// DLE ETX, stores the data in a buffer that grows in 4096-byte steps and counts its lines.
#pragma once

#include "LineCounter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A page's data: a heap block of `bytes` stored bytes.
struct PageBuffer {
    struct Free {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    std::unique_ptr<uint8_t[], Free> data;
    uint32_t bytes = 0;
};

class PageStream {
public:
    static constexpr uint8_t DLE = 0x10;
    static constexpr uint8_t ETX = 0x03;
    static constexpr size_t kGrowthStep = 4096;

    // Allocates the buffer of `capacity` bytes for a page of at most `limit` data bytes; false
    // when it cannot be had (the page is then only drained).
    bool Start(size_t capacity, size_t limit);

    // Takes the bytes of one block up to and including the ETX that ends the page; returns
    // how many it took, so the bytes behind them are the text that follows the page.
    size_t Take(const uint8_t* block, size_t length);

    bool Ended() const { return ended; }
    // The buffer could not be allocated or grown, or the page passed its limit: the data is
    // gone, and the page is only drained.
    bool DataLost() const { return dataLost; }
    // The page brought more data than its limit before its end; nothing more is taken.
    bool OverLimit() const { return overLimit; }
    uint32_t Lines() const { return counter.lines; }
    uint32_t Bytes() const { return counter.bytes; }
    size_t Capacity() const { return capacity; }

    // Hands the stored data over; empty after a memory failure.
    PageBuffer Release();

private:
    void Store(uint8_t byte);

    PageBuffer buffer;
    size_t capacity = 0;
    size_t limit = 0;
    LineCounter counter;
    bool dlePending = false;
    bool ended = false;
    bool dataLost = false;
    bool overLimit = false;
};
