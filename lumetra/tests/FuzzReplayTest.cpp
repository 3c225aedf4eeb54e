// Replays the files of the crash-regression folder through a fuzz harness compiled into this
// program, exactly as the fuzzer ran them: a finding once fixed stays fixed.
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
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LUMETRA_REGRESSIONS_DIR)) {
        if (entry.path().filename().string().rfind(REPLAY_PREFIX, 0) != 0) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        const std::vector<uint8_t> bytes = lumetra_test::ReadFile(entry.path().string());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
