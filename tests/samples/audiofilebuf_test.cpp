/*
 * Checks TAudioFileBuf, the one shared sample buffer per file path. It covers obtain and find, the
 * count of attached users, load states including the backup path, reloads, saving with loop and
 * analysis, the analyse save question, the ensemble record with and without embedded data, refusal
 * of bad records, the pass that locates missing files, and handing a sample to an external editor.
 * Users attach through IAudioFileBufUser and hear of a successful reload through sampleChanged,
 * and the buffer is dropped when its last user detaches. Global hooks (analyser, file dialog,
 * scripted message boxes, settings folder) are set for a test and reset at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "../base/scopedenv.h"
#include "base/filename.h"
#include "base/inout.h"
#include "base/msgscript.h"
#include "base/privatetemp.h"
#include "base/settings.h"
#include "samples/audiofile.h"
#include "samples/audiofilebuf.h"
#include "samples/chunk.h"
#include "sampletest.h"

namespace {

struct TUser : IAudioFileBufUser {
    int changes = 0;
    // Counts sampleChanged calls, so tests can tell whether a reload reported a new sample.
    void sampleChanged(TAudioFileBuf&) override { ++changes; }
};

// Attaches a user for the life of the test and detaches it at the end, which frees
// the buffer when it is the last.
struct TUse {
    TUser user;
    TAudioFileBuf* buf;
    // obtain returns the buffer already held for the path or a new one; attaching this user keeps
    // it alive until the destructor runs.
    explicit TUse(const std::string& path) : buf(TAudioFileBuf::obtain(TStr(path.c_str()))) {
        buf->attach(&user);
    }
    explicit TUse(TAudioFileBuf* b) : buf(b) { buf->attach(&user); }
    ~TUse() { buf->detach(&user); }
};

std::string makeSox(const TScratchDir& dir, const std::string& name, int channels, int frames) {
    const std::string path = dir.file(name);
    // Writes a 16 kHz 16-bit file with sox; the quoted path lets names with quotes, semicolons and
    // $( ) pass through the shell.
    EXPECT_EQ(runCommand("sox -r 16000 -n -b 16 -c " + std::to_string(channels) + " " +
                         shellQuote(path) + " synth " + std::to_string(frames) +
                         "s sine 300 sine 700 vol 0.8"),
              0);
    return path;
}

// A stand-in for the analysis code: a small table whose values tell it apart.
// A quick stand-in table that fits its sample: one step spanning the whole sample.
std::unique_ptr<TAudioAnalysis> fakeAnalyser(const TAudioBuf& sample) {
    // Three entries ending at the frame count; the first, 25, is what later checks use to
    // recognise this table.
    return analysisTable(sample.frames(), {25, 50, sample.frames()});
}

} // namespace

TEST(AudioFileBuf, OneBufferPerFileSharedByItsUsers) {
    // The file need not exist, since obtain and attach do not read it.
    const TStr path("/nowhere/shared.wav");
    {
        TUse a(path.c_str());
        TUse b(path.c_str());
        EXPECT_EQ(a.buf, b.buf);
        EXPECT_EQ(a.buf->userCount(), 2);
        // find looks a path up without creating anything, and after the last detach it answers
        // nullptr.
        EXPECT_EQ(TAudioFileBuf::find(path), a.buf);
    }
    EXPECT_EQ(TAudioFileBuf::find(path), nullptr);

    // obtain alone does not attach; the buffer stays registered while any attached user remains.
    TAudioFileBuf* kept = TAudioFileBuf::obtain(path);
    TUser one, two;
    kept->attach(&one);
    kept->attach(&two);
    kept->detach(&one);
    EXPECT_EQ(TAudioFileBuf::find(path), kept);
    kept->detach(&two);
    EXPECT_EQ(TAudioFileBuf::find(path), nullptr);
}

TEST(AudioFileBuf, LoadStatesAndData) {
    requireSox();
    TScratchDir dir;
    const std::string path = makeSox(dir, "load.wav", 2, 3000);
    {
        TUse s(path);
        // Before load, the state is kNotFound.
        EXPECT_EQ(s.buf->state(), TAudioFileBuf::kNotFound);
        s.buf->load();
        EXPECT_EQ(s.buf->state(), TAudioFileBuf::kLoaded);
        // Loaded data is held as planar floats with a margin of kMargin, whatever layout the file
        // had.
        const TAudioBuf& b = s.buf->buffer();
        EXPECT_TRUE(b.isFloat());
        EXPECT_FALSE(b.interleaved());
        EXPECT_EQ(b.margin(), TAudioFileBuf::kMargin);
        EXPECT_EQ(b.channels(), 2);
        EXPECT_EQ(b.rate(), 16000);
        ASSERT_EQ(b.frames(), 3000);
        const std::vector<int> sox = soxSamples(path, 16);
        for (int i = 0; i < 3000; ++i)
            for (int c = 0; c < 2; ++c)
                ASSERT_FLOAT_EQ(b.floatData(c)[i], float(sox[size_t(i * 2 + c)] / 32767.0)) << i;
        EXPECT_EQ(s.buf->loop().start, 0);
        EXPECT_EQ(s.buf->loop().end, 3000);

        // A reload that fails keeps the sample as it was.
        writeBytes(path, std::vector<uint8_t>(100, 'x'));
        EXPECT_NE(raisedText([&] { s.buf->reload(); }), "(nothing raised)");
        EXPECT_EQ(s.user.changes, 0);
        EXPECT_EQ(s.buf->buffer().frames(), 3000);
        // Frame 7 of channel 1 is sox value 7 x 2 + 1 = 15.
        EXPECT_FLOAT_EQ(s.buf->buffer().floatData(1)[7], float(sox[15] / 32767.0));
        EXPECT_EQ(s.buf->state(), TAudioFileBuf::kLoaded);

        // A valid new file with a different channel count and length: the reload succeeds,
        // replaces the format and tells the user once.
        makeSox(dir, "load.wav", 1, 500);
        s.buf->reload();
        EXPECT_EQ(s.user.changes, 1);
        EXPECT_EQ(s.buf->buffer().frames(), 500);
        EXPECT_EQ(s.buf->buffer().channels(), 1);
    }
    {
        TUse missing(dir.file("gone.wav"));
        // A missing file does not raise; it leaves the state kNotFound and no data.
        missing.buf->load();
        EXPECT_EQ(missing.buf->state(), TAudioFileBuf::kNotFound);
        EXPECT_FALSE(missing.buf->buffer().hasData());
        // The backup location is used when the file itself is gone.
        missing.buf->setSecondPath(TStr(makeSox(dir, "backup.wav", 1, 40).c_str()));
        // With the file still missing, the second path is loaded and the state reports the backup.
        missing.buf->load();
        EXPECT_EQ(missing.buf->state(), TAudioFileBuf::kFromBackup);
        EXPECT_EQ(missing.buf->buffer().frames(), 40);
    }
}

TEST(AudioFileBuf, SaveWritesLoopsAndAnalysis) {
    requireSox();
    TScratchDir dir;
    const std::string path = makeSox(dir, "save.aif", 2, 2000);
    TUse s(path);
    s.buf->load();
    // The fields are on, alternating, start, end and root key.
    s.buf->loop() = TLoopInfo{true, true, 300, 1500, 66};
    s.buf->setAnalysis(fakeAnalyser(s.buf->buffer()));
    const std::vector<int> before = soxSamples(path, 16);
    // Values read as n / 32767 are written back as n, so a save does not change them.
    s.buf->save();
    EXPECT_EQ(soxSamples(path, 16), before) << "16-bit values survive a save unchanged";
    EXPECT_EQ(soxInfo(path, "-c"), 2);
    EXPECT_EQ(soxInfo(path, "-r"), 16000);

    std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(path.c_str())));
    // The file keeps its AIFF type after the save.
    EXPECT_EQ(f->fileType(), kFileAif);
    EXPECT_TRUE(f->loop().on);
    EXPECT_TRUE(f->loop().alternating);
    EXPECT_EQ(f->loop().start, 300);
    EXPECT_EQ(f->loop().end, 1500);
    EXPECT_EQ(f->loop().rootKey, 66);
    ASSERT_NE(f->analysis(), nullptr);
    EXPECT_EQ(f->analysis()->frames(), 3);
    // The table written is the one that was set, its last entry being the 2000 frames.
    EXPECT_EQ(f->analysis()->entry(2), 2000);
    EXPECT_NE(s.buf->analysis(), nullptr) << "the sample keeps its analysis";
}

TEST(AudioFileBuf, AnalyseAsksBeforeSaving) {
    requireSox();
    TScratchDir dir;
    // analyse uses this global analyser; it is cleared at the end so later tests see none.
    TAudioFileBuf::setAnalyser(fakeAnalyser);
    for (int answer : {kAnswerNo, kAnswerYes}) {
        const std::string path = makeSox(dir, "anal.wav", 1, 900);
        const std::vector<uint8_t> original = readBytes(path);
        TUse s(path);
        s.buf->load();
        TScriptedMessageBox box;
        box.answer(answer);
        // analyse asks one Yes/No question about saving, and the answer queued above is used.
        s.buf->analyse();
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.shown()[0].text, msgAnalysedSaveQuestion.expand());
        EXPECT_EQ(box.shown()[0].buttons, kMsgYesNo);
        ASSERT_NE(s.buf->analysis(), nullptr);
        std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(path.c_str())));
        // Answering No keeps the new table in memory only and leaves the file's bytes as they
        // were.
        if (answer == kAnswerNo) {
            EXPECT_EQ(readBytes(path), original);
        } else {
            ASSERT_NE(f->analysis(), nullptr);
            EXPECT_EQ(f->analysis()->entry(0), 25);
            // Appended: everything before it is the file as it was but the RIFF size.
            const std::vector<uint8_t> now = readBytes(path);
            // The appended chunk is 8 bytes of chunk header, 24 of table head and 3 entries of 4
            // bytes, 44 bytes in all; of the first 8 bytes only the RIFF size in bytes 4..7
            // changes.
            ASSERT_EQ(now.size(), original.size() + 8 + 24 + 3 * 4);
            EXPECT_TRUE(std::equal(original.begin() + 8, original.end(), now.begin() + 8));
            // A second analysis replaces the last chunk rather than adding one.
            TScriptedMessageBox again;
            again.answer(kAnswerYes);
            s.buf->analyse();
            // Replacing the last chunk with a table of the same size leaves the file length
            // unchanged.
            EXPECT_EQ(readBytes(path).size(), now.size());
        }
    }
    TAudioFileBuf::setAnalyser(nullptr);
}

TEST(AudioFileBuf, EnsembleFormWithAndWithoutBackup) {
    requireSox();
    TScratchDir dir;
    const std::string path = makeSox(dir, "ens.wav", 2, 700);
    TMemInOut out("ens");
    std::vector<float> values;
    {
        TUse s(path);
        s.buf->load();
        s.buf->loop() = TLoopInfo{true, false, 10, 650, 70};
        s.buf->setAnalysis(fakeAnalyser(s.buf->buffer()));
        for (int i = 0; i < 700; ++i)
            values.push_back(s.buf->buffer().floatData(1)[i]);
        // beginSave starts a save pass and clears the written flags, so a shared buffer embeds its
        // data only once per pass.
        TAudioFileBuf::beginSave();
        s.buf->writeToEnsemble(out, true);
        EXPECT_TRUE(s.buf->written());
        const size_t once = out.size();
        // A second write in the same pass, like the write without backup below, adds only the name
        // and a 4-byte size.
        s.buf->writeToEnsemble(out, true); // shared: written once per save
        TAudioFileBuf::beginSave();
        EXPECT_FALSE(s.buf->written());
        s.buf->writeToEnsemble(out, false);
        // name, size, buffer (24 + 2 x 700 x 4), three int32, analysis size, analysis.
        const size_t nameBytes = 4 + path.size();
        // For example, a 30-character path gives 34 + 4 + 24 + 5600 + 12 + 4 + 36 = 5714 bytes.
        EXPECT_EQ(once, nameBytes + 4 + 24 + 5600 + 12 + 4 + (24 + 12));
        EXPECT_EQ(out.size(), once + 2 * (nameBytes + 4));
    }
    std::remove(path.c_str()); // only the backup is left

    TMemInOut in(out.data(), out.size(), "ens");
    // The embedded data rebuilds the sample under its old path even though the file is gone.
    TAudioFileBuf* b = TAudioFileBuf::readFromEnsemble(in, false);
    TUse s(b);
    EXPECT_EQ(s.buf->path(), TStr(path.c_str()));
    // Loaded from the record rather than the file, so the state is kFromBackup.
    EXPECT_EQ(s.buf->state(), TAudioFileBuf::kFromBackup);
    ASSERT_EQ(s.buf->buffer().frames(), 700);
    EXPECT_EQ(s.buf->buffer().margin(), TAudioFileBuf::kMargin);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(s.buf->buffer().floatData(1)[i], values[size_t(i)]);
    EXPECT_EQ(s.buf->loop().start, 10);
    EXPECT_EQ(s.buf->loop().end, 650);
    EXPECT_EQ(s.buf->loop().rootKey, 70);
    ASSERT_NE(s.buf->analysis(), nullptr);
    EXPECT_EQ(s.buf->analysis()->entry(0), 25);
    // The two references without data share the buffer.
    EXPECT_EQ(TAudioFileBuf::readFromEnsemble(in, false), b);
    EXPECT_EQ(TAudioFileBuf::readFromEnsemble(in, false), b);
}

TEST(AudioFileBuf, HostileEnsembleRecordsAreRefused) {
    const TStr path("/nowhere/hostile.wav");
    // After the name, a record holds the size, then the buffer head (frames, channels, rate,
    // interleaved, bits, float), the values, three int32 and the analysis size. A size of 44 adds
    // up as 24 + 4 for one float + 12 + 4, so the integer-samples case fails on its 16 bits alone,
    // and an analysis size of 99 has no bytes behind it.
    const struct {
        const char* what;
        std::vector<int32_t> record; // after the name
    } cases[] = {
        {"negative size", {-5}},
        {"frames beyond the size", {60, 100000000, 1, 44100, 0, 32, 1}},
        {"integer samples", {44, 1, 1, 44100, 0, 16, 0, 0, 0, 0, 60, 0}},
        {"analysis size that does not add up", {44, 1, 1, 44100, 0, 32, 1, 0, 0, 0, 60, 99}},
        {"cut short", {100, 4, 1, 44100, 0, 32, 1}},
        {"size and frames far beyond the data", {0x32000034, 0x0C800000, 1, 44100, 0, 32, 1}},
    };
    for (const auto& c : cases) {
        TMemInOut mem("e");
        mem.writeStr(path);
        mem.writeInt32s(c.record.data(), int(c.record.size()));
        TMemInOut in(mem.data(), mem.size(), "e");
        EXPECT_NE(raisedText([&] { TAudioFileBuf::readFromEnsemble(in, false); }),
                  "(nothing raised)")
            << c.what;
        // A refused record leaves no buffer registered for the path.
        EXPECT_EQ(TAudioFileBuf::find(path), nullptr) << c.what;
    }
}

namespace {
TStr gDialogTitle;
TStr gDialogAnswer;
// Records the title; an empty answer plays a cancelled dialog, otherwise the answer becomes the
// chosen path.
bool fakeDialog(bool, const TStr& title, int, TStr& path) {
    gDialogTitle = title;
    if (gDialogAnswer.isEmpty()) return false;
    path = gDialogAnswer;
    return true;
}
} // namespace

TEST(AudioFileBuf, MissingFilePass) {
    requireSox();
    TScratchDir dir;
    const std::string found = makeSox(dir, "found.wav", 1, 100);
    setFileDialogHandler(fakeDialog);
    {
        TUse lost(dir.file("old/place/found.wav"));
        TUse gone(dir.file("old/place/gone.wav"));
        lost.buf->load();
        gone.buf->load();
        TScriptedMessageBox box;
        // Answers are used in order: Yes to locate the first missing file, then Cancel to stop
        // asking about the second.
        box.answer(kAnswerYes); // locate the first
        gDialogAnswer = TStr(found.c_str());
        box.answer(kAnswerCancel); // stop asking
        TAudioFileBuf::loadMissingSamples();
        EXPECT_EQ(gDialogTitle, "Where is \"found.wav\"?");
        EXPECT_EQ(lost.buf->state(), TAudioFileBuf::kLoaded);
        EXPECT_EQ(lost.buf->path(), TStr(found.c_str()));
        EXPECT_EQ(gone.buf->state(), TAudioFileBuf::kNotFound);
        // Two questions, then the closing notice that one file stayed missing.
        ASSERT_EQ(box.shown().size(), 3u);
        EXPECT_EQ(box.shown()[0].text,
                  TStr((dir.file("old/place/found.wav") +
                        " could not be found.\nWould you like to locate / replace this file now?")
                           .c_str()));
        EXPECT_EQ(box.shown()[0].buttons, kMsgYesNoCancel);
        EXPECT_EQ(box.shown()[2].text, msgMissingOne.expand());
    }
    {
        // The folder where the last sample was found is tried first, without asking.
        const std::string other = makeSox(dir, "other.wav", 1, 10);
        TUse a(dir.file("x/other.wav"));
        TUse b(dir.file("x/third.wav"));
        TUse c(dir.file("x/fourth.wav"));
        a.buf->load();
        b.buf->load();
        c.buf->load();
        TScriptedMessageBox box;
        // other.wav turns up in the folder where found.wav was located, so only the other two
        // files are asked about, and both are answered No.
        box.answer(kAnswerNo);
        box.answer(kAnswerNo);
        TAudioFileBuf::loadMissingSamples();
        EXPECT_EQ(a.buf->state(), TAudioFileBuf::kLoaded);
        ASSERT_EQ(box.shown().size(), 3u);
        EXPECT_EQ(box.shown()[2].text,
                  "2 Soundfiles were referenced but not found.\nYou may want to locate / replace "
                  "these Files in the Module's Properties Dialog.\nTo avoid Loss of Sample Data, "
                  "check the \"Backup Soundfiles with Module\" - Option.");
    }
    setFileDialogHandler(nullptr);
}

TEST(AudioFileBuf, ExternalEditorGetsThePathAsOneArgument) {
    requireSox();
    TScratchDir dir;
    // Settings go to the scratch folder; close drops any settings already open so the new folder
    // takes effect.
    const TScopedEnv configDir("QUARVEL_CONFIG_DIR", dir.path());
    TSettings::close();
    const std::string log = dir.file("editor.log");
    const std::string editor = dir.file("editor.sh");
    writeBytes(editor, [&] {
        // The script logs the argument count and the first argument, showing exactly what the
        // editor received.
        const std::string s = "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " + shellQuote(log) + "\n";
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    ASSERT_EQ(runCommand("chmod +x " + shellQuote(editor)), 0);

    // A name with quotes, a semicolon and $( ) that would split or expand if it passed through a
    // shell unquoted.
    const std::string path = makeSox(dir, "it's a \"take\"; $(x).wav", 1, 50);
    TUse s(path);
    {
        // No editor known and the user says there is none: nothing starts.
        TScriptedMessageBox box;
        box.answer(kAnswerNo);
        s.buf->load();
        // With no EditorPath set, the user is asked whether an editor exists; answering No means
        // nothing starts and the call returns false.
        EXPECT_FALSE(s.buf->editExternally());
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.shown()[0].text, "Is there a sample-editing-application installed?");
    }
    TSettings::writeText("EditorPath", TStr(editor.c_str()));
    auto waitForLog = [&] {
        // The editor is not waited for, so the log is polled for up to 500 x 10 ms = 5 s, then
        // removed so the next check starts empty.
        for (int i = 0; i < 500 && readBytes(log).empty(); ++i)
            usleep(10000);
        const std::vector<uint8_t> b = readBytes(log);
        std::remove(log.c_str());
        return std::string(b.begin(), b.end());
    };
    ASSERT_TRUE(s.buf->editExternally());
    EXPECT_EQ(waitForLog(), "1|" + path);

    // A sample without its file is handed over as a WAV copy in the program's private
    // temporary folder.
    std::remove(path.c_str());
    // With the file gone, a WAV copy of the buffer is written to the private temporary folder
    // under the same name, and that copy becomes the second path.
    ASSERT_TRUE(s.buf->editExternally());
    const std::string copy =
        std::string(privateTempFolder().c_str()) + "/it's a \"take\"; $(x).wav";
    EXPECT_EQ(waitForLog(), "1|" + copy);
    EXPECT_EQ(s.buf->secondPath(), TStr(copy.c_str()));
    EXPECT_EQ(soxInfo(copy, "-s"), 50);
    // Closes the settings opened from the scratch folder so later tests do not keep using them.
    TSettings::close();
}
