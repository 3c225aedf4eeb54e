// The library's readers on arbitrary file contents: identify the file, take every page's
// metric, open each page, lock and read every strip of every plane, close.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lumetra.h"

namespace {

constexpr int32_t MAX_PAGES = 4; // enough to walk directory chains and DCX tables

// The file lives in memory: a descriptor FileRef, rewritten for each input.
int InputFile(const uint8_t* data, size_t size)
{
    static const int descriptor = ::memfd_create("lumetra-fuzz", MFD_CLOEXEC);
    if (descriptor < 0 || ::ftruncate(descriptor, 0) != 0 || ::pwrite(descriptor, data, size, 0) != ssize_t(size)) {
        std::abort();
    }
    return descriptor;
}

// Every byte of every strip is looked at (one checked range for AddressSanitizer), so that
// the sanitizers see any strip that is not there.
void ReadEveryStrip(int32_t handle)
{
    PictureMetric metric = {};
    if (LIBGetImageMetric(handle, &metric) != 1) {
        std::abort();
    }
    for (int32_t strip = 0; strip < metric.stripCount; ++strip) {
        for (int32_t plane = 0; plane < metric.planes; ++plane) {
            const intptr_t address = LIBLockImageStrip(handle, strip, plane);
            if (address == 0 || address == LIB_ERR_ARGUMENT) {
                std::abort(); // a strip of an open image can always be had
            }
            const void* volatile found = std::memchr(reinterpret_cast<const void*>(address), 0x5A, STRIP_BLOCK_SIZE);
            (void)found;
            LIBUnlockImageStrip(handle, strip, plane);
            LIBUnloadImageStrip(handle, strip, plane);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LIBSetCacheSize(64, 0, 0); // a small pool, so that strips are evicted and read back
    // An image that stays open keeps the pool and its spill file from being made anew for
    // every input, which would take most of the time.
    PictureMetric keep = {};
    keep.bitsPerPixel = keep.planes = keep.width = keep.height = keep.stripRows = keep.stripCount = 1;
    keep.rowBytes = 2;
    if (LIBCreateImage(&keep, 0) <= 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = FileRef(InputFile(data, size));
    if (LIBResolveFileType(file) <= 0) {
        return 0;
    }
    for (int32_t page = 0; page < MAX_PAGES; ++page) {
        PictureMetric metric = {};
        if (LIBGetPictureMetric(file, page, &metric) == LIB_ERR_PAGE) {
            break;
        }
        const int32_t handle = LIBOpenImage(file, page, 0, nullptr, 0);
        if (handle > 0) {
            ReadEveryStrip(handle);
            if (LIBCloseImage(handle) != 1) {
                std::abort();
            }
        }
    }
    return 0;
}
