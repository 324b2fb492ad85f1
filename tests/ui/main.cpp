// The user-interface tests run offscreen in one QApplication, with their own settings
// store and temporary folder so that nothing of the user's is read or written.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <gtest/gtest.h>

namespace {
std::string makeFolder(const char* leaf) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quarvel-ui-" + std::to_string(::getpid())) / leaf;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    return dir.string();
}
} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR"))
        setenv("XDG_RUNTIME_DIR", makeFolder("runtime").c_str(), 1);
    setenv("QUARVEL_CONFIG_DIR", makeFolder("config").c_str(), 1);
    setenv("TMPDIR", makeFolder("tmp").c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(
        std::filesystem::temp_directory_path() / ("quarvel-ui-" + std::to_string(::getpid())), ec);
    return result;
}
