// Replays the files of the fax crash-regression folder through a fuzz harness compiled into
// this program, exactly as the fuzzer ran them: a finding once fixed stays fixed.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzReplay, RegressionFilesRunCleanly)
{
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FAX_REGRESSIONS_DIR)) {
        if (!entry.path().filename().string().starts_with(REPLAY_PREFIX))
            continue;
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = ReadBytes(entry.path().string());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
