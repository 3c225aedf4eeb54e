// The shared library shows only its LIB exports, and unloading it removes a spill file that
// a pool set up in advance left behind.
#include <dlfcn.h>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "SpillFile.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

// Compared below with the C++ sizeof of PictureMetric; both must give 72, so the header declares
// the same layout size whether it is compiled as C or as C++.
extern "C" int32_t PublicHeaderMetricSizeInC();

namespace {

// Exports besides the LIB family, and the symbols that the linker itself defines.
const std::set<std::string> OTHER_ALLOWED_SYMBOLS = {"ConstructReductionTable", "ZelStatWndFn", "_init", "_fini",
                                                     "_edata", "_end", "__bss_start"};

// Runs nm -D --defined-only on the shared library with its output sent to a temporary file, then
// reads that listing as whitespace-separated triples of address, kind and name and keeps each
// name. If nm exits non-zero, it returns an empty list.
std::vector<std::string> DefinedDynamicSymbols()
{
    std::string listing = TempPath("symbols.txt");
    if (RunProgram({"nm", "-D", "--defined-only", LUMETRA_SHARED_LIBRARY}, listing) != 0)
        return {};
    std::vector<uint8_t> bytes = ReadFile(listing);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> names;
    std::string address, kind, name;
    // Each listed symbol is one triple on its own line. The loop stops at the first read that
    // cannot fill all three fields.
    while (lines >> address >> kind >> name)
        names.push_back(name);
    return names;
}

TEST(SharedLibrary, ExportsOnlyLibraryFunctions)
{
    if (!HaveProgram("nm"))
        GTEST_SKIP() << "nm missing";
    std::vector<std::string> names = DefinedDynamicSymbols();
    // An empty list would let the loop below pass with nothing checked, so a failed nm run is
    // turned into a failure here.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_TRUE(name.rfind("LIB", 0) == 0 || OTHER_ALLOWED_SYMBOLS.count(name)) << "leaked symbol " << name;
}

TEST(PublicHeader, CompilesAsCWithTheSameMetricLayout)
{
    EXPECT_EQ(PublicHeaderMetricSizeInC(), 72);
    EXPECT_EQ(sizeof(PictureMetric), 72u);
}

TEST(SharedLibrary, ExportsIdentificationImageAndCacheFamilies)
{
    // RTLD_NOW makes any unresolved symbol fail the dlopen here instead of at a later call.
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so dlsym can find them
    // only through this handle.
    void* library = ::dlopen(LUMETRA_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name :
         {"LIBResolveFileType", "LIBGetFileLength", "LIBOpenImage", "LIBCreateImage", "LIBCloseImage",
          "LIBGetImageMetric", "LIBSetImageMetric", "LIBGetPictureMetric", "LIBEMSSize", "LIBConventionalSize",
          "LIBXMSSize", "LIBSetCacheSize", "LIBGetCacheSize", "LIBEnforceCacheAlloc", "LIBCacheAllocate",
          "LIBCacheDeAllocate", "LIBLockCacheID", "LIBUnlockCacheID", "LIBLockImageStrip", "LIBUnlockImageStrip",
          "LIBLoadImageStrip", "LIBUnloadImageStrip", "LIBContaminateImageStrip", "LIBFlushContaminatedImage"})
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    ::dlclose(library);
}

TEST(SharedLibrary, ExportsDisplayCoordinateAndTransformFamilies)
{
    void* library = ::dlopen(LUMETRA_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    // ConstructReductionTable has no LIB prefix, and it is one of the names the export test
    // allows.
    for (const char* name : {"ConstructReductionTable", "LIBConstructBitmap", "LIBMapPoint", "LIBMapRect", "LIBMapSolve",
                             "LIBHorMirrorImage", "LIBVerMirrorImage", "LIBRotateImage", "LIBReOrientImage"})
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    ::dlclose(library);
}

// Unloading must not leave a spill file behind: neither one of a pool set up in advance nor
// one whose images the caller left open.
TEST(SharedLibrary, UnloadDeletesSpillFile)
{
    // Each pass loads the library again. The false pass closes the image that filled the spill
    // file before unloading; the true pass unloads with that image still open.
    for (bool leaveImageOpen : {false, true}) {
        void* library = ::dlopen(LUMETRA_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        // The casts fix the call signatures the test relies on. A wrong signature would break the
        // calls, not the dlsym lookups.
        auto enforce = reinterpret_cast<int32_t (*)()>(::dlsym(library, "LIBEnforceCacheAlloc"));
        auto create = reinterpret_cast<int32_t (*)(const PictureMetric*, int32_t)>(::dlsym(library, "LIBCreateImage"));
        auto close = reinterpret_cast<int32_t (*)(int32_t)>(::dlsym(library, "LIBCloseImage"));
        auto lock = reinterpret_cast<intptr_t (*)(int32_t, int32_t, int32_t)>(::dlsym(library, "LIBLockImageStrip"));
        auto mark = reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t)>(::dlsym(library, "LIBContaminateImageStrip"));
        auto unload = reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t)>(::dlsym(library, "LIBUnloadImageStrip"));
        ASSERT_TRUE(enforce && create && close && lock && mark && unload);
        // This call comes before any image exists, and the test requires it to return 3.
        ASSERT_EQ(enforce(), 3);
        // More changed strips than the spill store keeps in memory: the spill file is made.
        const int32_t strips = SPILL_MEMORY_MINIMUM_BLOCKS + 10;
        // Strips hold 64 rows here (a 200-row blank metric gets 4 strips in the image table test).
        // So a height of strips * 64 gives exactly `strips` strips.
        PictureMetric metric = BlankMetric(1728, strips * 64);
        // The library was just loaded, so the first image gets handle 1.
        ASSERT_EQ(create(&metric, IMG_NO_READAHEAD), 1);
        // Every strip is locked, marked as changed and then unloaded. That leaves 10 more changed
        // strips than the spill store keeps in memory.
        for (int32_t strip = 0; strip < strips; ++strip) {
            // The lock result is pointer-sized, and a value of 0 or less means the lock failed.
            ASSERT_GT(lock(1, strip, 0), 0) << strip;
            mark(1, strip, 0);
            unload(1, strip, 0);
        }
        EXPECT_EQ(SpillFiles().size(), 1u);
        if (!leaveImageOpen) {
            // Image 2 stays open while image 1, the one that wrote the spill data, is closed. So
            // this pass still unloads with an image open, but not the one that filled the file.
            ASSERT_EQ(create(&metric, 0), 2);
            ASSERT_EQ(close(1), 1);
        }
        // dlclose returns 0 on success, and the spill file must be gone once it returns.
        ASSERT_EQ(::dlclose(library), 0);
        EXPECT_TRUE(SpillFiles().empty()) << "image left open: " << leaveImageOpen;
    }
}

}
