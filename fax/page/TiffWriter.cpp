#include "TiffWriter.h"

#include "DataFiles.h"

#include <array>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

enum TiffType : uint16_t { SHORT = 3, LONG = 4, RATIONAL = 5 };

struct TiffTag {
    uint16_t tag;
    uint16_t type;
    uint32_t value; // RATIONAL entries: index into the page's rationals
};

// The page-dependent values are filled in per page (see PageDirectory).
constexpr std::array<TiffTag, 23> TiffTagTemplate = {{
    {255, SHORT, 1},    // SubfileType
    {256, SHORT, 1728}, // ImageWidth
    {257, SHORT, 0},    // ImageLength: the page's lines
    {258, SHORT, 1},    // BitsPerSample
    {259, SHORT, 3},    // Compression: CCITT Group 3
    {262, SHORT, 0},    // PhotometricInterpretation: 0 is white
    {263, SHORT, 1},    // Threshholding
    {264, SHORT, 1},    // CellWidth
    {265, SHORT, 1},    // CellLength
    {266, SHORT, 2},    // FillOrder: least significant bit first
    {273, LONG, 0},     // StripOffsets
    {274, SHORT, 1},    // Orientation
    {277, SHORT, 1},    // SamplesPerPixel
    {278, LONG, 0},     // RowsPerStrip: the page's lines
    {279, LONG, 0},     // StripByteCounts
    {280, SHORT, 0},    // MinSampleValue
    {281, SHORT, 1},    // MaxSampleValue
    {282, RATIONAL, 0}, // XResolution
    {283, RATIONAL, 1}, // YResolution
    {284, SHORT, 1},    // PlanarConfiguration
    {286, RATIONAL, 2}, // XPosition
    {287, RATIONAL, 3}, // YPosition
    {292, LONG, 0},     // T4Options: one-dimensional, no fill bits declared
}};

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kDirectoryEntries = 30;                         // space reserved per directory
constexpr uint32_t kExtraDataOffset = 2 + 12 * kDirectoryEntries + 4; // 366
constexpr uint32_t kExtraDataSize = 128;
constexpr uint32_t kStripOffset = kExtraDataOffset + kExtraDataSize; // 494
constexpr int kMaxDirectories = 65535; // bounds the chain walk of a damaged file

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
}

uint32_t Get16(const uint8_t* at)
{
    return at[0] | (at[1] << 8);
}

uint32_t Get32(const uint8_t* at)
{
    return Get16(at) | (Get16(at + 2) << 16);
}

// The directory and extra-data block of a page whose directory starts at `start`.
std::array<uint8_t, kStripOffset> PageDirectory(uint32_t start, char vr, uint16_t lines, uint32_t bytes)
{
    const std::array<std::array<uint32_t, 2>, 4> rationals = {{
        {200, 1},                   // XResolution
        {vr == '1' ? 200u : 100u, 1}, // YResolution: fine or normal
        {0, 1},                     // XPosition
        {0, 1},                     // YPosition
    }};
    std::array<uint8_t, kStripOffset> block{};
    Put16(&block[0], TiffTagTemplate.size());
    uint8_t* entry = &block[2];
    for (const TiffTag& tag : TiffTagTemplate) {
        uint32_t value = tag.value;
        switch (tag.tag) {
        case 257:
        case 278: value = lines; break;
        case 273: value = start + kStripOffset; break;
        case 279: value = bytes; break;
        default: break;
        }
        if (tag.type == RATIONAL) {
            const uint32_t at = kExtraDataOffset + 8 * tag.value;
            Put32(&block[at], rationals[tag.value][0]);
            Put32(&block[at + 4], rationals[tag.value][1]);
            value = start + at;
        }
        Put16(entry, tag.tag);
        Put16(entry + 2, tag.type);
        Put32(entry + 4, 1);
        Put32(entry + 8, value);
        entry += 12;
    }
    // The next-directory link behind the last entry stays 0 until another page follows.
    return block;
}

} // namespace

CTiffWriter::~CTiffWriter()
{
    CloseFile();
}

int CTiffWriter::WritePage(const std::string& path, const uint8_t* data, char vr, uint16_t lines, uint32_t bytes,
                           int append)
{
    // A step that fails without an errno of its own fails on the file's content.
    const auto failure = [] { return errno != 0 ? errno : EINVAL; };
    error = 0;
    errno = 0;
    const bool opened = append == 1 ? OpenForAppend(path) : OpenNew(path);
    if (!opened) {
        error = failure();
        CloseFile();
        return 0;
    }
    errno = 0;
    const bool written = WriteBlock(data, vr, lines, bytes);
    if (!written)
        error = failure();
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (written && !closed)
        error = failure();
    file = nullptr;
    return written && closed ? 1 : 0;
}

bool CTiffWriter::Open(const std::string& path, int flags, const char* mode)
{
    const int fd = OpenDataFile(path, flags);
    if (fd < 0)
        return false;
    file = fdopen(fd, mode);
    if (file == nullptr)
        close(fd);
    return file != nullptr;
}

bool CTiffWriter::OpenNew(const std::string& path)
{
    if (!Open(path, O_RDWR | O_CREAT | O_TRUNC, "w+b"))
        return false;
    std::array<uint8_t, kHeaderSize> header = {'I', 'I', 42, 0, 0, 0, 0, 0};
    patchPosition = 4;
    return std::fwrite(header.data(), header.size(), 1, file) == 1;
}

// Opens an existing file and finds the link field at the end of its directory chain. A file
// that is missing or whose chain is damaged is refused, so earlier pages are never lost.
bool CTiffWriter::OpenForAppend(const std::string& path)
{
    if (!Open(path, O_RDWR, "r+b") || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long length = std::ftell(file);
    std::array<uint8_t, kHeaderSize> header{};
    if (length < static_cast<long>(kHeaderSize) || std::fseek(file, 0, SEEK_SET) != 0
        || std::fread(header.data(), header.size(), 1, file) != 1 || header[0] != 'I' || header[1] != 'I')
        return false;
    patchPosition = 4;
    uint32_t directory = Get32(&header[4]);
    for (int hops = 0; directory != 0; ++hops) {
        std::array<uint8_t, 2> count{};
        std::array<uint8_t, 4> link{};
        if (hops == kMaxDirectories || directory >= static_cast<unsigned long>(length)
            || std::fseek(file, directory, SEEK_SET) != 0 || std::fread(count.data(), 2, 1, file) != 1)
            return false;
        patchPosition = directory + 2 + 12 * Get16(count.data());
        if (std::fseek(file, patchPosition, SEEK_SET) != 0 || std::fread(link.data(), 4, 1, file) != 1)
            return false;
        directory = Get32(link.data());
    }
    return true;
}

bool CTiffWriter::WriteBlock(const uint8_t* data, char vr, uint16_t lines, uint32_t bytes)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file);
    if (end < 0 || static_cast<unsigned long>(end) > UINT32_MAX - kStripOffset - bytes)
        return false;
    const uint32_t start = static_cast<uint32_t>(end);
    const std::array<uint8_t, kStripOffset> directory = PageDirectory(start, vr, lines, bytes);
    if (std::fwrite(directory.data(), directory.size(), 1, file) != 1
        || (bytes > 0 && std::fwrite(data, bytes, 1, file) != 1))
        return false;
    std::array<uint8_t, 4> link{};
    Put32(link.data(), start);
    return std::fseek(file, patchPosition, SEEK_SET) == 0 && std::fwrite(link.data(), 4, 1, file) == 1;
}

void CTiffWriter::CloseFile()
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
}
