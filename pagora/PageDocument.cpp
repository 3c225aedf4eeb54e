/*
 * Holds one open picture file as a list of pages, each with the user's orientation flags, its
 * metric and, once made, a library image handle stamped with its last use. Open counts the pages
 * and opens only page 0; PageImage makes other pages on demand through OpenTurnedPage, and
 * CloseLeastUsed trims that cache. TurnPage turns the image on show and folds the turn into the
 * page's flags with TurnedOrientation, whose 2×2 matrices reduce any series of turns to one flag
 * set. The file reference points into encodedPath, so that array must stay unchanged while the
 * library uses the file.
 */
#include "PageDocument.h"

#include <QFile>

#include <algorithm>
#include <array>

namespace {

FileRef RefOf(const QByteArray& encodedPath)
{
    // Valid only while `encodedPath` lives unchanged.
    return reinterpret_cast<FileRef>(encodedPath.constData());
}

// An orientation as the matrix that moves a pixel, x to the right and y down from the page's
// centre: {xx, xy, yx, yy} gives x' = xx x + xy y and y' = yx x + yy y.
using Matrix = std::array<int, 4>;

// Rotation alone maps (x, y) to (-y, x), and with the vertical mirror to (y, -x); the horizontal
// mirror then negates x'.
Matrix MatrixOf(int32_t flags)
{
    Matrix turned = {1, 0, 0, 1};
    if (flags & REORIENT_ROTATE)
        turned = flags & REORIENT_VER_MIRROR ? Matrix{0, 1, -1, 0} : Matrix{0, -1, 1, 0};
    else if (flags & REORIENT_VER_MIRROR)
        turned = {1, 0, 0, -1};
    if (flags & REORIENT_HOR_MIRROR)
        turned = {-turned[0], -turned[1], turned[2], turned[3]};
    return turned;
}

Matrix Product(const Matrix& after, const Matrix& before)
{
    return {after[0] * before[0] + after[1] * before[2], after[0] * before[1] + after[1] * before[3],
            after[2] * before[0] + after[3] * before[2], after[2] * before[1] + after[3] * before[3]};
}

}

int32_t TurnedOrientation(int32_t orientation, Turn turn)
{
    const Matrix wanted = Product(MatrixOf(int32_t(turn)), MatrixOf(orientation));
    // Two right turns: {0,-1,1,0}·{0,-1,1,0} = {-1,0,0,-1}, the matrix of both mirrors together,
    // so the page is flagged as a half turn. If no value from 0 to 7 matches, the orientation is
    // kept.
    for (int32_t flags = 0; flags < 8; ++flags)
        if (MatrixOf(flags) == wanted)
            return flags;
    return orientation;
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
    // Pages are numbered from 0; the first page the library refuses ends the count.
    std::vector<StoredPage> found;
    PictureMetric metric = {};
    // A three-page file answers for pages 0 to 2 and refuses page 3, giving three entries with
    // metrics but no images.
    while (LIBGetPictureMetric(RefOf(encoded), int32_t(found.size()), &metric) >= 0)
        found.push_back(StoredPage{0, metric, 0, 0});
    if (found.empty())
        return LIB_ERR_PAGE;
    const int32_t first = LIBOpenImage(RefOf(encoded), 0, 0, nullptr, 0);
    if (first < 0)
        return first;
    // The image's own metric replaces the picture metric for page 0.
    LIBGetImageMetric(first, &found[0].metric);
    found[0].image = first;
    // Close runs only after every step succeeded, so a failed open keeps the previous file and its
    // handles.
    Close();
    path = newPath;
    encodedPath = encoded;
    pages = std::move(found);
    return 0;
}

const PictureMetric& PageDocument::Metric() const
{
    static const PictureMetric none = {};
    return IsOpen() ? pages[size_t(page)].metric : none;
}

bool PageDocument::HasTurnedPages() const
{
    return std::any_of(pages.begin(), pages.end(), [](const StoredPage& each) { return each.orientation != 0; });
}

int32_t PageDocument::GoToPage(int32_t number)
{
    if (!IsOpen() || number < 0 || number >= PageCount())
        return LIB_ERR_PAGE;
    // The image is made before `page` moves, so a failure leaves the page on show unchanged.
    const int32_t image = PageImage(number);
    if (image < 0)
        return image;
    page = number;
    return 0;
}

int32_t PageDocument::OpenTurnedPage(int32_t number) const
{
    if (!IsOpen() || number < 0 || number >= PageCount())
        return LIB_ERR_PAGE;
    const int32_t stored = LIBOpenImage(FileReference(), number, 0, nullptr, 0);
    const int32_t orientation = Orientation(number);
    if (stored < 0 || orientation == 0)
        return stored;
    const int32_t turned = LIBReOrientImage(stored, orientation, nullptr, nullptr, 0);
    // The library may turn in place and return the same handle, or a new one, in which case the
    // stored image is closed.
    if (turned != stored)
        LIBCloseImage(stored);
    return turned == 0 ? LIB_ERR_ARGUMENT : turned;
}

int32_t PageDocument::PageImage(int32_t number)
{
    if (!IsOpen() || number < 0 || number >= PageCount())
        return LIB_ERR_PAGE;
    StoredPage& wanted = pages[size_t(number)];
    // Stamped on every call, even when already made, so the cache sees it as recently used.
    wanted.lastUse = ++uses;
    if (wanted.image > 0)
        return wanted.image;
    const int32_t opened = OpenTurnedPage(number);
    if (opened < 0)
        return opened;
    PictureMetric metric = {};
    const int32_t described = LIBGetImageMetric(opened, &metric);
    if (described < 0) {
        LIBCloseImage(opened);
        return described;
    }
    wanted.image = opened;
    wanted.metric = metric;
    CloseLeastUsed();
    return opened;
}

// Keeps the made images to the page on show and the KEPT_IMAGES pages used last.
void PageDocument::CloseLeastUsed()
{
    std::vector<StoredPage*> made;
    for (size_t index = 0; index < pages.size(); ++index)
        if (pages[index].image > 0 && index != size_t(page))
            made.push_back(&pages[index]);
    if (made.size() <= KEPT_IMAGES)
        return;
    std::sort(made.begin(), made.end(), [](const StoredPage* a, const StoredPage* b) { return a->lastUse < b->lastUse; });
    // With ten made images besides the page on show, sorted oldest first, indices 0 and 1 are
    // closed (index + 8 < 10).
    for (size_t index = 0; index + KEPT_IMAGES < made.size(); ++index)
        CloseImage(*made[index]);
}

void PageDocument::CloseImage(StoredPage& closed)
{
    if (closed.image > 0)
        LIBCloseImage(closed.image);
    closed.image = 0;
}

int32_t PageDocument::TurnPage(Turn turn)
{
    const int32_t image = PageImage(page);
    if (image < 0)
        return image;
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
    StoredPage& shown = pages[size_t(page)];
    // The old handle is closed only after the turned one is described, so a failure keeps the
    // page's working image.
    if (result != image)
        LIBCloseImage(image);
    shown.image = result;
    shown.metric = turnedMetric;
    // OpenTurnedPage later rebuilds this orientation when the page's image is remade.
    shown.orientation = TurnedOrientation(shown.orientation, turn);
    return 0;
}

void PageDocument::Close()
{
    for (StoredPage& each : pages)
        CloseImage(each);
    pages.clear();
    page = 0;
    path.clear();
    encodedPath.clear();
}
