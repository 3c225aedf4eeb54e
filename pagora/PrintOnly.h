// The viewer's modes without a window of its own: `pagora /P FILE` (the print dialog alone,
// then the pages and copies chosen of the file printed), `pagora --print FILE` (every page on
// the default printer, no dialog) and `pagora --export-pdf FILE PDF` (every page into a PDF
// file). The last two need no display; they tell a failure on standard error.
#pragma once

#include <QString>

// Each returns the program's exit status: 0 when printed or written (or, for the dialog, when
// it was cancelled), 1 when the file could not be opened, printed or written.
int PrintFileOnly(const QString& path);
int PrintFileQuietly(const QString& path);
int ExportPdfQuietly(const QString& path, const QString& pdfPath);
