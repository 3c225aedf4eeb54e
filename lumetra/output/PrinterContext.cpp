// LIBGetPrinterDC and the capabilities of a printer context: the options of the device mode,
// else the destination's defaults, else 300 dpi on A4.
#include "PrinterContext.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include <cups/pwg.h>

#include "lumetra.h"

namespace {

// Handles given out by LIBGetPrinterDC that are not deleted yet.
std::set<PrinterContext*> liveContexts;

constexpr double POINTS_PER_INCH = 72.0;
constexpr double HUNDREDTHS_MM_PER_INCH = 2540.0;
constexpr int32_t DEFAULT_DPI = 300;
// Used when the destination reports no media and the device mode names none that CUPS knows.
const char* const DEFAULT_MEDIA = "iso_a4_210x297mm";

// A media size and its margins, in hundredths of millimetres.
struct Media
{
    int width = 0;
    int length = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

bool EndsWithPdf(const std::string& name)
{
    // The name must be longer than the suffix, so ".pdf" alone is taken as a destination name; the
    // suffix matches in any letter case.
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".pdf") == 0;
}

const pwg_media_t* MediaOfForm(const std::string& name)
{
    // The forms are tried in order PWG, legacy, PPD, and the first that knows the name wins.
    if (const pwg_media_t* known = pwgMediaForPWG(name.c_str()))
        return known;
    if (const pwg_media_t* known = pwgMediaForLegacy(name.c_str()))
        return known;
    return pwgMediaForPPD(name.c_str());
}

// A media name in any of the forms CUPS knows (PWG "iso_a4_210x297mm", legacy "na-letter", PPD
// "A4"), in any letter case ("letter", "a5", "LEGAL"); nullptr for an unknown name.
const pwg_media_t* FindMedia(const char* name)
{
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string capitalised = lower;
    if (!capitalised.empty())
        capitalised[0] = char(std::toupper(static_cast<unsigned char>(capitalised[0])));
    // The name as given is tried first, then all lower case, then lower case with a capital first
    // letter, so "a4" reaches the PPD form "A4".
    for (const std::string& form : {std::string(name), lower, capitalised}) {
        if (const pwg_media_t* known = MediaOfForm(form))
            return known;
    }
    return nullptr;
}

bool MediaByName(const char* name, Media& media)
{
    const pwg_media_t* known = FindMedia(name);
    if (!known)
        return false;
    // Only the size is taken, in the same hundredths of millimetres; the margins stay zero, so the
    // whole sheet is printable.
    media = Media{known->width, known->length};
    return true;
}

// "300dpi", "300x600dpi" or the same in dots per centimetre ("dpc").
bool ParseResolution(const char* text, int32_t& xDpi, int32_t& yDpi)
{
    int x = 0, y = 0;
    char units[4] = {};
    // "300x600dpi" fills all three fields; "300dpi" stops at the literal x after 300, so the
    // one-number form reads it; %3s keeps at most three unit characters.
    if (std::sscanf(text, "%dx%d%3s", &x, &y, units) != 3) {
        if (std::sscanf(text, "%d%3s", &x, units) != 2)
            return false;
        y = x;
    }
    // Dots per centimetre become dpi through 2.54: 118dpc gives lround(299.72) = 300 dpi; any
    // other unit gives scale 0 and is refused.
    double scale = strcmp(units, "dpi") == 0 ? 1.0 : strcmp(units, "dpc") == 0 ? 2.54 : 0.0;
    // The bounds apply to the numbers as written, before they are scaled.
    if (scale == 0 || x <= 0 || y <= 0 || x > 10000 || y > 10000)
        return false;
    xDpi = int32_t(std::lround(x * scale));
    yDpi = int32_t(std::lround(y * scale));
    return true;
}

// The destination's own defaults for what the device mode does not set.
struct DestinationDefaults
{
    bool haveMedia = false;
    Media media;
    bool haveResolution = false;
    int32_t xDpi = 0, yDpi = 0;
};

DestinationDefaults QueryDestination(cups_dest_t* dest, const char* mediaName)
{
    // When the destination gives no info, every have flag stays false and the caller falls back to
    // its own values.
    DestinationDefaults defaults;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info)
        return defaults;
    cups_size_t size;
    // A media named in the device mode is looked up on the destination; otherwise the
    // destination's default media is used, with its margins.
    bool found = mediaName ? cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, mediaName, CUPS_MEDIA_FLAGS_DEFAULT, &size)
                           : cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    if (found && size.width > 0 && size.length > 0) {
        defaults.haveMedia = true;
        defaults.media = Media{size.width, size.length, size.left, size.top, size.right, size.bottom};
    }
    if (ipp_attribute_t* resolution = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
        ipp_res_t units;
        int y = 0;
        int x = ippGetResolution(resolution, 0, &y, &units);
        // A per-centimetre resolution is scaled to per inch; any other unit is taken as already
        // per inch.
        double scale = units == IPP_RES_PER_CM ? 2.54 : 1.0;
        if (x > 0 && y > 0) {
            defaults.haveResolution = true;
            defaults.xDpi = int32_t(std::lround(x * scale));
            defaults.yDpi = int32_t(std::lround(y * scale));
        }
    }
    cupsFreeDestInfo(info);
    return defaults;
}

void SetSheet(PrinterContext& context, const Media& media)
{
    // 21000 hundredths (210 mm) gives 21000 × 72 / 2540 ≈ 595.3 points.
    auto points = [](int hundredths) { return hundredths * POINTS_PER_INCH / HUNDREDTHS_MM_PER_INCH; };
    // The result is truncated, and int64 keeps the product from overflowing: 21000 at 300 dpi
    // gives 6300000 / 2540 = 2480 device pixels.
    auto pixels = [](int hundredths, int32_t dpi) { return int32_t(int64_t(hundredths) * dpi / 2540); };
    context.sheetWidth = points(media.width);
    context.sheetHeight = points(media.length);
    context.printableLeft = points(media.left);
    context.printableTop = points(media.top);
    // These use the context's resolution, so SetUpContext sets xDpi and yDpi before calling this.
    context.printableWidth = pixels(media.width - media.left - media.right, context.xDpi);
    context.printableHeight = pixels(media.length - media.top - media.bottom, context.yDpi);
}

// Fills the context's destination, options, resolution and sheet; false when the named CUPS
// destination (or, for none, a default one) does not exist.
bool SetUpContext(PrinterContext& context, const char* deviceNames, const char* deviceMode)
{
    std::string names = deviceNames ? deviceNames : "";
    cups_option_t* parsed = nullptr;
    int count = cupsParseOptions(deviceMode, 0, &parsed);
    const char* mediaName = cupsGetOption("media", count, parsed);
    // An unknown name is kept as given and is still passed to the destination.
    if (const pwg_media_t* known = mediaName ? FindMedia(mediaName) : nullptr)
        mediaName = known->pwg; // the destination is asked by the name it knows
    // Resolution wins; printer-resolution is read only when Resolution is absent.
    const char* resolution = cupsGetOption("Resolution", count, parsed);
    if (!resolution)
        resolution = cupsGetOption("printer-resolution", count, parsed);
    const char* sheet = cupsGetOption("sheet", count, parsed);
    // Any other value of sheet, or no sheet at all, keeps the media's own sheets.
    context.pictureSheets = sheet && strcmp(sheet, "picture") == 0;
    // Every other option, media and resolution included, goes on to the job unchanged.
    for (int i = 0; i < count; ++i)
        if (strcmp(parsed[i].name, "sheet") != 0) // the library's own, not the destination's
            context.options.emplace_back(parsed[i].name, parsed[i].value);

    DestinationDefaults defaults;
    bool ok = true;
    // For a PDF file no destination is asked, so the defaults stay unset and the resolution and
    // media come from the device mode or the built-in values.
    if (EndsWithPdf(names)) {
        context.pdfPath = names;
    } else {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, names.empty() ? nullptr : names.c_str(), nullptr);
        ok = dest != nullptr;
        if (ok) {
            // The destination's own name is kept; for an empty request this is the name of the
            // default destination.
            context.destination = dest->name;
            defaults = QueryDestination(dest, mediaName);
            cupsFreeDests(1, dest);
        }
    }

    // A device-mode resolution is used only when it parses; otherwise the destination's resolution
    // is used, and failing that 300 dpi.
    if (!(resolution && ParseResolution(resolution, context.xDpi, context.yDpi))) {
        context.xDpi = defaults.haveResolution ? defaults.xDpi : DEFAULT_DPI;
        context.yDpi = defaults.haveResolution ? defaults.yDpi : DEFAULT_DPI;
    }
    // Media the destination reported (looked up by the device mode's name) is used with its
    // margins; otherwise the name is resolved locally without margins, and failing that A4 is
    // used.
    Media media;
    if (defaults.haveMedia)
        media = defaults.media;
    else if (!(mediaName && MediaByName(mediaName, media)))
        MediaByName(DEFAULT_MEDIA, media);
    SetSheet(context, media);
    cupsFreeOptions(count, parsed);
    // When the destination is missing the context is still filled, but false is returned; a
    // printable area of zero or less is refused as well.
    return ok && context.printableWidth > 0 && context.printableHeight > 0;
}

}

PrinterContext* FindPrinterContext(intptr_t handle)
{
    auto* context = reinterpret_cast<PrinterContext*>(handle);
    // Only handles still in liveContexts are handed back for use; any other value, zero included,
    // yields nullptr.
    return liveContexts.count(context) ? context : nullptr;
}

intptr_t LIBGetPrinterDC(const char* deviceNames, const char* deviceMode)
{
    auto context = std::make_unique<PrinterContext>();
    // On failure the unique_ptr deletes the context and 0 is returned.
    if (!SetUpContext(*context, deviceNames, deviceMode))
        return 0;
    liveContexts.insert(context.get());
    // The handle is the context's address, and the caller owns the context until
    // LIBDeletePrinterDC.
    return reinterpret_cast<intptr_t>(context.release());
}

int32_t LIBDeletePrinterDC(intptr_t printerContext)
{
    PrinterContext* context = FindPrinterContext(printerContext);
    if (!context)
        return LIB_ERR_ARGUMENT;
    // The handle is erased before the delete, so deleting the same handle again returns
    // LIB_ERR_ARGUMENT.
    liveContexts.erase(context);
    delete context;
    return 1;
}

int32_t LIBGetPrinterCaps(intptr_t printerContext, int32_t index)
{
    const PrinterContext* context = FindPrinterContext(printerContext);
    if (!context)
        return LIB_ERR_ARGUMENT;
    switch (index) {
    // The horizontal and vertical resolutions report the printable area in device pixels, not the
    // whole sheet.
    case PRINTER_HORZRES:
        return context->printableWidth;
    case PRINTER_VERTRES:
        return context->printableHeight;
    case PRINTER_LOGPIXELSX:
        return context->xDpi;
    case PRINTER_LOGPIXELSY:
        return context->yDpi;
    default:
        return LIB_ERR_ARGUMENT;
    }
}
