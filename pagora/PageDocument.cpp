#include "PageDocument.h"

#include <QFile>

namespace {

FileRef RefOf(const QByteArray& encodedPath)
{
    return reinterpret_cast<FileRef>(encodedPath.constData());
}

// Pages are numbered from 0; the first page the library refuses ends the count.
int32_t CountPages(const QByteArray& encodedPath)
{
    int32_t count = 0;
    PictureMetric metric = {};
    while (LIBGetPictureMetric(RefOf(encodedPath), count, &metric) >= 0)
        ++count;
    return count;
}

}

PageDocument::~PageDocument()
{
    Close();
}

int32_t PageDocument::Open(const QString& newPath)
{
    const QByteArray encoded = QFile::encodeName(newPath);
    if (!QFile::exists(newPath))
        return LIB_ERR_OPEN;
    const int32_t type = LIBResolveFileType(RefOf(encoded));
    if (type < 0)
        return type;
    if (type != FT_TIFF && type != FT_PCX && type != FT_DCX)
        return type == FT_UNKNOWN ? LIB_ERR_UNKNOWN_TYPE : LIB_ERR_UNSUPPORTED;
    const int32_t opened = OpenPage(encoded, 0);
    if (opened < 0)
        return opened;
    path = newPath;
    encodedPath = encoded;
    pageCount = CountPages(encoded);
    return 0;
}

int32_t PageDocument::GoToPage(int32_t number)
{
    if (!IsOpen() || number < 0 || number >= pageCount)
        return LIB_ERR_PAGE;
    return OpenPage(encodedPath, number);
}

// Opens the page first and closes the one on show only when that worked, so a page the
// library refuses leaves the previous one in view.
int32_t PageDocument::OpenPage(const QByteArray& file, int32_t number)
{
    const int32_t opened = LIBOpenImage(RefOf(file), number, 0, nullptr, 0);
    if (opened < 0)
        return opened;
    PictureMetric openedMetric = {};
    const int32_t described = LIBGetImageMetric(opened, &openedMetric);
    if (described < 0) {
        LIBCloseImage(opened);
        return described;
    }
    if (image > 0)
        LIBCloseImage(image);
    image = opened;
    metric = openedMetric;
    page = number;
    turned = false;
    return 0;
}

int32_t PageDocument::TurnPage(Turn turn)
{
    if (!IsOpen())
        return LIB_ERR_ARGUMENT;
    const int32_t result = LIBReOrientImage(image, int32_t(turn), nullptr, nullptr, 0);
    if (result < 0)
        return result;
    if (result == 0)
        return LIB_ERR_ARGUMENT;
    PictureMetric turnedMetric = {};
    const int32_t described = LIBGetImageMetric(result, &turnedMetric);
    if (described < 0) {
        if (result != image)
            LIBCloseImage(result);
        return described;
    }
    if (result != image)
        LIBCloseImage(image);
    image = result;
    metric = turnedMetric;
    turned = true;
    return 0;
}

void PageDocument::Close()
{
    if (image > 0)
        LIBCloseImage(image);
    image = 0;
    metric = {};
    pageCount = 0;
    page = 0;
    turned = false;
    path.clear();
    encodedPath.clear();
}
