// The fax log reader on an arbitrary kelfax.dat: the record count, every record read back,
// and the five texts the list shows for each.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CellTexts.h"
#include "FaxLog.h"

namespace {

const std::string& LogPath()
{
    static const std::string path = [] {
        std::string folder = "/tmp/fax-log-fuzz-XXXXXX";
        if (const char* temporary = std::getenv("TMPDIR"); temporary && *temporary) {
            folder = std::string(temporary) + "/fax-log-fuzz-XXXXXX";
        }
        if (!::mkdtemp(folder.data())) {
            std::abort();
        }
        return folder + "/kelfax.dat";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(LogPath().c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    CFaxLog log;
    log.SetPath(LogPath());
    const int count = log.GetCount();
    for (int n = 0; n < count + 1; ++n) {
        FaxRecord record {};
        if (log.ReadRecord(n, &record)) {
            CellTexts(record);
        }
    }
    return 0;
}
