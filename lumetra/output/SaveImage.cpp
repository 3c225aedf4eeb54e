// LIBSaveImage: checks its arguments, settles the target rectangle, claims the output block
// and hands over to the PCX/DCX or the TIFF path.
#include <algorithm>

#include "CcittEncoder.h"
#include "RowCoders.h"
#include "SaveJob.h"
#include "SavePcx.h"
#include "SaveTiff.h"
#include "access/ImageLifetime.h"
#include "access/ImageTable.h"
#include "access/StripCache.h"
#include "render/StripLayout.h"

namespace {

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

int32_t LIBSaveImage(int32_t owner, int32_t image, const char* path, PictureMetric* target, ProgressProc progress,
                     intptr_t user, int32_t append)
{
    const ExportScope scope;
    const ImageRecord* record = image >= 1 ? FindImage(image) : nullptr;
    // A caller may give an image any layout; rows are only read where a strip block holds them.
    if (owner == 0 || path == nullptr || target == nullptr || record == nullptr || !StripLayoutFits(record->metric)) {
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
        return cacheId;
    }
    SaveJob job = {image, record->metric, *target, progress, user, append != 0, {}, {}};
    SettleTarget(job.source, *target);
    auto* block = reinterpret_cast<uint8_t*>(LIBLockCacheID(cacheId));
    const int32_t result = SaveWithBlock(job, path, block);
    LIBUnlockCacheID(cacheId);
    LIBCacheDeAllocate(cacheId);
    return result;
}
