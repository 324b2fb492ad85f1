/*
 * Tests TFile and TSafeFile on real files in a temporary folder: the open modes and their failure
 * messages, reads, writes and seeks mixed through the buffer, large big-endian blocks, and errors
 * raised once buffered bytes reach the system. Each failure is a thrown TError whose expanded
 * current error is compared with the text the user would see. TSafeFile writes elsewhere and
 * replaces its target only at commit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/file.h"
#include "tempfolder.h"

namespace {

// Turns the expanded current error into std::string so EXPECT_EQ can compare it with text built
// from the path.
std::string expandedError() {
    return currentError().expand().c_str();
}

} // namespace

TEST(TFile, OpenFailuresNameTheFullPath) {
    TTempFolder dir;
    const std::string missing = dir.file("missing.wav");
    const std::string inMissingFolder = dir.file("no/such/folder.ens");
    struct Case {
        const char* what;
        std::string path;
        // The member function to call, so one loop covers the three open modes.
        void (TFile::*open)(const TStr&);
    };
    const Case cases[] = {
        {"read a missing file", missing, &TFile::openRead},
        {"read a folder", dir.path(), &TFile::openRead},
        {"create in a missing folder", inMissingFolder, &TFile::createWrite},
        {"update in a missing folder", inMissingFolder, &TFile::openUpdate},
    };
    for (const Case& c : cases) {
        TFile f;
        // The parentheses are required because a call binds tighter than the .* operator.
        EXPECT_THROW((f.*c.open)(TStr(c.path.c_str())), TError) << c.what;
        EXPECT_EQ(expandedError(), "Cannot open file " + c.path + ".") << c.what;
        EXPECT_FALSE(f.isOpen());
    }
}

TEST(TFile, CreateReplacesAndUpdateKeeps) {
    TTempFolder dir;
    const std::string path = dir.write("a.bin", "old contents");
    {
        TFile f;
        f.createWrite(TStr(path.c_str()));
        // There is no close: the expected "new" after the block shows that the destructor writes
        // the bytes out and that createWrite dropped the old contents.
        f.write("new", 3);
    }
    EXPECT_EQ(TTempFolder::contents(path), "new");
    {
        TFile f;
        f.openUpdate(TStr(path.c_str()));
        f.seek(3);
        f.write("er", 2);
        f.close();
    }
    EXPECT_EQ(TTempFolder::contents(path), "newer");
    {
        TFile f;
        // openUpdate creates a missing file empty, which the exists check after the block
        // confirms.
        f.openUpdate(TStr(dir.file("fresh.bin").c_str()));
        EXPECT_EQ(f.size(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("fresh.bin")));
}

TEST(TFile, MixedReadsWritesAndSeeksSeeTheSameFile) {
    // The buffer must never let a read see stale bytes or a write land at the wrong offset.
    TTempFolder dir;
    // The model receives every change made through f, so the last line checks the whole file in
    // one comparison.
    std::string model(100, '\0');
    for (int i = 0; i < 100; ++i)
        model[i] = char('a' + i % 26);
    const std::string path = dir.write("mix.bin", model);

    TFile f;
    f.openUpdate(TStr(path.c_str()));
    char buf[8] = {};
    EXPECT_EQ(f.read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), model.substr(0, 5));
    EXPECT_EQ(f.position(), 5);
    f.write("XYZ", 3); // after a read: lands at offset 5
    model.replace(5, 3, "XYZ");
    EXPECT_EQ(f.position(), 8);
    EXPECT_EQ(f.read(buf, 4), 4u); // after a write: reads offset 8
    EXPECT_EQ(std::string(buf, 4), model.substr(8, 4));
    f.seek(6);
    EXPECT_EQ(f.read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), model.substr(6, 3));
    f.seek(120); // past the end: the gap reads as zeros
    f.write("!", 1);
    model.resize(120, '\0');
    model += "!";
    EXPECT_EQ(f.size(), 121);
    // Bytes 98 to 105 run past the old end at 100 into the zero-filled gap.
    f.seek(98);
    EXPECT_EQ(f.read(buf, 8), 8u);
    EXPECT_EQ(std::string(buf, 8), model.substr(98, 8));
    f.seek(119);
    EXPECT_EQ(f.read(buf, 8), 2u); // short only at the end
    f.close();
    EXPECT_EQ(TTempFolder::contents(path), model);
}

TEST(TFile, LargeBlocksAcrossTheBuffer) {
    TTempFolder dir;
    const std::string path = dir.file("big.bin");
    // Enough data that the reads below take both the buffered and the direct path.
    std::vector<int16_t> samples(150000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 7919);
    {
        TFile f;
        f.createWrite(TStr(path.c_str()));
        f.setByteOrder(TInOut::kBigEndian);
        f.writeInt32(12345);
        f.writeInt16s(samples.data(), int(samples.size()));
        EXPECT_EQ(f.position(), 4 + 2 * int64_t(samples.size()));
    }
    ASSERT_EQ(std::filesystem::file_size(path), 4 + 2 * samples.size());
    TFile f;
    f.openRead(TStr(path.c_str()));
    f.setByteOrder(TInOut::kBigEndian);
    EXPECT_EQ(f.readInt32(), 12345);
    std::vector<int16_t> back(samples.size());
    EXPECT_EQ(f.readInt16s(back.data(), 10), 10);              // from the buffer
    EXPECT_EQ(f.readInt16s(back.data() + 10, 100000), 100000); // mostly direct
    // 150000 - 100010 leaves 49990 samples, so asking for 60000 returns 49990.
    EXPECT_EQ(f.readInt16s(back.data() + 100010, 60000),
              int(samples.size()) - 100010); // hits the end
    EXPECT_EQ(back, samples);
}

TEST(TFile, FailuresRaiseTheirMessages) {
    TTempFolder dir;
    const std::string path = dir.write("ro.bin", "abc");
    TFile f;
    f.openRead(TStr(path.c_str()));
    EXPECT_THROW(f.seek(-1), TError);
    EXPECT_EQ(expandedError(), "Error while accessing file " + path + ".");

    // Writing to a file opened for reading fails when the bytes reach the system.
    f.write("xyz", 3);
    // Close writes the buffered "xyz", which fails on a read-only handle; it raises the write
    // error, still leaves f closed, and the file keeps "abc".
    EXPECT_THROW(f.close(), TError);
    EXPECT_EQ(expandedError(), "Error while writing file " + path + ".");
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(TTempFolder::contents(path), "abc");

    EXPECT_THROW(f.readInt32(), TError); // closed
    EXPECT_EQ(expandedError(), "Error while reading file " + path + ".");
}

TEST(TSafeFile, CommitReplacesTheTargetKeepingItsPermissions) {
    TTempFolder dir;
    const std::string path = dir.write("song.ens", "old");
    chmod(path.c_str(), 0640);
    {
        TSafeFile f;
        f.createWrite(TStr(path.c_str()));
        f.write("new contents", 12);
        EXPECT_EQ(TTempFolder::contents(path), "old"); // untouched until commit
        f.commit();
    }
    EXPECT_EQ(TTempFolder::contents(path), "new contents");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A temporary file left beside the target would count as a second regular file.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1); // no temporary file left
}

TEST(TSafeFile, AnErrorWhileSavingLeavesTheTargetAlone) {
    TTempFolder dir;
    const std::string path = dir.write("song.ens", "old");
    try {
        TSafeFile f;
        f.createWrite(TStr(path.c_str()));
        f.write("half", 4);
        // The error is raised while f is open and uncommitted, so f is destroyed during unwinding
        // without replacing the target.
        raiseError(msgFileWriteError.setParam(1, "simulated"));
    } catch (const TError&) {
    }
    EXPECT_EQ(TTempFolder::contents(path), "old");
    // Only song.ens remains, so the abandoned temporary was removed too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);

    TSafeFile f;
    EXPECT_THROW(f.createWrite(TStr(dir.file("no/folder.ens").c_str())), TError);
    EXPECT_EQ(expandedError(), "Cannot open file " + dir.file("no/folder.ens") + ".");
}

TEST(TSafeFile, ALinkKeepsPointingAtTheSavedFile) {
    TTempFolder dir;
    const std::string real = dir.write("real.ens", "old");
    const std::string link = dir.file("link.ens");
    std::filesystem::create_symlink(real, link);
    TSafeFile f;
    f.createWrite(TStr(link.c_str()));
    f.write("new", 3);
    f.commit();
    // The link stays a link and its target holds the new contents, so the replacement goes to the
    // file the link points at.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TTempFolder::contents(real), "new");
}
