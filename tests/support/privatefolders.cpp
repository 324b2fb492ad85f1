#include "support/privatefolders.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/names.h"
#include "base/settings.h"

namespace {

std::string makeSubfolder(const std::string& parent, const char* leaf) {
    const std::string path = parent + "/" + leaf;
    ::mkdir(path.c_str(), 0700);
    return path;
}

// Made before any other global of the program (some make temporary folders of their
// own, or read settings); removed at exit, after them.
class TPrivateFolders {
  public:
    TPrivateFolders() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvprocess.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("cannot make the test program's private folder");
            std::abort(); // running on the user's own folders is worse than not running
        }
        m_path = pattern;
        setenv("QUARVEL_CONFIG_DIR", makeSubfolder(m_path, "config").c_str(), 1);
        setenv("TMPDIR", makeSubfolder(m_path, "tmp").c_str(), 1);
        setenv("XDG_DATA_HOME", makeSubfolder(m_path, "data").c_str(), 1);
    }
    ~TPrivateFolders() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TPrivateFolders(const TPrivateFolders&) = delete;
    TPrivateFolders& operator=(const TPrivateFolders&) = delete;

    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// Priority 101 is the first one a program may use: before every global without one.
TPrivateFolders g_folders __attribute__((init_priority(101)));

bool isUnder(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size() + 1, folder + "/") == 0;
}

} // namespace

const std::string& privateTestFolder() {
    return g_folders.path();
}

// Each program that links this file runs this test: it proves that program's own
// settings store and temporary folder are the private ones, whatever its globals or
// its main did before the tests.
TEST(PrivateFolders, SettingsAndTemporaryFilesStayInsideTheProgramsOwnFolder) {
    const std::string own = privateTestFolder();
    ASSERT_FALSE(own.empty());
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << own;
    EXPECT_TRUE(isUnder(TSettings::filePath().c_str(), own)) << TSettings::filePath().c_str();
    EXPECT_TRUE(isUnder(tempFolder().c_str(), own)) << tempFolder().c_str();
    EXPECT_TRUE(isUnder(userLibraryFolder().c_str(), own)) << userLibraryFolder().c_str();
}
