// The user-interface tests run offscreen in one QApplication. Their settings store and
// temporary folder are the program's private ones (support/privatefolders.h).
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
    setenv("XDG_RUNTIME_DIR", makeFolder(root, "runtime").c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
