// The user-interface tests run offscreen in one QApplication, with their own settings
// store and temporary folder so that nothing of the user's is read or written.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <gtest/gtest.h>

#include "base/tempfolder.h"

namespace {
// A private subfolder (owner only, as a runtime folder must be) of the run's folder.
std::string makeFolder(const TTempFolder& root, const char* leaf) {
    const std::filesystem::path dir = root.file(leaf);
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    return dir.string();
}
} // namespace

int main(int argc, char** argv) {
    // Removed with everything in it after the application is gone.
    const TTempFolder root;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR"))
        setenv("XDG_RUNTIME_DIR", makeFolder(root, "runtime").c_str(), 1);
    setenv("QUARVEL_CONFIG_DIR", makeFolder(root, "config").c_str(), 1);
    setenv("TMPDIR", makeFolder(root, "tmp").c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
