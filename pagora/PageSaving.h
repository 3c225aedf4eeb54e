// Saving: the page on show or every page of the file, each as turned, written by the image
// library as TIFF, PCX or DCX.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class PageDocument;

struct SaveFormat
{
    QString filter;      // the file dialog's name for it
    QString suffix;      // added when the chosen name has none
    int32_t fileType;    // FT_TIFF, FT_PCX or FT_DCX
    int32_t compression; // the coding of the pages (CMP_PCX and CMP_DCX for those files)
    bool manyPages;      // whether one file holds several pages
};

const std::vector<SaveFormat>& SaveFormats();
// The file's own type and coding, for writing the turned pages back into it.
SaveFormat OwnFormat(const PageDocument& document);

// Writes an image as a page of `path` in `format` (added to the file with `append`); 0 or a
// negative library code.
int32_t SavePage(int32_t image, const QByteArray& path, const SaveFormat& format, bool append);

// Writes the pages into `path`, replacing it only when every page was written. Returns 0 or a
// negative library code.
int32_t SavePages(const PageDocument& document, const QString& path, const SaveFormat& format, bool allPages);
