// One picture file open in the viewer: its pages, each with the turn the user gave it for as
// long as the file is open, and the library's images of the pages in use.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include "lumetra.h"

// How a page is turned, in the library's orientation flags.
enum class Turn : int32_t {
    Right = REORIENT_ROTATE,
    Left = REORIENT_ROTATE | REORIENT_VER_MIRROR,
    HalfTurn = REORIENT_HOR_MIRROR | REORIENT_VER_MIRROR,
    MirrorHorizontally = REORIENT_HOR_MIRROR,
    MirrorVertically = REORIENT_VER_MIRROR
};

// The orientation flags that do `turn` after `orientation` (both in the library's flags).
int32_t TurnedOrientation(int32_t orientation, Turn turn);

class PageDocument {
public:
    PageDocument() = default;
    ~PageDocument();
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    // Opens `path` on its first page; 0 or a negative library code (the document is then left
    // as it was).
    int32_t Open(const QString& path);
    // Makes another page (0 for the first) the page on show; 0 or a negative library code.
    int32_t GoToPage(int32_t page);
    // Turns or mirrors the page on show, for as long as the file is open; 0 or a negative
    // library code.
    int32_t TurnPage(Turn turn);
    void Close();

    bool IsOpen() const { return !pages.empty(); }
    QString Path() const { return path; }
    // The library's reference to the file (valid while the document is open).
    FileRef FileReference() const { return reinterpret_cast<FileRef>(encodedPath.constData()); }
    int32_t PageCount() const { return int32_t(pages.size()); }
    int32_t Page() const { return page; }
    // The image and metric of the page on show, as turned.
    int32_t Image() const { return IsOpen() ? pages[size_t(page)].image : 0; }
    const PictureMetric& Metric() const;

    // A page's metric as turned, known before its image is made; exact once it is made.
    const PictureMetric& PageMetric(int32_t number) const { return pages[size_t(number)].metric; }
    // The image of a page as turned, made on first use; a handle or a negative library code.
    // Only the page on show and the few pages used last stay made.
    int32_t PageImage(int32_t number);
    // A new image of a page as turned, which the caller closes; a handle or a negative code.
    int32_t OpenTurnedPage(int32_t number) const;

    // The orientation flags a page is shown with (0 as stored).
    int32_t Orientation(int32_t number) const { return pages[size_t(number)].orientation; }
    // Whether the page on show, or any page, is shown otherwise than stored.
    bool IsTurned() const { return IsOpen() && Orientation(page) != 0; }
    bool HasTurnedPages() const;

    // Pages whose images stay made besides the page on show.
    static constexpr size_t KEPT_IMAGES = 8;

private:
    struct StoredPage
    {
        int32_t orientation = 0;
        PictureMetric metric = {};
        int32_t image = 0;
        uint64_t lastUse = 0;
    };

    void CloseImage(StoredPage& closed);
    void CloseLeastUsed();

    QString path;
    QByteArray encodedPath;
    std::vector<StoredPage> pages;
    int32_t page = 0;
    uint64_t uses = 0;
};
