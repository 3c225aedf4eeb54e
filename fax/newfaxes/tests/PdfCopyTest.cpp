// The PDF copy of a new fax is named from its date and sender, safe as a file name, and never
// takes the place of an existing file.
#include "FaxActions.h"
#include "LogFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(PdfCopy, NameFromDateAndSenderSafeAndNeverOverAnExistingFile)
{
    TempFolder folder;
    // The folder does not exist yet and its name has a blank, so ReservePdfCopy must make it.
    const QString copies = QString::fromStdString(folder.File("made/on demand"));
    FaxRecord fax = MakeRecord(0, folder.File("fax.tif"));
    SetRecordText(fax.faxNumber, "../a/b\x1b[2J\xe2\x80\xae");
    // Slashes in the sender become '-', and the escape byte and the trailing three bytes each
    // become '?'.
    const QString expected = copies + "/Fax 1999-01-05 07-04 ..-a-b?[2J?";

    QString failure;
    EXPECT_EQ(ReservePdfCopy(copies, fax, failure), expected + ".pdf") << failure.toStdString();
    // The first name is then taken by a file of the user's, which the next two calls step around
    // and leave as it was.
    WriteBytes((expected + ".pdf").toStdString(), "the user's own");
    EXPECT_EQ(ReservePdfCopy(copies, fax, failure), expected + "-2.pdf");
    EXPECT_EQ(ReservePdfCopy(copies, fax, failure), expected + "-3.pdf");
    EXPECT_EQ(ReadBytes((expected + ".pdf").toStdString()), "the user's own");
    struct stat status {};
    ASSERT_EQ(stat((expected + "-2.pdf").toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // An empty sender drops the sender part together with its blank.
    SetRecordText(fax.faxNumber, "");
    EXPECT_EQ(ReservePdfCopy(copies, fax, failure), copies + "/Fax 1999-01-05 07-04.pdf");
}

TEST(PdfCopy, FolderThatCannotBeMadeIsNamed)
{
    TempFolder folder;
    // A regular file where a folder is needed makes mkpath fail, and the failure names that path.
    WriteBytes(folder.File("file"), "");
    QString failure;
    EXPECT_EQ(ReservePdfCopy(QString::fromStdString(folder.File("file/sub")), MakeRecord(0, "x.tif"), failure), "");
    EXPECT_TRUE(failure.contains("file/sub cannot be made")) << failure.toStdString();
}

} // namespace
