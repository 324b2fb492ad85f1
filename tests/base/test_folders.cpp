// The folder settings: where the library menus and the file dialogs point unless the
// user chose otherwise, and the user's own library made on demand.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/folders.h"
#include "base/privatetemp.h"
#include "base/names.h"
#include "base/settings.h"
#include "scopedenv.h"
#include "tempfolder.h"

namespace {

class FolderSettings : public ::testing::Test {
  protected:
    void SetUp() override { TSettings::open("Folder Test"); }
    void TearDown() override { TSettings::close(); }

    TTempFolder m_config, m_data;
    TScopedEnv m_configEnv{"QUARVEL_CONFIG_DIR", m_config.path()};
    TScopedEnv m_dataEnv{"XDG_DATA_HOME", m_data.path()};
};

std::string str(const TStr& s) {
    return s.c_str();
}

} // namespace

// The installed library is read-only: the library menus read it, while every folder a
// file dialog starts in (and saves to) is the user's own.
TEST_F(FolderSettings, DefaultsSplitTheInstalledAndTheOwnLibrary) {
    const std::string own = m_data.file("quarvel/Library");
    const struct {
        const char* name;
        std::string folder;
    } cases[] = {
        {"InstrDir", str(instrumentsFolder())}, {"MacroDir", str(macrosFolder())},
        {"EnsWorkDir", own + "/Ensembles"},     {"InstrWorkDir", own + "/Instruments"},
        {"MacroWorkDir", own + "/Macros"},      {"AudioWorkDir", own},
        {"TmpDir", str(defaultTempRoot())},     {"EditorPath", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(str(defaultFolderSetting(c.name)), c.folder) << c.name;
        EXPECT_EQ(str(readFolderSetting(c.name)), c.folder) << c.name;
    }
    // What the user chose wins.
    ASSERT_TRUE(TSettings::writeText("EnsWorkDir", "/music/songs"));
    EXPECT_EQ(str(readFolderSetting("EnsWorkDir")), "/music/songs");
}

TEST_F(FolderSettings, OwnLibraryIsMadeWithItsThreeFolders) {
    namespace fs = std::filesystem;
    EXPECT_TRUE(makeUserLibrary());
    for (const char* part : {"Ensembles", "Instruments", "Macros"})
        EXPECT_TRUE(fs::is_directory(m_data.file("quarvel/Library/") + part)) << part;
    EXPECT_TRUE(makeUserLibrary()); // already there

    // A file where the data folder should be: nothing can be made, and it says so.
    TTempFolder other;
    TScopedEnv blocked("XDG_DATA_HOME", other.write("quarvel", "not a folder") + "/x");
    EXPECT_FALSE(makeUserLibrary());
}
