// Rotation and mirroring: all eight orientations against netpbm's pamflip on pages of
// several shapes with the smallest cache, round trips, metrics and bounds, and what the
// continue and progress procedures see.
#include <sstream>

#include <gtest/gtest.h>

#include "ImageTable.h"
#include "RenderTestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// A raw PBM as netpbm writes it.
BitImage ReadPbm(const std::string& path)
{
    // Reads the header words with a stream and takes the pixel bytes straight from the file; a
    // wrong magic or an unreadable size gives an empty image.
    std::vector<uint8_t> bytes = ReadFile(path);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream header(text);
    std::string magic;
    BitImage image;
    header >> magic >> image.width >> image.height;
    if (magic != "P4" || !header)
        return {};
    // tellg stands on the single whitespace byte after the height, so the bits start one byte
    // later.
    size_t start = size_t(header.tellg()) + 1;
    image.bits.assign(bytes.begin() + std::ptrdiff_t(start), bytes.end());
    // Short data is filled with zeros and surplus bytes are dropped, so the image always has
    // height whole rows.
    image.bits.resize(size_t(image.RowBytes()) * image.height);
    return image;
}

// The page as pamflip turns it with the given arguments, one run of pamflip per argument.
BitImage Pamflip(const BitImage& page, const std::vector<std::string>& steps)
{
    // Each step reads the previous result: pamflip's output is renamed over the input, so
    // {"-transpose", "-r180"} turns the already transposed page. A failing run gives an empty
    // image, which then fails the width check of ExpectSamePixels.
    std::string input = TempPath("flip-in.pbm");
    WritePbm(input, page);
    for (const std::string& step : steps) {
        std::string output = TempPath("flip-out.pbm");
        if (RunProgram({"pamflip", step, input}, output) != 0)
            return {};
        std::rename(output.c_str(), input.c_str());
    }
    return ReadPbm(input);
}

// The pixels of one plane of an open image inside its bounds.
BitImage PixelsInBounds(int32_t handle, int32_t plane = 0)
{
    // Copies the bounds rectangle bit by bit, locking the strip of each row and unloading it
    // again. A row number splits into a strip and a row within it: with 2048 rows per strip, row
    // 2100 is row 52 of strip 1. A failed metric or lock gives an empty image.
    PictureMetric metric;
    if (LIBGetImageMetric(handle, &metric) != 1)
        return {};
    BitImage inside;
    inside.width = metric.boundsRight - metric.boundsLeft;
    inside.height = metric.boundsBottom - metric.boundsTop;
    inside.bits.assign(size_t(inside.RowBytes()) * inside.height, 0);
    for (int32_t y = 0; y < inside.height; ++y) {
        int32_t row = metric.boundsTop + y;
        intptr_t address = LIBLockImageStrip(handle, row / metric.stripRows, plane);
        if (address <= 0)
            return {};
        const auto* strip = reinterpret_cast<const uint8_t*>(address);
        const uint8_t* bits = strip + size_t(row % metric.stripRows) * metric.rowBytes;
        for (int32_t x = 0; x < inside.width; ++x)
            SetPixel(inside.bits.data() + size_t(y) * inside.RowBytes(), x, Pixel(bits, metric.boundsLeft + x));
        LIBUnloadImageStrip(handle, row / metric.stripRows, plane);
    }
    return inside;
}

// Sizes are checked first so the pixel loop stays inside both images; the ASSERTs return from this
// helper at the first difference, not from the calling test.
void ExpectSamePixels(const BitImage& actual, const BitImage& expected, const std::string& what)
{
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    for (int32_t y = 0; y < expected.height; ++y)
        for (int32_t x = 0; x < expected.width; ++x)
            ASSERT_EQ(Pixel(actual.Row(y), x), Pixel(expected.Row(y), x)) << what << " at " << x << "," << y;
}

class Reorient : public CacheTest
{
protected:
    Reorient() : CacheTest(0) {}
};

// The pamflip steps that give the same picture as the flags; no steps means the page is unchanged.
struct Orientation
{
    int32_t flags;
    std::vector<std::string> pamflip;
};

// Each of the eight flag combinations appears once; a plain REORIENT_ROTATE matches pamflip's
// -r270, a clockwise quarter turn.
const Orientation ORIENTATIONS[] = {
    {0, {}},
    {REORIENT_HOR_MIRROR, {"-lr"}},
    {REORIENT_VER_MIRROR, {"-tb"}},
    {REORIENT_VER_MIRROR | REORIENT_HOR_MIRROR, {"-r180"}},
    {REORIENT_ROTATE, {"-r270"}},  // pamflip turns counter-clockwise
    {REORIENT_ROTATE | REORIENT_HOR_MIRROR, {"-transpose"}},
    {REORIENT_ROTATE | REORIENT_VER_MIRROR, {"-r90"}},
    {REORIENT_ROTATE | REORIENT_VER_MIRROR | REORIENT_HOR_MIRROR, {"-transpose", "-r180"}},
};

// The shapes include widths off a byte boundary, a single row, a single column and a tall narrow
// page; the seed width + height gives each shape its own pattern. Flag values up to
// REORIENT_HOR_MIRROR must come back in the same handle, all others as a new image.
TEST_F(Reorient, EveryOrientationMatchesPamflipOnPagesOfEveryShape)
{
    if (!HaveProgram("pamflip"))
        GTEST_SKIP() << "netpbm missing";
    const std::pair<int32_t, int32_t> sizes[] = {{1728, 300}, {2047, 130}, {37, 3000}, {203, 1}, {1, 50}, {16, 64}};
    for (auto [width, height] : sizes) {
        BitImage page = MakeTestPage(width, height, uint32_t(width + height));
        for (const Orientation& o : ORIENTATIONS) {
            std::string what = std::to_string(width) + "x" + std::to_string(height) + " flags " + std::to_string(o.flags);
            int32_t handle = ImageOf(page);
            ASSERT_GT(handle, 0) << what;
            int32_t result = LIBReOrientImage(handle, o.flags, nullptr, nullptr, 0);
            ASSERT_GT(result, 0) << what;
            EXPECT_EQ(result == handle, o.flags <= REORIENT_HOR_MIRROR) << what;
            ExpectSamePixels(PixelsInBounds(result), o.pamflip.empty() ? page : Pamflip(page, o.pamflip), what);
            // Closes both source and result, so no image carries over to the next case.
            CloseEveryImage();
        }
    }
}

// Two planes with different patterns, each compared on its own, so a plane left unturned or
// swapped with the other shows.
TEST_F(Reorient, EveryPlaneIsTurned)
{
    if (!HaveProgram("pamflip"))
        GTEST_SKIP() << "netpbm missing";
    BitImage first = MakeTestPage(300, 200, 1);
    BitImage second = MakeTestPage(300, 200, 2);
    for (const Orientation& o : ORIENTATIONS) {
        int32_t handle = ImageOfPlanes({first, second});
        ASSERT_GT(handle, 0);
        int32_t result = LIBReOrientImage(handle, o.flags, nullptr, nullptr, 0);
        ASSERT_GT(result, 0);
        std::string what = "flags " + std::to_string(o.flags);
        ExpectSamePixels(PixelsInBounds(result, 0), o.pamflip.empty() ? first : Pamflip(first, o.pamflip), what);
        ExpectSamePixels(PixelsInBounds(result, 1), o.pamflip.empty() ? second : Pamflip(second, o.pamflip), what);
        CloseEveryImage();
    }
}

// A 1728 by 2200 page turned with LIBRotateImage and REORIENT_ROTATE must give the same clockwise
// quarter turn as the table.
TEST_F(Reorient, FineFaxPageTurnsWithTheSmallestCache)
{
    if (!HaveProgram("pamflip"))
        GTEST_SKIP() << "netpbm missing";
    BitImage page = MakeTestPage(1728, 2200, 11);
    int32_t handle = ImageOf(page);
    ASSERT_GT(handle, 0);
    int32_t turned = LIBRotateImage(handle, REORIENT_ROTATE, nullptr, nullptr, 0);
    ASSERT_GT(turned, 0);
    ExpectSamePixels(PixelsInBounds(turned), Pamflip(page, {"-r270"}), "fine page");
}

TEST_F(Reorient, FourQuarterTurnsAndTwoMirrorsGiveBackThePage)
{
    BitImage page = MakeTestPage(203, 150, 3);
    int32_t handle = ImageOf(page);
    ASSERT_GT(handle, 0);
    int32_t current = handle;
    // Each intermediate result is closed once the next exists, but the source handle stays open
    // for the mirror checks below.
    for (int turn = 0; turn < 4; ++turn) {
        int32_t next = LIBRotateImage(current, REORIENT_ROTATE, nullptr, nullptr, 0);
        ASSERT_GT(next, 0);
        if (current != handle)
            LIBCloseImage(current);
        current = next;
    }
    ExpectSamePixels(PixelsInBounds(current), page, "four turns");

    PictureMetric before, after;
    ASSERT_EQ(LIBGetImageMetric(handle, &before), 1);
    std::vector<uint8_t> strips = ReadImageRows(handle).bits;
    ASSERT_EQ(LIBHorMirrorImage(handle, nullptr, nullptr, 0), handle);
    ASSERT_EQ(LIBGetImageMetric(handle, &after), 1);
    // A horizontal mirror works in place across the padded width: the 203 page columns of a
    // 208-wide image move to columns 208 - 203 = 5 through 208.
    EXPECT_EQ(after.width, 208);  // the padded width
    EXPECT_EQ(after.boundsLeft, 5);
    EXPECT_EQ(after.boundsRight, 208);
    ASSERT_EQ(LIBHorMirrorImage(handle, nullptr, nullptr, 0), handle);
    ASSERT_EQ(LIBGetImageMetric(handle, &after), 1);
    EXPECT_EQ(after.boundsLeft, before.boundsLeft);
    EXPECT_EQ(after.boundsRight, before.boundsRight);
    EXPECT_EQ(after.width, 208);
    // ReadImageRows gives rows of the padded width; narrowing to 203 compares only the page's
    // columns, which the second mirror has put back where they were before.
    BitImage twice = ReadImageRows(handle);
    twice.width = 203;
    ExpectSamePixels(twice, page, "two mirrors");
}

// A 40-row column fits one strip; turned, that strip becomes a single row whose width is the full
// rows-per-strip count rather than 40, and the horizontal resolution takes the vertical one.
TEST_F(Reorient, QuarterTurnOfOneColumnOneStripHigh)
{
    BitImage column = MakeTestPage(1, 40, 6);
    int32_t handle = ImageOf(column);
    ASSERT_GT(handle, 0);
    PictureMetric source, turned;
    ASSERT_EQ(LIBGetImageMetric(handle, &source), 1);
    ASSERT_EQ(source.stripCount, 1);
    int32_t result = LIBRotateImage(handle, REORIENT_ROTATE, nullptr, nullptr, 0);
    ASSERT_GT(result, 0);
    ASSERT_EQ(LIBGetImageMetric(result, &turned), 1);
    EXPECT_EQ(turned.height, 1);
    EXPECT_EQ(turned.width, source.stripRows);
    EXPECT_EQ(turned.xDpi, source.yDpi);
}

TEST_F(Reorient, BadHandlesAndFlagsAreRefused)
{
    int32_t handle = ImageOf(MakeTestPage(64, 64, 1));
    ASSERT_GT(handle, 0);
    // handle + 1 is not open, and 0 and -1 are not valid handles; each mirror and rotate call
    // accepts only its own flag.
    EXPECT_EQ(LIBHorMirrorImage(handle + 1, nullptr, nullptr, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBHorMirrorImage(0, nullptr, nullptr, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBVerMirrorImage(-1, REORIENT_VER_MIRROR, nullptr, nullptr, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBVerMirrorImage(handle, REORIENT_HOR_MIRROR, nullptr, nullptr, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBRotateImage(handle + 1, REORIENT_ROTATE, nullptr, nullptr, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBRotateImage(handle, REORIENT_VER_MIRROR, nullptr, nullptr, 0), LIB_ERR_ARGUMENT);
    // Flags 0 change nothing and give the same handle back; the count of one shows that none of
    // the refused calls left an image open.
    EXPECT_EQ(LIBReOrientImage(handle, 0, nullptr, nullptr, 0), handle);
    EXPECT_EQ(OpenImageCount(), 1);
    // A metric whose strips would not fit a cache block is not followed.
    PictureMetric lying = BlankMetric(64, 64);
    lying.stripRows = 4096;
    int32_t liar = LIBCreateImage(&lying, 0);
    ASSERT_GT(liar, 0);
    // Every nonzero flag combination is refused for this image.
    for (int32_t flags = 1; flags < 8; ++flags)
        EXPECT_EQ(LIBReOrientImage(liar, flags, nullptr, nullptr, 0), LIB_ERR_ARGUMENT) << flags;
    // Nor one that claims more strips than the image has: no image of that size is made.
    PictureMetric inflated = BlankMetric(64, 64);
    inflated.stripCount = 400000000;
    // The metric setter accepts the inflated count; only the reorientation refuses it.
    ASSERT_EQ(LIBSetImageMetric(handle, &inflated), 1);
    for (int32_t flags = 1; flags < 8; ++flags)
        EXPECT_EQ(LIBReOrientImage(handle, flags, nullptr, nullptr, 0), LIB_ERR_ARGUMENT) << flags;
    // Only handle and liar are open, so no refused call left a partial result behind.
    EXPECT_EQ(OpenImageCount(), 2);
}

// Empty bounds stand for the whole image: a quarter turn makes them the turned page (not an
// empty rectangle at the padded edge), so that a save afterwards writes the page alone.
TEST_F(Reorient, EmptyBoundsTurnIntoThePage)
{
    // 65 columns are not a whole number of bytes; each nonzero flag combination runs on a fresh
    // copy with all four bounds set to zero.
    BitImage page = MakeTestPage(65, 40, 8);
    for (int32_t flags = 1; flags < 8; ++flags) {
        int32_t handle = ImageOf(page);
        ASSERT_GT(handle, 0);
        PictureMetric metric;
        ASSERT_EQ(LIBGetImageMetric(handle, &metric), 1);
        metric.boundsLeft = metric.boundsTop = metric.boundsRight = metric.boundsBottom = 0;
        ASSERT_EQ(LIBSetImageMetric(handle, &metric), 1);
        int32_t result = LIBReOrientImage(handle, flags, nullptr, nullptr, 0);
        ASSERT_GT(result, 0) << flags;
        PictureMetric turned;
        ASSERT_EQ(LIBGetImageMetric(result, &turned), 1);
        const bool rotated = flags & REORIENT_ROTATE;
        // The bounds must span the page, swapped when rotated: 40 by 65 after a quarter turn, 65
        // by 40 after a mirror.
        EXPECT_EQ(turned.boundsRight - turned.boundsLeft, rotated ? 40 : 65) << flags;
        EXPECT_EQ(turned.boundsBottom - turned.boundsTop, rotated ? 65 : 40) << flags;
        // Only the plain quarter turn is saved, with empty target bounds, and it must come back as
        // a 40 by 65 file rather than at the padded size.
        if (flags == REORIENT_ROTATE) {
            const std::string path = TempPath("turned-empty-bounds.tif");
            PictureMetric target = turned;
            target.fileType = FT_TIFF;
            target.compression = CMP_PACKBITS;
            target.boundsLeft = target.boundsTop = target.boundsRight = target.boundsBottom = 0;
            ASSERT_EQ(LIBSaveImage(1, result, path.c_str(), &target, nullptr, 0, 0), 0);
            PictureMetric saved = {};
            ASSERT_EQ(LIBGetPictureMetric(PathRef(path), 0, &saved), 0);
            EXPECT_EQ(saved.width, 40);
            EXPECT_EQ(saved.height, 65);
            if (HaveProgram("pamflip")) {
                int32_t reopened = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
                ASSERT_GT(reopened, 0);
                ExpectSamePixels(PixelsInBounds(reopened), Pamflip(page, {"-r270"}), "saved turn");
                LIBCloseImage(reopened);
            }
        }
        // A mirror can return the source handle itself; closing it only once avoids a second close
        // of the same handle.
        if (result != handle)
            LIBCloseImage(result);
        LIBCloseImage(handle);
    }
}

// Bounds a caller set far outside the image: their mirrored edges are clamped to the 32-bit
// range instead of overflowing.
TEST_F(Reorient, BoundsFarOutsideTheImageAreMirroredWithoutOverflow)
{
    int32_t handle = ImageOf(MakeTestPage(64, 64, 4));
    ASSERT_GT(handle, 0);
    PictureMetric metric;
    ASSERT_EQ(LIBGetImageMetric(handle, &metric), 1);
    // Each case starts again from this copy, so only the bounds differ from the real metric.
    const PictureMetric original = metric;
    // A mirror maps an edge e to the padded size minus e, so a horizontal mirror's left is 64 -
    // right and its right is 64 - left: {INT32_MIN, 0, 10, 64} gives left 54, while 64 - INT32_MIN
    // exceeds the range and is clamped to INT32_MAX. The plain quarter turn takes its left and
    // right from 2048 minus the old bottom and top, and its top and bottom from the old left and
    // right.
    struct Case
    {
        int32_t flags;
        LumetraRect bounds;
        LumetraRect expected;
    } cases[] = {
        // The padded width is 64, the padded height 2048 (one strip).
        {REORIENT_HOR_MIRROR, {INT32_MIN, 0, 10, 64}, {54, 0, INT32_MAX, 64}},
        {REORIENT_HOR_MIRROR, {-10, 0, INT32_MAX, 64}, {64 - INT32_MAX, 0, 74, 64}},
        {REORIENT_VER_MIRROR, {0, INT32_MIN, 64, 10}, {0, 2038, 64, INT32_MAX}},
        {REORIENT_VER_MIRROR | REORIENT_HOR_MIRROR, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
         {64 - INT32_MAX, 2048 - INT32_MAX, INT32_MAX, INT32_MAX}},
        {REORIENT_ROTATE, {0, INT32_MIN, 10, INT32_MIN + 1}, {INT32_MAX, 0, INT32_MAX, 10}},
        {REORIENT_ROTATE | REORIENT_VER_MIRROR, {INT32_MIN, 0, 0, 10}, {0, 64, 10, INT32_MAX}},
    };
    for (const Case& c : cases) {
        metric.boundsLeft = c.bounds.left, metric.boundsTop = c.bounds.top;
        metric.boundsRight = c.bounds.right, metric.boundsBottom = c.bounds.bottom;
        ASSERT_EQ(LIBSetImageMetric(handle, &metric), 1);
        int32_t result = LIBReOrientImage(handle, c.flags, nullptr, nullptr, 0);
        ASSERT_GT(result, 0) << c.flags;
        PictureMetric turned;
        ASSERT_EQ(LIBGetImageMetric(result, &turned), 1);
        EXPECT_EQ(turned.boundsLeft, c.expected.left) << c.flags;
        EXPECT_EQ(turned.boundsTop, c.expected.top) << c.flags;
        EXPECT_EQ(turned.boundsRight, c.expected.right) << c.flags;
        EXPECT_EQ(turned.boundsBottom, c.expected.bottom) << c.flags;
        if (result != handle)
            LIBCloseImage(result);
        metric = original;
    }
}

// Collects what LIBReOrientImage reports through the two procedures; the user value carries a
// pointer to it.
struct CallLog
{
    std::vector<int32_t> percents;
    int32_t questions = 0;
    std::vector<int32_t> answers;  // given in turn, then 1
};

// The continue procedure: returns the scripted answers in turn and 1 after them, counting every
// question; answers {1, 0} let the first question pass and stop at the second.
int32_t Answer(intptr_t user)
{
    auto* log = reinterpret_cast<CallLog*>(user);
    int32_t index = log->questions++;
    return index < int32_t(log->answers.size()) ? log->answers[size_t(index)] : 1;
}

// The progress procedure: the value it receives must be 0, and each percent is appended in call
// order.
void Record(intptr_t user, int32_t value, int32_t percent)
{
    EXPECT_EQ(value, 0);
    reinterpret_cast<CallLog*>(user)->percents.push_back(percent);
}

TEST_F(Reorient, ProgressRisesToHundredAndAStopLeavesNoImage)
{
    int32_t handle = ImageOf(MakeTestPage(1728, 600, 2));  // ten strips
    ASSERT_GT(handle, 0);
    // Both a mirror and a quarter turn must report percents that never fall and that end at 100.
    for (int32_t flags : {REORIENT_VER_MIRROR, REORIENT_ROTATE}) {
        CallLog log;
        int32_t result = LIBReOrientImage(handle, flags, Answer, Record, reinterpret_cast<intptr_t>(&log));
        ASSERT_GT(result, 0);
        ASSERT_GE(log.percents.size(), 2u);
        EXPECT_TRUE(std::is_sorted(log.percents.begin(), log.percents.end())) << flags;
        // A mirror reports each strip from 0; a rotation each group, by its last strip.
        EXPECT_EQ(log.percents.front(), flags == REORIENT_VER_MIRROR ? 0 : 10) << flags;
        EXPECT_EQ(log.percents.back(), 100) << flags;
        LIBCloseImage(result);
    }
    // A stop: after the first strip of a mirror; after the first group of a rotation, whichever
    // of its two questions says so.
    struct Stop
    {
        int32_t flags;
        std::vector<int32_t> answers;
        int32_t questions;
    } stops[] = {{REORIENT_VER_MIRROR, {0}, 1}, {REORIENT_ROTATE, {0}, 2}, {REORIENT_ROTATE, {1, 0}, 2}};
    // A stop makes the call return 0 after exactly the expected number of questions, with no
    // result image left open and 100 never reported; a rotation asks both of a group's questions
    // even when the first one says stop.
    for (const Stop& stop : stops) {
        CallLog log;
        log.answers = stop.answers;
        EXPECT_EQ(LIBReOrientImage(handle, stop.flags, Answer, Record, reinterpret_cast<intptr_t>(&log)), 0);
        EXPECT_EQ(log.questions, stop.questions);
        EXPECT_EQ(OpenImageCount(), 1);
        EXPECT_TRUE(std::find(log.percents.begin(), log.percents.end(), 100) == log.percents.end());
    }
    // The source is intact and the cache usable after the stops.
    int32_t turned = LIBRotateImage(handle, REORIENT_ROTATE, nullptr, nullptr, 0);
    EXPECT_GT(turned, 0);
}

}
