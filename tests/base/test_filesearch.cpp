/*
 * Tests TFileSearch's walk of a folder tree, in which entering and leaving each subfolder are
 * steps of their own with the matching files between them. It covers name order, walking only the
 * top folder when not recursive, symbolic links, and paths that are not folders. walk turns the
 * steps into text and checks each entry against the disk. The fixture tree holds hidden entries,
 * an empty folder, and a folder whose name carries a type extension.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/filename.h"
#include "base/filesearch.h"
#include "tempfolder.h"

namespace {

// The walk as text: "+Sub" entering, "-Sub" leaving, a file by its name with extension.
// Entries are also checked to name what they stand for.
std::vector<std::string> walk(const std::string& folder, int type, bool recursive) {
    TFileSearch search(TStr(folder.c_str()), type, recursive);
    std::vector<std::string> steps;
    TFileName entry;
    // next fills entry and returns the step kind until kDone; the cap below stops a walk that
    // would repeat forever.
    for (int step; (step = search.next(entry)) != IFileSearch::kDone;) {
        const std::string name = entry.nameWithExt().c_str();
        EXPECT_TRUE(std::filesystem::exists(entry.fullPath().c_str())) << entry.fullPath();
        if (step == IFileSearch::kFile) {
            EXPECT_TRUE(std::filesystem::is_regular_file(entry.fullPath().c_str()));
            steps.push_back(name);
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(entry.fullPath().c_str()));
            steps.push_back((step == IFileSearch::kEnterFolder ? "+" : "-") + name);
        }
        if (steps.size() > 100) break; // a walk that never ends
    }
    return steps;
}

class FileSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Hidden ".git" and ".hidden.mdl" must never appear; "Pads.mdl" is a folder, so it must be
        // entered and not reported as a file of that type.
        for (const char* d : {"Sub", "Sub/Deeper", "Empty", ".git", "Pads.mdl"})
            fs::create_directory(m_dir.file(d));
        for (const char* f : {"b.mdl", "a.MDL", "c.ism", ".hidden.mdl", "notes.txt", "Sub/x.mdl",
                              "Sub/Deeper/y.mdl", ".git/z.mdl", "Pads.mdl/p.mdl"})
            m_dir.write(f, "x");
    }
    TTempFolder m_dir;
};

} // namespace

TEST_F(FileSearch, WalksTheTreeInNameOrder) {
    // Byte-wise order puts upper-case names first.
    const std::vector<std::string> expected = {
        "+Empty", "-Empty",  "+Pads.mdl", "p.mdl", "-Pads.mdl", "+Sub", "+Deeper",
        "y.mdl",  "-Deeper", "x.mdl",     "-Sub",  "a.MDL",     "b.mdl"};
    // "notes.txt", "c.ism" and the hidden entries are absent, "a.MDL" matches despite its case,
    // and a trailing slash on the start folder gives the same walk.
    EXPECT_EQ(walk(m_dir.path(), kFileMdl, true), expected);
    EXPECT_EQ(walk(m_dir.path() + "/", kFileMdl, true), expected);
}

TEST_F(FileSearch, OnlyTheTopFolderUnlessRecursive) {
    EXPECT_EQ(walk(m_dir.path(), kFileMdl, false), (std::vector<std::string>{"a.MDL", "b.mdl"}));
    // With kFileNone any file counts, but hidden files are still left out.
    EXPECT_EQ(walk(m_dir.path(), kFileNone, false),
              (std::vector<std::string>{"a.MDL", "b.mdl", "c.ism", "notes.txt"}));
    // A recursive walk reports every folder it enters, even one holding no match.
    EXPECT_EQ(walk(m_dir.path(), kFileIsm, true),
              (std::vector<std::string>{"+Empty", "-Empty", "+Pads.mdl", "-Pads.mdl", "+Sub",
                                        "+Deeper", "-Deeper", "-Sub", "c.ism"}));
}

TEST_F(FileSearch, LinksBackIntoTheWalkAreNotFollowed) {
    std::filesystem::create_directory_symlink(m_dir.path(), m_dir.file("Sub/Deeper/Loop"));
    std::filesystem::create_symlink(m_dir.file("gone"), m_dir.file("Sub/dangling.mdl"));
    // Loop leads back to the top folder, whose contents are walked once through it, but Sub,
    // already on the walk, is not entered again. The dangling link never appears.
    const std::vector<std::string> steps = walk(m_dir.file("Sub"), kFileMdl, true);
    EXPECT_EQ(steps, (std::vector<std::string>{"+Deeper", "+Loop", "+Empty", "-Empty", "+Pads.mdl",
                                               "p.mdl", "-Pads.mdl", "a.MDL", "b.mdl", "-Loop",
                                               "y.mdl", "-Deeper", "x.mdl"}));
}

TEST(FileSearchMissing, AMissingFolderYieldsNothing) {
    TTempFolder dir;
    EXPECT_TRUE(walk(dir.file("none"), kFileNone, true).empty());
    // A path naming a file rather than a folder also yields nothing.
    EXPECT_TRUE(walk(dir.write("file.mdl", "x"), kFileNone, true).empty());
}
