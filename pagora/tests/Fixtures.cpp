/*
 * Builds the test pictures and reads them back. Pages are held as one byte per pixel and written
 * as raw PBM by hand. From there pbmtog3 makes G3 rows that CTiffWriter wraps in TIFF, ppmtopcx
 * makes PCX, and DCX puts a page table in front of those PCX files. Reading back goes through
 * tiffsplit and tifftopnm, through QImage, or straight from the library's locked strips. All files
 * lie in the system temporary folder under fixed names, so a later call with the same name
 * overwrites an earlier file.
 */
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <random>

#include "LineCounter.h"
#include "TiffWriter.h"
#include "lumetra.h"

Bilevel MakePage(int width, int height, uint32_t seed)
{
    Bilevel page{width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 0)};
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Vertical lines one pixel wide run every 37 columns and horizontal ones every 29
            // rows. A block fills every 50 x 40 cell whose cell column plus cell row is a multiple
            // of 5, so pixel (0, 0) is black. About one pixel in 11 is noise, drawn once per pixel
            // in row order, so a seed and size give the same page each time.
            const bool stroke = x % 37 == 5 || y % 29 == 3;
            const bool block = (x / 50 + y / 40) % 5 == 0;
            const bool noise = random() % 11 == 0;
            page.black[size_t(y) * size_t(width) + size_t(x)] = stroke || block || noise;
        }
    return page;
}

QString TempFile(const QString& name)
{
    return QDir::temp().filePath(name);
}

int Run(const QString& program, const QStringList& arguments, const QString& output)
{
    QProcess process;
    if (!output.isEmpty())
        process.setStandardOutputFile(output);
    process.start(program, arguments);
    // A timeout of 60 s, a crash, or a program that cannot start gives -1 rather than an exit
    // status.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

bool Have(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString WritePbm(const QString& name, const Bilevel& page)
{
    // In raw PBM each row is padded to whole bytes, with the leftmost pixel in the top bit and 1
    // for black; 803 columns take (803 + 7) / 8 = 101 bytes.
    QByteArray bytes = QString("P4\n%1 %2\n").arg(page.width).arg(page.height).toLatin1();
    const int rowBytes = (page.width + 7) / 8;
    for (int y = 0; y < page.height; ++y) {
        QByteArray row(rowBytes, 0);
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        bytes += row;
    }
    const QString path = TempFile(name);
    return WriteAll(path, bytes) ? path : QString();
}

}

// Pages coded as the modem sends them (one-dimensional T.4, least significant bit first, by
// netpbm's pbmtog3) and written by the fax program's TIFF writer.
QString WriteFaxTiff(const QString& name, const std::vector<FaxPage>& pages)
{
    if (!Have("pbmtog3"))
        return {};
    const QString path = TempFile(name);
    // Any earlier file at this path is removed before the first page; index > 0 is passed for each
    // later page.
    QFile::remove(path);
    CTiffWriter writer;
    for (size_t index = 0; index < pages.size(); ++index) {
        // The same PBM and G3 files serve every page; each is read before the next page overwrites
        // it.
        const QString pbm = WritePbm(name + ".pbm", pages[index].rows);
        const QString g3 = TempFile(name + ".g3");
        if (pbm.isEmpty() || Run("pbmtog3", {"-reversebits", pbm}, g3) != 0)
            return {};
        const QByteArray data = ReadAll(g3);
        LineCounter counter;
        for (char byte : data)
            counter.CountByte(uint8_t(byte));
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
        if (data.isEmpty() ||
            writer.WritePage(path.toStdString(), bytes, pages[index].fine ? '1' : '0', counter.lines, uint32_t(data.size()), index > 0) != 1)
            return {};
    }
    return path;
}

QString WriteFaxTiff(const QString& name)
{
    return WriteFaxTiff(name, {{MakePage(1728, 1100, 10), false}, {MakePage(1728, 2200, 11), true}});
}

std::vector<Bilevel> ReadTiffPages(const QString& path)
{
    if (!Have("tiffsplit") || !Have("tifftopnm"))
        return {};
    const QString prefix = TempFile("split-");
    // Earlier split parts, and the .pnm files made from them, are removed so that a file with
    // fewer pages reads back no stale ones.
    for (const QString& old : QDir::temp().entryList({"split-*"}))
        QFile::remove(QDir::temp().filePath(old));
    if (Run("tiffsplit", {path, prefix}) != 0)
        return {};
    std::vector<Bilevel> pages;
    // Sorted by name, tiffsplit's parts come in page order.
    for (const QString& part : QDir::temp().entryList({"split-*.tif"}, QDir::Files, QDir::Name)) {
        const QString pnm = TempFile(part + ".pnm");
        if (Run("tifftopnm", {"-quiet", QDir::temp().filePath(part)}, pnm) != 0)
            return {};
        pages.push_back(ReadPicture(pnm));
    }
    return pages;
}

Bilevel ReadPicture(const QString& path)
{
    return BlackOf(QImage(path));
}

QString WritePcx(const QString& name, const Bilevel& page)
{
    if (!Have("ppmtopcx"))
        return {};
    const QString pbm = WritePbm(name + ".pbm", page);
    const QString pcx = TempFile(name);
    return !pbm.isEmpty() && Run("ppmtopcx", {"-quiet", pbm}, pcx) == 0 ? pcx : QString();
}

// A DCX is a page table (magic, then one offset per page and a zero) in front of the PCX
// pictures.
QString WriteDcx(const QString& name, const std::vector<Bilevel>& pages)
{
    std::vector<QByteArray> pictures;
    for (size_t i = 0; i < pages.size(); ++i) {
        const QString pcx = WritePcx(QString("%1-%2.pcx").arg(name).arg(i), pages[i]);
        if (pcx.isEmpty())
            return {};
        pictures.push_back(ReadAll(pcx));
    }
    QByteArray dcx("\xB1\x68\xDE\x3A", 4);
    // Each value goes out low byte first.
    auto put32 = [&dcx](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            dcx += char(value >> shift);
    };
    // The first picture starts after the magic and n + 1 offsets. For two pictures of 1000 and
    // 1200 bytes the table reads 16, 1016, then 0.
    uint32_t offset = uint32_t(4 + 4 * (pictures.size() + 1));
    for (const QByteArray& picture : pictures) {
        put32(offset);
        offset += uint32_t(picture.size());
    }
    put32(0);
    for (const QByteArray& picture : pictures)
        dcx += picture;
    const QString path = TempFile(name);
    return WriteAll(path, dcx) ? path : QString();
}

Bilevel LibraryRows(int32_t image)
{
    PictureMetric metric = {};
    if (LIBGetImageMetric(image, &metric) < 0)
        return {};
    Bilevel rows{metric.boundsRight - metric.boundsLeft, metric.boundsBottom - metric.boundsTop, {}};
    rows.black.resize(size_t(rows.width) * size_t(rows.height));
    for (int y = 0; y < rows.height; ++y) {
        const int32_t row = metric.boundsTop + y;
        // Rows are read strip by strip: with 64-row strips, row 130 is row 2 of strip 2. A failed
        // metric or lock gives an empty 0 x 0 page.
        const int32_t strip = row / metric.stripRows;
        const intptr_t address = LIBLockImageStrip(image, strip, 0);
        if (address <= 0)
            return {};
        const auto* bytes = reinterpret_cast<const uint8_t*>(address) + size_t(row % metric.stripRows) * size_t(metric.rowBytes);
        for (int x = 0; x < rows.width; ++x) {
            const int32_t column = metric.boundsLeft + x;
            const bool set = (bytes[column / 8] >> (7 - column % 8)) & 1;
            // Bits are read top bit first. A set bit is black unless whiteIsOne is non-zero, in
            // which case a clear bit is black.
            rows.black[size_t(y) * size_t(rows.width) + size_t(x)] = set != (metric.whiteIsOne != 0);
        }
        LIBUnloadImageStrip(image, strip, 0); // unpins the strip, as the library's own readers do
    }
    return rows;
}

Bilevel BlackOf(const QImage& painted)
{
    const QImage image = painted.convertToFormat(QImage::Format_RGB32);
    Bilevel black{image.width(), image.height(), std::vector<uint8_t>(size_t(image.width()) * size_t(image.height()))};
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            black.black[size_t(y) * size_t(image.width()) + size_t(x)] = qGray(line[x]) < 64;
    }
    return black;
}
