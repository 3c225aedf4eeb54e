// Pages written by the fax program's TIFF writer open in the library with the metric such a
// file promises, and decode to the rows of the sample image each page was coded from.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LineCounter.h"
#include "TestSupport.h"
#include "TiffWriter.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// One sample fax page. Its name is the base of both its .g3 and .pbm files, vr is the resolution
// flag handed to the writer, and yDpi is the vertical resolution the opened page must report.
struct SamplePage
{
    const char* name;
    char vr;
    int32_t yDpi;
};

// Flag '0' must come back as 100 dpi vertically and '1' as 200 dpi; page 1 is the fine-resolution
// sample.
const SamplePage kPages[] = {{"page1", '0', 100}, {"page3-fine", '1', 200}};

std::string SamplePath(const std::string& name)
{
    return std::string(FAX_SAMPLES_DIR) + "/" + name;
}

// Reads a binary PBM by taking the magic token, width and height. The single get() then consumes
// the one whitespace byte that separates the header from the raster. No comment lines or other
// checks are handled.
BitImage ReadPbm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    BitImage image;
    in >> magic >> image.width >> image.height;
    in.get();
    image.bits.resize(size_t(image.RowBytes()) * size_t(image.height));
    in.read(reinterpret_cast<char*>(image.bits.data()), std::streamsize(image.bits.size()));
    return image;
}

// Feeds every coded byte to a LineCounter and returns its line count, which the writer takes as
// the page's number of lines.
uint16_t CountLines(const std::vector<uint8_t>& data)
{
    LineCounter counter;
    for (uint8_t byte : data)
        counter.CountByte(byte);
    return counter.lines;
}

bool RowIsWhite(const BitImage& image, int32_t row)
{
    for (int32_t i = 0; i < image.RowBytes(); ++i)
        if (image.Row(row)[i] != 0)
            return false;
    return true;
}

}

TEST(FaxWriterPages, OpenWithTheFaxMetricAndDecodeToTheSampleRows)
{
    const std::string path = TempPath("received.tif");
    CTiffWriter writer;
    // The loop index doubles as the append argument: 0 writes the first page to the file, and 1
    // appends the second page to it.
    for (int append = 0; append < 2; ++append) {
        std::vector<uint8_t> data = ReadFile(SamplePath(std::string(kPages[append].name) + ".g3"));
        ASSERT_EQ(writer.WritePage(path, data.data(), kPages[append].vr, CountLines(data), uint32_t(data.size()), append), 1);
    }
    EXPECT_EQ(LIBResolveFileType(PathRef(path)), FT_TIFF);

    for (int32_t page = 0; page < 2; ++page) {
        SCOPED_TRACE(kPages[page].name);
        PictureMetric metric = {};
        ASSERT_GE(LIBGetPictureMetric(PathRef(path), page, &metric), 0);
        EXPECT_EQ(metric.compression, CMP_T4_1D);
        EXPECT_EQ(metric.whiteIsOne, 0);
        EXPECT_EQ(metric.xDpi, 200);
        EXPECT_EQ(metric.yDpi, kPages[page].yDpi);
        EXPECT_EQ(metric.width, 1728);

        int32_t image = LIBOpenImage(PathRef(path), page, 0, nullptr, 0);
        ASSERT_GT(image, 0);
        // The image is read in full before it is closed.
        BitImage rows = ReadImageRows(image);
        LIBCloseImage(image);
        BitImage sample = ReadPbm(SamplePath(std::string(kPages[page].name) + ".pbm"));
        ASSERT_EQ(rows.width, sample.width);
        // The decoded image may be taller than the sample. The extra rows are checked below and
        // must hold only zero bytes.
        ASSERT_GE(rows.height, sample.height);
        for (int32_t row = 0; row < sample.height; ++row)
            ASSERT_TRUE(std::equal(sample.Row(row), sample.Row(row) + sample.RowBytes(), rows.Row(row))) << "row " << row;
        for (int32_t row = sample.height; row < rows.height; ++row)
            EXPECT_TRUE(RowIsWhite(rows, row)) << "row " << row << " past the page";
    }
    PictureMetric beyond = {};
    // Only pages 0 and 1 were written, so asking for page 2 must give the page error rather than a
    // metric.
    EXPECT_EQ(LIBGetPictureMetric(PathRef(path), 2, &beyond), LIB_ERR_PAGE);
}
