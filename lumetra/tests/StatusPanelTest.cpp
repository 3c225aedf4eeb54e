// "zelstat32" panels painted into pixel buffers: the sunken frame, the text's alignment, font
// and colour, WM_GETTEXT, and texts kept as shared atoms.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lumetra.h"
#include "output/AtomTable.h"
#include "output/WindowLayer.h"

namespace {

// The frame colours the first test expects: SHADOW along the top row and left column, WHITE along
// the bottom row and right column, FACE everywhere inside.
constexpr uint32_t FACE = 0xC0C0C0;
constexpr uint32_t SHADOW = 0x808080;
constexpr uint32_t WHITE = 0xFFFFFF;

// A panel and the buffer it paints into (pixels 0x00RRGGBB).
class Panel
{
public:
    // The buffer starts filled with 0x123456, which is none of the three frame colours, so any
    // pixel the paint skipped shows up as a mismatch.
    Panel(const char* text, uint32_t style, int32_t width, int32_t height)
        : width(width), height(height), pixels(size_t(width) * size_t(height), 0x123456)
    {
        window = LIBCreateWindow("zelstat32", text, style, width, height);
    }
    ~Panel() { LIBDestroyWindow(window); }

    // The row stride passed is width * 4 bytes, one 32-bit pixel per column. The tests expect 1
    // when the window painted, 0 when it had nothing to repaint, and LIB_ERR_ARGUMENT for a stride
    // shorter than a row.
    int32_t Paint() { return LIBPaintWindow(window, pixels.data(), width, height, width * 4); }
    // The pixel's colour; the top byte of a pixel is not used.
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }

    // Columns and rows of pixels inside the frame that are not the face colour.
    struct Ink
    {
        int32_t left = -1, right = -1, top = -1, bottom = -1;
        bool Any() const { return left >= 0; }
    };
    // Scans rows 1 to height-2 and columns 0 to width-2, which skips the top shadow row and the
    // white bottom row and right column. Column 0 is scanned but its shadow pixels are ignored, so
    // text drawn over the left frame column still counts as ink. With no ink every field stays -1.
    Ink FindInk() const
    {
        Ink ink;
        for (int32_t y = 1; y < height - 1; ++y)
            for (int32_t x = 0; x < width - 1; ++x)
                if (At(x, y) != FACE && !(x == 0 && At(x, y) == SHADOW)) {
                    // The first hit must replace the -1 directly for left and top, because
                    // std::min would keep the -1. Right and bottom start at -1, so std::max works
                    // for them from the first hit.
                    ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = ink.top < 0 ? y : std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    }

    // The buffer holds greatest characters, a NUL and one spare '#'. The count WM_GETTEXT returns
    // must match the length up to the first NUL.
    std::string Text(uintptr_t greatest = 127)
    {
        std::vector<char> buffer(greatest + 2, '#');
        auto copied = LIBSendMessage(window, WM_GETTEXT, greatest, reinterpret_cast<intptr_t>(buffer.data()));
        EXPECT_EQ(copied, intptr_t(std::strlen(buffer.data())));
        return buffer.data();
    }

    // The atom is read from the word at offset 0 of the window's extra bytes. It is 0 for a panel
    // created with no text.
    uint16_t Atom() const { return GetWindowWord(*FindWindow(window), 0); }

    intptr_t window;
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
};

// A text-less panel must paint exactly the frame over FACE. The second Paint returns 0 because the
// first one left nothing to repaint. A stride of 3 bytes is refused.
TEST(StatusPanel, PaintsASunkenFrameOnTheButtonFaceAndOnlyWhenAsked)
{
    Panel panel(nullptr, 0, 40, 16);
    ASSERT_NE(panel.window, 0);
    EXPECT_EQ(panel.Atom(), 0);
    ASSERT_EQ(panel.Paint(), 1);
    for (int32_t y = 0; y < panel.height; ++y) {
        for (int32_t x = 0; x < panel.width; ++x) {
            uint32_t expected = FACE;
            if (x == panel.width - 1 || y == panel.height - 1)
                expected = WHITE;
            else if (x == 0 || y == 0)
                expected = SHADOW;
            ASSERT_EQ(panel.At(x, y), expected) << "at " << x << "," << y;
        }
    }
    EXPECT_EQ(panel.Paint(), 0);
    EXPECT_EQ(LIBPaintWindow(panel.window, panel.pixels.data(), panel.width, panel.height, 3), LIB_ERR_ARGUMENT);
}

TEST(StatusPanel, AlignsTheTextLeftCentredOrRight)
{
    const int32_t font = LIBCreateFont("DejaVu Sans", 12, 400);
    struct Case
    {
        const char* name;
        const char* text;
        uint32_t style;
        int32_t width;
    };
    // Vertical centring is checked through top + bottom ≈ height. Horizontal placement is checked
    // per style. Width 121 gives an odd width for the right-aligned case. The 47-character text
    // cannot fit in 80 pixels.
    for (const Case& c : {Case{"left", "Ready", 0, 120}, Case{"centred", "Ready", ZS_CENTER, 120},
                          Case{"right", "Ready", ZS_RIGHT, 120}, Case{"right wins over nothing", "Ready", ZS_RIGHT, 121},
                          Case{"centred, too wide", "Receiving page 12 of 14 from the remote station", ZS_CENTER, 80}}) {
        SCOPED_TRACE(c.name);
        Panel panel(c.text, c.style, c.width, 20);
        LIBSendMessage(panel.window, WM_SETFONT, uintptr_t(font), 0);
        ASSERT_EQ(panel.Paint(), 1);
        Panel::Ink ink = panel.FindInk();
        ASSERT_TRUE(ink.Any());
        // Twice the ink's middle row, compared with the height. For example, ink in rows 6 to 13
        // gives 19, within 4 of a 20-row panel.
        int32_t middleRows = ink.top + ink.bottom;
        EXPECT_NEAR(middleRows, panel.height, 4) << "text not centred vertically";
        // A text too wide for the panel is clipped, not shifted, so its ink fills the whole
        // interior from column 0 or 1 up to width-2, the last column inside the white edge.
        if (std::strlen(c.text) > 10) {
            EXPECT_LE(ink.left, 1);
            EXPECT_EQ(ink.right, panel.width - 2) << "a wide text runs to the frame";
        } else if (c.style & ZS_CENTER) {
            // Centred ink has left + right ≈ width. For example, ink in columns 40 to 79 of a
            // 120-pixel panel gives 119.
            EXPECT_NEAR(ink.left + ink.right, panel.width, 3);
        } else if (c.style & ZS_RIGHT) {
            EXPECT_GE(ink.right, panel.width - 4);
        } else {
            EXPECT_GE(ink.left, 1);
            EXPECT_LE(ink.left, 3);
        }
    }
    LIBDeleteFont(font);
}

// Asked for 5 characters, WM_GETTEXT returns 5 and writes "12345" plus a NUL at index 5. Index 6
// must still hold '#'.
TEST(StatusPanel, GetTextCopiesAtMostTheAskedCharactersAndANul)
{
    Panel panel("123456789", 0, 50, 16);
    std::vector<char> buffer(10, '#');
    EXPECT_EQ(LIBSendMessage(panel.window, WM_GETTEXT, 5, reinterpret_cast<intptr_t>(buffer.data())), 5);
    EXPECT_EQ(std::string(buffer.data()), "12345");
    EXPECT_EQ(buffer[6], '#') << "wrote past the NUL";
    EXPECT_EQ(panel.Text(), "123456789");
    Panel empty(nullptr, 0, 50, 16);
    EXPECT_EQ(empty.Text(), "");
}

// The panel first paints with no font set. WM_SETFONT alone does not make the window need
// painting, so only LIBInvalidateWindow brings the 28-pixel bold font to the screen. The ink must
// then be more than 8 rows taller.
TEST(StatusPanel, NewFontShowsAtTheNextPaintWithoutRepainting)
{
    Panel panel("Fax", 0, 100, 40);
    ASSERT_EQ(panel.Paint(), 1);
    int32_t smallHeight = panel.FindInk().bottom - panel.FindInk().top;
    const int32_t big = LIBCreateFont("DejaVu Sans", 28, 700);
    LIBSendMessage(panel.window, WM_SETFONT, uintptr_t(big), 0);
    EXPECT_EQ(panel.Paint(), 0) << "WM_SETFONT repainted";
    LIBInvalidateWindow(panel.window, 1);
    ASSERT_EQ(panel.Paint(), 1);
    EXPECT_GT(panel.FindInk().bottom - panel.FindInk().top, smallHeight + 8);
    LIBDeleteFont(big);
}

bool HasPixel(const Panel& panel, uint32_t colour)
{
    // Compares only the low 24 bits, as At does.
    return std::any_of(panel.pixels.begin(), panel.pixels.end(), [&](uint32_t pixel) { return (pixel & 0xFFFFFF) == colour; });
}

// A text colour of 0 means COLOR_BTNTEXT, set to blue here. Setting red through ZS_SETCOLOUR must
// repaint and leave no blue, so the old text is erased. Setting 0 again brings back blue. The last
// line puts COLOR_BTNTEXT back to black.
TEST(StatusPanel, TextColourZeroFallsBackToTheButtonTextColour)
{
    SetSystemColour(COLOR_BTNTEXT, LIB_RGB(0, 0, 255));
    Panel panel("MMMM", 0, 80, 24);
    LIBSendMessage(panel.window, WM_SETFONT, uintptr_t(LIBCreateFont("DejaVu Sans", 18, 700)), 0);
    ASSERT_EQ(panel.Paint(), 1);
    EXPECT_TRUE(HasPixel(panel, 0x0000FF));
    LIBSendMessage(panel.window, ZS_SETCOLOUR, 0, LIB_RGB(255, 0, 0));
    ASSERT_EQ(panel.Paint(), 1) << "a new colour repaints";
    EXPECT_TRUE(HasPixel(panel, 0xFF0000));
    EXPECT_FALSE(HasPixel(panel, 0x0000FF)) << "the background was not erased";
    LIBSendMessage(panel.window, ZS_SETCOLOUR, 0, 0);
    ASSERT_EQ(panel.Paint(), 1);
    EXPECT_TRUE(HasPixel(panel, 0x0000FF));
    EXPECT_FALSE(HasPixel(panel, 0xFF0000));
    SetSystemColour(COLOR_BTNTEXT, LIB_RGB(0, 0, 0));
}

TEST(StatusPanel, EqualTextsShareOneCountedAtom)
{
    // The first panel is on the heap so it can be destroyed while the second lives, which shows
    // the shared atom's count dropping from 2 to 1 instead of the atom going away.
    auto* first = new Panel("Online", 0, 50, 16);
    Panel second("Online", 0, 50, 16);
    uint16_t atom = first->Atom();
    ASSERT_NE(atom, 0);
    EXPECT_EQ(second.Atom(), atom);
    EXPECT_EQ(AtomReferences(atom), 2);
    delete first;
    EXPECT_EQ(AtomReferences(atom), 1);
    EXPECT_EQ(second.Text(), "Online");
    // Replacing the only reference to "Online" must release that atom, so its number no longer
    // names the old text. The new text must both read back and make the next Paint return 1.
    LIBSendMessage(second.window, WM_SETTEXT, 0, reinterpret_cast<intptr_t>("Offline"));
    EXPECT_NE(GetAtomName(atom, 127), "Online") << "the old text's atom stayed";
    EXPECT_EQ(second.Text(), "Offline");
    EXPECT_EQ(second.Paint(), 1) << "a new text repaints";
}

TEST(StatusPanel, UnknownWindowsAndClassesAreRefused)
{
    // An unknown class and a zero width both give window 0. The window function returns 0 for a
    // window that does not exist, and destroying one gives LIB_ERR_ARGUMENT.
    EXPECT_EQ(LIBCreateWindow("no such class", nullptr, 0, 10, 10), 0);
    EXPECT_EQ(LIBCreateWindow("zelstat32", nullptr, 0, 0, 10), 0);
    EXPECT_EQ(ZelStatWndFn(12345, WM_GETTEXT, 5, 0), 0);
    EXPECT_EQ(LIBDestroyWindow(12345), LIB_ERR_ARGUMENT);
    // The class is found under an upper-case name, and it reserves 10 extra bytes per window,
    // where Atom reads its word at offset 0.
    EXPECT_EQ(FindWindowClass("ZELSTAT32")->windowExtraBytes, 10);
}

}
