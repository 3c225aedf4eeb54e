// Writes received fax pages into a TIFF file: one directory of 23 entries and one strip of
// one-dimensional T.4 data (least significant bit first) per page, pages chained in order. The
// file is a file of the data folder: never written through a symbolic link, private (0600).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CTiffWriter {
public:
    CTiffWriter() = default;
    ~CTiffWriter();
    CTiffWriter(const CTiffWriter&) = delete;
    CTiffWriter& operator=(const CTiffWriter&) = delete;

    // Writes one page: append 0 creates (or truncates) the file, append 1 adds the page to
    // the end of the file's directory chain. vr '1' means fine resolution. Returns 1 when
    // the page was written, 0 when the file could not be created, opened or written (Error()
    // tells why).
    int WritePage(const std::string& path, const uint8_t* data, char vr, uint16_t lines, uint32_t bytes,
                  int append);
    // The errno of the last WritePage that failed; EINVAL for a file whose directories are
    // damaged or that would grow past 4 GiB.
    int Error() const { return error; }

private:
    bool Open(const std::string& path, int flags, const char* mode);
    bool OpenNew(const std::string& path);
    bool OpenForAppend(const std::string& path);
    bool WriteBlock(const uint8_t* data, char vr, uint16_t lines, uint32_t bytes);
    void CloseFile();

    std::FILE* file = nullptr;
    int error = 0;
    uint32_t patchPosition = 0; // where the offset of the new directory goes
};
