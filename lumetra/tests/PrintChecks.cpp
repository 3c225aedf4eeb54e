// Checks of printed output through poppler's command-line tools.
#include "PrintChecks.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace lumetra_test {

// Returns false at the first of the five tools that HaveProgram does not find, so true means every
// one is present.
bool HavePrintTools()
{
    for (const char* tool : {"pdfinfo", "pdftoppm", "pdftotext", "pamtotiff", "tiffcp"})
        if (!HaveProgram(tool))
            return false;
    return true;
}

// Writes the page as a PBM temp file, converts it with pamtotiff, and returns the TIFF path. An
// empty string means the tool exited with a non-zero status.
std::string WriteFaxTiff(const std::string& name, const BitImage& page, int32_t xDpi, int32_t yDpi, bool minIsBlack)
{
    std::string pbm = TempPath(name + ".pbm");
    std::string tiff = TempPath(name + ".tif");
    WritePbm(pbm, page);
    std::vector<std::string> arguments = {"pamtotiff", "-xresolution", std::to_string(xDpi), "-yresolution",
                                          std::to_string(yDpi)};
    // A min-is-black file gets no compression flag. Every other file gets CCITT G3 compression.
    arguments.push_back(minIsBlack ? "-minisblack" : "-g3");
    arguments.push_back(pbm);
    return RunProgram(arguments, tiff) == 0 ? tiff : std::string();
}

// Asked for one page, pdfinfo names its size in a line "Page    N size: W x H pts".
PdfSheets ReadPdfSheets(const std::string& pdf, int32_t sheet)
{
    PdfSheets sheets;
    std::string info = TempPath("pdfinfo.txt");
    const std::string page = std::to_string(sheet);
    // -f and -l limit the page-size line to this one sheet, while the "Pages:" line still gives
    // the total count.
    if (RunProgram({"pdfinfo", "-f", page, "-l", page, pdf}, info) != 0)
        return sheets;
    std::vector<uint8_t> bytes = ReadFile(info);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(lines, line)) {
        // rfind at position 0 is a starts-with test, and stoi skips the spaces after "Pages:". For
        // example, "Pages:          3" gives 3.
        if (line.rfind("Pages:", 0) == 0)
            sheets.count = std::stoi(line.substr(6));
        const size_t size = line.find(" size:");
        // Only a line that starts with "Page " and holds " size:" is read. For example, "Page    1
        // size: 595.28 x 841.89 pts" sets 595.28 and 841.89.
        if (line.rfind("Page ", 0) == 0 && size != std::string::npos)
            std::sscanf(line.c_str() + size + 6, "%lf x %lf", &sheets.widthPoints, &sheets.heightPoints);
    }
    return sheets;
}

Rendering RenderSheet(const std::string& pdf, int32_t sheet, int32_t xDpi, int32_t yDpi, int32_t width, int32_t height,
                      int32_t top)
{
    // Any failure returns this empty rendering, whose width and height of 0 make MismatchShare's
    // bounds checks skip every pixel.
    Rendering rendering;
    std::string pgm = TempPath("sheet.pgm");
    std::string page = std::to_string(sheet);
    // -gray makes pdftoppm write a binary greymap (P5) with one byte per pixel and separate x and
    // y resolutions.
    std::vector<std::string> arguments = {"pdftoppm", "-gray", "-rx", std::to_string(xDpi), "-ry", std::to_string(yDpi),
                                          "-f", page, "-l", page};
    // A crop happens only when both sizes are positive, and it always starts at column 0, the
    // sheet's left edge.
    if (width > 0 && height > 0)
        arguments.insert(arguments.end(), {"-x", "0", "-y", std::to_string(top), "-W", std::to_string(width), "-H", std::to_string(height)});
    arguments.push_back(pdf);
    if (RunProgram(arguments, pgm) != 0)
        return rendering;
    std::vector<uint8_t> bytes = ReadFile(pgm);
    std::string header(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    int columns = 0, rows = 0, maximum = 0, consumed = 0;
    // %n is not counted in sscanf's result, hence 3. It records where the maxval ends: for
    // "P5\n2480 3508\n255\n", consumed is 16.
    if (std::sscanf(header.c_str(), "P5 %d %d %d%n", &columns, &rows, &maximum, &consumed) != 3)
        return rendering;
    // The +1 skips the single whitespace byte that ends the header, so the pixels start at byte 17
    // in that example. A file shorter than the header promises is rejected.
    size_t start = size_t(consumed) + 1;
    if (bytes.size() < start + size_t(columns) * size_t(rows))
        return rendering;
    rendering.width = columns;
    rendering.height = rows;
    rendering.dark.resize(size_t(columns) * size_t(rows));
    for (size_t i = 0; i < rendering.dark.size(); ++i)
        rendering.dark[i] = bytes[start + i] < 128;
    return rendering;
}

double MismatchShare(const BitImage& page, const std::string& pdf, int32_t sheetNumber, const SheetPlacement& placement)
{
    // Two bands of rows are rendered and compared: the sheet's top and its bottom.
    constexpr int32_t SCALE = 3;
    constexpr int32_t BAND_ROWS = 200;
    // An endRow of 0 means the whole picture, and any endRow is clipped to the picture height.
    int32_t endRow = placement.endRow > 0 ? std::min(placement.endRow, page.height) : page.height;
    int64_t compared = 0, differing = 0;
    // The second band starts no earlier than the first band's end, so the bands never overlap.
    // With firstRow 0 and endRow 1143 they are rows 0 to 200 and 943 to 1143. With endRow 300 they
    // are 0 to 200 and 200 to 300. With endRow 150 the second band is skipped.
    for (int32_t bandStart : {placement.firstRow, std::max(placement.firstRow + BAND_ROWS, endRow - BAND_ROWS)}) {
        int32_t bandEnd = std::min(endRow, bandStart + BAND_ROWS);
        if (bandStart >= bandEnd)
            continue;
        // Rendering at three times the picture's dpi makes each picture pixel 3 by 3 device
        // pixels. The crop's top is 3 * (bandStart - firstRow) because device row 0 of the sheet
        // shows picture row firstRow.
        Rendering band = RenderSheet(pdf, sheetNumber, SCALE * placement.xScale, SCALE * placement.yScale,
                                     SCALE * (page.width - placement.originX + 1), SCALE * (bandEnd - bandStart),
                                     SCALE * (bandStart - placement.firstRow));
        for (int32_t y = bandStart; y < bandEnd; ++y) {
            // The +1 picks the middle row of the pixel's block. For example, y = bandStart + 2
            // gives deviceY 7, the middle of device rows 6 to 8. Rows the rendering lacks end the
            // band.
            int32_t deviceY = SCALE * (y - bandStart) + 1;
            if (deviceY >= band.height)
                break;
            for (int32_t x = placement.originX; x < page.width; ++x) {
                int32_t deviceX = SCALE * (x - placement.originX) + 1;
                if (deviceX >= band.width)
                    break;
                // Rows are packed most significant bit first, and a set bit is black.
                bool black = (page.Row(y)[x / 8] >> (7 - x % 8)) & 1;
                ++compared;
                // Inversion flips the expected colour, and a mismatch adds 1 to differing.
                differing += (black != placement.inverted) != band.Dark(deviceX, deviceY);
            }
        }
    }
    // -1 means nothing was compared, for example because every band failed to render.
    return compared == 0 ? -1.0 : double(differing) / double(compared);
}

std::vector<std::string> PdfTextLines(const std::string& pdf)
{
    // The advance of the 10-point fixed-pitch print font: one column of the text.
    const char* const FIXED_PITCH_POINTS = "6.02";
    std::string textPath = TempPath("text-out.txt");
    std::vector<std::string> lines;
    // The fixed pitch maps each character advance to one text column, so spacing such as expanded
    // tabs survives.
    if (RunProgram({"pdftotext", "-layout", "-fixed", FIXED_PITCH_POINTS, pdf, textPath}) != 0)
        return lines;
    std::vector<uint8_t> bytes = ReadFile(textPath);
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(stream, line)) {
        // For an empty or all-space line, find_last_not_of gives npos, and npos + 1 wraps to 0,
        // which erases the whole line.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    // Only trailing blank lines and a lone form feed are dropped. Form feeds inside the text stay
    // at the start of the line that begins the next sheet.
    while (!lines.empty() && (lines.back().empty() || lines.back() == "\f"))
        lines.pop_back();
    return lines;
}

}
