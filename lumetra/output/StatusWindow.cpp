// "zelstat32": a sunken status panel showing one line of text. Its extra bytes hold the text's
// atom (offset 0), the font (offset 2) and the text colour (offset 6).
#include "StatusWindow.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "AtomTable.h"
#include "Latin1Text.h"
#include "WindowLayer.h"

namespace {

constexpr int32_t TEXT_ATOM = 0;
constexpr int32_t TEXT_FONT = 2;
constexpr int32_t TEXT_COLOUR = 6;
// The three fields take 2 + 4 + 4 bytes, so 10 extra bytes end exactly where the colour at offset
// 6 ends.
constexpr int32_t EXTRA_BYTES = 10;
// Greatest characters of the text read back from its atom.
constexpr size_t TEXT_GREATEST = 127;

// The old atom is deleted before the new one is added, so each window holds at most one atom and a
// word of 0 means no text.
void ReplaceText(Window& window, const char* text)
{
    if (uint16_t atom = GetWindowWord(window, TEXT_ATOM))
        DeleteAtom(atom);
    SetWindowWord(window, TEXT_ATOM, AddAtom(text));
}

std::string PanelText(const Window& window)
{
    uint16_t atom = GetWindowWord(window, TEXT_ATOM);
    // With no atom the text is empty; text longer than 127 characters comes back cut.
    return atom ? GetAtomName(atom, TEXT_GREATEST) : std::string();
}

// Shadow along the left and top edges, white along the right and bottom: a sunken panel.
void DrawSunkenFrame(cairo_t* paint, int32_t width, int32_t height)
{
    // For a 100 by 20 window the shadow covers column 0 for rows 0 to 18 and row 0 for columns 0
    // to 98; the white covers all of column 99 and row 19, so the white owns both far corners.
    SetSourceColour(paint, GetSystemColour(COLOR_BTNSHADOW));
    cairo_rectangle(paint, 0, 0, 1, height - 1);
    cairo_rectangle(paint, 0, 0, width - 1, 1);
    cairo_fill(paint);
    SetSourceColour(paint, LIB_RGB(255, 255, 255));
    cairo_rectangle(paint, width - 1, 0, 1, height);
    cairo_rectangle(paint, 0, height - 1, width, 1);
    cairo_fill(paint);
}

void DrawText(cairo_t* paint, const Window& window)
{
    SelectFont(paint, GetWindowLong(window, TEXT_FONT));
    // The text is kept as Latin-1 and turned into UTF-8 because cairo_show_text takes UTF-8.
    std::string text = Latin1ToUtf8(PanelText(window).c_str());
    cairo_text_extents_t extents;
    cairo_text_extents(paint, text.c_str(), &extents);
    cairo_font_extents_t font;
    cairo_font_extents(paint, &font);
    auto textWidth = int32_t(extents.x_advance + 0.5);
    auto textHeight = int32_t(font.ascent + font.descent + 0.5);
    // For a width of 100 and a text of 40, centred text starts at 30 and right-aligned text at 60;
    // left-aligned text starts at 1, past the shadow column.
    int32_t x = window.style & ZS_CENTER ? (window.width - textWidth) >> 1
              : window.style & ZS_RIGHT  ? window.width - textWidth
                                         : 1;
    // Text wider than the window starts at 0; for example, centring 140 in 100 gives -20, which
    // becomes 0.
    x = std::max(x, 0);
    int32_t y = (window.height - textHeight) >> 1;
    uint32_t colour = GetWindowLong(window, TEXT_COLOUR);
    // A stored colour of 0, which is also the value before any ZS_SETCOLOUR, falls back to the
    // button text colour.
    SetSourceColour(paint, colour ? colour : GetSystemColour(COLOR_BTNTEXT));
    // y is the top of the text, so the baseline sits one ascent lower.
    cairo_move_to(paint, x, y + font.ascent);
    cairo_show_text(paint, text.c_str());
}

void Paint(Window& window)
{
    cairo_t* paint = BeginPaint(window);
    // BeginPaint gives nullptr outside LIBPaintWindow; the pending paint is still cleared.
    if (!paint)
        return;
    DrawSunkenFrame(paint, window.width, window.height);
    DrawText(paint, window);
    EndPaint(paint);
}

// greatest counts characters without the terminator, so the buffer must hold greatest + 1 bytes;
// the return is the count copied, and 0 for a null buffer.
intptr_t CopyText(const Window& window, uintptr_t greatest, char* buffer)
{
    if (!buffer)
        return 0;
    std::string text = PanelText(window);
    size_t count = std::min<size_t>(text.size(), greatest);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = 0;
    return intptr_t(count);
}

}

WindowClass StatusWindowClass()
{
    // The background field is a colour index plus 1, so COLOR_BTNFACE + 1 erases with the button
    // face.
    return WindowClass{"zelstat32", CS_GLOBALCLASS, ZelStatWndFn, 0, EXTRA_BYTES, COLOR_BTNFACE + 1};
}

intptr_t ZelStatWndFn(intptr_t handle, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Window* window = FindWindow(handle);
    // Messages for an unknown handle return 0.
    if (!window)
        return 0;
    switch (message) {
    case WM_CREATE:
        // Without a window name no atom is added; the extra bytes start as zeros, so the text is
        // empty.
        if (const auto* record = reinterpret_cast<const CreateRecord*>(lParam); record && record->windowName)
            SetWindowWord(*window, TEXT_ATOM, AddAtom(record->windowName));
        return 0;
    case WM_DESTROY:
        if (uint16_t atom = GetWindowWord(*window, TEXT_ATOM))
            DeleteAtom(atom);
        // The word is zeroed so that no later read finds the deleted atom.
        SetWindowWord(*window, TEXT_ATOM, 0);
        return 0;
    case WM_SETTEXT:
        ReplaceText(*window, reinterpret_cast<const char*>(lParam));
        // The background is erased so that no part of the old, longer text stays visible.
        InvalidateWindow(*window, true);
        return 0;
    case WM_GETTEXT:
        return CopyText(*window, wParam, reinterpret_cast<char*>(lParam));
    case WM_PAINT:
        Paint(*window);
        return 0;
    case WM_SETFONT:
        // The font is not invalidated here; it shows at the next paint.
        SetWindowLong(*window, TEXT_FONT, uint32_t(wParam));
        return 0;
    case ZS_SETCOLOUR:
        SetWindowLong(*window, TEXT_COLOUR, uint32_t(lParam));
        InvalidateWindow(*window, true);
        return 0;
    default:
        return DefaultWindowProc(handle, message, wParam, lParam);
    }
}
