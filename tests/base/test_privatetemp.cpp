// The private folder for the program's temporary files.
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/privatetemp.h"
#include "base/scopedenv.h"
#include "base/tempfolder.h"

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// What may stand at the folder's name, and whether the program takes it.
TEST(PrivateTempFolder, OnlyARealFolderOfTheUserIsTaken) {
    const TTempFolder root;
    const std::string victim = root.file("victim");
    ::mkdir(victim.c_str(), 0755);
    struct Case {
        const char* what;
        std::function<std::string()> make; // returns the path to claim
        bool taken;
    };
    const Case cases[] = {
        {"own folder, owner only",
         [&] {
             const std::string p = root.file("a");
             ::mkdir(p.c_str(), 0700);
             return p;
         },
         true},
        {"own folder open to everyone",
         [&] {
             const std::string p = root.file("b");
             ::mkdir(p.c_str(), 0777);
             ::chmod(p.c_str(), 0777);
             return p;
         },
         true},
        {"a symbolic link to a folder",
         [&] {
             const std::string p = root.file("c");
             std::filesystem::create_directory_symlink(victim, p);
             return p;
         },
         false},
        {"a plain file", [&] { return root.write("d", "x"); }, false},
        {"nothing there", [&] { return root.file("e"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make();
        EXPECT_EQ(claimPrivateFolder(TStr(path.c_str())), c.taken);
        if (c.taken) {
            EXPECT_EQ(modeOf(path), 0700u);
        }
    }
    EXPECT_EQ(modeOf(victim), 0755u); // a link's target is never changed
    if (::geteuid() == 0) {
        // Only root can hand a folder to another user; one that is not ours is refused.
        const std::string other = root.file("other");
        ::mkdir(other.c_str(), 0700);
        ASSERT_EQ(::chown(other.c_str(), 12345, 12345), 0);
        EXPECT_FALSE(claimPrivateFolder(TStr(other.c_str())));
    }
}

// The folder is made under the chosen root with mode 0700, under a name that stays
// the same from run to run; a planted link at that name gives a fresh private folder
// instead of writing through the link.
TEST(PrivateTempFolder, MadeOwnerOnlyUnderTheRoot) {
    const TTempFolder root;
    const std::string expected = root.path() + "/quarvel-" + std::to_string(::geteuid());
    const TTempFolder elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), expected);
    setTempRoot(TStr(root.path().c_str()));
    const std::string made = privateTempFolder().c_str();
    EXPECT_NE(made, expected);
    EXPECT_EQ(made.rfind(expected + "-", 0), 0u) << made;
    EXPECT_EQ(modeOf(made), 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));

    // A cleaner of temporary files removes the folder while the program runs: the next
    // use makes a private one again, still not through the link.
    std::filesystem::remove_all(made);
    const std::string again = privateTempFolder().c_str();
    EXPECT_EQ(again.rfind(expected + "-", 0), 0u) << again;
    EXPECT_EQ(modeOf(again), 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(PrivateTempFolder, DefaultRootFollowsTheEnvironment) {
    const TScopedEnv tmp("TMPDIR", "/var/tmp/");
    const TScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(std::string(defaultTempRoot().c_str()), "/var/tmp");
    const TScopedEnv noTmp("TMPDIR");
    EXPECT_EQ(std::string(defaultTempRoot().c_str()), "/run/user/1000");
    const TScopedEnv noRuntime("XDG_RUNTIME_DIR");
    EXPECT_EQ(std::string(defaultTempRoot().c_str()), "/tmp");
}

} // namespace
