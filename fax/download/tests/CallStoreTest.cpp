#include "CallStore.h"

#include "LogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

FaxRecord Call(const char* station, int duration, int pages, const std::string& path, bool complete = true)
{
    FaxRecord record = MakeRecord(0, path);
    SetRecordText(record.faxNumber, station);
    record.duration = duration;
    record.pages = pages;
    record.reserved = complete ? 0 : kRecordIncomplete;
    return record;
}

CallInfo Info(const char* station, int duration)
{
    CallInfo info;
    info.duration = duration;
    SetRecordText(info.faxNumber, station);
    return info;
}

bool Has(const TempFolder& folder, const std::string& name)
{
    const auto names = folder.Names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What an interrupted download left goes: its temporary files, even a link in the place of one
// (the link, never what it leads to). Files that records name, in this folder or by name from
// another, and files of other names stay.
TEST(CallStoreTest, TakingStockRemovesTheTemporaryFilesOfAnInterruptedDownloadOnly)
{
    TempFolder folder;
    TempFolder elsewhere;
    for (const char* name : {"11203512.tif.part", "11203512.tif", "22000000.tif", "11203513.tif", "notes.tif.part", "kelfax.dat"})
        WriteBytes(folder.File(name), name);
    WriteBytes(elsewhere.File("target"), "keep");
    std::filesystem::create_symlink(elsewhere.File("target"), folder.File("01020304.tif.part"));
    CCallStore store;
    store.TakeStock(folder.Path() + "/", {Call("A", 1, 1, folder.File("11203512.tif")), Call("B", 1, 1, "/moved/data/22000000.tif")});
    EXPECT_FALSE(Has(folder, "11203512.tif.part"));
    EXPECT_FALSE(Has(folder, "01020304.tif.part"));
    EXPECT_EQ(ReadBytes(elsewhere.File("target")), "keep");
    for (const char* name : {"11203512.tif", "22000000.tif", "11203513.tif", "notes.tif.part", "kelfax.dat"})
        EXPECT_TRUE(Has(folder, name)) << name;
}

// A call fetched again is recognised by its record once; a second identical call of the same
// download, an incomplete record or another station, duration, page count or content is not
// the same call.
TEST(CallStoreTest, RecognisesEachRecordedCallOnceAndRemovesCopiesWithoutARecord)
{
    TempFolder folder;
    const std::string part = folder.File("31000000.tif.part");
    WriteBytes(folder.File("11203512.tif"), "pages of A");
    WriteBytes(folder.File("11203513.tif"), "pages of A");
    WriteBytes(folder.File("11203514.tif"), "pages of A, longer");
    WriteBytes(folder.File("11203515.tif"), "pages of B");
    CCallStore store;
    store.TakeStock(folder.Path() + "/", {Call("A", 30, 1, folder.File("11203512.tif"), false),
                                          Call("A", 30, 1, folder.File("11203513.tif")), Call("C", 5, 0, "")});
    WriteBytes(part, "pages of A");
    EXPECT_FALSE(store.IsStored(Info("A", 31), 1, part));
    EXPECT_FALSE(store.IsStored(Info("B", 30), 1, part));
    EXPECT_FALSE(store.IsStored(Info("A", 30), 2, part));
    EXPECT_TRUE(store.IsStored(Info("A", 30), 1, part));
    EXPECT_FALSE(store.IsStored(Info("A", 30), 1, part)) << "its record is taken; the incomplete one does not count";
    EXPECT_FALSE(store.IsStored(Info("C", 5), 1, part));
    EXPECT_TRUE(store.IsStored(Info("C", 5), 0, ""));
    EXPECT_FALSE(store.IsStored(Info("C", 5), 0, ""));

    WriteBytes(part, "pages of A, longer");
    store.RemoveEarlierCopies(part);
    EXPECT_FALSE(Has(folder, "11203514.tif")) << "a copy of the same call without a record";
    for (const char* name : {"11203512.tif", "11203513.tif", "11203515.tif", "31000000.tif.part"})
        EXPECT_TRUE(Has(folder, name)) << name;
}

} // namespace
