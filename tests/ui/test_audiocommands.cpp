// The audio commands of the File menu (1501-1504) on the selected sample player or
// tapedeck, and the tapedecks' recordings saved through their bound files: a bound
// path that holds something other than a sound file is never written over, and the
// user is asked before a sound file is.
#include <filesystem>
#include <functional>
#include <vector>

#include <QFileInfo>

#include "appfixture.h"
#include "mod/nodemap.h"
#include "mod/noderecording.h"
#include "mod/typenumbers.h"
#include "samples/audiomsg.h"
#include "samples/filemap.h"
#include "samples/recordbuf.h"
#include "soundfiles.h"
#include "vornak/audiocommands.h"
#include "vornak/cmdids.h"
#include "vornak/insertmenu.h"

namespace {

constexpr int32_t kInsertTapedeck1 = 2760;

class AudioCommandsTest : public AppTest {
  protected:
    KSModul& insertTapedeck() {
        EXPECT_TRUE(run(kInsertTapedeck1));
        return *firstSelectedChild(top());
    }
    // The sample players have no Insert item; the window inserts one as it does any.
    KSModul& insertSampler() {
        const TInsertItem item{nullptr, "Sampler", 0, 0, kBasicSampler};
        return *topWindow().insertModule(item);
    }
    TRecordBuffer& recordingOf(KSModul& deck) { return deck.recording()->buffer; }
    int32_t undoSteps() { return static_cast<int32_t>(app->ensemble().undo().entries().count()); }
    // Which of Load, Reload, Export and Overwrite Audio are enabled now.
    std::vector<bool> audioCommands() {
        std::vector<bool> on;
        for (int32_t id : {kCmdLoadAudio, kCmdReloadAudio, kCmdExportAudio, kCmdOverwriteAudio})
            on.push_back(app->isEnabled(id));
        return on;
    }
    // A tapedeck holding a recording of 1000 frames, not yet saved, bound to `path`
    // (as an ensemble read from someone else may bind it).
    KSModul& recordedTapedeck(const QString& path) {
        KSModul& deck = insertTapedeck();
        TRecordBuffer& rec = recordingOf(deck);
        rec.load(ts(sineFile("source.wav", 440)));
        rec.bindTo(ts(path));
        rec.setRecordedFrames(1000); // a recording ended after 1000 frames
        return deck;
    }
};

TEST_F(AudioCommandsTest, ATapedeckLoadsExportsAndOverwritesItsFile) {
    // At 48 kHz, a rate the program never runs at: the file plays at the program's.
    const QString take = sineFile("take.wav", 440, 0.5, 1, 48000);
    KSModul& deck = insertTapedeck();
    EXPECT_EQ(audioCommands(), (std::vector<bool>{true, false, false, false}));

    const int32_t steps = undoSteps();
    {
        TDialogAnswer answer(take);
        EXPECT_TRUE(run(kCmdLoadAudio));
    }
    TRecordBuffer& rec = recordingOf(deck);
    EXPECT_EQ(rec.recordedFrames(), 24000);
    ASSERT_EQ(messages.shown.size(), 1u) << "the rate message";
    EXPECT_FALSE(messages.underLock[0]) << "shown before the engine lock is taken";
    EXPECT_EQ(qs(rec.fileName()), take);
    EXPECT_FLOAT_EQ(deck.maxValue, deck.recording()->lengthSeconds()) << "the length is the file's";
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(audioCommands(), (std::vector<bool>{true, true, true, true}));

    rec.setRecordedFrames(1000); // a new take of 1000 frames
    messages.shown.clear();
    messages.answer = kAnswerYes;
    EXPECT_TRUE(run(kCmdOverwriteAudio));
    EXPECT_EQ(messages.shown.size(), 1u) << "asked first";
    EXPECT_EQ(framesOf(take), 1000);

    const QString copy = tempPath("copy.wav");
    {
        TDialogAnswer answer(copy);
        EXPECT_TRUE(run(kCmdExportAudio));
    }
    EXPECT_EQ(framesOf(copy), 1000);
    EXPECT_EQ(qs(rec.fileName()), copy) << "the tapedeck now names the exported file";

    rec.setRecordedFrames(10);
    EXPECT_TRUE(run(kCmdReloadAudio));
    EXPECT_EQ(rec.recordedFrames(), 1000) << "reloaded from its file";

    // A file that cannot be read changes nothing and records nothing.
    const int32_t before = undoSteps();
    messages.shown.clear();
    {
        TDialogAnswer answer(textFile("notes.wav", "no sound in here"));
        EXPECT_TRUE(run(kCmdLoadAudio));
    }
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(qs(rec.fileName()), copy);
    EXPECT_EQ(rec.recordedFrames(), 1000);
}

TEST_F(AudioCommandsTest, ASamplePlayerLoadsAndReloadsItsMap) {
    EXPECT_EQ(audioCommands(), (std::vector<bool>{false, false, false, false})) << "no selection";
    KSModul& sampler = insertSampler();
    EXPECT_EQ(audioCommands(), (std::vector<bool>{true, false, false, false}));
    const int32_t steps = undoSteps();
    {
        TDialogAnswer answer(sineFile("piano.wav", 262));
        EXPECT_TRUE(run(kCmdLoadAudio));
    }
    const TAudioFileMap& map = sampler.sampleMap()->map;
    ASSERT_EQ(map.count(), 1);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(audioCommands(), (std::vector<bool>{true, true, false, false}))
        << "export and overwrite are the tapedecks'";
    EXPECT_TRUE(run(kCmdReloadAudio));
    EXPECT_EQ(map.count(), 1);

    const int32_t before = undoSteps();
    messages.shown.clear();
    {
        TDialogAnswer answer(textFile("readme.wav", "no sound in here"));
        EXPECT_TRUE(run(kCmdLoadAudio));
    }
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(undoSteps(), before) << "a refused file records no step";
    EXPECT_EQ(map.count(), 1) << "the map is kept";
}

TEST_F(AudioCommandsTest, SavingTheEnsembleWritesRecordingsOnlyOverSoundFilesAndOnlyOnYes) {
    struct Case {
        const char* name;
        std::function<QString()> boundPath;
        int answer;
        bool written;
        bool refused; // the not-a-sound-file message, and no question
    };
    const Case cases[] = {
        {"a sound file, Yes", [] { return sineFile("mine.wav", 220); }, kAnswerYes, true, false},
        {"a sound file, No", [] { return sineFile("theirs.wav", 220); }, kAnswerNo, false, false},
        {"no file yet", [] { return tempPath("new.wav"); }, kAnswerYes, true, false},
        {"a text file", [] { return textFile("diary.txt", "dear diary"); }, kAnswerYes, false,
         true},
        {"a folder",
         [] {
             const QString dir = tempPath("folder.wav");
             std::filesystem::create_directory(dir.toStdString());
             return dir;
         },
         kAnswerYes, false, true},
    };
    for (const Case& c : cases) {
        const QString bound = c.boundPath();
        const QFileInfo before(bound);
        const qint64 sizeBefore = before.exists() ? before.size() : -1;
        KSModul& deck = recordedTapedeck(bound);
        messages.shown.clear();
        messages.answer = c.answer;
        const QString song = tempPath("song.ens");
        ASSERT_TRUE(app->document().saveAs(song)) << c.name;
        ASSERT_EQ(messages.shown.size(), 1u) << c.name;
        if (c.refused) {
            TParamStr refusal(msgRecordingNotOverSound);
            refusal.setParam(1, ts(bound));
            EXPECT_EQ(messages.shown[0], refusal.expand().c_str()) << c.name;
        }
        const TRecordBuffer& rec = recordingOf(deck);
        EXPECT_EQ(rec.recordedFrames(), 1000) << c.name << ": the recording is kept";
        EXPECT_EQ(rec.unsaved(), !c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(framesOf(bound), 1000) << c.name;
            // The ensemble names the file and takes the recording from it again.
            app->document().openFile(song);
            KSModul* again = nullptr;
            app->ensemble().forEachNode([&](KSModul* m) {
                if (m->recording()) again = m;
            });
            ASSERT_NE(again, nullptr) << c.name;
            EXPECT_EQ(recordingOf(*again).recordedFrames(), 1000) << c.name;
        } else {
            const QFileInfo after(bound);
            EXPECT_EQ(after.exists() && !after.isDir() ? after.size() : -1,
                      before.isDir() ? -1 : sizeBefore)
                << c.name << ": the file is as it was";
        }
        app->document().newEnsemble();
    }
}

} // namespace
