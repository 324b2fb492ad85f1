// Panel controls (and the "Controller" source, which snapshots treat alike) drive the
// modules wired to them: at load, after a move, at snapshot recall and from a learned
// MIDI message (the source's own controller), the receiving module's input holds the
// value of the control's position (for a switch, the value of the source it selects).
#include <cctype>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "../base/tempfolder.h"
#include "audio/render.h"
#include "engine/controlmoves.h"
#include "engine/dispatch.h"
#include "engine/enginelock.h"
#include "engine/modrun.h"
#include "mod/mod.h"
#include "mod/structfile.h"

namespace {

constexpr int32_t kAudioAdd2 = 0, kEventAdd2 = 6, kAudioOut = 114;
constexpr int32_t kOutLeft = 2; // Audio Out inputs: Tun, Lvl, L, R
constexpr int32_t kFader = 1, kButton = 17, kController = 12;
constexpr int32_t kAudioSwitch1 = 0, kAudioSwitch2 = 1, kEventSwitch2 = 7, kSwitch2x2 = 14;
constexpr int32_t kSwitchGroup = 7;
constexpr int32_t kLearnedNumber = 20; // controller or note
constexpr float kA = 0.5f, kB = -0.5f; // the two sources a switch chooses between
constexpr float kOff = 0.25f, kOn = 0.75f;

struct ControlCase {
    const char* name;
    int32_t group, type, style;
    int32_t midiKind;
    bool incremental;
    // Snapshot 1, saved, first move, second move, learned message value.
    int32_t snapshot, saved, move1, move2, learned;
    // What the receiver holds at load, after each move, at recall, after the message.
    float atLoad, afterMove1, afterMove2, atRecall, afterLearned;
};

const ControlCase kCases[] = {
    {"fader", 1, kFader, 1, kMidiByController, false, 30, 10, 90, 0, 55, 10, 90, 0, 30, 55},
    {"knob", 1, kFader, 2, kMidiByController, false, 5, 127, 64, 3, 100, 127, 64, 3, 5, 100},
    {"fader by incremental controller", 1, kFader, 1, kMidiByController, true, 30, 10, 90, 0, 66,
     10, 90, 0, 30, 32},
    {"trigger button", 1, kButton, 3, kMidiByController, false, 0, 0, 127, 0, 127, kOff, kOn, kOn,
     kOff, kOn},
    {"gate button", 1, kButton, 4, kMidiByController, false, 100, 0, 127, 0, 0, kOff, kOn, kOff,
     kOn, kOff},
    {"toggle button", 1, kButton, 5, kMidiByController, false, 64, 64, 127, 0, 127, kOn, kOff, kOff,
     kOn, kOff},
    {"gate button by note", 1, kButton, 4, kMidiByNote, false, 0, 0, 127, 0, 90, kOff, kOn, kOff,
     kOff, kOn},
    {"controller source", 1, kController, 0, kMidiByController, false, 30, 10, 90, 0, 55, 10, 90, 0,
     30, 55},
    {"event switch", 7, kEventSwitch2, 200, kMidiByController, false, 1, 0, 1, 0, 0, kB, kA, kB, kA,
     kB},
    {"audio switch", 7, kAudioSwitch2, 200, kMidiByController, false, 1, 0, 1, 0, 0, kB, kA, kB, kA,
     kB},
    {"one-input switch", 7, kAudioSwitch1, 200, kMidiByController, false, 0, 1, 0, 1, 0, 0.0f, kA,
     0.0f, kA, 0.0f},
    {"2 x 2 switch", 7, kSwitch2x2, 200, kMidiByController, false, 1, 0, 1, 0, 0, kB, kA, kB, kA,
     kB},
};

KSModul* findLabel(KSModul* container, const char* label) {
    for (int32_t i = 0; i < container->childCount(); ++i)
        if (container->child(i)->label == label) return container->child(i);
    return nullptr;
}

class PanelControlTable : public ::testing::TestWithParam<ControlCase> {
  protected:
    // The control under test ("Control") drives the receiver ("Receiver"), which an
    // Audio Out keeps computed. A switch chooses between two faders holding kA and kB.
    void build(KEnsemble& ens, const ControlCase& c) {
        KSModul* top = ens.top();
        KChangeBracket bracket(&ens);
        KSModul* control = top->createChild(c.group, c.type);
        ASSERT_NE(control, nullptr);
        control->label = "Control";
        control->ctrlStyle = c.style;
        const bool audio = c.group == 7 && c.type != kEventSwitch2;
        KSModul* receiver = top->createChild(0, audio ? kAudioAdd2 : kEventAdd2);
        receiver->label = "Receiver";
        KSModul* out = top->createChild(0, kAudioOut);
        ASSERT_TRUE(out->in(kOutLeft)->connect(*receiver->out(0)));
        ASSERT_TRUE(receiver->in(0)->connect(*control->out(0)));
        if (c.group == 7) {
            const float values[] = {kA, kB};
            for (int32_t i = 0; i < 2 && i < control->inCount(); ++i) {
                KSModul* source = top->createChild(1, kFader);
                source->setRange(0, 127, values[i], values[i], 0.0);
                ASSERT_TRUE(control->in(i)->connect(*source->out(0)));
            }
        } else if (c.type == kFader || c.type == kController) {
            control->setRange(0, 127, 0.0f, 127.0f, 0.0);
            control->paramC = kLearnedNumber; // the "Controller" source's own number
        } else {
            control->setRange(0, 127, kOff, kOn, 0.0);
        }
        control->midiRemote = true;
        control->midiKind = c.midiKind;
        control->midiNumber = kLearnedNumber;
        control->midiIncremental = c.incremental;
        // Placed, not moved: a toggle button moved to "on" twice would be off again.
        const auto place = [control](int32_t p) {
            if (control->isSwitch())
                control->setSwitchPosition(p);
            else
                control->storePosition(p);
        };
        place(c.snapshot);
        ASSERT_TRUE(top->ownInstr()->storeSnapshot(1));
        place(c.saved);
    }

    static float received(const KSModul* receiver) {
        EXPECT_NE(receiver->run, nullptr);
        if (!receiver->run) return -99.0f;
        // Audio "+": what input 0 reads; event "+": the value input 0 last received.
        return receiver->type == kAudioAdd2 ? receiver->run->in(0, 0) : receiver->run->out(0, 1);
    }

    static void learnedMessage(KInstr& instr, const ControlCase& c) {
        {
            TEngineLock lock;
            if (c.midiKind == kMidiByNote)
                handleMessage(instr, kMidiNoteOn, kLearnedNumber, c.learned);
            else
                handleMessage(instr, kMidiControlChange, kLearnedNumber, c.learned);
        }
        // A switch's move waits for the interface thread; an idle loop asks cheaply.
        EXPECT_EQ(switchMovesWaiting(), c.group == kSwitchGroup);
        applyDeferredSwitchMoves();
        EXPECT_FALSE(switchMovesWaiting());
    }

    TTempFolder folder;
};

TEST_P(PanelControlTable, ReceiverGetsTheValueAtLoadMoveRecallAndLearnedMessage) {
    const ControlCase& c = GetParam();
    const std::string file = folder.file("control.ens");
    {
        TOfflineRenderer maker;
        build(maker.ensemble(), c);
        saveEnsemble(maker.ensemble(), TStr(file.c_str()));
    }
    TOfflineRenderer r;
    r.load(TStr(file.c_str()));
    KSModul* top = r.ensemble().top();
    KSModul* control = findLabel(top, "Control");
    KSModul* receiver = findLabel(top, "Receiver");
    ASSERT_NE(control, nullptr);
    ASSERT_NE(receiver, nullptr);

    EXPECT_FLOAT_EQ(received(receiver), c.atLoad) << "at load";
    control->setPosition(c.move1);
    EXPECT_FLOAT_EQ(received(receiver), c.afterMove1) << "after moving to " << c.move1;
    control->setPosition(c.move2);
    EXPECT_FLOAT_EQ(received(receiver), c.afterMove2) << "after moving to " << c.move2;
    top->ownInstr()->recallSnapshot(1, false);
    EXPECT_FLOAT_EQ(received(receiver), c.atRecall) << "at recall";
    learnedMessage(*top->ownInstr(), c);
    EXPECT_FLOAT_EQ(received(receiver), c.afterLearned) << "from the learned message";
}

INSTANTIATE_TEST_SUITE_P(EveryControl, PanelControlTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ControlCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

} // namespace
