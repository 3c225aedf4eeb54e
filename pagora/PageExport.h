// Export of the document's pages, each as turned: into a PDF file through the library's
// printing, each sheet the page's physical size, and into PNG pictures at 100 % with the
// page's true proportions.
#pragma once

#include <QString>

#include <cstdint>

class PageDocument;
class QWidget;

// Every page into `path`; 0 or a negative library code.
int32_t ExportPdfFile(const PageDocument& document, const QString& path, QWidget* parent);
// One page into `path`: a column of the page is a pixel, rows follow the resolutions. 0 or a
// negative library code.
int32_t ExportPngFile(const PageDocument& document, int32_t page, const QString& path);
