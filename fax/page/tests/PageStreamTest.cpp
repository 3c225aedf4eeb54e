/*
 * Checks how PageStream takes modem page data: a doubled 0x10 is stored as a single byte, and DLE
 * ETX ends the page. Bytes after the end are left in the caller's block, since Take reports how
 * many bytes it consumed. The Feed helper runs the full sequence: Start, then Take once per block
 * until Ended, then Release, which hands over the buffer and its byte count. Other tests cover
 * three more cases: growth beyond the announced capacity, a buffer that could not be allocated,
 * and the page limit, which stops a stream that never ends.
 */
#include "PageStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Under AddressSanitizer an allocation that cannot be had must fail as it does without it.
extern "C" const char* __asan_default_options()
{
    // With this option the huge request in PageWithoutBufferIsDrainedToItsEndAndHandsOverNothing
    // makes Start return false instead of aborting the test process.
    return "allocator_may_return_null=1";
}

namespace {

using Bytes = std::vector<uint8_t>;

// The page limit, far above any page here, so only the limit test ever reaches it.
constexpr size_t kLimit = 1 << 20;

// What a fed stream left behind: the stored page, the unconsumed bytes of the block in which the
// page ended, and whether DLE ETX was seen.
struct Received {
    Bytes data;
    std::string tail;
    bool ended = false;
};

// Feeds the blocks in order, as reads from the modem would deliver them.
Received Feed(const std::vector<Bytes>& blocks, size_t capacity = 1024)
{
    PageStream stream;
    EXPECT_TRUE(stream.Start(capacity, kLimit));
    Received received;
    for (const Bytes& block : blocks) {
        // Take returns how many bytes it consumed. For example, with blocks {0x41, 0x10} and
        // {0x03, 'O', 'K'}, the first call takes 2 without ending, and the second takes 1 and
        // ends, leaving "OK" as the tail.
        const size_t taken = stream.Take(block.data(), block.size());
        if (stream.Ended()) {
            received.tail.assign(block.begin() + taken, block.end());
            break;
        }
        // Until the page ends, every byte of a block must be consumed; only the ending block may
        // leave bytes over.
        EXPECT_EQ(taken, block.size());
    }
    received.ended = stream.Ended();
    const PageBuffer page = stream.Release();
    received.data.assign(page.data.get(), page.data.get() + page.bytes);
    return received;
}

// One unescaping case: the text shown for it, the blocks as read, the bytes to be stored and the
// tail to be left.
struct UnescapeCase {
    const char* fault;
    std::vector<Bytes> blocks;
    Bytes data;
    std::string tail;
};

// Makes gtest name a failing case by its text instead of dumping the structure's bytes.
void PrintTo(const UnescapeCase& unescapeCase, std::ostream* out)
{
    *out << unescapeCase.fault;
}

class Unescaping : public testing::TestWithParam<UnescapeCase> {};

TEST_P(Unescaping, StoresTheDataUpToDleEtxAndLeavesTheRestAsTail)
{
    const Received received = Feed(GetParam().blocks);
    EXPECT_TRUE(received.ended) << GetParam().fault;
    EXPECT_EQ(received.data, GetParam().data) << GetParam().fault;
    EXPECT_EQ(received.tail, GetParam().tail) << GetParam().fault;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Unescaping,
    testing::Values(
        UnescapeCase{"DLE DLE is not one 0x10", {{0x41, 0x10, 0x10, 0x42, 0x10, 0x03}}, {0x41, 0x10, 0x42}, ""},
        UnescapeCase{"an ETX without DLE ends the page", {{0x03, 0x41, 0x10, 0x03}}, {0x03, 0x41}, ""},
        UnescapeCase{"DLE and another byte does not give that byte alone", {{0x10, 0x1A, 0x10, 0x03}}, {0x1A}, ""},
        UnescapeCase{"a DLE at the end of a block is forgotten", {{0x41, 0x10}, {0x03, 'O', 'K'}}, {0x41}, "OK"},
        UnescapeCase{"the status text behind DLE ETX is lost",
                     {{0x41, 0x10, 0x03, '\r', '\n', 'O', 'K', '\r', '\n'}}, {0x41}, "\r\nOK\r\n"},
        UnescapeCase{"OK or ERROR inside the data ends the page", {{'O', 'K', '\r', 'E', 'R', 0x10, 0x03}},
                     {'O', 'K', '\r', 'E', 'R'}, ""}));

TEST(PageStream, BufferGrowsPastItsCapacityKeepingEveryByte)
{
    // Values cycle through 0..250, and any that would be 0x10 become 0, so the page needs no
    // escaping and only DLE ETX is appended.
    Bytes page(10000);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i % 251 == 0x10 ? 0 : i % 251);
    Bytes escaped = page;
    escaped.push_back(0x10);
    escaped.push_back(0x03);
    PageStream stream;
    ASSERT_TRUE(stream.Start(1024, kLimit));
    stream.Take(escaped.data(), escaped.size());
    // Growth goes in fixed steps of kGrowthStep, so 10000 bytes starting from 1024 must take
    // exactly three steps.
    EXPECT_EQ(stream.Capacity(), 1024u + 3 * PageStream::kGrowthStep);
    EXPECT_FALSE(stream.DataLost());
    const PageBuffer buffer = stream.Release();
    ASSERT_EQ(buffer.bytes, page.size());
    EXPECT_TRUE(std::equal(page.begin(), page.end(), buffer.data.get()));
}

TEST(PageStream, PageWithoutBufferIsDrainedToItsEndAndHandsOverNothing)
{
    PageStream stream;
    // SIZE_MAX / 2 cannot be allocated, yet the stream still parses. It consumes the 6 bytes up to
    // DLE ETX, leaves "OK", and reports the page as lost.
    EXPECT_FALSE(stream.Start(SIZE_MAX / 2, SIZE_MAX / 2));
    const Bytes block = {0x41, 0x10, 0x10, 0x42, 0x10, 0x03, 'O', 'K'};
    EXPECT_EQ(stream.Take(block.data(), block.size()), 6u);
    EXPECT_TRUE(stream.Ended());
    EXPECT_TRUE(stream.DataLost());
    const PageBuffer buffer = stream.Release();
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.bytes, 0u);
}

TEST(PageStream, PageWithoutEndIsNotEnded)
{
    // The final DLE DLE is an escaped 0x10, not an end, so the stream stays open.
    const Received received = Feed({{0x41, 0x42}, {0x10, 0x10}});
    EXPECT_FALSE(received.ended);
}

// A stream that never reaches DLE ETX must not take memory without end; the announced size
// cannot raise the limit.
TEST(PageStream, DataPastThePageLimitEndsTheTakingAndLosesThePage)
{
    // The first capacity is small and the second is far above the limit. With 2048-byte blocks and
    // a limit of 10000, the fifth read passes the limit, and capacity never exceeds one step
    // beyond the limit.
    for (const size_t capacity : {size_t(1024), size_t(64 * 1024 * 1024)}) {
        PageStream stream;
        ASSERT_TRUE(stream.Start(capacity, 10000));
        const Bytes block(2048, 0x41);
        for (int read = 0; read < 8 && !stream.OverLimit(); ++read)
            stream.Take(block.data(), block.size());
        EXPECT_TRUE(stream.OverLimit()) << capacity;
        EXPECT_TRUE(stream.DataLost());
        EXPECT_LE(stream.Capacity(), 10000u + PageStream::kGrowthStep);
        EXPECT_EQ(stream.Release().data, nullptr);
    }
    PageStream stream;
    // 1, 2, DLE DLE and 4 unescape to exactly 4 stored bytes, so the limit counts stored bytes and
    // a page of exactly that size ends normally.
    stream.Start(1024, 4);
    const Bytes exact = {1, 2, 0x10, 0x10, 4, 0x10, 0x03};
    stream.Take(exact.data(), exact.size());
    EXPECT_TRUE(stream.Ended()) << "a page of exactly the limit is whole";
    EXPECT_FALSE(stream.OverLimit());
    EXPECT_EQ(stream.Release().bytes, 4u);
}

} // namespace
