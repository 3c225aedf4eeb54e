// The library's own small window layer: window classes, windows with extra bytes, invalidation
// and painting into a caller's pixel buffer, fonts, and the system colours panels draw with.
#pragma once

#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

#include "lumetra.h"

// System colour indexes.
constexpr int32_t COLOR_BTNFACE = 15;
constexpr int32_t COLOR_BTNSHADOW = 16;
constexpr int32_t COLOR_BTNTEXT = 18;

// Class style: usable by every module of the process.
constexpr uint32_t CS_GLOBALCLASS = 0x4000;

struct WindowClass
{
    std::string name;
    uint32_t style;
    WindowProc procedure;
    int32_t classExtraBytes;
    int32_t windowExtraBytes;
    int32_t background; // system colour index + 1 that erases the background
};

// Adds a class; false when a class of that name exists.
bool RegisterWindowClass(const WindowClass& windowClass);
const WindowClass* FindWindowClass(const char* name);

struct Window
{
    const WindowClass* windowClass;
    uint32_t style;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> extraBytes;
    bool needsPaint = true;
    bool eraseBackground = true;
    cairo_surface_t* paintTarget = nullptr; // set while LIBPaintWindow runs
};

Window* FindWindow(intptr_t handle);

// Extra bytes of a window, little-endian; reads outside them give 0, writes are ignored.
uint16_t GetWindowWord(const Window& window, int32_t offset);
void SetWindowWord(Window& window, int32_t offset, uint16_t value);
uint32_t GetWindowLong(const Window& window, int32_t offset);
void SetWindowLong(Window& window, int32_t offset, uint32_t value);

void InvalidateWindow(Window& window, bool erase);
intptr_t DefaultWindowProc(intptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A drawing context on the window's paint target clipped to the window, with the background
// erased when it was asked for; the window no longer needs paint. nullptr outside
// LIBPaintWindow.
cairo_t* BeginPaint(Window& window);
void EndPaint(cairo_t* paint);

// The button face, shadow and text colours (other indexes give black); setting one stands in
// for a change of the desktop theme.
uint32_t GetSystemColour(int32_t index);
void SetSystemColour(int32_t index, uint32_t colour);
// Makes a LIB_RGB colour the source of `cr`.
void SetSourceColour(cairo_t* cr, uint32_t colour);

// Selects a font made by LIBCreateFont, or the default font for 0 or an unknown id.
void SelectFont(cairo_t* cr, uint32_t font);
