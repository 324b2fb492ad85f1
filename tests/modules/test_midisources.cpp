// MIDI source modules: messages go in through the instrument's message handling
// (voice allocation and dispatch lists), values come out of the sources' output words
// and through real wires into downstream event modules, and every send is logged.
#include <cmath>
#include <vector>

#include "engine/dispatch.h"
#include "engine/routines.h"
#include "fixture.h"
#include "mod/instr.h"
#include "test_eventlogic_tap.h"

namespace {

constexpr int32_t kNotePitch = 7, kOnVel = 4, kOffVel = 5, kGate = 6, kStGate = 3, kSelGate = 8,
                  kPolyAT = 9, kPitchBend = 10, kChanAT = 11, kController = 12, kSelPolyAT = 13,
                  kSpread = 24, kProgram = 26;

class MidiSources : public ModuleRig {
  protected:
    void SetUp() override {
        ModuleRig::SetUp();
        node = addInstrument();
        ASSERT_NE(node, nullptr);
        instr = node->ownInstr();
        ASSERT_NE(instr, nullptr);
    }

    // A source in the instrument, entered in its dispatch lists (once, whether or not
    // compile already did it).
    KSModul* source(int32_t type, bool mono = false) {
        KSModul* m = add(1, type, node);
        if (m && mono) EXPECT_TRUE(m->setMono(true));
        if (!m || !m->run) {
            ADD_FAILURE() << "source 1." << type << " not computed";
            return m;
        }
        bool listed = false;
        for (const KDispatchList& l : instr->dispatch)
            for (int32_t i = 0; i < l.count; ++i)
                listed = listed || l.entries[i].run == m->run;
        if (!listed) registerDispatch(*instr, *m->run);
        return m;
    }

    void message(int32_t kind, int32_t d1, int32_t d2) { handleMessage(*instr, kind, d1, d2); }
    static float word(const KSModul* m, int32_t voice = 0, int32_t w = 0) {
        return m->run->out(voice, w);
    }
    // The voice that plays `key` with unison rank `rank`, or -1.
    int32_t voiceOf(int32_t key, int32_t rank = 0) const {
        for (int32_t u = 0; u < instr->voices(); ++u)
            if (instr->key[u] == key && instr->rank[u] == rank) return u;
        return -1;
    }

    KSModul* node = nullptr;
    KInstr* instr = nullptr;
    TEventLog log;
};

// Identity table: position i gives the value i.
void identityRange(KSModul* m) {
    m->setRange(0, 127, 0.0f, 127.0f, 0.0);
}

// Unison offsets: 0, +d, -d, +2d, -2d for unison numbers 0..4.
float unisonOffset(int32_t u, float d) {
    const double k = u % 2 ? (u + 1) / 2 : -(u / 2);
    return static_cast<float>(k * d);
}

TEST_F(MidiSources, NotePitchAddsTuneAndUnisonDetuneAndReachesWiredModules) {
    instr->setVoices(6, 3, 1);
    instr->setTune(0.5f);
    instr->unisonSpread = 0.1f;
    KSModul* pitch = source(kNotePitch);
    KSModul* invert = add(0, 8, node); // event "-1"
    ASSERT_TRUE(invert->in(0)->connect(*pitch->out(0)));
    identityRange(pitch);

    message(kMidiNoteOn, 60, 100);
    // Ranks of one note with unison 3: 0, 2, 1 (the first voice, then unison - i).
    for (int32_t rank : {0, 1, 2}) {
        const int32_t u = voiceOf(60, rank);
        ASSERT_GE(u, 0) << rank;
        const float expected = 60.0f + 0.5f + unisonOffset(rank, 0.1f);
        EXPECT_FLOAT_EQ(word(pitch, u), expected) << rank;
        EXPECT_FLOAT_EQ(word(invert, u), -expected) << rank;
    }
    // Ranks 1 and 2 are detuned up and down by one step.
    EXPECT_FLOAT_EQ(word(pitch, voiceOf(60, 1)), 60.6f);
    EXPECT_FLOAT_EQ(word(pitch, voiceOf(60, 2)), 60.4f);
}

TEST_F(MidiSources, NotePitchLooksUpItsValueTable) {
    KSModul* pitch = source(kNotePitch);
    pitch->setRange(0, 127, 0.0f, 1.0f, 0.0); // table[i] = i / 127
    message(kMidiNoteOn, 64, 1);
    EXPECT_FLOAT_EQ(word(pitch, voiceOf(64)), 64.0f / 127.0f);
}

// Pitch sources are called before the gates for the same note, whatever the order in
// which the modules were compiled.
TEST_F(MidiSources, PitchIsSentBeforeGate) {
    KSModul* gate = source(kGate);
    KSModul* pitch = source(kNotePitch);
    identityRange(gate);
    identityRange(pitch);
    const int32_t g = log.attach(gate, 0);
    const int32_t p = log.attach(pitch, 0);
    message(kMidiNoteOn, 50, 90);
    const std::vector<TTapEvent> expected{{p, 0, 50.0f}, {g, 0, 90.0f}};
    EXPECT_EQ(log.events(), expected);
}

TEST_F(MidiSources, PolyGateOpensAndClosesItsVoice) {
    instr->setVoices(4);
    KSModul* gate = source(kGate);
    identityRange(gate);
    message(kMidiNoteOn, 60, 100);
    message(kMidiNoteOn, 62, 80);
    const int32_t a = voiceOf(60), b = voiceOf(62);
    ASSERT_NE(a, b);
    EXPECT_EQ(word(gate, a), 100.0f);
    EXPECT_EQ(word(gate, b), 80.0f);
    message(kMidiNoteOff, 60, 30);
    EXPECT_EQ(word(gate, a), 0.0f);
    EXPECT_EQ(word(gate, b), 80.0f);
}

// A mono gate follows the voice of the last note-on: the release of an older note
// leaves it open.
TEST_F(MidiSources, MonoGateClosesOnlyForTheRememberedVoice) {
    instr->setVoices(4);
    KSModul* gate = source(kGate, true);
    ASSERT_EQ(gate->run->voiceCount, 1);
    identityRange(gate);
    const int32_t tap = log.attach(gate, 0);
    message(kMidiNoteOn, 60, 100);
    message(kMidiNoteOn, 64, 70);
    message(kMidiNoteOff, 60, 0); // not the remembered voice
    EXPECT_EQ(word(gate), 70.0f);
    message(kMidiNoteOff, 64, 0);
    EXPECT_EQ(word(gate), 0.0f);
    EXPECT_EQ(log.values(tap), (std::vector<float>{100.0f, 70.0f, 0.0f}));
}

TEST_F(MidiSources, SingleTriggerGateOpensOnceForOverlappingNotes) {
    instr->setVoices(4);
    KSModul* gate = source(kStGate);
    identityRange(gate);
    EXPECT_EQ(word(gate, 0, 1), -1.0f); // no note held after compile
    const int32_t tap = log.attach(gate, 0);
    message(kMidiNoteOn, 60, 100);
    message(kMidiNoteOn, 62, 50); // legato: no new trigger
    message(kMidiNoteOff, 60, 0); // not the remembered voice: stays open
    EXPECT_EQ(log.values(tap), (std::vector<float>{100.0f}));
    message(kMidiNoteOff, 62, 0);
    message(kMidiNoteOn, 65, 40); // nothing held any more: triggers again
    EXPECT_EQ(log.values(tap), (std::vector<float>{100.0f, 0.0f, 40.0f}));
}

TEST_F(MidiSources, SelectedGateAnswersOneNote) {
    instr->setVoices(4);
    KSModul* gate = source(kSelGate);
    identityRange(gate);
    gate->run->paramC = 61;
    const int32_t tap = log.attach(gate, 0);
    message(kMidiNoteOn, 60, 100);
    message(kMidiNoteOn, 61, 90);
    message(kMidiNoteOff, 60, 0);
    message(kMidiNoteOff, 61, 0);
    EXPECT_EQ(log.values(tap), (std::vector<float>{90.0f, 0.0f}));
}

TEST_F(MidiSources, VelocitiesMapThroughTheTable) {
    KSModul* on = source(kOnVel);
    KSModul* off = source(kOffVel);
    on->setRange(0, 127, 0.0f, 1.0f, 0.0);
    off->setRange(0, 127, 0.0f, 1.0f, 0.0);
    message(kMidiNoteOn, 60, 100);
    int32_t u = voiceOf(60);
    EXPECT_FLOAT_EQ(word(on, u), 100.0f / 127.0f);
    message(kMidiNoteOff, 60, 40); // release velocity arrives negated
    EXPECT_FLOAT_EQ(word(off, u), 40.0f / 127.0f);
    message(kMidiNoteOn, 60, 100);
    u = voiceOf(60);
    message(kMidiNoteOn, 60, 0); // a note-on with velocity 0 releases with 0
    EXPECT_FLOAT_EQ(word(off, u), 0.0f);
    // A positive release velocity (no real release velocity) counts as 64.
    findSourceRoutines(1, kOffVel)->noteOff(off->run, 60, 5, 0, 0);
    EXPECT_FLOAT_EQ(word(off), 64.0f / 127.0f);
}

// "Spread" with s = 0.1: unison numbers 0..4 give 0, +0.1, -0.1, +0.2, -0.2; a new
// spread moves every voice.
TEST_F(MidiSources, SpreadOffsetsFollowUnisonNumberAndSpreadInput) {
    instr->setVoices(5);
    KSModul* spread = source(kSpread);
    ASSERT_EQ(spread->run->voiceCount, 5);
    const TEventRoutine input = eventRoutine(spread->in(0)->index);
    ASSERT_NE(input, nullptr);
    input(spread->run, 0, 0.1f);
    const TNoteRoutine on = findSourceRoutines(1, kSpread)->noteOn;
    for (int32_t u = 0; u < 5; ++u)
        on(spread->run, 60, 100, u, u); // voice u plays unison number u
    const float expected[] = {0.0f, 0.1f, -0.1f, 0.2f, -0.2f};
    for (int32_t u = 0; u < 5; ++u)
        EXPECT_FLOAT_EQ(word(spread, u), expected[u]) << u;
    const int32_t tap = log.attach(spread, 0, 5);
    input(spread->run, 0, 0.3f);
    for (int32_t u = 0; u < 5; ++u)
        EXPECT_FLOAT_EQ(word(spread, u), 3.0f * expected[u]) << u;
    EXPECT_EQ(log.values(tap).size(), 5u); // one send per voice
}

// Through the note handling: unison 3 gives ranks 0, 2, 1, so offsets 0, -s, +s.
TEST_F(MidiSources, SpreadFollowsTheUnisonRanksOfANote) {
    instr->setVoices(6, 3, 1);
    KSModul* spread = source(kSpread);
    eventRoutine(spread->in(0)->index)(spread->run, 0, 0.25f);
    message(kMidiNoteOn, 48, 100);
    EXPECT_EQ(word(spread, voiceOf(48, 0)), 0.0f);
    EXPECT_EQ(word(spread, voiceOf(48, 1)), 0.25f);
    EXPECT_EQ(word(spread, voiceOf(48, 2)), -0.25f);
}

TEST_F(MidiSources, ControllerSendsItsNumberOnlyAndDropsRepeatedBytes) {
    KSModul* cc = source(kController);
    cc->setRange(0, 127, 0.0f, 1.0f, 0.0);
    cc->run->paramC = 7;
    const int32_t tap = log.attach(cc, 0);
    message(kMidiControlChange, 7, 100);
    message(kMidiControlChange, 7, 100); // repeated byte: dropped
    message(kMidiControlChange, 8, 20);  // another controller
    message(kMidiControlChange, 7, 0);
    message(kMidiControlChange, 7, 100);
    const std::vector<float> expected{100.0f / 127.0f, 0.0f, 100.0f / 127.0f};
    ASSERT_EQ(log.values(tap).size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(log.values(tap)[i], expected[i]) << i;
    EXPECT_EQ(cc->run->position, 100); // the panel position follows the controller
}

TEST_F(MidiSources, ChannelAftertouchAndProgramChangeDropRepeats) {
    KSModul* at = source(kChanAT);
    KSModul* prog = source(kProgram);
    identityRange(at);
    identityRange(prog);
    const int32_t a = log.attach(at, 0);
    const int32_t p = log.attach(prog, 0);
    message(kMidiChannelPressure, 33, 0);
    message(kMidiChannelPressure, 33, 0);
    message(kMidiChannelPressure, 34, 0);
    message(kMidiProgramChange, 5, 0);
    message(kMidiProgramChange, 5, 0);
    EXPECT_EQ(log.values(a), (std::vector<float>{33.0f, 34.0f}));
    EXPECT_EQ(log.values(p), (std::vector<float>{5.0f}));
}

TEST_F(MidiSources, PolyAftertouchReachesTheVoicesOfItsNote) {
    instr->setVoices(4);
    KSModul* at = source(kPolyAT);
    KSModul* sel = source(kSelPolyAT);
    identityRange(at);
    identityRange(sel);
    sel->run->paramC = 62;
    message(kMidiNoteOn, 60, 100);
    message(kMidiNoteOn, 62, 100);
    message(kMidiPolyPressure, 62, 77);
    message(kMidiPolyPressure, 60, 11);
    EXPECT_EQ(word(at, voiceOf(62)), 77.0f);
    EXPECT_EQ(word(at, voiceOf(60)), 11.0f);
    EXPECT_EQ(word(sel), 77.0f); // only note 62
}

// The bend source interpolates between table[MSB] and table[MSB + 1] by LSB / 128;
// MSB 127 uses table[127] alone. Range -2 .. +2 semitones.
TEST_F(MidiSources, PitchBendInterpolatesBetweenTableEntries) {
    KSModul* bend = source(kPitchBend);
    bend->setRange(0, 127, -2.0f, 2.0f, 0.0);
    const float* t = bend->valueTable();
    // The bend table is -2 at 0, 0 at 64 and +2 at 127.
    ASSERT_FLOAT_EQ(t[0], -2.0f);
    ASSERT_FLOAT_EQ(t[64], 0.0f);
    ASSERT_FLOAT_EQ(t[127], 2.0f);
    struct Case {
        int32_t lsb, msb;
    };
    const Case cases[] = {{0, 64}, {64, 64}, {127, 10}, {0, 0}, {100, 127}, {0, 127}, {1, 126}};
    for (const Case& c : cases) {
        message(kMidiPitchBend, c.lsb, c.msb);
        const double lo = t[c.msb];
        const double expected =
            c.msb == 127 ? t[127] : lo + (static_cast<double>(t[c.msb + 1]) - lo) * c.lsb / 128.0;
        EXPECT_NEAR(word(bend), expected, 1e-6) << c.lsb << " " << c.msb;
    }
    // The same bend again is not sent.
    const int32_t tap = log.attach(bend, 0);
    message(kMidiPitchBend, 1, 126);
    message(kMidiPitchBend, 2, 126);
    EXPECT_EQ(log.values(tap).size(), 1u);
}

// After a structure change the level sources send their values again; gates do not
// (a repeated gate would restart every envelope).
TEST_F(MidiSources, ResendRepeatsLevelsButNotGates) {
    KSModul* cc = source(kController);
    KSModul* gate = source(kGate);
    identityRange(cc);
    identityRange(gate);
    cc->run->paramC = 1;
    message(kMidiControlChange, 1, 42);
    message(kMidiNoteOn, 60, 99);
    const int32_t c = log.attach(cc, 0);
    const int32_t g = log.attach(gate, 0);
    engine.resendSources(ens);
    EXPECT_EQ(log.values(c), (std::vector<float>{42.0f}));
    EXPECT_TRUE(log.values(g).empty());
}

} // namespace
