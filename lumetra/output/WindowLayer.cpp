// The window layer and its exports.
#include "WindowLayer.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <strings.h>

namespace {

// The registry of window classes; the library registers its own when it loads (windows keep
// pointers to their class, so entries never move).
std::deque<WindowClass>& Classes()
{
    // A function-local static is constructed on its first call, so a registration made during the
    // library's load finds the registry ready.
    static std::deque<WindowClass> classes;
    return classes;
}

// A handle is a Window pointer; only pointers in this set are accepted, so a destroyed window's
// handle is rejected.
std::set<Window*> liveWindows;

struct Font
{
    std::string family;
    int32_t pixelHeight;
    int32_t weight;
};

// Ids start at 1 and are never reused, so 0 always means the default font.
std::map<uint32_t, Font> fonts;
uint32_t nextFont = 1;

const char* const DEFAULT_FONT_FAMILY = "sans-serif";
constexpr int32_t DEFAULT_FONT_PIXELS = 13;
// Weights of 600 and above select the bold face; all others select the normal face.
constexpr int32_t BOLD_WEIGHT = 600;

// The classic button colours: face, shadow and text; other colours are black.
struct SystemColour
{
    int32_t index;
    uint32_t colour;
};
// The array can be changed, because SetSystemColour writes into it.
SystemColour systemColours[] = {
    {COLOR_BTNFACE, LIB_RGB(192, 192, 192)},
    {COLOR_BTNSHADOW, LIB_RGB(128, 128, 128)},
    {COLOR_BTNTEXT, LIB_RGB(0, 0, 0)},
};

bool InsideExtraBytes(const Window& window, int32_t offset, int32_t width)
{
    // The sum is taken in size_t so that a large offset cannot overflow; with 10 extra bytes a
    // long at 6 fits (6 + 4 = 10), but a long at 7 does not.
    return offset >= 0 && size_t(offset) + size_t(width) <= window.extraBytes.size();
}

}

bool RegisterWindowClass(const WindowClass& windowClass)
{
    // Names are compared without regard to case, so "ZELSTAT32" counts as a duplicate of
    // "zelstat32".
    if (FindWindowClass(windowClass.name.c_str()))
        return false;
    Classes().push_back(windowClass);
    return true;
}

const WindowClass* FindWindowClass(const char* name)
{
    if (!name)
        return nullptr;
    for (const WindowClass& windowClass : Classes())
        if (strcasecmp(windowClass.name.c_str(), name) == 0)
            return &windowClass;
    return nullptr;
}

Window* FindWindow(intptr_t handle)
{
    auto* window = reinterpret_cast<Window*>(handle);
    // The set is checked before the pointer is dereferenced, so no unknown value is ever used as a
    // window.
    return liveWindows.count(window) ? window : nullptr;
}

uint16_t GetWindowWord(const Window& window, int32_t offset)
{
    if (!InsideExtraBytes(window, offset, 2))
        return 0;
    // Little-endian: the byte at the offset is the low byte.
    return uint16_t(window.extraBytes[size_t(offset)] | window.extraBytes[size_t(offset) + 1] << 8);
}

void SetWindowWord(Window& window, int32_t offset, uint16_t value)
{
    if (!InsideExtraBytes(window, offset, 2))
        return;
    window.extraBytes[size_t(offset)] = uint8_t(value);
    window.extraBytes[size_t(offset) + 1] = uint8_t(value >> 8);
}

uint32_t GetWindowLong(const Window& window, int32_t offset)
{
    if (!InsideExtraBytes(window, offset, 4))
        return 0;
    uint32_t value = 0;
    // The bytes are read from the highest down, so 78 56 34 12 gives 0x12345678.
    for (int32_t i = 3; i >= 0; --i)
        value = value << 8 | window.extraBytes[size_t(offset + i)];
    return value;
}

void SetWindowLong(Window& window, int32_t offset, uint32_t value)
{
    if (!InsideExtraBytes(window, offset, 4))
        return;
    for (int32_t i = 0; i < 4; ++i)
        window.extraBytes[size_t(offset + i)] = uint8_t(value >> (8 * i));
}

void InvalidateWindow(Window& window, bool erase)
{
    window.needsPaint = true;
    // The erase request is OR-ed in, so a later invalidation without erase cannot cancel one that
    // is still pending.
    window.eraseBackground = window.eraseBackground || erase;
}

intptr_t DefaultWindowProc(intptr_t window, uint32_t message, uintptr_t, intptr_t)
{
    // Painting that nobody does still leaves the window painted, so it is not asked again.
    if (message == WM_PAINT)
        if (Window* found = FindWindow(window))
            EndPaint(BeginPaint(*found));
    // Every other message returns 0.
    return 0;
}

cairo_t* BeginPaint(Window& window)
{
    // Both flags are cleared even when there is no target, so a call outside LIBPaintWindow still
    // uses up the pending paint.
    window.needsPaint = false;
    bool erase = window.eraseBackground;
    window.eraseBackground = false;
    if (!window.paintTarget)
        return nullptr;
    cairo_t* paint = cairo_create(window.paintTarget);
    cairo_rectangle(paint, 0, 0, window.width, window.height);
    cairo_clip(paint);
    // A background of 0 means no erase; otherwise it is the colour index plus 1, so 16 erases with
    // COLOR_BTNFACE.
    if (erase && window.windowClass->background > 0) {
        SetSourceColour(paint, GetSystemColour(window.windowClass->background - 1));
        cairo_paint(paint);
    }
    return paint;
}

void EndPaint(cairo_t* paint)
{
    if (paint)
        cairo_destroy(paint);
}

uint32_t GetSystemColour(int32_t index)
{
    for (const SystemColour& entry : systemColours)
        if (entry.index == index)
            return entry.colour;
    // An index not in the table gives 0.
    return 0;
}

void SetSystemColour(int32_t index, uint32_t colour)
{
    for (SystemColour& entry : systemColours)
        if (entry.index == index)
            entry.colour = colour;
}

void SetSourceColour(cairo_t* cr, uint32_t colour)
{
    // Red is read from the low byte, green from the second byte and blue from the third, each
    // scaled to 0 to 1.
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0, (colour >> 16 & 0xFF) / 255.0);
}

void SelectFont(cairo_t* cr, uint32_t font)
{
    auto found = fonts.find(font);
    // An unknown id, 0 or a deleted font, uses sans-serif at 13 pixels with normal weight.
    const Font chosen = found != fonts.end() ? found->second : Font{DEFAULT_FONT_FAMILY, DEFAULT_FONT_PIXELS, 400};
    cairo_select_font_face(cr, chosen.family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           chosen.weight >= BOLD_WEIGHT ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, chosen.pixelHeight);
}

intptr_t LIBCreateWindow(const char* className, const char* windowName, uint32_t style, int32_t width, int32_t height)
{
    const WindowClass* windowClass = FindWindowClass(className);
    if (!windowClass || width < 1 || height < 1)
        return 0;
    // The extra bytes start as zeros; a negative count in the class becomes 0.
    auto* window = new Window{windowClass, style, width, height,
                              std::vector<uint8_t>(size_t(std::max(0, windowClass->windowExtraBytes)))};
    // The window is made live before WM_CREATE, so the procedure's FindWindow finds it.
    liveWindows.insert(window);
    auto handle = reinterpret_cast<intptr_t>(window);
    CreateRecord record{windowName, style, width, height};
    // A WM_CREATE result of -1 refuses the window: it is removed and freed, and the call gives 0.
    if (windowClass->procedure(handle, WM_CREATE, 0, reinterpret_cast<intptr_t>(&record)) == -1) {
        liveWindows.erase(window);
        delete window;
        return 0;
    }
    return handle;
}

int32_t LIBDestroyWindow(intptr_t handle)
{
    Window* window = FindWindow(handle);
    if (!window)
        return LIB_ERR_ARGUMENT;
    // WM_DESTROY is sent while the window is still live, so the procedure can still read and
    // release what its extra bytes hold.
    window->windowClass->procedure(handle, WM_DESTROY, 0, 0);
    liveWindows.erase(window);
    delete window;
    return 1;
}

intptr_t LIBSendMessage(intptr_t handle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Window* window = FindWindow(handle);
    // Messages to an unknown handle give 0.
    return window ? window->windowClass->procedure(handle, message, wParam, lParam) : 0;
}

int32_t LIBInvalidateWindow(intptr_t handle, int32_t erase)
{
    Window* window = FindWindow(handle);
    if (!window)
        return LIB_ERR_ARGUMENT;
    InvalidateWindow(*window, erase != 0);
    return 1;
}

int32_t LIBPaintWindow(intptr_t handle, uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    Window* window = FindWindow(handle);
    // The stride must cover at least one full RGB24 row of the given width.
    if (!window || !pixels || width < 1 || height < 1 || stride < cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width))
        return LIB_ERR_ARGUMENT;
    // When no paint is pending, the pixels are left alone and the call gives 0.
    if (!window->needsPaint)
        return 0;
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width, height, stride);
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(target);
        return LIB_ERR_ARGUMENT;
    }
    // The target is set only for the length of the WM_PAINT call, which is the only time
    // BeginPaint can draw.
    window->paintTarget = target;
    window->windowClass->procedure(handle, WM_PAINT, 0, 0);
    window->paintTarget = nullptr;
    // The surface is flushed before it is destroyed; the pixels stay the caller's, because a
    // surface made on caller data does not free that data.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    return 1;
}

int32_t LIBCreateFont(const char* family, int32_t pixelHeight, int32_t weight)
{
    // An empty family or a height below 1 gives 0, which SelectFont treats as the default font.
    if (!family || !*family || pixelHeight < 1)
        return 0;
    uint32_t id = nextFont++;
    fonts[id] = Font{family, pixelHeight, weight};
    return int32_t(id);
}

int32_t LIBDeleteFont(int32_t font)
{
    // A deleted id falls back to the default font for any window that still holds it.
    return fonts.erase(uint32_t(font)) ? 1 : LIB_ERR_ARGUMENT;
}
