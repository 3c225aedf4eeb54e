/*
 * Names, creates and recognises the fax files of the data folder. ReservePartPath creates a call's
 * empty ".part" file under the first free variant of a time stem, and PublishFaxFile later renames
 * it to the first free fax name without replacing any file. Both stop at the record's path length
 * or after 1000 taken variants, leaving errno set. IsFaxFileName and IsPartFileName accept only
 * the names these functions produce.
 */
#include "FaxFileName.h"

#include "DataFiles.h"
#include "FaxRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One byte of the record's field stays for the terminating zero.
constexpr size_t kMaxPathLength = sizeof(FaxRecord::filePath) - 1;
constexpr int kMaxVariants = 1000;
constexpr char kStemFormat[] = "%d%H%M%S"; // day, hour, minute, second: 8 digits
constexpr size_t kStemLength = 8;
constexpr std::string_view kFaxSuffix = ".tif";
constexpr std::string_view kPartSuffix = ".part";

// "STEM.tif" for the first variant, "STEM-N.tif" for the others.
std::string FaxName(std::string_view stem, int variant)
{
    // Stem "11203512" gives "11203512.tif" for variant 1 and "11203512-3.tif" for variant 3.
    return std::string(stem) + (variant == 1 ? "" : "-" + std::to_string(variant)) + std::string(kFaxSuffix);
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Moves `from` to `to` unless `to` exists. A file system that cannot rename so (some network
// file systems) gets a new link and the old name removed instead.
bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the no-replace rename is unsupported; link also fails with EEXIST on
    // an existing name, so nothing is replaced either way.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

} // namespace

std::string ReservePartPath(const std::string& folder, const std::tm& localTime)
{
    char stem[16];
    std::strftime(stem, sizeof stem, kStemFormat, &localTime);
    for (int variant = 1; variant <= kMaxVariants; ++variant) {
        const std::string faxPath = folder + FaxName(stem, variant);
        // The fax path is what the record stores, so it is checked rather than the longer part
        // path; later variants are only longer.
        if (faxPath.size() > kMaxPathLength) {
            errno = ENAMETOOLONG;
            return std::string();
        }
        const std::string path = faxPath + std::string(kPartSuffix);
        // O_EXCL makes taking a name atomic: EEXIST moves on to the next variant.
        const int fd = OpenDataFile(path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    errno = EEXIST;
    return std::string();
}

std::string PublishFaxFile(const std::string& partPath)
{
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the folder is empty.
    const size_t slash = partPath.rfind('/') + 1;
    const std::string folder = partPath.substr(0, slash);
    // Only the stem is kept, so "11203512-2.tif.part" becomes "11203512.tif" when that name is
    // free.
    const std::string stem = partPath.substr(slash, kStemLength);
    for (int variant = 1; variant <= kMaxVariants; ++variant) {
        const std::string faxPath = folder + FaxName(stem, variant);
        if (faxPath.size() > kMaxPathLength) {
            errno = ENAMETOOLONG;
            return std::string();
        }
        if (RenameWithoutReplacing(partPath, faxPath))
            return faxPath;
        if (errno != EEXIST)
            return std::string();
    }
    errno = EEXIST;
    return std::string();
}

bool IsFaxFileName(std::string_view name)
{
    if (!name.ends_with(kFaxSuffix) || name.size() < kStemLength + kFaxSuffix.size()
        || !AllDigits(name.substr(0, kStemLength)))
        return false;
    const std::string_view variant = name.substr(kStemLength, name.size() - kStemLength - kFaxSuffix.size());
    // "-2" passes; "-", "-02" and "-x" do not.
    return variant.empty() || (variant.size() >= 2 && variant[0] == '-' && variant[1] != '0' && AllDigits(variant.substr(1)));
}

bool IsPartFileName(std::string_view name)
{
    return name.ends_with(kPartSuffix) && IsFaxFileName(name.substr(0, name.size() - kPartSuffix.size()));
}
