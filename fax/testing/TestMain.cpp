// The main of every fax test program. Before anything runs, the process gets a private folder
// that holds its settings (XDG_CONFIG_HOME), data and trash (XDG_DATA_HOME), caches, runtime
// files such as sockets (XDG_RUNTIME_DIR), home and temporary files (TMPDIR), so no test
// touches the user's; the folder goes when it ends.
// Widget tests run inside a QApplication, on the offscreen platform unless one is chosen.
#include <gtest/gtest.h>

#ifdef FAX_TEST_WIDGETS
#include <QApplication>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateFolders {
public:
    PrivateFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fax-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        Point("HOME", "home");
        Point("XDG_CONFIG_HOME", "config");
        Point("XDG_DATA_HOME", "data");
        Point("XDG_CACHE_HOME", "cache");
        Point("XDG_RUNTIME_DIR", "runtime");
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all); // as a runtime folder must be
        Point("TMPDIR", "tmp");
    }
    ~PrivateFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    void Point(const char* variable, const char* name)
    {
        const std::filesystem::path folder = root / name;
        std::filesystem::create_directories(folder);
        setenv(variable, folder.c_str(), 1);
    }

    std::filesystem::path root;
};

} // namespace

int main(int argc, char** argv)
{
    const PrivateFolders folders;
#ifdef FAX_TEST_WIDGETS
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
