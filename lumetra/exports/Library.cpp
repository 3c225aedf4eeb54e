// Start-up and shut-down of the library, run when it is loaded and unloaded.
#include "access/BlockMemory.h"
#include "access/ImageLifetime.h"
#include "access/ImageTable.h"
#include "access/SpillFile.h"
#include "access/StripCache.h"
#include "output/StatusWindow.h"
#include "output/WindowLayer.h"
#include "lumetra.h"

namespace {

// Loading registers the library's window classes; the image table, the cache and the spill
// file appear on first use.
__attribute__((constructor)) void StartLibrary()
{
    RegisterWindowClass(StatusWindowClass());
}

// Nothing of the library can be used once it is unloaded, so unloading closes the images the
// caller left open and frees everything: no memory and no spill file outlive it.
__attribute__((destructor)) void StopLibrary()
{
    CloseAllImages();
    TearDownCache();
    FreeImageTable();
    FreeSpillBlockMap();
    FreeKeptBlockMemory();
}

}
