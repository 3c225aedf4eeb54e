// Printing a text image: its lines from the top-left printable corner of each sheet, in the
// printer's default font, the fixed-pitch "monospace" at 10 points (80 columns fit a sheet).
#include <cmath>
#include <cstring>
#include <string>

#include "Latin1Text.h"
#include "TextPrinting.h"
#include "TextDocument.h"
#include "access/FileRef.h"
#include "access/SpillFile.h"
#include "lumetra.h"

namespace {

constexpr const char* TEXT_FONT_FAMILY = "monospace";
constexpr double TEXT_FONT_POINTS = 10.0;
// Greatest bytes of a line read for printing, and the buffer its tabs expand into.
constexpr int32_t TEXT_LINE_GREATEST = 149;
constexpr size_t TEXT_EXPANDED_SIZE = 150;
// Greatest length of a document name (the path of the text file, cut to it).
constexpr size_t DOCUMENT_NAME_GREATEST = 119;

void SelectTextFont(cairo_t* cr)
{
    cairo_select_font_face(cr, TEXT_FONT_FAMILY, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, TEXT_FONT_POINTS);
    // Unhinted metrics: the same line height on every surface and resolution.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// The font's ascent and line height (height plus leading), in points.
cairo_font_extents_t TextFontExtents()
{
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A1, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    SelectTextFont(cr);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return extents;
}

// Writes `text` with its top at device row y of a sheet whose units are device pixels.
void DrawLine(cairo_t* sheet, const PrinterContext& device, int32_t y, double ascent, const std::string& text)
{
    cairo_save(sheet);
    cairo_scale(sheet, device.xDpi / 72.0, device.yDpi / 72.0);
    SelectTextFont(sheet);
    cairo_set_source_rgb(sheet, 0, 0, 0);
    cairo_move_to(sheet, 0, y * 72.0 / device.yDpi + ascent);
    cairo_show_text(sheet, text.c_str());
    cairo_restore(sheet);
}

}

int32_t PrintTextFile(int32_t textImage, FileRef file, PrintSession& session)
{
    std::string documentName;
    if (IsPathRef(file))
        documentName = std::string(reinterpret_cast<const char*>(file)).substr(0, DOCUMENT_NAME_GREATEST);
    PrintSpool* spool = session.Spool();
    if (!spool)
        return LIB_ERR_NO_PRINTER;
    const PrinterContext& device = spool->Context();
    PictureMetric metric;
    int32_t result = LIBGetImageMetric(textImage, &metric);
    if (result < 0)
        return result;
    cairo_font_extents_t font = TextFontExtents();
    int32_t lineHeight = int32_t(std::ceil(font.height * device.yDpi / 72.0));
    int32_t linesPerSheet = lineHeight > 0 ? device.printableHeight / lineHeight : 0;
    if (linesPerSheet <= 0)
        return LIB_ERR_PRINT;
    int32_t lines = metric.height;

    spool->StartJob(documentName);
    for (int32_t line = 0; line < lines;) {
        cairo_t* sheet = spool->StartSheet(device);
        if (!sheet) {
            spool->AbortJob();
            return LIB_ERR_PRINT;
        }
        for (int32_t y = 0, onSheet = 0; onSheet < linesPerSheet && line < lines; ++onSheet, ++line, y += lineHeight) {
            char read[TEXT_LINE_GREATEST + 1];
            char expanded[TEXT_EXPANDED_SIZE];
            // A line that cannot be read prints empty, unless the spill file lost it.
            const int32_t got = LIBGetTextLine(textImage, file, line, read, TEXT_LINE_GREATEST);
            if (IsSpillFailure(got)) {
                spool->AbortJob();
                return got;
            }
            if (got < 0)
                read[0] = 0;
            ExpandTabs(read, expanded, sizeof expanded);
            DrawLine(sheet, device, y, font.ascent, Latin1ToUtf8(expanded));
            int32_t percent = int32_t((int64_t(line) + 1) * 100 / lines);
            if (percent > 1)
                session.Progress(session.PageCounter(), percent);
        }
        if (!session.Continue()) {
            spool->AbortJob();
            return LIB_ERR_PRINT_CANCELLED;
        }
        if (!spool->EndSheet()) {
            spool->AbortJob();
            return LIB_ERR_PRINT;
        }
    }
    return spool->EndJob() ? 0 : LIB_ERR_PRINT;
}
