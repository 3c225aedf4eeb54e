#include "FaxFileName.h"

#include "FaxRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {
constexpr size_t kMaxPathLength = sizeof(FaxRecord::filePath) - 1;
constexpr int kMaxVariants = 1000;
} // namespace

std::string ReserveFaxPath(const std::string& folder, const std::tm& localTime)
{
    char stem[16];
    std::strftime(stem, sizeof stem, "%d%H%M%S", &localTime);
    for (int variant = 1; variant <= kMaxVariants; ++variant) {
        const std::string suffix = variant == 1 ? ".tif" : "-" + std::to_string(variant) + ".tif";
        const std::string path = folder + stem + suffix;
        if (path.size() > kMaxPathLength)
            return std::string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}
