// Helpers shared by the lumetra tests: a private temporary folder per test process, files
// written by independent tools, and small bilevel images to compare decoded strips with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lumetra.h"

namespace lumetra_test {

// The private folder that TMPDIR names for this test process (the spill file lands here).
const std::string& TempFolder();
// A path inside TempFolder().
std::string TempPath(const std::string& name);
// Names in TempFolder() that begin with `prefix`.
std::vector<std::string> TempFilesStartingWith(const std::string& prefix);
// The spill files this process holds open, as readable /proc/self/fd paths. The library
// removes a spill file's name as soon as it is open, so these are the spill files that exist.
std::vector<std::string> SpillFiles();

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

// Runs a program found on PATH with the given arguments (no shell); its standard output goes
// to `outputPath` when one is given. Returns the exit status, or -1 when it cannot run.
int RunProgram(const std::vector<std::string>& arguments, const std::string& outputPath = {});
// Whether a program is on PATH (tests that need it are skipped otherwise).
bool HaveProgram(const std::string& name);

// A bilevel image: rows of (width + 7) / 8 bytes, pixel 0 in bit 7, 1 for black.
struct BitImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;

    int32_t RowBytes() const { return (width + 7) / 8; }
    const uint8_t* Row(int32_t row) const { return bits.data() + size_t(row) * RowBytes(); }
};

// A page with runs of many lengths, lines and text-like noise, the same for the same seed.
BitImage MakeTestPage(int32_t width, int32_t height, uint32_t seed);
// Writes the image as a raw PBM (P4) file.
void WritePbm(const std::string& path, const BitImage& image);

// A metric of a one-bit page of the given size with the library's strip layout.
PictureMetric BlankMetric(int32_t width, int32_t height, int32_t planes = 1);
// Closes every open image, which tears the cache down (tests start from an empty library).
void CloseEveryImage();

// A fixture whose tests start with no image open and a cache of `cacheKb` KiB (0: the
// smallest the library makes), and that closes every image a test left open.
class CacheTest : public testing::Test
{
protected:
    explicit CacheTest(int32_t cacheKb) : cacheKb(cacheKb) {}
    void SetUp() override
    {
        CloseEveryImage();
        LIBSetCacheSize(cacheKb, 0, 0);
    }
    void TearDown() override { CloseEveryImage(); }

private:
    int32_t cacheKb;
};

// FileRef of a path (the string must outlive the call).
inline FileRef PathRef(const std::string& path)
{
    return reinterpret_cast<FileRef>(path.c_str());
}

// The rows of an open image read back through LIBLockImageStrip, as a BitImage (1 = black,
// whatever whiteIsOne says). Empty when a strip cannot be locked.
BitImage ReadImageRows(int32_t handle);

}
