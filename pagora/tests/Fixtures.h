// Picture files for the viewer's tests, written by the fax program's TIFF writer and by
// netpbm, and the rows of an open page as the library holds them.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A bilevel page: true for black.
struct Bilevel
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> black; // one byte per pixel

    bool At(int x, int y) const { return black[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

// A page with strokes one pixel thin, blocks and noise, the same for the same seed.
Bilevel MakePage(int width, int height, uint32_t seed);

// A file in the test's temporary folder.
QString TempFile(const QString& name);
// Runs a program from PATH with its standard output into `output`; its exit status or -1.
int Run(const QString& program, const QStringList& arguments, const QString& output = {});
bool Have(const QString& program);

// A two-page fax as `fax` writes it: a standard page (1728 x 1100), then a fine one
// (1728 x 2200); "" when netpbm is missing.
QString WriteFaxTiff(const QString& name);
// A fax of the given pages as `fax` writes it, each fine (`fine`) or standard; "" when netpbm
// is missing.
struct FaxPage
{
    Bilevel rows;
    bool fine = false;
};
QString WriteFaxTiff(const QString& name, const std::vector<FaxPage>& pages);
// The pages of a TIFF file as libtiff reads them (split by tiffsplit, read by netpbm's
// tifftopnm); empty when the tools are missing or fail.
std::vector<Bilevel> ReadTiffPages(const QString& path);
// A PBM or PGM file's pixels, dark as black.
Bilevel ReadPicture(const QString& path);
// Netpbm's PCX of `page`; "" when netpbm is missing.
QString WritePcx(const QString& name, const Bilevel& page);
// A DCX of netpbm's PCX pictures of `pages`; "" when netpbm is missing.
QString WriteDcx(const QString& name, const std::vector<Bilevel>& pages);

// The rows of an open image as the library holds them (inside its bounds), black as true.
Bilevel LibraryRows(int32_t image);

// Black pixels of a painted image: true where the pixel is dark.
Bilevel BlackOf(const QImage& painted);
