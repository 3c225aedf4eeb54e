// LIBOpenText and LIBGetTextLine: a text file paged through as an image whose rows are line
// records; the text itself stays in the file and is read back line by line.
#include "TextDocument.h"

#include <algorithm>
#include <cstring>

#include "access/FileRef.h"
#include "access/ImageStrips.h"
#include "access/SpillFile.h"
#include "lumetra.h"

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint8_t TAB = 9;
constexpr uint8_t CTRL_Z = 26;

// The bytes of a text file from a start offset to an inclusive end offset, one at a time.
class TextScanner
{
public:
    // A failed seek leaves ok false, so every Peek and Next gives -1.
    TextScanner(FileReader& reader, uint32_t start, uint32_t end) : file(reader), position(start), last(end)
    {
        ok = file.Seek(start) == int64_t(start);
    }

    uint32_t Position() const { return position; }

    // The next byte, or -1 past the end offset or the end of the file.
    int Next()
    {
        int byte = Peek();
        if (byte >= 0) {
            ++position;
            ++next;
        }
        return byte;
    }

    int Peek()
    {
        // end is inclusive; the UINT32_MAX test stops position from wrapping to 0 on the next
        // increment.
        if (!ok || position > last || position == UINT32_MAX)
            return -1;
        // The buffer may hold bytes past `last`, but the position test keeps them from ever being
        // returned.
        if (next == filled) {
            int32_t got = file.Read(buffer, sizeof buffer);
            if (got <= 0)
                return -1;
            next = 0;
            filled = got;
        }
        return buffer[next];
    }

private:
    FileReader& file;
    uint32_t position;
    uint32_t last;
    bool ok;
    uint8_t buffer[4096];
    int32_t next = 0;
    int32_t filled = 0;
};

// Scans one line; returns false when the text ended before the line held a byte.
bool ScanLine(TextScanner& text, int32_t greatestColumns, LineRecord& record, bool& textEnded)
{
    // The record starts at the current file offset with length 0, then 1 and 0 for its fixed
    // fields.
    record = {text.Position(), 0, 1, 0};
    int32_t columns = 0;
    uint32_t bytes = 0;
    textEnded = false;
    // A line longer than greatestColumns ends its record there and the next call goes on from the
    // rest, so with 80 columns a 100-byte line gives records of 80 and 20 bytes; a line break
    // found after the cap is left for the next call.
    while (columns < greatestColumns) {
        int byte = text.Next();
        // Ctrl-Z is consumed and ends the text like the end of the file.
        if (byte < 0 || byte == CTRL_Z) {
            textEnded = true;
            break;
        }
        // CR, CR LF and LF each end a line, and none of them counts in the length.
        if (byte == CR) {
            if (text.Peek() == LF)
                text.Next();
            break;
        }
        if (byte == LF)
            break;
        // A tab counts 8 columns, capped at the limit; every byte adds at least one column, so the
        // byte count never exceeds greatestColumns.
        columns = byte == TAB ? std::min(columns + 8, greatestColumns) : columns + 1;
        ++bytes;
    }
    record.length = uint16_t(bytes);
    // False only for an empty scan at the end: "ab\n" gives one line, while "\n\n" gives two empty
    // ones.
    return !(textEnded && bytes == 0);
}

// Fills the strips of the text image with line records; returns the line count or a negative
// code.
int32_t SplitLines(int32_t handle, TextScanner& text, const PictureMetric& metric)
{
    int32_t lines = 0;
    bool textEnded = false;
    for (int32_t strip = 0; !textEnded; ++strip) {
        LineRecord record;
        // The first record of a strip is scanned before the strip is locked, so text that ends on
        // a strip boundary locks no extra strip.
        if (!ScanLine(text, metric.rowBytes, record, textEnded))
            break;
        uint8_t* block;
        if (int32_t locked = LockImageStrip(handle, strip, 0, block); locked < 0)
            return IsSpillFailure(locked) ? locked : LIB_ERR_CACHE;
        auto* records = reinterpret_cast<LineRecord*>(block);
        int32_t index = 0;
        records[index++] = record;
        ++lines;
        while (index < metric.stripRows && !textEnded && ScanLine(text, metric.rowBytes, record, textEnded)) {
            records[index++] = record;
            ++lines;
        }
        // The strip is marked changed before it is unloaded, so its records are kept.
        LIBContaminateImageStrip(handle, strip, 0);
        LIBUnloadImageStrip(handle, strip, 0);
    }
    return lines;
}

bool TextMetricValid(const PictureMetric& metric)
{
    // The uint16_t length holds any line because its bytes never exceed rowBytes; the strip rows
    // must fit one block, for example 1360 × 12 = 16320 bytes.
    return metric.rowBytes > 0 && metric.rowBytes <= UINT16_MAX && metric.stripRows > 0 &&
           int64_t(metric.stripRows) * int64_t(sizeof(LineRecord)) <= STRIP_BLOCK_SIZE && metric.planes >= 1;
}

}

void ExpandTabs(const char* line, char* output, size_t outputSize)
{
    if (outputSize == 0)
        return;
    // Zero-filling first and keeping the last byte free means the output is always NUL-terminated.
    std::memset(output, 0, outputSize);
    size_t column = 0;
    for (const char* c = line; *c && column + 1 < outputSize; ++c) {
        if (*c != '\t') {
            output[column++] = *c;
            continue;
        }
        // A do-while writes at least one space, so a tab at column 3 fills columns 3 to 7 and a
        // tab at column 0 writes 8 spaces.
        do
            output[column++] = ' ';
        while (column % 8 != 0 && column + 1 < outputSize);
    }
}

int32_t LIBOpenText(FileRef file, int32_t page, uint32_t start, uint32_t end, PictureMetric* metric)
{
    // A text file has only page 0.
    if (page != 0)
        return LIB_ERR_PAGE;
    if (!metric || !TextMetricValid(*metric))
        return LIB_ERR_ARGUMENT;
    FileReader reader(file);
    if (!reader.IsOpen())
        return LIB_ERR_OPEN;
    int32_t handle = LIBCreateImage(metric, IMG_GROWABLE);
    // Failure codes from LIBCreateImage are returned unchanged.
    if (handle <= 0)
        return handle;
    TextScanner text(reader, start, end);
    int32_t lines = SplitLines(handle, text, *metric);
    if (lines < 0) {
        LIBCloseImage(handle);
        return lines;
    }
    // After the split, the height and bounds become the line count and the width stays as created;
    // the caller's metric receives the result.
    PictureMetric result;
    LIBGetImageMetric(handle, &result);
    result.height = lines;
    result.boundsLeft = 0;
    result.boundsTop = 0;
    result.boundsRight = result.width;
    result.boundsBottom = lines;
    LIBSetImageMetric(handle, &result);
    *metric = result;
    return handle;
}

int32_t LIBGetTextLine(int32_t image, FileRef file, int32_t line, char* buffer, int32_t greatest)
{
    PictureMetric metric;
    int32_t result = LIBGetImageMetric(image, &metric);
    if (result < 0)
        return result;
    if (!buffer || greatest < 0)
        return LIB_ERR_ARGUMENT;
    // The buffer is emptied first, so on any later failure the caller still has an empty string.
    buffer[0] = 0;
    if (line < 0 || line >= metric.height || !TextMetricValid(metric))
        return LIB_ERR_ARGUMENT;
    int32_t strip = line / metric.stripRows;
    uint8_t* block;
    if (int32_t locked = LockImageStrip(image, strip, 0, block); locked < 0)
        return IsSpillFailure(locked) ? locked : 0;
    LineRecord record = reinterpret_cast<const LineRecord*>(block)[line % metric.stripRows];
    FileReader reader(file);
    if (!reader.IsOpen()) {
        LIBUnloadImageStrip(image, strip, 0);
        return LIB_ERR_OPEN;
    }
    // Only greatest bytes are read, so the buffer must hold greatest + 1.
    int32_t length = std::min<int32_t>(record.length, greatest);
    int32_t got = reader.Seek(record.offset) == int64_t(record.offset) ? reader.Read(buffer, length) : -1;
    // A failed seek or read gives an empty line and 0.
    got = std::max(got, 0);
    buffer[got] = 0;
    LIBUnloadImageStrip(image, strip, 0);
    return got;
}
