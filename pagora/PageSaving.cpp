/*
 * Writes a document's pages through the image library. SavePage reads an open image's own metric,
 * swaps in the chosen file type and coding, and hands it to LIBSaveImage, either starting the file
 * or adding to it. SavePages writes the current image, or every page opened as turned when the
 * format holds several pages, into a ".part" file beside the target, then removes the target and
 * renames the partial file onto it. SaveFormats builds the offered list once, and OwnFormat takes
 * the type and coding stored for the first page.
 */
#include "PageSaving.h"

#include <QFile>

#include "PageDocument.h"
#include "lumetra.h"

namespace {

// LIBSaveImage asks for a caller value that is not 0.
constexpr int32_t SAVE_OWNER = 1;

}

int32_t SavePage(int32_t image, const QByteArray& path, const SaveFormat& format, bool append)
{
    PictureMetric target = {};
    // The metric comes from the image itself, so its bounds and resolutions are kept and only the
    // file type and coding are replaced; a negative code is passed back unchanged.
    const int32_t described = LIBGetImageMetric(image, &target);
    if (described < 0)
        return described;
    target.fileType = format.fileType;
    target.compression = format.compression;
    return LIBSaveImage(SAVE_OWNER, image, path.constData(), &target, nullptr, 0, append ? 1 : 0);
}

namespace {

// Every page in order, each as turned.
int32_t SaveEveryPage(const PageDocument& document, const QByteArray& path, const SaveFormat& format)
{
    for (int32_t page = 0; page < document.PageCount(); ++page) {
        const int32_t image = document.OpenTurnedPage(page);
        if (image < 0)
            return image;
        // Page 0 is written without appending and every later page is appended to the same file.
        const int32_t saved = SavePage(image, path, format, page > 0);
        // The image is closed before the save result is checked, so a failed save still closes it
        // and at most one page image is open here at a time.
        LIBCloseImage(image);
        if (saved < 0)
            return saved;
    }
    return 0;
}

}

const std::vector<SaveFormat>& SaveFormats()
{
    // Built on the first call only, so the translated filter names are those in effect then; PCX
    // is the one entry whose manyPages is false.
    static const std::vector<SaveFormat> formats = {
        {QObject::tr("TIFF, T.4 one-dimensional (*.tif *.tiff)"), "tif", FT_TIFF, CMP_T4_1D, true},
        {QObject::tr("TIFF, T.4 two-dimensional (*.tif *.tiff)"), "tif", FT_TIFF, CMP_T4_2D, true},
        {QObject::tr("TIFF, modified Huffman (*.tif *.tiff)"), "tif", FT_TIFF, CMP_MH, true},
        {QObject::tr("TIFF, PackBits (*.tif *.tiff)"), "tif", FT_TIFF, CMP_PACKBITS, true},
        {QObject::tr("TIFF, uncompressed (*.tif *.tiff)"), "tif", FT_TIFF, CMP_NONE, true},
        {QObject::tr("PCX, one page (*.pcx)"), "pcx", FT_PCX, CMP_PCX, false},
        {QObject::tr("DCX (*.dcx)"), "dcx", FT_DCX, CMP_DCX, true},
    };
    return formats;
}

SaveFormat OwnFormat(const PageDocument& document)
{
    const PictureMetric& stored = document.PageMetric(0);
    // Filter and suffix stay empty; manyPages is false only for a PCX file, so for a DCX or TIFF
    // file every page can be written back.
    return {{}, {}, stored.fileType, stored.compression, stored.fileType != FT_PCX};
}

int32_t SavePages(const PageDocument& document, const QString& path, const SaveFormat& format, bool allPages)
{
    if (!document.IsOpen())
        return LIB_ERR_ARGUMENT;
    // Written beside the target first, so a failed save (or saving over the file on show)
    // never leaves a half-written file under the chosen name.
    const QString partial = path + ".part";
    // Any partial file left from an earlier save is removed before writing starts.
    QFile::remove(partial);
    const QByteArray encoded = QFile::encodeName(partial);
    // With a one-page format, allPages is ignored and only the document's current image is
    // written.
    const int32_t result = allPages && format.manyPages ? SaveEveryPage(document, encoded, format)
                                                        : SavePage(document.Image(), encoded, format, false);
    if (result < 0) {
        QFile::remove(partial);
        return result;
    }
    // QFile::rename does not overwrite an existing file, so the old target is removed before the
    // partial file takes its name.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return LIB_ERR_SAVE_HEADER;
    }
    return 0;
}
