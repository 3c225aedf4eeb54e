// Runs the viewer's tests inside a QApplication on the offscreen platform, with private
// temporary, settings, data and runtime folders (the library's spill file, the window's
// settings and its socket land there).
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The status panels draw text through fontconfig, whose own caches lose a few bytes; the
// sanitizer build's leak check is told so (a plain build never calls this).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    qputenv("TMPDIR", folder.path().toLocal8Bit());
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"})
        qputenv(name, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
