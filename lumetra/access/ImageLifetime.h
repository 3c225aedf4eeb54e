// Making and closing images: LIBOpenImage, LIBCreateImage and LIBCloseImage over the image
// table and the strip cache, and the guard that keeps an export's images alive while the
// caller's procedures run.
#pragma once

#include <cstdint>

// Held by every export that calls the caller's procedures. While one is held, LIBCloseImage
// only marks the image closed; the image, its strips and the cache stay until the outermost
// guard ends, which closes the marked images then.
class ExportScope
{
public:
    ExportScope();
    ~ExportScope();
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;
};

// Closes every open image (the last close tears the cache down).
void CloseAllImages();
