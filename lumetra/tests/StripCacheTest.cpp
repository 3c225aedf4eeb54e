// The strip cache: pool size, the reserved block, locks and pins, LRU eviction with batch
// write-back, growable images, the age counter, cache ids and the spill file.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CacheEntries.h"
#include "ImageTable.h"
#include "SpillFile.h"
#include "StripCache.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

class StripCache : public testing::Test
{
protected:
    // Closing every image before and after ends any pool left behind, since the pool ends with the
    // last close. Each test's first CreateImage then sets up a fresh pool from its own
    // LIBSetCacheSize.
    void SetUp() override { CloseEveryImage(); }
    void TearDown() override { CloseEveryImage(); }

    // An image of `strips` strips of 1728-pixel rows.
    static int32_t CreateImage(int32_t strips, int32_t flags = 0, int32_t planes = 1)
    {
        // Each strip is 64 rows, so `strips` strips give strips * 64 rows.
        PictureMetric metric = BlankMetric(1728, strips * 64, planes);
        return LIBCreateImage(&metric, flags);
    }

    static uint8_t* Lock(int32_t handle, int32_t strip, int32_t plane = 0)
    {
        // A 0 result, as given when no block is free, also comes out as nullptr through the cast,
        // so callers cannot tell it from LIB_ERR_ARGUMENT.
        intptr_t address = LIBLockImageStrip(handle, strip, plane);
        return address == LIB_ERR_ARGUMENT ? nullptr : reinterpret_cast<uint8_t*>(address);
    }

    // Fills a strip with `value`, marks it changed and lets it go (cached, evictable).
    static void WriteStrip(int32_t handle, int32_t strip, uint8_t value)
    {
        // The order is lock, fill the whole block, mark it changed, unlock, unload. Without the
        // unload the strip would stay pinned and could never be evicted.
        uint8_t* memory = Lock(handle, strip);
        ASSERT_NE(memory, nullptr);
        std::memset(memory, value, STRIP_BLOCK_SIZE);
        ASSERT_EQ(LIBContaminateImageStrip(handle, strip, 0), 1);
        ASSERT_EQ(LIBUnlockImageStrip(handle, strip, 0), 1);
        ASSERT_EQ(LIBUnloadImageStrip(handle, strip, 0), 1);
    }

    // Locks, reads the first byte and lets the strip go again.
    static int ReadStripByte(int32_t handle, int32_t strip)
    {
        uint8_t* memory = Lock(handle, strip);
        if (!memory)
            return -1;
        // The last byte of the block is read. WriteStrip fills every byte, so any byte would show
        // the value.
        int value = memory[STRIP_BLOCK_SIZE - 1];
        LIBUnlockImageStrip(handle, strip, 0);
        LIBUnloadImageStrip(handle, strip, 0);
        return value;
    }

    // Loads the strip if needed, evicting the least recently used unpinned strip, and makes it the
    // most recently used.
    static void Touch(int32_t handle, int32_t strip) { ReadStripByte(handle, strip); }

    static bool Cached(int32_t handle, int32_t strip) { return FindCacheEntry(handle, strip, 0, ANY_STATE) >= 0; }

    // The byte at the end of a strip's home block in the spill store, or -1 when the block
    // was not written since it was claimed (it then reads as whatever blank is asked for).
    static int SpillByte(int32_t handle, int32_t strip)
    {
        // The home block is read twice, with blanks 0x00 and 0xFF. A block never written comes
        // back as each blank, so the copies differ and the result is -1. A written block reads the
        // same both times. For example, a strip filled with 0x11 gives 0x11.
        uint32_t home = FindImage(handle)->stripMap[strip];
        std::vector<uint8_t> light(STRIP_BLOCK_SIZE), dark(STRIP_BLOCK_SIZE);
        if (ReadSpillBlock(light.data(), home, 0x00) < 0 || ReadSpillBlock(dark.data(), home, 0xFF) < 0)
            return -1;
        return light == dark ? light.back() : -1;
    }

    // More strips than the spill store keeps in memory.
    static constexpr int32_t SPILLING_STRIPS = SPILL_MEMORY_MINIMUM_BLOCKS + 12;

    // Writes every strip of an image through a pool too small for it, so that strips must
    // leave the pool.
    static void WriteEveryStrip(int32_t handle, int32_t strips)
    {
        // Each strip gets its own value, 0x40 for strip 0, 0x41 for strip 1 and so on, so
        // read-back can tell strips apart. The cast wraps after 192 strips.
        for (int32_t strip = 0; strip < strips; ++strip)
            WriteStrip(handle, strip, uint8_t(0x40 + strip));
    }
};

// requestKb is passed to LIBSetCacheSize. poolKb is what LIBGetCacheSize returns, reportedKb its
// conventional output, and activeBlocks the usable entries and free blocks after set-up.
struct PoolCase
{
    int32_t requestKb;
    int32_t poolKb;
    int32_t reportedKb;
    int32_t activeBlocks;
};

TEST_F(StripCache, PoolSizeFollowsRequestWithMinimumOfThree)
{
    // Blocks are 16 KB (64 KB gives 4, 1600 KB gives 100). Requests under 48 KB get the 48 KB,
    // three-block minimum, with one block held back as reserved, so 2 are active. The reported
    // size is the request rounded down to 16 KB: 40 gives 32, and -100 gives -112, which is -7 *
    // 16.
    const PoolCase cases[] = {
        {40, 48, 32, 2}, {0, 48, 0, 2}, {-100, 48, -112, 2}, {48, 48, 48, 2}, {64, 64, 64, 4}, {1600, 1600, 1600, 100},
    };
    for (const PoolCase& c : cases) {
        LIBSetCacheSize(c.requestKb, 0, 0);
        ASSERT_EQ(CreateImage(2), 1) << c.requestKb;
        // ems and xms start at 1 so the test can see them overwritten with 0.
        int32_t conventional = 0, ems = 1, xms = 1;
        EXPECT_EQ(LIBGetCacheSize(&conventional, &ems, &xms), c.poolKb) << c.requestKb;
        EXPECT_EQ(conventional, c.reportedKb) << c.requestKb;
        EXPECT_EQ(ems, 0);
        EXPECT_EQ(xms, 0);
        EXPECT_EQ(ActiveCacheEntries(), c.activeBlocks) << c.requestKb;
        EXPECT_EQ(FreeCacheBlocks(), c.activeBlocks) << c.requestKb;
        CloseEveryImage();
    }
}

// LIBSetCacheSize only stores sizes. LIBGetCacheSize returns the size of the pool now running,
// while its outputs report the stored request. Only the first image after a last close sets up a
// pool with the stored sizes, here 160 KB.
TEST_F(StripCache, SizesTakeEffectOnlyAtNextSetUp)
{
    LIBSetCacheSize(0, 0, 0);
    EXPECT_EQ(LIBGetCacheSize(nullptr, nullptr, nullptr), 0) << "no pool before set-up";
    ASSERT_EQ(CreateImage(2), 1);
    LIBSetCacheSize(160, 32, 48);
    int32_t conventional = 0, ems = 0, xms = 0;
    EXPECT_EQ(LIBGetCacheSize(&conventional, &ems, &xms), 48);
    EXPECT_EQ(conventional, 160);
    EXPECT_EQ(ems, 32);
    EXPECT_EQ(xms, 48);
    ASSERT_EQ(CreateImage(2), 2);
    EXPECT_EQ(LIBGetCacheSize(nullptr, nullptr, nullptr), 48) << "a second image must not set up a new pool";
    CloseEveryImage();
    EXPECT_EQ(LIBGetCacheSize(nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(CreateImage(2), 1);
    EXPECT_EQ(LIBGetCacheSize(nullptr, nullptr, nullptr), 160);
    EXPECT_EQ(LIBEMSSize(), 0);
    EXPECT_EQ(LIBConventionalSize(), 0);
    EXPECT_EQ(LIBXMSSize(), LIB_ERR_NO_XMS);
}

// 40 KB gives the minimum pool with two usable blocks. A third lock returns 0, not an error, while
// LIBLoadImageStrip reports LIB_ERR_ARGUMENT. Unlocking strip 1 is not enough: only its unload
// frees the block.
TEST_F(StripCache, MinimumPoolRunsOutUntilAStripIsUnloaded)
{
    LIBSetCacheSize(40, 0, 0);
    int32_t image = CreateImage(4);
    ASSERT_NE(Lock(image, 0), nullptr);
    ASSERT_NE(Lock(image, 1), nullptr);
    EXPECT_EQ(LIBLockImageStrip(image, 2, 0), 0) << "the reserved block must not be handed out";
    EXPECT_EQ(LIBLoadImageStrip(image, 2, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBUnlockImageStrip(image, 1, 0), 1);
    EXPECT_EQ(LIBLockImageStrip(image, 2, 0), 0) << "an unlocked strip stays pinned until unloaded";
    EXPECT_EQ(LIBUnloadImageStrip(image, 1, 0), 1);
    EXPECT_NE(Lock(image, 2), nullptr);
}

// Enabling the reserved block raises the usable entries from 2 to 3, so three strips can be
// locked. It cannot be disabled while it holds a locked strip. Once strip 2 is unlocked, unloaded
// and marked changed, disabling succeeds and the 0x5A data must survive it.
TEST_F(StripCache, ReservedBlockIsEnabledAndDisabledAroundUse)
{
    LIBSetCacheSize(0, 0, 0);
    int32_t image = CreateImage(4);
    EXPECT_EQ(DisableReservedBlock(), 0) << "already disabled";
    ASSERT_EQ(EnableReservedBlock(), 1);
    EXPECT_EQ(ActiveCacheEntries(), 3);
    EXPECT_NE(Lock(image, 0), nullptr);
    EXPECT_NE(Lock(image, 1), nullptr);
    EXPECT_NE(Lock(image, 2), nullptr);
    EXPECT_EQ(DisableReservedBlock(), 0) << "the reserved block holds a locked strip";
    for (int32_t strip : {0, 1, 2}) {
        LIBUnlockImageStrip(image, strip, 0);
        LIBUnloadImageStrip(image, strip, 0);
    }
    // Marking works on a strip that is cached but unlocked; a strip not in the cache is refused.
    ASSERT_EQ(LIBContaminateImageStrip(image, 2, 0), 1);
    std::memset(Lock(image, 2), 0x5A, STRIP_BLOCK_SIZE);
    LIBUnlockImageStrip(image, 2, 0);
    LIBUnloadImageStrip(image, 2, 0);
    EXPECT_EQ(DisableReservedBlock(), 1);
    EXPECT_EQ(ActiveCacheEntries(), 2);
    EXPECT_EQ(ReadStripByte(image, 2), 0x5A) << "the reserved block's changes were lost when it was disabled";
}

// Locks nest: the second lock returns the same address. Unlock returns 0 while locks remain and 1
// at the last, and a further unlock is an error. The strip stays pinned, holding one of 4 blocks,
// until unloaded. A plain load pins a block the same way.
TEST_F(StripCache, LockCountsNestAndPinUntilUnload)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t image = CreateImage(8, IMG_NO_READAHEAD);
    uint8_t* first = Lock(image, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Lock(image, 3), first);
    EXPECT_EQ(LIBUnlockImageStrip(image, 3, 0), 0);
    EXPECT_EQ(LIBUnlockImageStrip(image, 3, 0), 1);
    EXPECT_EQ(LIBUnlockImageStrip(image, 3, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(FreeCacheBlocks(), 3) << "an unlocked strip stays in use";
    EXPECT_EQ(LIBUnloadImageStrip(image, 3, 0), 1);
    EXPECT_EQ(FreeCacheBlocks(), 4);
    EXPECT_EQ(LIBUnloadImageStrip(image, 3, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBLoadImageStrip(image, 5, 0), 1);
    EXPECT_EQ(FreeCacheBlocks(), 3) << "a loaded strip stays pinned";
}

// Locking strip 2 fills the three other free blocks with strips 3 to 5. Read-ahead strips are not
// pinned, so 3 blocks still count as free. With IMG_NO_READAHEAD only the asked strip is loaded.
TEST_F(StripCache, ReadAheadFillsFreeBlocksWithFollowingStrips)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t image = CreateImage(10);
    ASSERT_NE(Lock(image, 2), nullptr);
    for (int32_t strip = 2; strip <= 5; ++strip)
        EXPECT_TRUE(Cached(image, strip)) << strip;
    EXPECT_FALSE(Cached(image, 6));
    EXPECT_EQ(FreeCacheBlocks(), 3) << "only the strip asked for stays pinned";
    int32_t last = CreateImage(10, IMG_NO_READAHEAD);
    ASSERT_NE(Lock(last, 8), nullptr);
    EXPECT_FALSE(Cached(last, 9));
}

// With two planes, read-ahead goes forward in strip then plane order, (0,1), (1,0), (1,1), (2,0),
// until the four blocks are full. It never takes the earlier (0,0). Plane 2 is beyond a two-plane
// image.
TEST_F(StripCache, ReadAheadTakesEveryPlaneOfAStripBeforeTheNextStrip)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t image = CreateImage(3, 0, 2);
    ASSERT_NE(Lock(image, 0, 1), nullptr);
    EXPECT_FALSE(FindCacheEntry(image, 0, 0, ANY_STATE) >= 0) << "read-ahead went backwards";
    for (auto [strip, plane] : {std::pair{0, 1}, {1, 0}, {1, 1}, {2, 0}})
        EXPECT_GE(FindCacheEntry(image, strip, plane, ANY_STATE), 0) << strip << "/" << plane;
    EXPECT_EQ(LIBLockImageStrip(image, 0, 2), LIB_ERR_ARGUMENT) << "plane beyond the image";
}

// Four blocks hold strips 0 to 3. Touching strip 0 again leaves strip 1 the oldest, so loading
// strip 4 evicts strip 1.
TEST_F(StripCache, EvictsLeastRecentlyUsedStrip)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t image = CreateImage(8, IMG_NO_READAHEAD);
    for (int32_t strip = 0; strip < 4; ++strip)
        Touch(image, strip);
    Touch(image, 0);
    Touch(image, 4);
    EXPECT_FALSE(Cached(image, 1)) << "strip 1 was the least recently used";
    EXPECT_TRUE(Cached(image, 0));
    EXPECT_TRUE(Cached(image, 2));
    EXPECT_TRUE(Cached(image, 4));
}

// The blocks hold first/0, second/0, first/1 and second/1 in age order, three of them dirty.
// Evicting the dirty first/0 writes back every dirty strip of both images at once, so no dirty
// entry remains.
TEST_F(StripCache, DirtyVictimWritesBackEveryDirtyStripOfEveryImage)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t first = CreateImage(8, IMG_NO_READAHEAD);
    int32_t second = CreateImage(8, IMG_NO_READAHEAD);
    WriteStrip(first, 0, 0x11);
    WriteStrip(second, 0, 0x22);
    WriteStrip(first, 1, 0x33);
    Touch(second, 1);
    EXPECT_EQ(SpillByte(second, 0), -1) << "nothing is written before an eviction";
    Touch(second, 2);  // evicts first/0, which is dirty
    EXPECT_EQ(SpillByte(first, 0), 0x11);
    EXPECT_EQ(SpillByte(second, 0), 0x22);
    EXPECT_EQ(SpillByte(first, 1), 0x33);
    EXPECT_EQ(FindCacheEntry(ANY_OWNER, -1, -1, CE_DIRTY), -1);
}

// The victim, strip 0, is clean, so the eviction writes nothing and strip 1 stays cached and dirty
// until LIBFlushContaminatedImage writes it and clears its mark.
TEST_F(StripCache, CleanVictimLeavesOtherDirtyStripsInMemory)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t image = CreateImage(8, IMG_NO_READAHEAD);
    Touch(image, 0);
    WriteStrip(image, 1, 0x44);
    Touch(image, 2);
    Touch(image, 3);
    Touch(image, 4);  // evicts clean strip 0
    EXPECT_TRUE(Cached(image, 1));
    EXPECT_NE(FindCacheEntry(image, 1, 0, CE_DIRTY), -1);
    ASSERT_EQ(LIBFlushContaminatedImage(image), 1);
    EXPECT_EQ(SpillByte(image, 1), 0x44);
    EXPECT_EQ(FindCacheEntry(image, 1, 0, CE_DIRTY), -1);
}

TEST_F(StripCache, FlushOfAllImagesWritesEveryDirtyStrip)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t first = CreateImage(4, IMG_NO_READAHEAD);
    int32_t second = CreateImage(4, IMG_NO_READAHEAD);
    WriteStrip(first, 2, 0x66);
    WriteStrip(second, 3, 0x77);
    // Flushing one handle writes only that image's strips. Handle 0 flushes every image.
    ASSERT_EQ(LIBFlushContaminatedImage(second), 1);
    EXPECT_EQ(SpillByte(second, 3), 0x77);
    EXPECT_NE(SpillByte(first, 2), 0x66);
    ASSERT_EQ(LIBFlushContaminatedImage(0), 1);
    EXPECT_EQ(SpillByte(first, 2), 0x66);
}

TEST_F(StripCache, StripsSurviveEvictionThroughTheSpillFile)
{
    LIBSetCacheSize(64, 0, 0);
    // A four-strip growable image is written out to 12 strips. With four blocks, eight strips must
    // leave the pool, and reading them back in reverse checks each one returns from the spill
    // store.
    int32_t image = CreateImage(4, IMG_GROWABLE);
    for (int32_t strip = 0; strip < 12; ++strip)
        WriteStrip(image, strip, uint8_t(0x80 + strip));
    for (int32_t strip = 11; strip >= 0; --strip)
        EXPECT_EQ(ReadStripByte(image, strip), 0x80 + strip) << strip;
}

TEST_F(StripCache, GrowableImageGainsStripsByLocking)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t growable = CreateImage(4, IMG_GROWABLE);
    int32_t fixed = CreateImage(4);
    // Locking strip 10 grows the image to 11 strips, the index plus one. Its flags must be plain
    // IMG_GROWABLE again afterwards. A fixed image refuses a strip past its end.
    EXPECT_NE(Lock(growable, 10), nullptr);
    PictureMetric metric = {};
    LIBGetImageMetric(growable, &metric);
    EXPECT_EQ(metric.stripCount, 11);
    EXPECT_EQ(FindImage(growable)->flags, IMG_GROWABLE) << "the fresh mark must end with the lock";
    EXPECT_EQ(LIBLockImageStrip(fixed, 4, 0), LIB_ERR_ARGUMENT);
    LIBGetImageMetric(fixed, &metric);
    EXPECT_EQ(metric.stripCount, 4);
}

// Growth stops at MAX_GROWN_STRIPS: a far strip neither overflows nor takes gigabytes.
TEST_F(StripCache, GrowthIsBounded)
{
    // INT32_MAX, 300000000 and MAX_GROWN_STRIPS itself are refused and leave 4 strips.
    // MAX_GROWN_STRIPS - 1 is the highest index accepted, and it grows the image to exactly
    // MAX_GROWN_STRIPS.
    LIBSetCacheSize(64, 0, 0);
    int32_t growable = CreateImage(4, IMG_GROWABLE);
    for (int32_t strip : {INT32_MAX, 300000000, MAX_GROWN_STRIPS})
        EXPECT_EQ(LIBLockImageStrip(growable, strip, 0), LIB_ERR_ARGUMENT) << strip;
    PictureMetric metric = {};
    LIBGetImageMetric(growable, &metric);
    EXPECT_EQ(metric.stripCount, 4);
    EXPECT_NE(Lock(growable, MAX_GROWN_STRIPS - 1), nullptr);
    LIBGetImageMetric(growable, &metric);
    EXPECT_EQ(metric.stripCount, MAX_GROWN_STRIPS);
}

TEST_F(StripCache, ClosingAnImageDiscardsItsCachedChanges)
{
    LIBSetCacheSize(64, 0, 0);
    // keeper stays open so that closing doomed is not the last close, which would end the pool.
    // Closing drops doomed's dirty strip unwritten, and the reused handle must see its data
    // neither in the cache nor in the spill store.
    int32_t keeper = CreateImage(1);
    int32_t doomed = CreateImage(1, IMG_NO_READAHEAD);
    WriteStrip(doomed, 0, 0x99);
    ASSERT_EQ(LIBCloseImage(doomed), 1);
    EXPECT_EQ(FindCacheEntry(doomed, -1, -1, ANY_STATE), -1);
    int32_t reused = CreateImage(1, IMG_NO_READAHEAD);
    ASSERT_EQ(reused, doomed) << "the handle is reused";
    EXPECT_NE(ReadStripByte(reused, 0), 0x99) << "the new image saw the closed image's strip";
    EXPECT_NE(SpillByte(reused, 0), 0x99);
    LIBCloseImage(keeper);
}

// Here doomed's strip is flushed into its home block before the close. A new image given that
// block must still read 0 until it writes the strip itself.
TEST_F(StripCache, ReusedSpillBlockReadsWhiteUntilWritten)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t keeper = CreateImage(1);
    int32_t doomed = CreateImage(1, IMG_NO_READAHEAD);
    WriteStrip(doomed, 0, 0x99);
    ASSERT_EQ(LIBFlushContaminatedImage(doomed), 1);
    ASSERT_EQ(SpillByte(doomed, 0), 0x99);
    ASSERT_EQ(LIBCloseImage(doomed), 1);
    int32_t reused = CreateImage(1, IMG_NO_READAHEAD);
    EXPECT_EQ(ReadStripByte(reused, 0), 0) << "a strip never written showed a closed image's data";
    LIBCloseImage(keeper);
}

TEST_F(StripCache, AgeCounterWrapRestartsEveryAge)
{
    LIBSetCacheSize(64, 0, 0);
    int32_t image = CreateImage(8, IMG_NO_READAHEAD);
    for (int32_t strip = 0; strip < 4; ++strip)
        Touch(image, strip);
    // With no read-ahead, the four touches put strip 0 in table entry 0.
    int32_t entry = FindCacheEntry(image, 0, 0, ANY_STATE);
    ASSERT_EQ(entry, 0);
    uint16_t before = 0;
    // Each touch raises the entry's age, so the loop stops at the first touch where the age drops,
    // the wrap. It is capped at 40000 touches. The highest age seen is 32766, and the wrap sets
    // every active entry to 1.
    for (int i = 0; i < 40000 && CacheEntryAt(entry).age >= before; ++i) {
        before = CacheEntryAt(entry).age;
        Touch(image, 0);
    }
    ASSERT_EQ(before, 32766);
    ASSERT_EQ(CacheEntryAt(entry).age, 1);
    for (int32_t i = 0; i < ActiveCacheEntries(); ++i)
        EXPECT_EQ(CacheEntryAt(i).age, 1) << i;
    // After the wrap all ages are equal. Touching strip 0 makes it newest, so loading strip 4
    // evicts the first entry in table order among the oldest, strip 1's.
    Touch(image, 0);
    Touch(image, 4);
    EXPECT_TRUE(Cached(image, 0)) << "the most recent strip was evicted after the wrap";
    EXPECT_FALSE(Cached(image, 1)) << "after the wrap the first entry in table order goes";
}

TEST_F(StripCache, CacheIdsLendWholeBlocks)
{
    // A size of 0 gives two usable blocks, and lending both leaves none for a third id or for a
    // strip, whose lock returns 0. A lent block holds STRIP_BLOCK_SIZE + CACHE_BLOCK_SLACK
    // writable bytes. Its locks nest like strip locks, and returning it frees the block for strip
    // 0.
    LIBSetCacheSize(0, 0, 0);
    int32_t image = CreateImage(4);
    int32_t first = LIBCacheAllocate();
    int32_t second = LIBCacheAllocate();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(LIBCacheAllocate(), LIB_ERR_CACHE);
    EXPECT_EQ(LIBLockImageStrip(image, 0, 0), 0);
    auto* memory = reinterpret_cast<uint8_t*>(LIBLockCacheID(first));
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 1, STRIP_BLOCK_SIZE + CACHE_BLOCK_SLACK);
    EXPECT_EQ(LIBLockCacheID(first), reinterpret_cast<intptr_t>(memory));
    EXPECT_EQ(LIBUnlockCacheID(first), 0);
    EXPECT_EQ(LIBUnlockCacheID(first), 1);
    EXPECT_EQ(LIBUnlockCacheID(first), LIB_ERR_ARGUMENT) << "unlocked more often than locked";
    EXPECT_EQ(LIBCacheDeAllocate(first), 1);
    EXPECT_NE(Lock(image, 0), nullptr);
    EXPECT_EQ(LIBCacheDeAllocate(second), 1);
}

TEST_F(StripCache, ArgumentsNeverReturnedAreRejected)
{
    // Before any pool exists, strip locks and cache ids are refused.
    EXPECT_EQ(LIBLockImageStrip(1, 0, 0), LIB_ERR_ARGUMENT) << "no pool yet";
    EXPECT_EQ(LIBCacheAllocate(), LIB_ERR_CACHE);
    LIBSetCacheSize(64, 0, 0);
    int32_t image = CreateImage(4, 0, 2);
    int32_t lent = LIBCacheAllocate();
    ASSERT_GE(lent, 0);
    struct StripCall
    {
        int32_t handle, strip, plane;
    };
    // A zero, negative or unknown handle, a negative strip or plane, plane 2 of a two-plane image
    // and strip 4 of a four-strip fixed image must each be refused by all five strip calls.
    for (StripCall c : std::initializer_list<StripCall>{
             {0, 0, 0}, {-1, 0, 0}, {image + 1, 0, 0}, {image, -1, 0}, {image, 0, -1}, {image, 0, 2}, {image, 4, 0}}) {
        EXPECT_EQ(LIBLockImageStrip(c.handle, c.strip, c.plane), LIB_ERR_ARGUMENT) << c.handle << c.strip << c.plane;
        EXPECT_EQ(LIBLoadImageStrip(c.handle, c.strip, c.plane), LIB_ERR_ARGUMENT);
        EXPECT_EQ(LIBUnlockImageStrip(c.handle, c.strip, c.plane), LIB_ERR_ARGUMENT);
        EXPECT_EQ(LIBUnloadImageStrip(c.handle, c.strip, c.plane), LIB_ERR_ARGUMENT);
        EXPECT_EQ(LIBContaminateImageStrip(c.handle, c.strip, c.plane), LIB_ERR_ARGUMENT);
    }
    EXPECT_EQ(LIBContaminateImageStrip(image, 3, 1), LIB_ERR_ARGUMENT) << "strip not in the cache";
    for (int32_t id : {-1, lent + 1, 100, INT32_MAX}) {
        EXPECT_EQ(LIBLockCacheID(id), LIB_ERR_ARGUMENT) << id;
        EXPECT_EQ(LIBUnlockCacheID(id), LIB_ERR_ARGUMENT) << id;
    }
    // A negative id comes back unchanged from LIBCacheDeAllocate, while an unlent id gives
    // LIB_ERR_ARGUMENT.
    EXPECT_EQ(LIBCacheDeAllocate(-3), -3);
    EXPECT_EQ(LIBCacheDeAllocate(lent + 1), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBCacheDeAllocate(lent), 1);
    EXPECT_EQ(LIBLockCacheID(lent), LIB_ERR_ARGUMENT) << "a returned id is no longer lent";
}

TEST_F(StripCache, SpillFileIsMadeOnlyWhenStripsLeaveMemoryAndEndsWithLastClose)
{
    // Four strips over two images fit the spill store's memory, so flushing them makes no file.
    // Writing SPILLING_STRIPS strips goes past SPILL_MEMORY_MINIMUM_BLOCKS and makes exactly one
    // file. No "ZQ" name is left in the temporary folder while the file is open.
    LIBSetCacheSize(64, 0, 0);
    EXPECT_TRUE(SpillFiles().empty());
    int32_t first = CreateImage(2);
    WriteEveryStrip(first, 2);
    int32_t second = CreateImage(2);
    WriteEveryStrip(second, 2);
    ASSERT_EQ(LIBFlushContaminatedImage(0), 1);
    EXPECT_TRUE(SpillFiles().empty()) << "strips that fit the store's memory must not make a spill file";
    int32_t large = CreateImage(SPILLING_STRIPS, IMG_NO_READAHEAD);
    WriteEveryStrip(large, SPILLING_STRIPS);
    std::vector<std::string> spill = SpillFiles();
    ASSERT_EQ(spill.size(), 1u);
    EXPECT_TRUE(TempFilesStartingWith("ZQ").empty()) << "the name goes as soon as the file is open";
    for (int32_t strip = SPILLING_STRIPS - 1; strip >= 0; --strip)
        EXPECT_EQ(ReadStripByte(large, strip), uint8_t(0x40 + strip)) << strip;
    EXPECT_EQ(ReadStripByte(first, 1), 0x41);
    // Closing images other than the last keeps the same spill file. The last close deletes it and
    // ends the pool. A new pool holding two strips makes no file again.
    LIBCloseImage(first);
    LIBCloseImage(large);
    EXPECT_EQ(SpillFiles(), spill);
    LIBCloseImage(second);
    EXPECT_TRUE(SpillFiles().empty()) << "the last close must delete the spill file";
    EXPECT_TRUE(TempFilesStartingWith("ZQ").empty());
    EXPECT_EQ(LIBGetCacheSize(nullptr, nullptr, nullptr), 0);
    int32_t again = CreateImage(2);
    WriteEveryStrip(again, 2);
    EXPECT_EQ(ReadStripByte(again, 0), 0x40);
    EXPECT_TRUE(SpillFiles().empty());
}

// A pool kept from an earlier set-up lends its blocks zero-filled, as new memory is.
TEST_F(StripCache, BlocksOfANewPoolStartZeroFilled)
{
    // Eight strips are written through four blocks and every image is closed. The next pool's lent
    // blocks must read all zero, slack included.
    LIBSetCacheSize(64, 0, 0);
    int32_t image = CreateImage(8, IMG_NO_READAHEAD);
    WriteEveryStrip(image, 8);
    CloseEveryImage();
    CreateImage(1);
    for (int32_t lent = 0; lent < 4; ++lent) {
        int32_t id = LIBCacheAllocate();
        ASSERT_GE(id, 0);
        auto* memory = reinterpret_cast<const uint8_t*>(LIBLockCacheID(id));
        EXPECT_TRUE(std::all_of(memory, memory + STRIP_BLOCK_SIZE + CACHE_BLOCK_SLACK, [](uint8_t b) { return b == 0; }))
            << id;
        LIBUnlockCacheID(id);
    }
}

TEST_F(StripCache, EnforcedPoolServesFirstImageAndEndsWithLastClose)
{
    LIBSetCacheSize(64, 0, 0);
    // LIBEnforceCacheAlloc sets up the pool now and returns its block count, 4 for 64 KB. The 128
    // KB request made after it must not replace that pool when the first image is created. The
    // pool still ends with the last close.
    EXPECT_EQ(LIBEnforceCacheAlloc(), 4);
    LIBSetCacheSize(128, 0, 0);
    int32_t image = CreateImage(SPILLING_STRIPS, IMG_NO_READAHEAD);
    EXPECT_EQ(LIBGetCacheSize(nullptr, nullptr, nullptr), 64) << "the enforced pool must be kept";
    WriteEveryStrip(image, SPILLING_STRIPS);
    EXPECT_EQ(SpillFiles().size(), 1u);
    LIBCloseImage(image);
    EXPECT_TRUE(SpillFiles().empty());
    EXPECT_EQ(LIBGetCacheSize(nullptr, nullptr, nullptr), 0);
    // A metric with no strips fails with LIB_ERR_MEMORY. The 128 KB pool enforced just before must
    // outlive that failure.
    PictureMetric empty = BlankMetric(8, 8);
    empty.stripCount = 0;
    EXPECT_EQ(LIBEnforceCacheAlloc(), 8);
    EXPECT_EQ(LIBCreateImage(&empty, 0), LIB_ERR_MEMORY);
    EXPECT_EQ(LIBGetCacheSize(nullptr, nullptr, nullptr), 128) << "a failed create must not end an enforced pool";
    CreateImage(1);
}

TEST_F(StripCache, UnusableTemporaryFolderFailsSetUp)
{
    // Pointing TMPDIR at a folder that does not exist makes set-up fail: CreateImage gives
    // LIB_ERR_CACHE and LIBEnforceCacheAlloc gives 0 blocks. Restoring it lets the next create
    // succeed with handle 1.
    std::string saved = TempFolder();
    ::setenv("TMPDIR", (saved + "/absent").c_str(), 1);
    PictureMetric metric = BlankMetric(1728, 64);
    EXPECT_EQ(LIBCreateImage(&metric, 0), LIB_ERR_CACHE);
    EXPECT_EQ(LIBEnforceCacheAlloc(), 0);
    ::setenv("TMPDIR", saved.c_str(), 1);
    EXPECT_EQ(LIBCreateImage(&metric, 0), 1);
}

}
