// The table of open images: handles, their reuse, the free-slot hint and the metric exports.
#include <cstring>

#include <gtest/gtest.h>

#include "ImageTable.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// Fixture with a fresh image table for each test, so handles start at 1.
class ImageTable : public CacheTest
{
protected:
    ImageTable() : CacheTest(64) {}

    static int32_t Create(int32_t flags = 0)
    {
        PictureMetric metric = BlankMetric(1728, 200);
        return LIBCreateImage(&metric, flags);
    }
};

TEST_F(ImageTable, ClosedHandlesAreReusedLowestFirst)
{
    EXPECT_EQ(Create(), 1);
    EXPECT_EQ(Create(), 2);
    EXPECT_EQ(Create(), 3);
    EXPECT_EQ(LIBCloseImage(2), 1);
    EXPECT_EQ(LIBCloseImage(1), 1);
    // Image 2 was closed before image 1. The next create must still take slot 1, then slot 2, and
    // then skip to 4 because 3 is open.
    EXPECT_EQ(Create(), 1) << "the free-slot hint must drop to the lowest closed slot";
    EXPECT_EQ(Create(), 2);
    EXPECT_EQ(Create(), 4);
    EXPECT_EQ(OpenImageCount(), 4);
}

TEST_F(ImageTable, ReusedSlotTakesOnlyTheNewFlags)
{
    ASSERT_EQ(Create(IMG_GROWABLE), 1);
    ASSERT_EQ(Create(), 2);
    ASSERT_EQ(LIBCloseImage(1), 1);
    ASSERT_EQ(Create(0), 1);
    // Slot 1 was growable before it was closed, and its new image must carry only the flags passed
    // now.
    EXPECT_EQ(FindImage(1)->flags, 0);
    // A 200-row image has strips 0 to 3, so strip 10 is out of range for an image that cannot
    // grow.
    EXPECT_EQ(LIBLockImageStrip(1, 10, 0), LIB_ERR_ARGUMENT) << "growth was inherited from the closed image";
}

TEST_F(ImageTable, HandlesNeverReturnedAreRejected)
{
    ASSERT_EQ(Create(), 1);
    ASSERT_EQ(Create(), 2);
    ASSERT_EQ(LIBCloseImage(2), 1);
    PictureMetric metric = {};
    // Covers zero, negative numbers, a closed handle, handles never given out and both int32
    // extremes.
    for (int32_t handle : {0, -1, 2, 3, 99, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(LIBCloseImage(handle), LIB_ERR_ARGUMENT) << handle;
        EXPECT_EQ(LIBGetImageMetric(handle, &metric), LIB_ERR_ARGUMENT) << handle;
        EXPECT_EQ(LIBSetImageMetric(handle, &metric), LIB_ERR_ARGUMENT) << handle;
    }
    EXPECT_EQ(LIBGetImageMetric(1, nullptr), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBSetImageMetric(1, nullptr), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBCreateImage(nullptr, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(OpenImageCount(), 1);
}

TEST_F(ImageTable, MetricRoundTripsThroughSetAndGet)
{
    ASSERT_EQ(Create(), 1);
    PictureMetric metric = {};
    ASSERT_EQ(LIBGetImageMetric(1, &metric), 1);
    EXPECT_EQ(metric.width, 1728);
    // 1728 pixels / 8 = 216 bytes per row, and 200 rows in strips of 64 need 4 strips.
    EXPECT_EQ(metric.rowBytes, 216);
    EXPECT_EQ(metric.stripRows, 64);
    EXPECT_EQ(metric.stripCount, 4);
    metric.xDpi = 204;
    metric.boundsRight = 99;
    ASSERT_EQ(LIBSetImageMetric(1, &metric), 1);
    PictureMetric back = {};
    ASSERT_EQ(LIBGetImageMetric(1, &back), 1);
    // The comparison covers every byte, so Set must store each field, including xDpi and
    // boundsRight, and Get must return them unchanged.
    EXPECT_EQ(std::memcmp(&back, &metric, sizeof metric), 0);
    static_assert(sizeof(PictureMetric) == 72);
}

TEST_F(ImageTable, ImageWithoutStripsFailsAndKeepsNoSlotNorSpillFile)
{
    PictureMetric empty = BlankMetric(1728, 200);
    empty.stripCount = 0;
    // A zero strip count and zero planes both give the memory error. Neither may take a slot or
    // leave a spill file behind.
    EXPECT_EQ(LIBCreateImage(&empty, 0), LIB_ERR_MEMORY);
    PictureMetric noPlanes = BlankMetric(1728, 200, 0);
    EXPECT_EQ(LIBCreateImage(&noPlanes, 0), LIB_ERR_MEMORY);
    EXPECT_EQ(OpenImageCount(), 0);
    EXPECT_TRUE(SpillFiles().empty()) << "a failed create left its spill file behind";
    // After those failures, the first successful create still gets handle 1.
    EXPECT_EQ(Create(), 1);
}

TEST_F(ImageTable, SetMetricBeyondStripMapCannotReachOtherBlocks)
{
    ASSERT_EQ(Create(), 1);
    PictureMetric metric = {};
    ASSERT_EQ(LIBGetImageMetric(1, &metric), 1);
    metric.stripCount = 1000;
    metric.planes = 3;
    // Set accepts a strip count and plane count larger than the image was created with.
    ASSERT_EQ(LIBSetImageMetric(1, &metric), 1);
    // The locks are still bounded by the 4 strips the image was created with, so strip 999 and
    // plane 2 are refused while strip 1 of plane 0 still locks.
    EXPECT_EQ(LIBLockImageStrip(1, 999, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBLockImageStrip(1, 1, 2), LIB_ERR_ARGUMENT);
    EXPECT_NE(LIBLockImageStrip(1, 1, 0), 0);
}

}
