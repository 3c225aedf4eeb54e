// The library's caller-driven exports in sequences of up to 24 calls on created and reopened
// images: display, coordinate mapping, transforms, saving in every coding (new files and
// appends), reopening, printing into PDF files, text documents and status panels, with cache
// blocks held back now and then, metrics a caller may set wrongly, and images closed from
// inside the procedures an export calls.
//
// What is checked beyond the sanitizers: transforms against a pixel model of each image's
// strips kept here (pixels the library leaves undefined are unknown in the model); display rows
// against a pixel-by-pixel scaling of the strips; every saved page reopened and compared with
// the strips it was cut from; a failed save leaves its file as it was; results are the codes
// the header names.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumetra.h"

namespace {

constexpr size_t MAX_CALLS = 24;
constexpr size_t IMAGE_SLOTS = 3;
constexpr size_t FILE_SLOTS = 2;
constexpr int32_t MAX_HELD_BLOCKS = 8;

// Stops the run with a message: the fuzzer records the input as a finding.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "lumetra exports: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        Fail(what);
    }
}

// The input as a stream of small numbers; 0 once it is used up.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool Empty() const { return at >= size; }
    uint32_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() { return Byte() | Byte() << 8; }
    uint32_t Long() { return Word() | Word() << 16; }
    // A number from low to high, both included.
    int32_t Range(int32_t low, int32_t high)
    {
        const uint32_t span = uint32_t(high - low) + 1;
        const uint32_t value = span <= 256 ? Byte() : span <= 65536 ? Word() : Long();
        return low + int32_t(value % span);
    }
    bool Flag() { return Byte() & 1; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// ---- Pixels of images ----

// A grid of pixels of one plane: 0, 1, or -1 where the library leaves the pixel undefined.
// Rows are packed as the strips pack them, with a second bit array of the known pixels.
class Grid
{
public:
    Grid() = default;
    Grid(int32_t w, int32_t h, int8_t fill)
        : width(w), height(h), rowBytes((size_t(w) + 7) / 8), bits(rowBytes * size_t(h), fill == 1 ? 0xFF : 0),
          known(rowBytes * size_t(h), fill < 0 ? 0 : 0xFF)
    {
    }

    bool Empty() const { return bits.empty(); }
    int8_t At(int64_t x, int64_t y) const
    {
        const size_t at = size_t(y) * rowBytes + size_t(x / 8);
        const uint8_t bit = uint8_t(0x80 >> (x % 8));
        return (known[at] & bit) ? int8_t((bits[at] & bit) != 0) : int8_t(-1);
    }
    void Set(int64_t x, int64_t y, int8_t value)
    {
        const size_t at = size_t(y) * rowBytes + size_t(x / 8);
        const uint8_t bit = uint8_t(0x80 >> (x % 8));
        bits[at] = uint8_t(value == 1 ? bits[at] | bit : bits[at] & ~bit);
        known[at] = uint8_t(value < 0 ? known[at] & ~bit : known[at] | bit);
    }
    uint8_t* Row(int64_t y) { return bits.data() + size_t(y) * rowBytes; }
    // Whether every known pixel of this grid has the value it has in `other`, a grid as large.
    bool Matches(const Grid& other) const
    {
        for (size_t i = 0; i < bits.size(); ++i) {
            if (((bits[i] ^ other.bits[i]) & known[i] & other.known[i]) != 0) {
                return false;
            }
        }
        return true;
    }

    int32_t width = 0;
    int32_t height = 0;

private:
    size_t rowBytes = 0;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> known;
};

// Whether every strip of every plane, all its rows, lies inside one block: the layout the
// library walks; it refuses any other.
bool StripsFitTheirBlocks(const PictureMetric& m)
{
    return m.planes >= 1 && m.rowBytes >= 2 && m.stripRows >= 1 && m.stripCount >= 1 &&
           int64_t(m.rowBytes) * m.stripRows <= STRIP_BLOCK_SIZE && m.width >= 0 && m.height >= 0;
}

// Whether the metric's strips are small enough to be compared here a pixel at a time.
bool Readable(const PictureMetric& m)
{
    return m.planes >= 1 && m.planes <= 4 && m.rowBytes >= 2 && m.stripRows >= 1 && m.stripCount >= 1 &&
           int64_t(m.rowBytes) * m.stripRows <= STRIP_BLOCK_SIZE && int64_t(m.stripCount) * m.stripRows <= 4096 &&
           m.rowBytes <= 512;
}

// The strips of one plane as the library holds them: rowBytes * 8 pixels by stripCount *
// stripRows rows. Empty when a strip cannot be locked (a full cache, or a metric that claims
// strips the image does not have).
Grid ReadStrips(int32_t handle, const PictureMetric& m, int32_t plane)
{
    Grid grid(m.rowBytes * 8, m.stripCount * m.stripRows, 0);
    for (int32_t strip = 0; strip < m.stripCount; ++strip) {
        const intptr_t address = LIBLockImageStrip(handle, strip, plane);
        if (address <= 0) {
            return {};
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(address);
        for (int32_t r = 0; r < m.stripRows; ++r) {
            std::memcpy(grid.Row(strip * m.stripRows + r), bytes + size_t(r) * size_t(m.rowBytes), size_t(m.rowBytes));
        }
        LIBUnlockImageStrip(handle, strip, plane);
        LIBUnloadImageStrip(handle, strip, plane);
    }
    return grid;
}

// An open image and, while the caller has not changed its metric, the model of its strips.
struct Slot
{
    int32_t handle = 0;
    bool modelled = false;
    PictureMetric metric = {};  // as the model expects it
    std::vector<Grid> planes;   // the strips, plane by plane
};

// rowBytes, stripRows and stripCount by the library's rule.
void Layout(PictureMetric& m)
{
    m.rowBytes = int32_t((int64_t(m.bitsPerPixel) * m.width + 15) / 16 * 2);
    m.stripRows = std::max(STRIP_BLOCK_SIZE / m.rowBytes / 16 * 16, 1);
    m.stripCount = (m.height + m.stripRows - 1) / m.stripRows;
}

void CheckModel(const Slot& slot)
{
    if (!slot.modelled) {
        return;
    }
    PictureMetric actual = {};
    Check(LIBGetImageMetric(slot.handle, &actual) == 1, "an open image has a metric");
    Check(std::memcmp(&actual, &slot.metric, sizeof actual) == 0, "a transformed metric follows the rules");
    for (size_t p = 0; p < slot.planes.size(); ++p) {
        const Grid strips = ReadStrips(slot.handle, actual, int32_t(p));
        if (strips.Empty()) {
            continue; // the cache is held up
        }
        const Grid& model = slot.planes[p];
        Check(strips.width == model.width && strips.height == model.height, "strips as large as the model's");
        Check(model.Matches(strips), "strip pixels follow the model");
    }
}

void CloseSlot(Slot& slot)
{
    if (slot.handle > 0) {
        Check(LIBCloseImage(slot.handle) == 1, "an open image closes");
    }
    slot = Slot{};
}

// An image that the next procedure an export calls closes, as a viewer closing a window while
// the export runs. The export keeps the image until it returns; its slot is empty from then.
struct Closing
{
    Slot* slot = nullptr;
    int32_t handle = 0; // the image closed, once a procedure has closed it
};

Closing closing;

// Called by every procedure the harness gives an export.
void CloseFromProcedure()
{
    if (closing.slot != nullptr && closing.handle == 0 && closing.slot->handle > 0) {
        closing.handle = closing.slot->handle;
        Check(LIBCloseImage(closing.handle) == 1, "an image closes from inside a procedure");
    }
}

// After an export: the image a procedure closed is gone now, and so is its slot.
void SettleClosing()
{
    if (closing.handle > 0) {
        PictureMetric m = {};
        Check(LIBGetImageMetric(closing.handle, &m) == LIB_ERR_ARGUMENT,
              "an image closed from a procedure is closed when the export returns");
        *closing.slot = Slot{};
        closing = Closing{};
    }
}

void TakeSlot(Slot& slot, int32_t handle)
{
    CloseSlot(slot);
    slot.handle = handle;
}

// ---- The fuzz state: images, files, held cache blocks ----

struct SavedFile
{
    std::string path;
    int32_t pages = 0; // pages of a TIFF or DCX file, 1 for PCX, 0 when none is there
};

struct State
{
    Slot slots[IMAGE_SLOTS];
    SavedFile files[FILE_SLOTS];
    std::vector<int32_t> held;
    std::string text;
    std::string pdf;
};

std::string folder;

void Create(State& state, Input& in)
{
    Slot& slot = state.slots[in.Range(0, IMAGE_SLOTS - 1)];
    PictureMetric m = {};
    m.bitsPerPixel = 1;
    m.planes = in.Range(1, 2);
    m.width = in.Range(1, 700);
    m.height = in.Range(1, 320);
    m.xDpi = in.Range(1, 400);
    m.yDpi = in.Range(1, 400);
    m.whiteIsOne = in.Flag();
    Layout(m);
    m.boundsRight = m.width;
    m.boundsBottom = m.height;
    const int32_t handle = LIBCreateImage(&m, in.Flag() ? IMG_NO_READAHEAD : 0);
    if (handle <= 0) {
        Check(handle == LIB_ERR_CACHE || handle == LIB_ERR_MEMORY, "LIBCreateImage gives a handle or a named code");
        return;
    }
    TakeSlot(slot, handle);
    // Pixels in runs and noise: a seed, a run length and a density from the input.
    uint32_t seed = in.Long() | 1;
    const int32_t run = in.Range(1, 64);
    const uint32_t density = in.Byte();
    for (int32_t p = 0; p < m.planes; ++p) {
        Grid grid(m.rowBytes * 8, m.stripCount * m.stripRows, 0);
        int8_t value = 0;
        for (int32_t y = 0, i = 0; y < grid.height; ++y) {
            for (int32_t x = 0; x < grid.width; ++x, ++i) {
                if (i % run == 0) {
                    seed = seed * 1103515245 + 12345;
                    value = int8_t(((seed >> 16) & 0xFF) < density);
                }
                if (value) {
                    grid.Set(x, y, 1);
                }
            }
        }
        for (int32_t strip = 0; strip < m.stripCount; ++strip) {
            const intptr_t address = LIBLockImageStrip(handle, strip, p);
            if (address <= 0) {
                CloseSlot(slot); // the caller holds the cache
                return;
            }
            auto* bytes = reinterpret_cast<uint8_t*>(address);
            std::memset(bytes, 0, STRIP_BLOCK_SIZE);
            for (int32_t r = 0; r < m.stripRows; ++r) {
                std::memcpy(bytes + size_t(r) * size_t(m.rowBytes), grid.Row(strip * m.stripRows + r), size_t(m.rowBytes));
            }
            LIBContaminateImageStrip(handle, strip, p);
            LIBUnlockImageStrip(handle, strip, p);
            LIBUnloadImageStrip(handle, strip, p);
        }
        slot.planes.push_back(std::move(grid));
    }
    Check(LIBGetImageMetric(handle, &slot.metric) == 1, "a created image has a metric");
    Check(std::memcmp(&slot.metric, &m, sizeof m) == 0, "a created image keeps its metric");
    slot.modelled = true;
}

// A caller changes one field of an image's metric, to anything.
void Misuse(State& state, Input& in)
{
    Slot& slot = state.slots[in.Range(0, IMAGE_SLOTS - 1)];
    if (slot.handle <= 0) {
        return;
    }
    PictureMetric m = {};
    Check(LIBGetImageMetric(slot.handle, &m) == 1, "an open image has a metric");
    auto* fields = reinterpret_cast<int32_t*>(&m);
    const int32_t field = in.Range(0, 17);
    const uint32_t kind = in.Byte() % 4;
    fields[field] = kind == 0 ? int32_t(in.Long()) : kind == 1 ? in.Range(-4, 4) : fields[field] + in.Range(-70, 70);
    Check(LIBSetImageMetric(slot.handle, &m) == 1, "LIBSetImageMetric takes any metric");
    if (field >= 14) {
        slot.metric = m; // bounds: the strips stay as they are
    } else {
        slot.modelled = false;
    }
}

// ---- Display ----

struct Scale
{
    ScaleSolution solution;
    int64_t source;      // S
    int64_t destination; // D
};

// The segment bits of a pattern in use order: those below the leading 1, lowest first.
std::vector<int32_t> PatternBits(uint16_t pattern)
{
    std::vector<int32_t> bits;
    for (int32_t bit = 0; (pattern >> (bit + 1)) != 0; ++bit) {
        bits.push_back((pattern >> bit) & 1);
    }
    return bits;
}

// The combination of the group of n pixels in `index` (first pixel in the most significant
// bit) by the fold codes of the rule byte, one pixel at a time.
int32_t Combine(uint32_t index, int32_t n, uint32_t rule)
{
    auto pixel = [index](int32_t k) { return k > 8 ? 0 : int32_t((index >> (8 - k)) & 1); };
    int32_t accumulator = pixel(1);
    for (int32_t k = 2; k <= n; ++k) {
        const uint32_t code = (rule >> (2 * ((k - 2) % 4))) & 3;
        if (code == 1) {
            accumulator |= pixel(k);
        } else if (code == 2) {
            accumulator = pixel(k) == 1 && pixel(k + 1) == 0 ? 1 : accumulator;
        } else if (code == 3) {
            accumulator &= pixel(k);
        }
    }
    return accumulator;
}

// One source row scaled a pixel at a time; pixels past `width` count as 0.
std::vector<int8_t> ScaleRow(const std::vector<int8_t>& run, const ScaleSolution& s, uint32_t rule)
{
    const int32_t width = int32_t(run.size());
    if (s.method == SCALE_COPY) {
        return run;
    }
    const std::vector<int32_t> bits = PatternBits(s.pattern);
    size_t segment = 0;
    auto next = [&] { return s.step + bits[segment++ % bits.size()]; };
    auto at = [&](int32_t x) { return x < width ? run[size_t(x)] : int8_t(0); };
    std::vector<int8_t> out;
    for (int32_t pos = 0; pos < width;) {
        const int32_t n = next();
        switch (s.method) {
        case SCALE_SAMPLE:
            out.push_back(at(pos));
            pos += n;
            break;
        case SCALE_MERGE: {
            uint32_t index = 0;
            for (int32_t i = 0; i < 8; ++i) {
                index = index << 1 | uint32_t(at(pos + i));
            }
            out.push_back(int8_t(Combine(index, n, rule)));
            pos += n;
            break;
        }
        case SCALE_DROP:
            for (int32_t i = 0; i < n - 1 && pos + i < width; ++i) {
                out.push_back(at(pos + i));
            }
            pos += n;
            break;
        case SCALE_DUPLICATE:
            if (n - 1 > width - pos) {
                while (pos < width) {
                    out.push_back(at(pos++));
                }
                break;
            }
            for (int32_t i = 0; i < n - 1; ++i) {
                out.push_back(at(pos++));
            }
            out.push_back(pos < width ? at(pos) : at(pos - 1));
            break;
        default:
            for (int32_t i = 0; i < n; ++i) {
                out.push_back(at(pos));
            }
            ++pos;
        }
    }
    return out;
}

bool Solve(Input& in, Scale& scale)
{
    const uint32_t s = uint32_t(in.Range(1, 20));
    const uint32_t d = uint32_t(in.Range(1, 20));
    if (LIBMapSolve(LUMETRA_RATIO(s, d), &scale.solution) != 1) {
        return false;
    }
    scale.source = scale.solution.ratio >> 16;
    scale.destination = scale.solution.ratio & 0xFFFF;
    return true;
}

void Display(State& state, Input& in)
{
    const Slot& slot = state.slots[in.Range(0, IMAGE_SLOTS - 1)];
    Scale h = {}, v = {};
    if (slot.handle <= 0 || !Solve(in, h) || !Solve(in, v)) {
        return;
    }
    const uint32_t rule = in.Byte();
    uint8_t table[256];
    ConstructReductionTable(table, h.solution.step, rule);
    PictureMetric m = {};
    Check(LIBGetImageMetric(slot.handle, &m) == 1, "an open image has a metric");
    LumetraBitmap bitmap = {};
    bitmap.bmHeight = in.Range(0, 80);
    bitmap.bmWidthBytes = in.Range(1, 120);
    bitmap.bmPlanes = uint16_t(in.Range(1, 2));
    LumetraRect clip = {0, in.Range(-20, 300), 0, 0};
    clip.bottom = clip.top + in.Range(-5, 120);
    LumetraRect source = {};
    if (in.Flag()) {
        source = {int32_t(in.Long()), int32_t(in.Long()), int32_t(in.Long()), int32_t(in.Long())};
    } else {
        source.left = in.Range(-10, 720);
        source.top = in.Range(-10, 330);
        source.right = source.left + in.Range(-5, 720);
        source.bottom = source.top + in.Range(-5, 330);
    }
    const size_t planeBytes = size_t(bitmap.bmHeight) * size_t(bitmap.bmWidthBytes);
    std::vector<uint8_t> bits(planeBytes * bitmap.bmPlanes + 1);
    for (size_t i = 0; i < bits.size(); ++i) {
        bits[i] = uint8_t(0xA5 ^ i);
    }
    std::vector<uint8_t> expected(bits.begin(), bits.end() - 1);
    // Exactly the bitmap's bytes: AddressSanitizer sees any write beyond them.
    std::vector<uint8_t> exact(bits.begin(), bits.end() - 1);

    const bool planesFit = bitmap.bmPlanes <= m.planes && StripsFitTheirBlocks(m);
    std::vector<Grid> strips;
    for (int32_t p = 0; planesFit && Readable(m) && p < bitmap.bmPlanes; ++p) {
        strips.push_back(ReadStrips(slot.handle, m, p));
        if (strips.back().Empty()) {
            strips.clear();
            break;
        }
    }
    const int32_t rows = LIBConstructBitmap(slot.handle, &h.solution, &v.solution, exact.data(), &bitmap, &clip, &source,
                                            table);
    Check(rows == LIB_ERR_ARGUMENT || rows == LIB_ERR_CACHE || (rows >= 0 && rows <= bitmap.bmHeight),
          "LIBConstructBitmap gives rows within the bitmap or a named code");
    if (!planesFit) {
        Check(rows == LIB_ERR_ARGUMENT, "a bitmap with more planes than the image, or a broken layout, is refused");
        return;
    }
    if (rows < 0 || strips.empty()) {
        return;
    }
    // The rows the library must have written, from the strips, a pixel at a time.
    const int64_t columns = std::min<int64_t>(m.width, int64_t(m.rowBytes) * 8);
    const int64_t height = std::min<int64_t>(m.height, int64_t(m.stripCount) * m.stripRows);
    const int64_t left = std::clamp<int64_t>(source.left, 0, columns);
    const int64_t right = std::clamp<int64_t>(source.right, left, columns);
    const int64_t top = std::clamp<int64_t>(source.top, 0, height);
    const int64_t bottom = std::clamp<int64_t>(source.bottom, top, height);
    const int64_t bandBottom = std::min<int64_t>(clip.bottom, int64_t(clip.top) + bitmap.bmHeight);
    const bool repeats = v.solution.method >= SCALE_DUPLICATE;
    int64_t written = 0;
    int64_t last = -1;
    for (int64_t y = top; y < bottom && right > left; ++y) {
        const int64_t d = y * v.destination / v.source;
        int64_t count = 0;
        if (repeats) {
            count = std::min((y + 1) * v.destination / v.source, bandBottom) - std::max<int64_t>(d, clip.top);
        } else if (d != last && d >= clip.top && d < bandBottom) {
            count = 1;
            last = d;
        }
        for (int32_t p = 0; p < bitmap.bmPlanes && count > 0; ++p) {
            std::vector<int8_t> run;
            for (int64_t x = left; x < right; ++x) {
                run.push_back(strips[size_t(p)].At(x, y));
            }
            const std::vector<int8_t> scaled = ScaleRow(run, h.solution, rule);
            const int64_t pixels = std::min<int64_t>(int64_t(scaled.size()), int64_t(bitmap.bmWidthBytes) * 8);
            for (int64_t k = 0; k < count; ++k) {
                uint8_t* row = expected.data() + planeBytes * size_t(p) + size_t(written + k) * size_t(bitmap.bmWidthBytes);
                for (int64_t x = 0; x < pixels; ++x) {
                    const uint8_t bit = uint8_t(0x80 >> (x % 8));
                    row[x / 8] = uint8_t(scaled[size_t(x)] ? row[x / 8] | bit : row[x / 8] & ~bit);
                }
            }
        }
        written += std::max<int64_t>(count, 0);
    }
    Check(rows == written, "LIBConstructBitmap writes the rows that fall on the band");
    Check(exact == expected, "display rows match the pixel model and leave other bits as they were");
}

// ---- Coordinates ----

void Map(Input& in)
{
    const uint32_t xRatio = in.Long();
    const uint32_t yRatio = in.Long();
    LumetraPoint point = {int32_t(in.Long()), int32_t(in.Long())};
    const LumetraPoint given = point;
    LIBMapPoint(&point, 1, xRatio, yRatio);
    auto mapped = [](int64_t c, uint32_t ratio) {
        const int64_t s = ratio >> 16, d = ratio & 0xFFFF;
        return s == 0 || d == 0 ? c : std::clamp<int64_t>(c * d / s, INT32_MIN, INT32_MAX);
    };
    Check(point.x == mapped(given.x, xRatio) && point.y == mapped(given.y, yRatio), "LIBMapPoint scales each axis");

    LumetraRect rect = {int32_t(in.Long()), int32_t(in.Long()), int32_t(in.Long()), int32_t(in.Long())};
    const LumetraRect before = rect;
    LIBMapRect(&rect, xRatio, yRatio);
    auto widened = [&mapped](int64_t result, int64_t edge, uint32_t ratio) {
        const int64_t s = ratio >> 16, d = ratio & 0xFFFF;
        const int64_t start = mapped(edge, ratio);
        if (start <= 0 || result == INT32_MAX) {
            return result == start || result == INT32_MAX;
        }
        // The last scaled pixel reaches the last source pixel, and one fewer would not.
        return (result - 1) * s / d + 1 >= edge && (result == start || (result - 2) * s / d + 1 < edge);
    };
    if ((xRatio >> 16) && (xRatio & 0xFFFF) && (yRatio >> 16) && (yRatio & 0xFFFF)) {
        Check(rect.left == mapped(before.left, xRatio) && rect.top == mapped(before.top, yRatio),
              "LIBMapRect maps the near corner");
        Check(widened(rect.right, before.right, xRatio) && widened(rect.bottom, before.bottom, yRatio),
              "LIBMapRect widens to the smallest edge that reaches the last source pixel");
    } else {
        Check(std::memcmp(&rect, &before, sizeof rect) == 0, "a ratio with a zero word leaves the rectangle");
    }

    ScaleSolution solution = {};
    const uint32_t s = in.Range(1, 2000), d = in.Range(1, 2000);
    if (LIBMapSolve(LUMETRA_RATIO(s, d), &solution) == 1) {
        const int64_t period = solution.ratio >> 16;
        std::vector<int8_t> row(size_t(period), 1);
        Check(int64_t(ScaleRow(row, solution, 0x55).size()) == (solution.ratio & 0xFFFF),
              "a solution's segments carry S source pixels onto D destination pixels");
    }
}

// ---- Transforms ----

// The model of a transform: metric and strips as the library's rules make them.
void Reorient(Slot& slot, int32_t flags)
{
    PictureMetric& m = slot.metric;
    if (m.boundsRight <= m.boundsLeft || m.boundsBottom <= m.boundsTop) {
        m.boundsLeft = m.boundsTop = 0;
        m.boundsRight = m.width;
        m.boundsBottom = m.height;
    }
    auto clamp = [](int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    const int64_t paddedHeight = int64_t(m.stripCount) * m.stripRows;
    const int64_t paddedWidth = int64_t(m.rowBytes) * 8;
    const int64_t l = m.boundsLeft, t = m.boundsTop, r = m.boundsRight, b = m.boundsBottom;
    std::vector<Grid> turned;
    if (flags & REORIENT_ROTATE) {
        const bool clockwise = !(flags & REORIENT_VER_MIRROR);
        std::swap(m.xDpi, m.yDpi);
        const int32_t sourceWidth = m.width;
        m.width = int32_t(paddedHeight);
        m.height = clockwise ? sourceWidth : int32_t(paddedWidth);
        if (clockwise) {
            m.boundsLeft = clamp(paddedHeight - b), m.boundsTop = clamp(l);
            m.boundsRight = clamp(paddedHeight - t), m.boundsBottom = clamp(r);
        } else {
            m.boundsLeft = clamp(t), m.boundsTop = clamp(m.height - r);
            m.boundsRight = clamp(b), m.boundsBottom = clamp(m.height - l);
        }
        Layout(m);
        for (const Grid& old : slot.planes) {
            Grid grid(m.rowBytes * 8, m.stripCount * m.stripRows, -1);
            for (int32_t y = 0; y < m.height; ++y) {
                for (int32_t x = 0; x < m.width; ++x) {
                    grid.Set(x, y, clockwise ? old.At(y, paddedHeight - 1 - x) : old.At(paddedWidth - 1 - y, x));
                }
            }
            turned.push_back(std::move(grid));
        }
    } else if (flags & REORIENT_VER_MIRROR) {
        m.height = int32_t(paddedHeight);
        m.boundsTop = clamp(paddedHeight - b);
        m.boundsBottom = clamp(paddedHeight - t);
        for (const Grid& old : slot.planes) {
            Grid grid(old.width, old.height, -1);
            for (int32_t y = 0; y < grid.height; ++y) {
                for (int32_t x = 0; x < grid.width; ++x) {
                    grid.Set(x, y, old.At(x, old.height - 1 - y));
                }
            }
            turned.push_back(std::move(grid));
        }
    } else {
        turned = std::move(slot.planes);
    }
    if (flags & REORIENT_HOR_MIRROR) {
        const int64_t width = int64_t(m.rowBytes) * 8;
        const int64_t left = m.boundsLeft;
        m.width = int32_t(width);
        m.boundsLeft = clamp(width - m.boundsRight);
        m.boundsRight = clamp(width - left);
        for (Grid& grid : turned) {
            for (int32_t y = 0; y < grid.height; ++y) {
                for (int32_t x = 0, mirror = grid.width - 1; x < mirror; ++x, --mirror) {
                    const int8_t left = grid.At(x, y);
                    grid.Set(x, y, grid.At(mirror, y));
                    grid.Set(mirror, y, left);
                }
            }
        }
    }
    slot.planes = std::move(turned);
}

int32_t StopAfter(intptr_t user)
{
    CloseFromProcedure();
    auto* questions = reinterpret_cast<int32_t*>(user);
    return --*questions > 0;
}

void Transform(State& state, Input& in)
{
    Slot& slot = state.slots[in.Range(0, IMAGE_SLOTS - 1)];
    Slot& into = state.slots[in.Range(0, IMAGE_SLOTS - 1)];
    const int32_t flags = in.Range(0, 7);
    int32_t questions = in.Flag() ? in.Range(1, 6) : 1 << 30;
    if (slot.handle <= 0) {
        return;
    }
    PictureMetric before = {};
    Check(LIBGetImageMetric(slot.handle, &before) == 1, "an open image has a metric");
    Slot source = slot; // the model, should a procedure close the image
    const int32_t result = LIBReOrientImage(slot.handle, flags, StopAfter, nullptr, reinterpret_cast<intptr_t>(&questions));
    SettleClosing();
    const bool inPlace = flags == 0 || flags == REORIENT_HOR_MIRROR;
    if (inPlace) {
        Check(result == slot.handle || result == LIB_ERR_ARGUMENT || result == LIB_ERR_CACHE,
              "a mirror in place gives its image or a named code");
        if (result == slot.handle && slot.modelled && flags != 0) {
            Reorient(slot, flags);
        }
        if (result < 0 && slot.modelled) {
            PictureMetric after = {};
            LIBGetImageMetric(slot.handle, &after);
            Check(std::memcmp(&after, &before, sizeof after) == 0, "a refused mirror leaves the image");
        }
        CheckModel(slot);
        return;
    }
    Check(result >= 0 || result == LIB_ERR_ARGUMENT || result == LIB_ERR_NO_BLOCK || result == LIB_ERR_CACHE ||
              result == LIB_ERR_MEMORY,
          "a transform gives an image, 0 when stopped, or a named code");
    if (result <= 0) {
        return;
    }
    Check(result != source.handle, "a transform makes a new image");
    Slot made = source.modelled ? std::move(source) : Slot{};
    made.handle = result;
    if (made.modelled) {
        Reorient(made, flags);
    }
    if (&into == &slot) {
        CloseSlot(slot);
        slot = made;
    } else {
        CloseSlot(into);
        into = made;
    }
    CheckModel(into.handle == result ? into : slot);
}

// ---- Saving and reopening ----

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void ReportNothing(intptr_t, int32_t, int32_t percent)
{
    CloseFromProcedure();
    Check(percent >= 0 && percent <= 100, "progress stays within 0 to 100");
}

// Every plane of the image to be saved, read before the save since a procedure may close the
// image meanwhile; empty when they cannot be read.
std::vector<Grid> StripsToSave(const Slot& slot, const PictureMetric& source)
{
    std::vector<Grid> planes;
    for (int32_t p = 0; p < source.planes && Readable(source); ++p) {
        planes.push_back(ReadStrips(slot.handle, source, p));
        if (planes.back().Empty()) {
            return {};
        }
    }
    return planes;
}

// Reopens the page just saved and compares it with the strips it was cut from.
void CompareSaved(const std::vector<Grid>& sourceStrips, const PictureMetric& target, const std::string& path,
                  int32_t page, Slot& reopenInto)
{
    const int32_t reopened = LIBOpenImage(FileRef(path.c_str()), page, 0, nullptr, 0);
    if (reopened == LIB_ERR_CACHE || reopened == LIB_ERR_NO_BLOCK) {
        return;
    }
    Check(reopened > 0, "a saved page opens again");
    PictureMetric m = {};
    Check(LIBGetImageMetric(reopened, &m) == 1, "a reopened image has a metric");
    const int32_t width = target.boundsRight - target.boundsLeft;
    const int32_t height = target.boundsBottom - target.boundsTop;
    Check(m.width == width && m.height == height && m.planes == target.planes, "a saved page keeps its size and planes");
    // PCX stores a set bit as white: rows of an image where it is black go in complemented.
    const int8_t flip = target.fileType != FT_TIFF && target.whiteIsOne == 0 ? 1 : 0;
    // The reopened image is modelled from here: the pixels saved, the rest of its strips unknown.
    std::vector<Grid> model;
    for (int32_t p = 0; p < target.planes && Readable(m); ++p) {
        const Grid saved = ReadStrips(reopened, m, p);
        if (saved.Empty()) {
            break;
        }
        const Grid& strips = sourceStrips[size_t(p)];
        Grid& expected = model.emplace_back(saved.width, saved.height, -1);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                expected.Set(x, y, int8_t(strips.At(target.boundsLeft + x, target.boundsTop + y) ^ flip));
                Check(saved.At(x, y) == expected.At(x, y), "a reopened page holds the pixels saved");
            }
        }
    }
    TakeSlot(reopenInto, reopened);
    reopenInto.modelled = int32_t(model.size()) == m.planes;
    reopenInto.metric = m;
    reopenInto.planes = std::move(model);
}

void Save(State& state, Input& in)
{
    Slot& slot = state.slots[in.Range(0, IMAGE_SLOTS - 1)];
    SavedFile& file = state.files[in.Range(0, FILE_SLOTS - 1)];
    Slot& reopenInto = state.slots[in.Range(0, IMAGE_SLOTS - 1)];
    PictureMetric target = {};
    const uint32_t kind = in.Range(0, 9);
    target.fileType = kind < 7 ? FT_TIFF : kind == 7 ? FT_PCX : kind == 8 ? FT_DCX : int32_t(in.Range(-1, 8));
    target.compression = kind < 6 ? int32_t(kind) : kind == 6 ? CMP_PACKBITS : target.fileType == FT_DCX ? CMP_DCX : CMP_PCX;
    target.whiteIsOne = in.Flag();
    target.bitsPerPixel = 1;
    target.planes = in.Range(0, 3);
    target.xDpi = in.Range(0, 400);
    target.yDpi = in.Range(0, 400);
    if (in.Flag()) {
        target.boundsLeft = in.Range(-20, 720);
        target.boundsTop = in.Range(-20, 330);
        target.boundsRight = target.boundsLeft + in.Range(-5, 720);
        target.boundsBottom = target.boundsTop + in.Range(-5, 330);
    }
    const bool append = in.Flag();
    if (slot.handle <= 0) {
        return;
    }
    PictureMetric source = {};
    Check(LIBGetImageMetric(slot.handle, &source) == 1, "an open image has a metric");
    const std::vector<uint8_t> before = FileBytes(file.path);
    const std::vector<Grid> strips = StripsToSave(slot, source);
    const int32_t result = LIBSaveImage(1, slot.handle, file.path.c_str(), &target, ReportNothing, 0, append);
    SettleClosing();
    Check(result == 0 || result == LIB_ERR_ARGUMENT || result == LIB_ERR_CACHE || result == LIB_ERR_UNSUPPORTED ||
              result == LIB_ERR_SAVE_HEADER || result == LIB_ERR_SPILL_WRITE,
          "LIBSaveImage gives 0 or a named code");
    if (result < 0) {
        Check(FileBytes(file.path) == before, "a failed save leaves its file as it was");
        return;
    }
    const int32_t type = LIBResolveFileType(FileRef(file.path.c_str()));
    Check(type == target.fileType || (type == FT_DCX && target.fileType == FT_PCX && append),
          "a saved file is of the type asked for");
    file.pages = append && file.pages > 0 && type != FT_PCX ? file.pages + 1 : 1;
    if (target.planes <= source.planes && !strips.empty()) {
        CompareSaved(strips, target, file.path, file.pages - 1, reopenInto);
    }
}

// ---- Printing, text documents, status panels ----

int32_t abortQuestions = 0;

int32_t AbortAfter(intptr_t, int32_t)
{
    CloseFromProcedure();
    return --abortQuestions > 0;
}

void Print(State& state, Input& in)
{
    const int32_t what = in.Range(0, IMAGE_SLOTS + FILE_SLOTS);
    const int32_t options = int32_t(in.Byte() & (PRINT_INVERT | PRINT_NO_FIT_HEIGHT | PRINT_CENTER_WIDTH));
    const std::string mode = "Resolution=" + std::to_string(in.Range(8, 60)) + "dpi media=" + (in.Flag() ? "a5" : "letter");
    const bool cancel = in.Flag();
    abortQuestions = in.Range(1, 8);
    int32_t counter = 0;
    int32_t result = 0;
    std::remove(state.pdf.c_str());
    if (what < int32_t(IMAGE_SLOTS)) {
        const Slot& slot = state.slots[what];
        result = LIBPrintDocument(uintptr_t(slot.handle & 0xFFFF), mode.c_str(), state.pdf.c_str(), cancel ? AbortAfter : nullptr,
                                  ReportNothing, 0, &counter, options | PRINT_OPEN_IMAGE, 0, 0);
    } else {
        const std::string& path = what == int32_t(IMAGE_SLOTS) ? state.text : state.files[what - IMAGE_SLOTS - 1].path;
        result = LIBPrintDocument(FileRef(path.c_str()), mode.c_str(), state.pdf.c_str(), cancel ? AbortAfter : nullptr,
                                  nullptr, 0, &counter, options, 0, 0);
    }
    SettleClosing();
    Check(result <= 0, "LIBPrintDocument gives 0 or a negative code");
    struct stat status = {};
    if (result < 0) {
        Check(::stat(state.pdf.c_str(), &status) != 0, "a failed print leaves no PDF file");
    } else if (::stat(state.pdf.c_str(), &status) == 0) {
        const std::vector<uint8_t> head = FileBytes(state.pdf);
        Check(head.size() > 4 && std::memcmp(head.data(), "%PDF", 4) == 0, "a printed PDF file is one");
    }
}

void Text(State& state, Input& in)
{
    Slot& slot = state.slots[in.Range(0, IMAGE_SLOTS - 1)];
    const int32_t length = in.Range(0, 400);
    std::string text;
    static const char alphabet[] = "ab c\t\r\n\x1a\xe9xyz0123456789";
    for (int32_t i = 0; i < length; ++i) {
        text += alphabet[in.Byte() % (sizeof alphabet - 1)];
    }
    std::ofstream(state.text, std::ios::binary | std::ios::trunc) << text;
    PictureMetric m = {};
    m.rowBytes = in.Range(-2, 200);
    m.stripRows = in.Range(-2, 1400);
    m.stripCount = 1;
    m.planes = 1;
    m.bitsPerPixel = 1;
    const uint32_t start = in.Flag() ? uint32_t(in.Range(0, 400)) : 0;
    const uint32_t end = in.Flag() ? uint32_t(in.Range(0, 400)) : 0xFFFFFFFF;
    const int32_t handle = LIBOpenText(FileRef(state.text.c_str()), in.Flag() ? 1 : 0, start, end, &m);
    if (handle <= 0) {
        return;
    }
    TakeSlot(slot, handle);
    for (int32_t i = 0, reads = in.Range(0, 6); i < reads; ++i) {
        const int32_t greatest = in.Range(0, 160);
        std::vector<char> buffer(size_t(greatest) + 1, 'Q');
        const int32_t line = in.Range(-1, m.height);
        const int32_t read = LIBGetTextLine(handle, FileRef(state.text.c_str()), line, buffer.data(), greatest);
        Check(read <= greatest, "a text line is no longer than asked");
        if (read >= 0) {
            Check(buffer[size_t(read)] == 0, "a text line ends with a NUL");
            Check(std::find_if(buffer.begin(), buffer.begin() + read, [](char c) { return c == '\r' || c == '\x1a'; }) ==
                      buffer.begin() + read,
                  "a text line holds no CR and no end-of-text byte");
        }
    }
}

void Panel(Input& in)
{
    std::string name;
    for (int32_t i = 0, n = in.Range(0, 300); i < n; ++i) {
        name += char(in.Range(1, 255));
    }
    const intptr_t window = LIBCreateWindow("zelstat32", in.Flag() ? name.c_str() : nullptr, uint32_t(in.Range(0, 3)),
                                            in.Range(0, 300), in.Range(0, 60));
    if (window == 0) {
        return;
    }
    const int32_t font = LIBCreateFont(in.Flag() ? "sans-serif" : "monospace", in.Range(0, 40), in.Range(0, 900));
    LIBSendMessage(window, WM_SETFONT, uintptr_t(font), 0);
    LIBSendMessage(window, ZS_SETCOLOUR, 0, intptr_t(in.Long() & 0xFFFFFF));
    if (in.Flag()) {
        LIBSendMessage(window, WM_SETTEXT, 0, intptr_t(name.c_str()));
    }
    const uint32_t greatest = uint32_t(in.Range(0, 300));
    std::vector<char> buffer(greatest + 1, 'Q');
    const intptr_t copied = LIBSendMessage(window, WM_GETTEXT, greatest, intptr_t(buffer.data()));
    Check(copied >= 0 && copied <= intptr_t(greatest) && buffer[size_t(copied)] == 0, "WM_GETTEXT copies within its buffer");
    const int32_t width = in.Range(1, 320), height = in.Range(1, 70);
    const int32_t stride = width + in.Range(0, 3);
    std::vector<uint32_t> pixels(size_t(stride) * size_t(height));
    const int32_t painted = LIBPaintWindow(window, pixels.data(), width, height, stride * 4);
    Check(painted == 0 || painted == 1 || painted == LIB_ERR_ARGUMENT, "LIBPaintWindow gives 1, 0 or -1");
    LIBDeleteFont(font);
    Check(LIBDestroyWindow(window) >= 0, "a window is destroyed");
}

// Names the image that the next procedure an export calls is to close.
void CloseMeanwhile(State& state, Input& in)
{
    closing = Closing{};
    closing.slot = &state.slots[in.Range(0, IMAGE_SLOTS - 1)];
}

// ---- Held cache blocks ----

void Hold(State& state, Input& in)
{
    if (in.Flag() && !state.held.empty()) {
        LIBCacheDeAllocate(state.held.back());
        state.held.pop_back();
        return;
    }
    if (int32_t(state.held.size()) < MAX_HELD_BLOCKS) {
        const int32_t id = LIBCacheAllocate();
        Check(id >= 0 || id == LIB_ERR_CACHE, "LIBCacheAllocate gives an id or LIB_ERR_CACHE");
        if (id >= 0) {
            state.held.push_back(id);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Six blocks: strips are evicted and read back, and run out. No image stays open between
    // calls but the sequence's own, so the cache is set up and torn down as they come and go,
    // also when a procedure closes the last one while an export runs.
    LIBSetCacheSize(96, 0, 0);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumetra-exports-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    State state;
    for (size_t i = 0; i < FILE_SLOTS; ++i) {
        state.files[i].path = folder + "/page-" + std::to_string(i);
        std::remove(state.files[i].path.c_str());
    }
    state.text = folder + "/text";
    state.pdf = folder + "/out.pdf";
    std::remove(state.text.c_str());
    closing = Closing{};
    for (size_t call = 0; call < MAX_CALLS && !in.Empty(); ++call) {
        switch (in.Byte() % 11) {
        case 0:
        case 1:
            Create(state, in);
            break;
        case 2:
            Display(state, in);
            break;
        case 3:
            Map(in);
            break;
        case 4:
            Transform(state, in);
            break;
        case 5:
            Save(state, in);
            break;
        case 6:
            Print(state, in);
            break;
        case 7:
            Text(state, in);
            break;
        case 8:
            in.Flag() ? Misuse(state, in) : Panel(in);
            break;
        case 9:
            Hold(state, in);
            break;
        default:
            CloseMeanwhile(state, in);
            break;
        }
    }
    for (Slot& slot : state.slots) {
        CloseSlot(slot);
    }
    for (int32_t id : state.held) {
        LIBCacheDeAllocate(id);
    }
    return 0;
}
