// A fader taught a MIDI controller keeps answering it after the ensemble is saved and
// opened again, after an undo re-reads it from its snapshot file, and after a crash
// restore reads it in a fresh document.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../base/scopedenv.h"
#include "../base/tempfolder.h"
#include "../mod/modfixture.h"
#include "audio/render.h"
#include "base/file.h"
#include "base/settings.h"
#include "engine/dispatch.h"
#include "engine/enginelock.h"
#include "engine/modrun.h"
#include "mod/structfile.h"
#include "mod/undo.h"

namespace {

// Undo snapshots go to the temporary folder, which the program takes once per run:
// a private one, set before any test runs.
TPrivateTmpDir g_privateTmp;

constexpr int32_t kFader = 1, kEventAdd2 = 6, kSine = 140, kAudioOut = 114, kOutLeft = 2;
constexpr int32_t kCutoffController = 21;

KSModul* child(KEnsemble& ens, const char* label) {
    KSModul* top = ens.top();
    for (int32_t i = 0; i < top->childCount(); ++i)
        if (top->child(i)->label == label) return top->child(i);
    ADD_FAILURE() << "no " << label;
    return nullptr;
}

// Sends the controller to the top instrument and returns what the fader's receiver
// got on its input.
float answer(KEnsemble& ens, int32_t value) {
    {
        TEngineLock lock;
        handleMessage(*ens.top()->ownInstr(), kMidiControlChange, kCutoffController, value);
    }
    const KSModul* receiver = child(ens, "Receiver");
    return receiver && receiver->run ? receiver->run->out(0, 1) : -1.0f;
}

class LearnedFader : public ::testing::Test {
  protected:
    void SetUp() override {
        configDir.emplace("QUARVEL_CONFIG_DIR", settings.path());
        TSettings::close();
        KUndoRing::restart();
    }
    void TearDown() override {
        TSettings::close();
        configDir.reset();
    }

    // "Cutoff" (0 to 127) into the event "+" "Receiver", kept computed by an Audio Out;
    // the fader learns the controller as MIDI learn teaches it.
    static void build(KEnsemble& ens) {
        ens.sampleRate = kRenderRate;
        {
            KChangeBracket bracket(&ens);
            KSModul* top = ens.top();
            KSModul* fader = top->createChild(1, kFader);
            fader->label = "Cutoff";
            fader->setRange(0, 127, 0.0f, 127.0f, 0.0);
            KSModul* receiver = top->createChild(0, kEventAdd2);
            receiver->label = "Receiver";
            ASSERT_TRUE(receiver->in(0)->connect(*fader->out(0)));
            ASSERT_TRUE(top->createChild(0, kAudioOut)->in(kOutLeft)->connect(*receiver->out(0)));
            fader->selected = true;
        }
        TEngineLock lock;
        teachController(*ens.top()->ownInstr(), kCutoffController, false);
    }

    TTempFolder settings, files;
    std::optional<TScopedEnv> configDir;
};

TEST_F(LearnedFader, AnswersItsControllerAfterSaveLoadUndoAndCrashRestore) {
    const std::string path = files.file("learned.ens");
    {
        TOfflineRenderer maker;
        build(maker.ensemble());
        EXPECT_FLOAT_EQ(answer(maker.ensemble(), 33), 33.0f) << "as learned";
        saveEnsemble(maker.ensemble(), TStr(path.c_str()));
    }

    std::vector<char> crashFile;
    int32_t crashNumber = -1;
    {
        TOfflineRenderer r;
        KEnsemble& ens = r.ensemble();
        r.load(TStr(path.c_str()));
        EXPECT_FLOAT_EQ(answer(ens, 44), 44.0f) << "after save and load";

        ens.undoEnabled = 1;
        ens.undo().crashRestoreCheck(); // starts the snapshot ring as at program start
        ens.undo().recordNow(kUndoInsertModule);
        ens.top()->createChild(0, kSine);
        ens.undo().undo();
        EXPECT_EQ(child(ens, "Cutoff")->midiNumber, kCutoffController);
        EXPECT_FLOAT_EQ(answer(ens, 55), 55.0f) << "after undo";

        // The run "ends without warning": keep the newest snapshot file, which a
        // normal end deletes.
        crashNumber = TSettings::readNumber("UndoNo", -1);
        std::ifstream in(KUndoRing::snapshotPath(crashNumber).c_str(), std::ios::binary);
        crashFile.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(crashFile.empty());
    }

    KUndoRing::restart();
    std::ofstream(KUndoRing::snapshotPath(crashNumber).c_str(), std::ios::binary)
        .write(crashFile.data(), static_cast<std::streamsize>(crashFile.size()));
    TSettings::writeNumber("UndoNo", crashNumber);
    TOfflineRenderer restarted;
    KEnsemble& ens = restarted.ensemble();
    ASSERT_TRUE(ens.undo().crashRestoreCheck());
    MessageCapture answersOk;
    ASSERT_TRUE(ens.undo().crashRestore());
    EXPECT_FLOAT_EQ(answer(ens, 66), 66.0f) << "after crash restore";
}

} // namespace
