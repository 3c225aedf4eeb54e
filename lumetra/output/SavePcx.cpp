// The PCX/DCX path of LIBSaveImage: a single PCX picture, or a page added to a DCX file's
// page table, with rows coded by PCX run-length.
#include "SavePcx.h"

#include <memory>
#include <vector>

#include "RowCoders.h"
#include "access/FileRef.h"
#include "access/StripCache.h"
#include "render/BitRoutines.h"

namespace {

constexpr uint32_t DCX_IDENTIFIER = 0x3ADE68B1;
constexpr int32_t DCX_TABLE_ENTRIES = 1024;
constexpr int32_t DCX_USABLE_ENTRIES = DCX_TABLE_ENTRIES - 1; // the table stays 0-terminated
constexpr uint32_t DCX_FIRST_PAGE = 4 + 4 * DCX_TABLE_ENTRIES;
constexpr size_t PCX_HEADER_SIZE = 128;

// Puts the next page's offset (the end of the file) into the first free entry of an
// existing DCX file's page table; false when the table is full or cannot be read.
bool TakeDcxEntry(SaveFile& file)
{
    std::vector<uint8_t> table(4 * size_t(DCX_USABLE_ENTRIES));
    if (!file.ReadAt(4, table.data(), table.size())) {
        return false;
    }
    for (int32_t entry = 0; entry < DCX_USABLE_ENTRIES; ++entry) {
        if (ReadLe32(&table[4 * size_t(entry)]) == 0) {
            file.Patch32(4 + 4 * entry, uint32_t(file.End()));
            return true;
        }
    }
    return false;
}

void WriteNewDcxTable(SaveFile& file)
{
    std::vector<uint8_t> table(DCX_FIRST_PAGE, 0);
    PutLe32(&table[0], DCX_IDENTIFIER);
    PutLe32(&table[4], DCX_FIRST_PAGE);
    file.Append(table.data(), table.size());
}

void WritePcxHeader(SaveFile& file, const SaveJob& job)
{
    const PictureMetric& target = job.target;
    uint8_t header[PCX_HEADER_SIZE] = {};
    header[0] = 10;
    header[1] = 2;
    header[2] = 1;
    header[3] = uint8_t(target.bitsPerPixel);
    PutLe16(&header[8], uint32_t(job.Width() - 1));
    PutLe16(&header[10], uint32_t(job.Height() - 1));
    PutLe16(&header[12], uint32_t(target.xDpi));
    PutLe16(&header[14], uint32_t(target.yDpi));
    header[65] = uint8_t(target.planes);
    PutLe16(&header[66], uint32_t((job.Width() + 7) / 8));
    file.Append(header, sizeof header);
}

// Codes the rectangle's rows, each as its planes' lines one after the other. A set bit is
// white in PCX, so rows of an image where it is black are complemented first.
int32_t EncodePcxRows(SaveJob& job, OutputBuffer& out)
{
    const PictureMetric& target = job.target;
    const int32_t planes = target.planes;
    const bool holdStrips = planes <= FreeCacheBlocks();
    std::vector<std::unique_ptr<StripRows>> sources;
    for (int32_t plane = 0; plane < planes; ++plane) {
        sources.push_back(std::make_unique<StripRows>(job, plane, holdStrips));
    }
    const int32_t width = job.Width();
    const size_t rowBytes = job.current.size();
    const uint8_t lastMask = uint8_t(0xFF << ((8 - width % 8) % 8));
    const int32_t stripRows = job.source.stripRows;
    for (int32_t y = target.boundsTop; y < target.boundsBottom; ++y) {
        for (int32_t plane = 0; plane < planes; ++plane) {
            const int32_t locked = sources[size_t(plane)]->CopyRow(y, job.current.data());
            if (locked < 0) {
                return locked;
            }
            if (target.whiteIsOne == 0) {
                InvertBits(job.current.data(), rowBytes);
            }
            job.current[rowBytes - 1] &= lastMask;
            PcxEncodeRow(uint16_t(width), out.Position(), job.current.data());
            out.FlushWhenFull();
        }
        if ((y + 1) % stripRows == 0 || y + 1 == target.boundsBottom) {
            job.Report(int64_t(y + 1 - target.boundsTop) * 100 / job.Height());
        }
    }
    out.Flush();
    job.Report(100);
    return 0;
}

} // namespace

int32_t SavePcxPage(SaveJob& job, const char* path, uint8_t* block)
{
    SaveFile file;
    if (job.append && file.OpenExisting(path)) {
        uint8_t identifier[4] = {};
        if (!file.ReadAt(0, identifier, 4) || ReadLe32(identifier) != DCX_IDENTIFIER || !TakeDcxEntry(file)) {
            return file.Finish(LIB_ERR_ARGUMENT);
        }
    } else {
        if ((job.append && SaveFile::Exists(path)) || !file.Create(path)) {
            return LIB_ERR_SAVE_HEADER;
        }
        if (job.target.fileType == FT_DCX) {
            WriteNewDcxTable(file);
        }
    }
    WritePcxHeader(file, job);
    OutputBuffer out(block, MaxByteRowCodeBytes(job.Width()), file);
    int32_t result = EncodePcxRows(job, out);
    if (result == 0 && file.Failed()) {
        result = LIB_ERR_SPILL_WRITE;
    }
    return file.Finish(result);
}
