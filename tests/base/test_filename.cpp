/*
 * Tests TFileName: splitting a path into folder, name and type, rebuilding the full path,
 * detecting a type from a file's first bytes, existence and deletion, temporary names, running a
 * program with one argument, the installable dialog handler and its filter tables, and the stream
 * form. Then the well-known folders, found from the program's place and from XDG_DATA_HOME.
 * Backslashes are read as separators, but a rebuilt path joins folder and name with '/'.
 * Environment changes go through TScopedEnv, so each one ends with its case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "base/filename.h"
#include "base/inout.h"
#include "base/names.h"
#include "scopedenv.h"
#include "tempfolder.h"

TEST(TFileName, SplitsPathsIntoFolderNameAndType) {
    // Each case gives a path, the parts it should split into, and the path rebuilt from those
    // parts.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        int type;
        const char* full;
    } cases[] = {
        {"C:\\Samples\\Piano.WAV", "C:\\Samples", "Piano", kFileWav, "C:\\Samples/Piano.WAV"},
        {"/home/u/song.ens", "/home/u", "song", kFileEns, "/home/u/song.ens"},
        {"/home/u/Piano.aiff", "/home/u", "Piano.aiff", kFileNone, "/home/u/Piano.aiff"},
        {"lib/sub\\Bass.ism", "lib/sub", "Bass", kFileIsm, "lib/sub/Bass.ism"},
        {"/x/a.b.mdl", "/x", "a.b", kFileMdl, "/x/a.b.mdl"},
        {"/x/Edit.EXE", "/x", "Edit", kFileExe, "/x/Edit.EXE"},
        {"/x/keys.Map", "/x", "keys", kFileMap, "/x/keys.Map"},
        {"/x/loop.aif", "/x", "loop", kFileAif, "/x/loop.aif"},
        {"/x/.hidden", "/x", ".hidden", kFileNone, "/x/.hidden"},
        {"/x/noext", "/x", "noext", kFileNone, "/x/noext"},
        {"/Piano.wav", "/", "Piano", kFileWav, "/Piano.wav"},
        {"C:Piano.wav", "C:", "Piano", kFileWav, "C:/Piano.wav"},
        // A colon inside a name is an ordinary character here.
        {"/rec/take 12:30.wav", "/rec", "take 12:30", kFileWav, "/rec/take 12:30.wav"},
        {"alone.ens", "", "alone", kFileEns, "alone.ens"},
        {"/only/folder/", "/only/folder", "", kFileNone, "/only/folder"},
        {"", "", "", kFileNone, ""},
    };
    // The folder loses its trailing separator, except for "/" and a drive such as "C:". Only a
    // known extension, matched in any case, becomes the type, so "Piano.aiff" keeps its extension
    // in the name and ".hidden" is a name with no extension.
    for (const auto& c : cases) {
        const TFileName n{TStr(c.path)};
        EXPECT_EQ(n.folder(), c.folder) << c.path;
        EXPECT_EQ(n.name(), c.name) << c.path;
        EXPECT_EQ(n.type(), c.type) << c.path;
        EXPECT_EQ(n.fullPath(), c.full) << c.path;
    }
}

TEST(TFileName, FolderNameAndTypeSetOneByOne) {
    TFileName n;
    // A trailing backslash is stripped like a slash, while the inner backslashes stay as given.
    n.setFolder("C:\\Samples\\");
    n.setName("Piano");
    n.setType(kFileWav);
    EXPECT_EQ(n.folder(), "C:\\Samples");
    EXPECT_EQ(n.nameWithExt(), "Piano.wav");
    EXPECT_EQ(n.fullPath(), "C:\\Samples/Piano.wav");

    // Every trailing slash is removed, not just the last one.
    n.setFolder("/a/b//");
    EXPECT_EQ(n.folder(), "/a/b");
    // With an empty folder the full path is the name alone, with no leading separator.
    n.setFolder("");
    EXPECT_EQ(n.fullPath(), "Piano.wav");

    // The spelling of a matched extension holds until the type changes.
    n.setPath("/s/Loop.WAV");
    n.setType(kFileWav);
    EXPECT_EQ(n.fullPath(), "/s/Loop.WAV");
    n.setType(kFileAif);
    EXPECT_EQ(n.fullPath(), "/s/Loop.aif");
    n.setType(kFileNone);
    EXPECT_EQ(n.fullPath(), "/s/Loop");
    // A type number outside the known ones falls back to kFileNone.
    n.setType(99);
    EXPECT_EQ(n.type(), kFileNone);
}

TEST(TFileName, TypeByContentsLooksAtTheFirst15Bytes) {
    TTempFolder dir;
    const struct {
        const char* file;
        std::string bytes;
        int type;
    } cases[] = {
        {"a.aiff",
         std::string("FORM\0\0\0\x10"
                     "AIFFCOMM",
                     16),
         kFileAif},
        {"b.snd",
         std::string("RIFF\0\0\0\x10"
                     "WAVEfmt",
                     15),
         kFileWav},
        {"c.snd",
         std::string("RIFF\0\0\0\x10"
                     "WAVEfm",
                     14),
         kFileNone}, // too short
        {"d.snd",
         std::string("RIFF\0\0\0\x10"
                     "AIFFCOMM",
                     16),
         kFileNone},
        {"e.snd",
         std::string("FORM\0\0\0\x10"
                     "AIFCCOMM",
                     16),
         kFileNone},
    };
    // None of these extensions is a known type, so typeByContents must decide from the bytes:
    // "RIFF" needs "WAVEfmt" from offset 8 (15 bytes in all), and "FORM" needs "AIFFCOMM"; 14
    // bytes are too few.
    for (const auto& c : cases) {
        const TFileName n{TStr(dir.write(c.file, c.bytes).c_str())};
        EXPECT_EQ(n.typeByContents(), c.type) << c.file;
        EXPECT_EQ(n.type(), kFileNone) << c.file; // the stored type is left alone
    }
    // A known extension wins for the file name; the contents alone say otherwise.
    const std::string mislabelled = dir.write("x.map", "RIFF0000WAVExxx");
    EXPECT_EQ(TFileName(TStr(mislabelled.c_str())).typeByContents(), kFileMap);
    EXPECT_EQ(fileTypeOfContents(TStr(mislabelled.c_str())), kFileWav);
    // A missing file gives kFileNone rather than an error.
    EXPECT_EQ(TFileName(TStr(dir.file("gone.snd").c_str())).typeByContents(), kFileNone);
}

TEST(TFileName, ExistsAndDelete) {
    TTempFolder dir;
    TFileName n{TStr(dir.write("x.wav", "data").c_str())};
    EXPECT_TRUE(n.exists());
    EXPECT_TRUE(TFileName(TStr(dir.path().c_str())).exists()); // a folder can be found too
    n.deleteFile();
    EXPECT_FALSE(n.exists());
    // Deleting a file that is already gone raises TError, and the message carries the full path.
    EXPECT_THROW(n.deleteFile(), TError);
    EXPECT_EQ(currentError().expand(), ("Cannot delete file " + dir.file("x.wav") + ".").c_str());
    // An empty name never exists.
    EXPECT_FALSE(TFileName().exists());
}

TEST(TFileName, TemporaryNamesAreNewFilesInTheTemporaryFolder) {
    TFileName a, b;
    a.makeTempName();
    b.makeTempName();
    // Each call makes a distinct name and creates the file, so both exist before they are deleted.
    EXPECT_NE(a.fullPath(), b.fullPath());
    EXPECT_EQ(a.folder(), tempFolder());
    EXPECT_TRUE(a.exists());
    EXPECT_TRUE(b.exists());
    a.deleteFile();
    b.deleteFile();
}

TEST(TFileName, RunWithArgumentPassesOneArgumentWithoutAShell) {
    TTempFolder dir;
    const std::string out = dir.file("out.txt");
    // The script writes the argument count and the first argument to a ".part" file and then
    // renames it, so out appears only when complete and the wait below never reads half a file.
    const std::string script =
        dir.write("editor.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out +
                                   ".part\" && mv \"" + out + ".part\" \"" + out + "\"\n");
    chmod(script.c_str(), 0755);
    // A shell would split on the spaces, expand "$HOME", act on the quotes and run ";" as a
    // separator. The expected "1|" followed by the unchanged text shows the program gets it as one
    // literal argument.
    const char* argument = "/my samples/it's \"$HOME\" ; x.wav";
    EXPECT_TRUE(TFileName(TStr(script.c_str())).runWithArgument(argument));
    // The program runs on its own; wait for its result file (no pass condition on time).
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TTempFolder::contents(out), std::string("1|") + argument);

    // A missing file and a file without execute permission both give false.
    EXPECT_FALSE(TFileName(TStr(dir.file("missing.exe").c_str())).runWithArgument("x"));
    const std::string notExecutable = dir.write("plain.txt", "text");
    EXPECT_FALSE(TFileName(TStr(notExecutable.c_str())).runWithArgument("x"));
}

TEST(TFileName, DialogsGoThroughTheInstalledHandler) {
    TFileName n{TStr("/lib/old.ens")};
    EXPECT_FALSE(n.openDialog("Open", kFilterStructure)); // none installed
    EXPECT_EQ(n.fullPath(), "/lib/old.ens");

    // Static, so the capture-free lambda can record what it was given.
    static bool sawSave;
    static int sawFilter;
    static TStr sawPreset, sawTitle;
    setFileDialogHandler([](bool save, const TStr& title, int filter, TStr& path) {
        sawSave = save;
        sawTitle = title;
        sawFilter = filter;
        sawPreset = path;
        if (filter == kFilterAudio) return false; // the user cancels
        path = "/chosen/New.ISM";
        return true;
    });
    // By the table test below, filter kFileIsm - 1 is the one for .ism files. The chosen
    // "/chosen/New.ISM" is split into its parts, and the upper-case extension still matches
    // kFileIsm.
    EXPECT_TRUE(n.saveDialog("Save As", kFileIsm - 1));
    EXPECT_TRUE(sawSave);
    EXPECT_EQ(sawTitle, "Save As");
    EXPECT_EQ(sawFilter, kFileIsm - 1);
    EXPECT_EQ(sawPreset, "/lib/old.ens");
    EXPECT_EQ(n.folder(), "/chosen");
    EXPECT_EQ(n.name(), "New");
    EXPECT_EQ(n.type(), kFileIsm);

    // Cancelling returns false and leaves the name as it was.
    EXPECT_FALSE(n.openDialog("Open", kFilterAudio));
    EXPECT_FALSE(sawSave);
    EXPECT_EQ(n.fullPath(), "/chosen/New.ISM");
    // Removes the handler so that later tests find none installed.
    setFileDialogHandler(nullptr);
}

TEST(TFileName, DialogFilterTables) {
    // Filters 0 to 6 belong to the types 1 to 7: the type's own pattern, then all files.
    const char* const descriptions[] = {
        "Ensembles (*.ens)",  "Instruments (*.ism)", "Macros (*.mdl)",       "WAV Files (*.wav)",
        "AIFF Files (*.aif)", "Map Files (*.map)",   "Program Files (*.exe)"};
    // Checking against fileTypeExtension(n + 1) ties the filter table to the extension table.
    for (int n = 0; n < 7; ++n) {
        int count = 0;
        const TFileFilter* f = fileDialogFilter(n, count);
        ASSERT_EQ(count, 2) << n;
        EXPECT_STREQ(f[0].description, descriptions[n]);
        EXPECT_EQ(std::string(f[0].pattern), std::string("*.") + fileTypeExtension(n + 1));
        EXPECT_STREQ(f[1].description, "All Files (*.*)");
        EXPECT_STREQ(f[1].pattern, "*.*");
    }
    const struct {
        int n;
        std::vector<std::string> pairs;
    } sets[] = {
        {kFilterStructure,
         {"Ensembles (*.ens)", "*.ens", "Structure Files (*.ens)(*.ism)(*.mdl)",
          "*.ens;*.ism;*.mdl", "Instruments (*.ism)", "*.ism", "Macros (*.mdl)", "*.mdl",
          "All Files (*.*)", "*.*"}},
        {kFilterAudio,
         {"Audiofiles (*.wav)(*.aif)", "*.wav;*.aif", "WAV Files (*.wav)", "*.wav",
          "AIFF Files (*.aif)", "*.aif", "All Files (*.*)", "*.*"}},
        {kFilterSamples,
         {"Samplefiles (*.map)(*.wav)(*.aif)", "*.map;*.wav;*.aif", "Map Files (*.map)", "*.map",
          "WAV Files (*.wav)", "*.wav", "AIFF Files (*.aif)", "*.aif", "All Files (*.*)", "*.*"}},
    };
    for (const auto& s : sets) {
        int count = 0;
        const TFileFilter* f = fileDialogFilter(s.n, count);
        std::vector<std::string> got;
        for (int i = 0; i < count; ++i) {
            got.push_back(f[i].description);
            got.push_back(f[i].pattern);
        }
        EXPECT_EQ(got, s.pairs) << s.n;
    }
    // The count starts at 1 so that a value left unchanged would show; past the last filter the
    // result is null and the count 0.
    int count = 1;
    EXPECT_EQ(fileDialogFilter(kFilterCount, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(fileTypeExtension(0), "");
    EXPECT_EQ(fileTypeOfExtension("AiF"), kFileAif);
    // Matching ignores case but not spelling: "aiff" is not "aif".
    EXPECT_EQ(fileTypeOfExtension("aiff"), kFileNone);
}

TEST(TFileName, StreamFormIsTheFullPath) {
    TMemInOut s;
    TFileName(TStr("C:\\Old\\Piano.wav")).writeTo(s);
    // The stream form is a 4-byte length stored low byte first (16, the length of
    // "C:\Old/Piano.wav") followed by the rebuilt path with no terminator; reading it back splits
    // the path again.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), s.size()),
              std::string("\x10\0\0\0C:\\Old/Piano.wav", 4 + 16));
    s.seek(0);
    TFileName back;
    back.readFrom(s);
    EXPECT_EQ(back.folder(), "C:\\Old");
    EXPECT_EQ(back.name(), "Piano");
    EXPECT_EQ(back.type(), kFileWav);
}

TEST(WellKnownNames, FoldersFollowTheProgramsPlace) {
    const TStr program = programPath();
    ASSERT_FALSE(program.isEmpty());
    const std::filesystem::path exe(program.c_str());
    EXPECT_EQ(programFile().fullPath(), program);
    // The test program runs in the build tree: <build>/tests, with <build>/Library.
    EXPECT_EQ(std::string(installFolder().c_str()), exe.parent_path().parent_path().string());
    EXPECT_TRUE(std::filesystem::is_directory(ensemblesFolder().c_str()));
    EXPECT_EQ(libraryFolder(), installFolder() + "/Library");
    EXPECT_EQ(ensemblesFolder(), installFolder() + "/Library/Ensembles");
    EXPECT_EQ(instrumentsFolder(), installFolder() + "/Library/Instruments");
    EXPECT_EQ(macrosFolder(), installFolder() + "/Library/Macros");
    const TStr tmp = tempFolder();
    EXPECT_FALSE(tmp.isEmpty());
    // The temporary folder has no trailing slash unless it is the root itself.
    EXPECT_TRUE(tmp == "/" || tmp.at(tmp.length() - 1) != '/');
}

// Installed programs find the library in ../share/quarvel; programs in a build tree
// find it one or two folders up; the installed place is named when nothing is found.
TEST(WellKnownNames, InstallFolderIsFoundFromTheProgramsFolder) {
    // Builds only the folder layout; nothing is run, and the program folders are passed in
    // directly.
    TTempFolder root;
    namespace fs = std::filesystem;
    for (const char* folder : {"usr/bin", "usr/share/quarvel/Library", "build/tools",
                               "build/src/vornak", "build/Library", "lone/bin"})
        fs::create_directories(root.file(folder));
    const struct {
        const char* program;
        const char* install;
    } cases[] = {
        {"usr/bin", "usr/share/quarvel"},
        {"build/tools", "build"},
        {"build/src/vornak", "build"},
        {"lone/bin", "lone/share/quarvel"},
    };
    // The expected path goes through weakly_canonical so that it compares as a resolved path.
    // "lone/bin" has no library anywhere, so the installed place is named anyway.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(installFolderFor(TStr(root.file(c.program).c_str())).c_str()),
                  fs::weakly_canonical(root.file(c.install)).string())
            << c.program;
}

TEST(WellKnownNames, UserLibraryFollowsXdgDataHome) {
    // HOME is fixed so the fallback under .local/share is predictable.
    TScopedEnv home("HOME", "/home/someone");
    const struct {
        const char* xdg; // null: not set
        const char* library;
    } cases[] = {
        {"/data/me", "/data/me/quarvel/Library"},
        {nullptr, "/home/someone/.local/share/quarvel/Library"},
        {"", "/home/someone/.local/share/quarvel/Library"},
        {"relative/dir", "/home/someone/.local/share/quarvel/Library"}, // invalid by XDG
    };
    for (const auto& c : cases) {
        // The scoped variable is restored at the end of each pass; a null case removes it. An
        // empty or relative value falls back exactly as unset does.
        TScopedEnv xdg = c.xdg ? TScopedEnv("XDG_DATA_HOME", c.xdg) : TScopedEnv("XDG_DATA_HOME");
        EXPECT_EQ(std::string(userLibraryFolder().c_str()), c.library) << (c.xdg ? c.xdg : "unset");
    }
}
