// Helpers shared by the lumetra tests.
#include "TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ImageLifetime.h"
#include "ImageTable.h"

// environ is handed to posix_spawnp below, so a child inherits this process's environment,
// including the TMPDIR that PrivateTempEnvironment sets.
extern char** environ;

namespace lumetra_test {

namespace {

// mkdtemp creates a new folder with a unique name and rewrites the XXXXXX in place, so the pattern
// string becomes the real path. Without a folder no test can run, so failure aborts the process.
std::string MakePrivateFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// Gives every test process its own TMPDIR before any test runs, and removes it afterwards.
class PrivateTempEnvironment : public testing::Environment
{
public:
    // The overwrite flag 1 replaces any inherited TMPDIR, so library code and spawned programs
    // that read TMPDIR write into the private folder.
    void SetUp() override { ::setenv("TMPDIR", TempFolder().c_str(), 1); }
    void TearDown() override { std::filesystem::remove_all(TempFolder()); }
};

// Registering at static initialisation makes gtest run SetUp before the first test and TearDown
// after the last; gtest takes ownership of the environment object.
const testing::Environment* const privateTemp = testing::AddGlobalTestEnvironment(new PrivateTempEnvironment);

}

const std::string& TempFolder()
{
    // A function-local static is made once, on the first call, so TempPath, the environment and
    // every other caller see the same folder.
    static const std::string folder = MakePrivateFolder();
    return folder;
}

std::string TempPath(const std::string& name)
{
    return TempFolder() + "/" + name;
}

std::vector<std::string> TempFilesStartingWith(const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TempFolder())) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 can only match at the start, so this is a starts-with test; an
        // empty prefix matches every name.
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> SpillFiles()
{
    const std::string spillPrefix = TempPath("ZQ");
    std::vector<std::string> paths;
    // Each /proc/self/fd entry is a link to what the descriptor has open. A file whose name was
    // removed still shows its old path there, so it still matches the prefix. The error_code
    // overload skips entries that cannot be read instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(spillPrefix, 0) == 0)
            paths.push_back(entry.path().string());
    }
    return paths;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator reads raw bytes without skipping whitespace; a file that cannot be
    // opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunProgram(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH for argv[0] the way execvp does; the const_cast above is needed
    // only because the interface takes char*.
    int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    // A failed wait and a child ended by a signal both return -1, the same as a program that could
    // not start.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool HaveProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // The <= bound also tries the empty segment after a trailing colon, or an empty PATH, as
    // "/name". For example, PATH "/bin:" tries "/bin/name" and then "/name".
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

BitImage MakeTestPage(int32_t width, int32_t height, uint32_t seed)
{
    BitImage image;
    image.width = width;
    image.height = height;
    image.bits.assign(size_t(image.RowBytes()) * height, 0);
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        // This is a linear congruential step; the low bits of such a generator repeat quickly, so
        // the shift by 8 drops them.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* bits = image.bits.data() + size_t(row) * image.RowBytes();
        // The kind is row % 7: kind 0 rows stay white, kind 1 has runs of 1 to 3000 pixels, and
        // kinds 2 to 6 have runs of 1 to kind * 24 pixels (kind 3 gives 1 to 72). Only kind 6 rows
        // begin black.
        int32_t kind = row % 7;
        if (kind == 0)
            continue;  // white rows
        int32_t x = 0;
        bool black = kind == 6;  // some rows start black
        while (x < width) {
            int32_t run = kind == 1 ? int32_t(next() % 3000) + 1 : int32_t(next() % (kind * 24)) + 1;
            for (int32_t end = std::min(width, x + run); x < end; ++x)
                if (black)
                    bits[x / 8] |= uint8_t(0x80 >> (x % 8));
            black = !black;
        }
    }
    return image;
}

void WritePbm(const std::string& path, const BitImage& image)
{
    std::string header = "P4\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), image.bits.begin(), image.bits.end());
    WriteFile(path, bytes);
}

PictureMetric BlankMetric(int32_t width, int32_t height, int32_t planes)
{
    PictureMetric metric = {};
    metric.bitsPerPixel = 1;
    metric.planes = planes;
    metric.xDpi = 200;
    metric.yDpi = 200;
    metric.width = width;
    metric.height = height;
    // rowBytes is rounded up to whole 16-pixel words, so width 17 gives 4. stripRows is how many
    // rows fit in STRIP_BLOCK_SIZE, rounded down to a multiple of 16 but at least 1, and
    // stripCount rounds up.
    metric.rowBytes = (width + 15) / 16 * 2;
    metric.stripRows = std::max(STRIP_BLOCK_SIZE / metric.rowBytes / 16 * 16, 1);
    metric.stripCount = (height + metric.stripRows - 1) / metric.stripRows;
    metric.boundsRight = width;
    metric.boundsBottom = height;
    return metric;
}

void CloseEveryImage()
{
    CloseAllImages();
}

BitImage ReadImageRows(int32_t handle)
{
    PictureMetric metric = {};
    if (LIBGetImageMetric(handle, &metric) != 1)
        return {};
    BitImage image;
    image.width = metric.width;
    image.height = metric.height;
    image.bits.assign(size_t(image.RowBytes()) * metric.height, 0);
    int32_t rowBytes = image.RowBytes();
    // Keeps only the width % 8 real pixels of the last byte. Width 13 gives a shift of 3 and 0xF8;
    // width 16 gives a shift of 0 and 0xFF.
    uint8_t lastMask = uint8_t(0xFF << ((8 - image.width % 8) % 8));
    for (int32_t strip = 0; strip < metric.stripCount; ++strip) {
        intptr_t address = LIBLockImageStrip(handle, strip, 0);
        // A result of 0 or LIB_ERR_ARGUMENT means the strip was not locked. The whole image is
        // then returned empty, not partly filled.
        if (address == 0 || address == LIB_ERR_ARGUMENT)
            return {};
        const auto* block = reinterpret_cast<const uint8_t*>(address);
        for (int32_t r = 0; r < metric.stripRows; ++r) {
            int32_t row = strip * metric.stripRows + r;
            if (row >= metric.height)
                break;
            uint8_t* out = image.bits.data() + size_t(row) * rowBytes;
            // metric.rowBytes may exceed the BitImage row, since it is padded to 16 pixels, so
            // only the first RowBytes bytes of each library row are copied.
            std::memcpy(out, block + size_t(r) * metric.rowBytes, size_t(rowBytes));
            // Inverting first and masking afterwards keeps the padding bits 0 even when whiteIsOne
            // turns them to 1.
            for (int32_t i = 0; i < rowBytes && metric.whiteIsOne; ++i)
                out[i] = uint8_t(~out[i]);
            out[rowBytes - 1] &= lastMask;
        }
        // Each strip is unlocked and unloaded before the next one is locked, so at most one strip
        // is held at a time.
        LIBUnlockImageStrip(handle, strip, 0);
        LIBUnloadImageStrip(handle, strip, 0);
    }
    return image;
}

}
