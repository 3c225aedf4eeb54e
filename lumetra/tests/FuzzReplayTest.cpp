// Replays the files of the crash-regression folder (and, for a harness with seeds of its own,
// its seed folder) through a fuzz harness compiled into this program, exactly as the fuzzer
// ran them: a finding once fixed stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

TEST(FuzzReplay, RegressionFilesRunCleanly)
{
    if (LLVMFuzzerInitialize) {
        LLVMFuzzerInitialize(nullptr, nullptr);
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(LUMETRA_REGRESSIONS_DIR)) {
        if (entry.path().filename().string().rfind(REPLAY_PREFIX, 0) == 0) {
            files.push_back(entry.path());
        }
    }
#ifdef REPLAY_SEEDS_DIR
    for (const auto& entry : std::filesystem::directory_iterator(REPLAY_SEEDS_DIR)) {
        files.push_back(entry.path());
    }
#endif
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = lumetra_test::ReadFile(file.string());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    EXPECT_GT(files.size(), 0u);
}

} // namespace
