// LIBSaveImage: checks its arguments, settles the target rectangle, claims the output block
// and hands over to the PCX/DCX or the TIFF path.
#include "SaveImage.h"

#include <algorithm>

#include "CcittEncoder.h"
#include "RowCoders.h"
#include "access/ImageLifetime.h"
#include "access/ImageTable.h"
#include "access/ReverseBits.h"
#include "access/StripCache.h"
#include "render/BitRoutines.h"

namespace {

constexpr int32_t FLUSH_SLACK = 2048;
// Coded rows bigger than this would leave too little of the block to collect rows in.
constexpr int32_t LONGEST_CODED_ROW = STRIP_BLOCK_SIZE / 2;
// Headers of both formats keep sizes in 16 bits.
constexpr int32_t LARGEST_SIDE = 65535;

bool IsEmpty(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return right <= left || bottom <= top;
}

// Lowers the target's planes to the image's, fills an empty target rectangle with the
// image's and cuts it to the image (and to the pixels its strips hold).
void SettleTarget(PictureMetric& image, PictureMetric& target)
{
    target.planes = std::min(target.planes, image.planes);
    if (IsEmpty(image.boundsLeft, image.boundsTop, image.boundsRight, image.boundsBottom)) {
        image.boundsLeft = image.boundsTop = 0;
        image.boundsRight = image.width;
        image.boundsBottom = image.height;
    }
    if (IsEmpty(target.boundsLeft, target.boundsTop, target.boundsRight, target.boundsBottom)) {
        target.boundsLeft = image.boundsLeft;
        target.boundsTop = image.boundsTop;
        target.boundsRight = image.boundsRight;
        target.boundsBottom = image.boundsBottom;
    }
    const int64_t heldRows = int64_t(image.stripCount) * image.stripRows;
    target.boundsLeft = std::max({target.boundsLeft, image.boundsLeft, 0});
    target.boundsTop = std::max({target.boundsTop, image.boundsTop, 0});
    target.boundsRight = std::min({target.boundsRight, image.boundsRight, image.width, image.rowBytes * 8});
    target.boundsBottom = int32_t(std::min<int64_t>({target.boundsBottom, image.boundsBottom, image.height, heldRows}));
}

bool SupportedCoding(const PictureMetric& target)
{
    if (target.fileType == FT_TIFF) {
        return target.compression >= CMP_NONE && target.compression <= CMP_PACKBITS;
    }
    return target.compression == CMP_PCX || target.compression == CMP_DCX;
}

// Rows the target cannot take: nothing to save, sides beyond the headers' 16 bits, coded
// rows too long for the output block, or no plane.
bool SavableTarget(const PictureMetric& target)
{
    const int32_t width = target.boundsRight - target.boundsLeft;
    const int32_t height = target.boundsBottom - target.boundsTop;
    const int32_t longestRow = std::max(MaxCcittRowBytes(width), MaxByteRowCodeBytes(width));
    return width > 0 && height > 0 && width <= LARGEST_SIDE && height <= LARGEST_SIDE && longestRow <= LONGEST_CODED_ROW &&
           target.planes >= 1;
}

int32_t SaveWithBlock(SaveJob& job, const char* path, uint8_t* block)
{
    if (job.target.fileType < FT_PCX || job.target.fileType > FT_TIFF) {
        return LIB_ERR_UNSUPPORTED;
    }
    if (!SupportedCoding(job.target) || !SavableTarget(job.target)) {
        return LIB_ERR_ARGUMENT;
    }
    const size_t rowBytes = (size_t(job.Width()) + 7) / 8;
    job.current.assign(rowBytes, 0);
    job.reference.assign(rowBytes, 0);
    return job.target.fileType == FT_TIFF ? SaveTiffPage(job, path, block) : SavePcxPage(job, path, block);
}

} // namespace

OutputBuffer::OutputBuffer(uint8_t* block, int32_t slack, SaveFile& file)
    : block(block), position(block), flushMark(block + STRIP_BLOCK_SIZE - std::max(slack, FLUSH_SLACK)), file(file)
{
}

void OutputBuffer::Flush()
{
    const size_t length = size_t(position - block);
    if (reverseBits) {
        ReverseBits(block, length);
    }
    file.Append(block, length);
    if (bitState[0] != 0) {
        block[0] = *position;
    }
    position = block;
}

int32_t StripRows::CopyRow(int32_t y, uint8_t* row)
{
    const PictureMetric& source = job.source;
    const int32_t wanted = y / source.stripRows;
    if (wanted != strip) {
        Release();
        const intptr_t address = LIBLockImageStrip(job.image, wanted, plane);
        if (address <= 0) {
            return address == 0 ? CacheShortage() : LIB_ERR_ARGUMENT;
        }
        block = reinterpret_cast<const uint8_t*>(address);
        strip = wanted;
    }
    const int32_t left = job.target.boundsLeft;
    const uint8_t* from = block + size_t(y % source.stripRows) * size_t(source.rowBytes) + size_t(left / 8);
    CopyBits(row, 0, from, left % 8, job.Width());
    if (!holdStrip) {
        Release();
    }
    return 0;
}

void StripRows::Release()
{
    if (strip >= 0) {
        LIBUnlockImageStrip(job.image, strip, plane);
        LIBUnloadImageStrip(job.image, strip, plane);
        strip = -1;
    }
}

int32_t LIBSaveImage(int32_t owner, int32_t image, const char* path, PictureMetric* target, ProgressProc progress,
                     intptr_t user, int32_t append)
{
    const ExportScope scope;
    const ImageRecord* record = image >= 1 ? FindImage(image) : nullptr;
    if (owner == 0 || path == nullptr || target == nullptr || record == nullptr) {
        return LIB_ERR_ARGUMENT;
    }
    if (append) {
        const int32_t existing = LIBResolveFileType(reinterpret_cast<FileRef>(path));
        if (existing >= 0 && existing != FT_DCX && existing != FT_TIFF) {
            return LIB_ERR_ARGUMENT;
        }
    }
    const int32_t flushed = WriteBackChangedStrips(image);
    if (flushed < 0) {
        return flushed;
    }
    const int32_t cacheId = LIBCacheAllocate();
    if (cacheId < 0) {
        return CacheShortage();
    }
    SaveJob job = {image, record->metric, *target, progress, user, append != 0, {}, {}};
    SettleTarget(job.source, *target);
    auto* block = reinterpret_cast<uint8_t*>(LIBLockCacheID(cacheId));
    const int32_t result = SaveWithBlock(job, path, block);
    LIBUnlockCacheID(cacheId);
    LIBCacheDeAllocate(cacheId);
    return result;
}
