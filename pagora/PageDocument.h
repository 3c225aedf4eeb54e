// One picture file open in the viewer: its page count and the image of the page on show,
// which the library holds as a handle. Turning the page replaces that image.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "lumetra.h"

// How a page is turned, in the library's orientation flags.
enum class Turn : int32_t {
    Right = REORIENT_ROTATE,
    Left = REORIENT_ROTATE | REORIENT_VER_MIRROR,
    HalfTurn = REORIENT_HOR_MIRROR | REORIENT_VER_MIRROR,
    MirrorHorizontally = REORIENT_HOR_MIRROR,
    MirrorVertically = REORIENT_VER_MIRROR
};

class PageDocument {
public:
    PageDocument() = default;
    ~PageDocument();
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    // Opens the first page of `path`; 0 or a negative library code (the document is then
    // left as it was).
    int32_t Open(const QString& path);
    // Shows another page (0 for the first); 0 or a negative library code.
    int32_t GoToPage(int32_t page);
    // Turns or mirrors the page on show; 0 or a negative library code.
    int32_t TurnPage(Turn turn);
    void Close();

    bool IsOpen() const { return image > 0; }
    QString Path() const { return path; }
    // The library's reference to the file (valid while the document is open).
    FileRef FileReference() const { return reinterpret_cast<FileRef>(encodedPath.constData()); }
    int32_t Image() const { return image; }
    const PictureMetric& Metric() const { return metric; }
    int32_t PageCount() const { return pageCount; }
    int32_t Page() const { return page; }
    // Whether the page on show has been turned or mirrored since it was opened.
    bool IsTurned() const { return turned; }

private:
    int32_t OpenPage(const QByteArray& file, int32_t number);

    QString path;
    QByteArray encodedPath;
    int32_t image = 0;
    PictureMetric metric = {};
    int32_t pageCount = 0;
    int32_t page = 0;
    bool turned = false;
};
