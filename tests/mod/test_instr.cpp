// KInstr: voices and unison, MIDI channel, tuning, snapshots, voice ring, dispatch.
#include "modfixture.h"

using namespace types;

namespace {

// A fresh document per test. ens must stay declared before top, which is read from it.
class Instr : public ::testing::Test {
  protected:
    KEnsemble ens;
    KSModul* top = ens.top();
};

// The top node's own instrument has a single voice, while an added instrument starts with six.
// instr() resolves to the nearest enclosing instrument, even through a macro. Nodes outside every
// added instrument resolve to the top's.
TEST_F(Instr, Defaults) {
    KInstr* topInstr = top->ownInstr();
    ASSERT_NE(topInstr, nullptr);
    EXPECT_EQ(topInstr->voices(), 1);
    KSModul* inner = add(top, kInstrument);
    KInstr* i = inner->ownInstr();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->voices(), 6);
    EXPECT_EQ(i->unison(), 1);
    EXPECT_EQ(i->guaranteed(), 1);
    EXPECT_EQ(i->midiChannel(), 0);
    EXPECT_EQ(i->lowKey, 0);
    EXPECT_EQ(i->highKey, 127);
    EXPECT_EQ(i->sustainCtrl, 64);
    EXPECT_EQ(i->sostenutoCtrl, 66);
    EXPECT_FLOAT_EQ(i->unisonSpread, 0.05f);
    EXPECT_EQ(i->programMap[0], -1);
    EXPECT_EQ(i->programMap[127], -1);
    // Nodes below share their nearest instrument's state.
    KSModul* macro = add(inner, kMacro);
    KSModul* sine = add(macro, kSine);
    EXPECT_EQ(sine->instr(), i);
    EXPECT_EQ(add(top, kSine)->instr(), topInstr);
}

// Each step runs on the state left by the one before, and a negative argument keeps the current
// value. Voices are clamped to 1..64 first, then unison to 1..voices, then guaranteed to
// 1..unison. In the fifth step, voices 4 pull unison from 6 to 4 and guaranteed from 5 to 4. In
// the seventh, guaranteed 9 is cut to the new unison 3.
TEST_F(Instr, SetVoicesClampsInOrder) {
    KInstr* i = add(top, kInstrument)->ownInstr();
    struct Step {
        int32_t voices, unison, guaranteed;
        int32_t expVoices, expUnison, expGuaranteed;
    } steps[] = {
        {0, -1, -1, 1, 1, 1},    // 0 voices gives 1
        {100, -1, -1, 64, 1, 1}, // above 64 gives 64
        {6, 8, -1, 6, 6, 1},     // unison clamped to the voices
        {-1, -1, 5, 6, 6, 5},    // guaranteed up to unison
        {4, -1, -1, 4, 4, 4},    // fewer voices lower unison and guaranteed
        {-1, 0, 0, 4, 1, 1},     // 0 means 1
        {-1, 3, 9, 4, 3, 3},     // guaranteed clamped to the new unison
        {-5, -1, -1, 4, 3, 3},   // negative keeps
    };
    for (const Step& s : steps) {
        i->setVoices(s.voices, s.unison, s.guaranteed);
        EXPECT_EQ(i->voices(), s.expVoices) << s.voices << "/" << s.unison << "/" << s.guaranteed;
        EXPECT_EQ(i->unison(), s.expUnison) << s.voices << "/" << s.unison << "/" << s.guaranteed;
        EXPECT_EQ(i->guaranteed(), s.expGuaranteed)
            << s.voices << "/" << s.unison << "/" << s.guaranteed;
    }
}

// Setting the voice count overwrites whatever was in the ring. Every voice is freed and linked in
// a circle: with 5 voices, voice 0's previous is 4 and voice 4's next is 0. The free run spans
// 0..4 and the sustain state is cleared.
TEST_F(Instr, VoiceRingIsResetWithTheVoiceCount) {
    KInstr* i = add(top, kInstrument)->ownInstr();
    i->key[2] = 60;
    i->heldBySustain[2] = 1;
    i->freeStart = 3;
    i->sustainDown = true;
    i->setVoices(5);
    for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(i->key[v], kFreeKey);
        EXPECT_EQ(i->heldBySustain[v], 0);
        EXPECT_EQ(i->nextVoice[v], (v + 1) % 5);
        EXPECT_EQ(i->prevVoice[v], (v + 4) % 5);
    }
    EXPECT_EQ(i->freeStart, 0);
    EXPECT_EQ(i->freeEnd, 4);
    EXPECT_FALSE(i->sustainDown);
}

// A new voice count is applied inside one bracket. Every compiled module, including outer, which
// sits outside the instrument, is removed. Then the count is set, and each module is compiled with
// its initial values before activity, resend and unlock. Setting the same count of 6 makes no
// engine call.
TEST_F(Instr, NewVoiceCountRecompilesEveryCompiledModule) {
    FakeEngine engine;
    ens.setEngine(&engine);
    KSModul* instr = add(top, kInstrument);
    KSModul* sine = add(instr, kSine);
    KSModul* other = add(top, kSine);
    KSModul* idle = add(top, kSine); // never compiled: stays out
    sine->label = "inner";
    other->label = "outer";
    idle->label = "idle";
    engine.compileModule(*sine);
    engine.compileModule(*other);
    engine.calls.clear();

    instr->ownInstr()->setVoices(6); // unchanged: nothing happens
    EXPECT_TRUE(engine.calls.empty());

    instr->ownInstr()->setVoices(8);
    // Each rebuilt record takes its initial values again before the bracket ends.
    const std::vector<std::string> expected = {"lock",          "remove outer",  "remove inner",
                                               "voices 8",      "compile inner", "initial inner",
                                               "compile outer", "initial outer", "activity",
                                               "resend",        "unlock"};
    EXPECT_EQ(engine.calls, expected);
    ens.setEngine(nullptr);
}

// Attaching a MIDI port registers the top instrument on channel 0. The cases show setMidiChannel
// taking a value one higher than the stored channel and clamping the result to 0..15: 5 gives 4,
// 17 gives 15, and 0, 1 and -3 give 0. After each change the instrument is registered exactly
// once.
TEST_F(Instr, MidiChannelMovesRegistration) {
    FakeMidi midi;
    ens.setMidiPort(&midi);
    KInstr* topInstr = top->ownInstr();
    ASSERT_EQ(midi.registered.size(), 1u);
    EXPECT_EQ(midi.registered[0], std::make_pair(topInstr, 0));

    KInstr* i = add(top, kInstrument)->ownInstr();
    struct Case {
        int32_t set;
        int32_t channel;
    } cases[] = {{5, 4}, {0, 0}, {17, 15}, {16, 15}, {-3, 0}, {1, 0}};
    for (const Case& c : cases) {
        i->setMidiChannel(c.set);
        EXPECT_EQ(i->midiChannel(), c.channel) << c.set;
        int found = 0;
        for (auto& [instr, ch] : midi.registered)
            if (instr == i) {
                ++found;
                EXPECT_EQ(ch, c.channel);
            }
        EXPECT_EQ(found, 1) << "registered exactly once";
    }
    // Deleting the instrument unregisters it.
    top->deleteChild(i->node);
    EXPECT_EQ(midi.registered.size(), 1u);
    // Detaching the port empties its registration list.
    ens.setMidiPort(nullptr);
    EXPECT_TRUE(midi.registered.empty());
}

// The effective tune adds an instrument's own tune to those of all enclosing instruments, through
// macros. outer is -2 + 1.5 = -0.5 and inner is 0.25 - 2 + 1.5 = -0.25. After inner is set to 1.0,
// inner becomes 1 - 0.5 = 0.5 while outer stays -0.5.
TEST_F(Instr, EffectiveTuneFollowsOuterInstruments) {
    KSModul* outer = add(top, kInstrument);
    KSModul* macro = add(outer, kMacro);
    KSModul* inner = add(macro, kInstrument); // nested through a macro
    KInstr* t = top->ownInstr();
    KInstr* o = outer->ownInstr();
    KInstr* n = inner->ownInstr();
    n->setTune(0.25f);
    o->setTune(-2.0f);
    t->setTune(1.5f);
    EXPECT_FLOAT_EQ(t->effectiveTune(), 1.5f);
    EXPECT_FLOAT_EQ(o->effectiveTune(), -0.5f);
    EXPECT_FLOAT_EQ(n->effectiveTune(), -0.25f);
    n->setTune(1.0f); // inner change leaves the outer ones alone
    EXPECT_FLOAT_EQ(o->effectiveTune(), -0.5f);
    EXPECT_FLOAT_EQ(n->effectiveTune(), 0.5f);
}

// Storing slot 4 records each control's current position and the unison settings in that slot. The
// fader under the nested instrument is not written and stays 0. Recalling slot 9, which was never
// stored, only changes the current number. Recalling slot 4 restores positions, switch routing and
// unison, and repeats the recall in the nested instrument. Slots 128 and -1 are refused.
TEST_F(Instr, SnapshotsStoreAndRecallPositionsAndUnison) {
    KSModul* instr = add(top, kInstrument);
    KInstr* i = instr->ownInstr();
    KSModul* fader = add(instr, kFader);
    KSModul* sw = add(instr, kAudioSwitch2);
    KSModul* nested = add(instr, kInstrument);
    KSModul* nestedFader = add(nested, kFader);

    fader->storePosition(100);
    sw->setSwitchPosition(0);
    nestedFader->storePosition(7);
    i->setVoices(-1, 3, 2);
    i->unisonSpread = 0.2f;
    ASSERT_TRUE(i->storeSnapshot(4, "Bright"));
    EXPECT_EQ(i->currentSnapshot, 4);
    EXPECT_EQ(fader->snapshotTable()[4], 100);
    EXPECT_EQ(sw->snapshotTable()[4], 0);
    EXPECT_EQ(nestedFader->snapshotTable()[4], 0) << "nested instruments keep their own";

    fader->storePosition(20);
    sw->setSwitchPosition(1);
    i->setVoices(-1, 1, 1);
    i->unisonSpread = 0.0f;

    i->recallSnapshot(9, false); // never stored: only becomes current
    EXPECT_EQ(i->currentSnapshot, 9);
    EXPECT_EQ(fader->currentPosition(), 20);

    i->recallSnapshot(4, false);
    EXPECT_EQ(i->currentSnapshot, 4);
    EXPECT_EQ(fader->currentPosition(), 100);
    EXPECT_EQ(sw->currentPosition(), 0);
    EXPECT_TRUE(sw->in(0)->flags & kPortSwitchedOff) << "switch routing follows the recall";
    EXPECT_EQ(i->unison(), 3);
    EXPECT_EQ(i->guaranteed(), 2);
    EXPECT_FLOAT_EQ(i->unisonSpread, 0.2f);
    EXPECT_EQ(i->voices(), 6);
    EXPECT_EQ(i->snapshots[4].name, "Bright");
    EXPECT_EQ(nested->ownInstr()->currentSnapshot, 4) << "recall repeats in nested instruments";

    EXPECT_FALSE(i->storeSnapshot(128));
    EXPECT_FALSE(i->storeSnapshot(-1));
}

// A compiled control is stored from the engine's copy. On recall the engine is sent "recall 0",
// and the document leaves that control's position for the engine to restore. The idle fader is set
// from the snapshot directly. The isolated fader, with snapshotFlag 1, keeps its position.
TEST_F(Instr, RecallLeavesCompiledControlsToTheEngine) {
    FakeEngine engine;
    KInstr* i = top->ownInstr();
    KSModul* live = add(top, kFader);
    KSModul* idle = add(top, kFader);
    KSModul* isolated = add(top, kFader);
    isolated->snapshotFlag = 1; // does not take part in snapshots
    ens.setEngine(&engine);
    engine.compileModule(*live);
    live->storePosition(40);
    idle->storePosition(41);
    isolated->storePosition(42);
    i->storeSnapshot(0);
    EXPECT_EQ(live->snapshotTable()[0], 40) << "stored from the engine's copy";
    live->storePosition(1);
    idle->storePosition(1);
    isolated->storePosition(1);
    engine.calls.clear();

    i->recallSnapshot(0, false);
    EXPECT_EQ(engine.only("recall"), std::vector<std::string>{"recall 0"});
    EXPECT_EQ(live->currentPosition(), 1) << "the engine's recall list restores it";
    EXPECT_EQ(idle->currentPosition(), 41);
    EXPECT_EQ(isolated->currentPosition(), 1);
    engine.removeModule(*live);
    ens.setEngine(nullptr);
}

// When recalling by program with the map present, program 5 maps to -1 and nothing changes at all.
// Program 2 maps to snapshot 10, and since sendsProgram is set, exactly one program message
// reaches the port. Recalling not by program uses the number as given.
TEST_F(Instr, RecallByProgramGoesThroughTheMap) {
    FakeMidi midi;
    ens.setMidiPort(&midi);
    KInstr* i = add(top, kInstrument)->ownInstr();
    i->setMidiChannel(3);
    i->sendsProgram = true;
    i->storeSnapshot(10);
    i->programMapPresent = true;
    i->programMap[2] = 10;
    i->currentSnapshot = 0;

    i->recallSnapshot(5, true); // maps to -1: nothing at all
    EXPECT_EQ(i->currentSnapshot, 0);
    EXPECT_TRUE(midi.programs.empty());

    i->recallSnapshot(2, true);
    EXPECT_EQ(i->currentSnapshot, 10);
    ASSERT_EQ(midi.programs.size(), 1u);
    EXPECT_EQ(midi.programs[0], std::make_pair(2, 10));

    i->recallSnapshot(2, false); // not by program: taken as it is
    EXPECT_EQ(i->currentSnapshot, 2);
    ens.setMidiPort(nullptr);
}

// The list is filled to kDispatchCapacity with distinct addresses taken from a byte buffer. Entry
// 5 is inserted at the front because its last argument is true. One more add raises and leaves the
// count unchanged. removeDispatch drops the record from each list it is in and keeps the others'
// order: after 5 is removed, note-on reads 0..4 and then 6, and the controller list is empty.
TEST_F(Instr, DispatchListsHoldFourHundred) {
    KInstr* i = top->ownInstr();
    std::vector<char> records(kDispatchCapacity + 1);
    auto run = [&](int n) { return reinterpret_cast<KModRun*>(&records[n]); };
    for (int n = 0; n < kDispatchCapacity; ++n)
        i->addDispatch(kDispatchNoteOn, run(n), nullptr, n == 5);
    EXPECT_EQ(i->dispatch[kDispatchNoteOn].entries[0].run, run(5)) << "front insertion";
    EXPECT_EQ(raisedText([&] { i->addDispatch(kDispatchNoteOn, run(400), nullptr, false); }),
              "Sorry - too many modules in this ensemble");
    EXPECT_EQ(i->dispatch[kDispatchNoteOn].count, kDispatchCapacity);
    i->addDispatch(kDispatchController, run(5), nullptr, false);

    i->removeDispatch(run(5));
    EXPECT_EQ(i->dispatch[kDispatchNoteOn].count, kDispatchCapacity - 1);
    EXPECT_EQ(i->dispatch[kDispatchController].count, 0);
    EXPECT_EQ(i->dispatch[kDispatchNoteOn].entries[0].run, run(0)) << "order kept";
    EXPECT_EQ(i->dispatch[kDispatchNoteOn].entries[4].run, run(4));
    EXPECT_EQ(i->dispatch[kDispatchNoteOn].entries[5].run, run(6));
}

} // namespace
