// Note handling of an instrument: voice allocation with unison and stealing, pedals,
// key range and transpose, and the per-message handling through the dispatch lists.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dispatch.h"
#include "engine/modrun.h"
#include "engine/voices.h"
#include "mod/mod.h"

namespace {

struct Call {
    std::string list;
    int32_t d1, d2, voice, rank;
    bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.list << "(" << c.d1 << "," << c.d2 << ",v" << c.voice << ",r" << c.rank << ")";
}
std::vector<Call> gCalls;

void logOn(KModRun*, int32_t a, int32_t b, int32_t v, int32_t r) {
    gCalls.push_back({"on", a, b, v, r});
}
void logOff(KModRun*, int32_t a, int32_t b, int32_t v, int32_t r) {
    gCalls.push_back({"off", a, b, v, r});
}
void logAT(KModRun*, int32_t a, int32_t b, int32_t v, int32_t r) {
    gCalls.push_back({"at", a, b, v, r});
}
void logCtl(KModRun*, int32_t a, int32_t b, int32_t v, int32_t r) {
    gCalls.push_back({"ctl", a, b, v, r});
}

// An instrument with a probe in the note-on, note-off, aftertouch and controller lists.
class Voices : public ::testing::Test {
  protected:
    void SetUp() override {
        gCalls.clear();
        node = ens.top()->createChild(9, 0);
        ASSERT_NE(node, nullptr);
        in = node->ownInstr();
        in->setVoices(6, 1, 1);
        in->addDispatch(kDispatchNoteOn, &probe, reinterpret_cast<KDispatchFn>(&logOn), false);
        in->addDispatch(kDispatchNoteOff, &probe, reinterpret_cast<KDispatchFn>(&logOff), false);
        in->addDispatch(kDispatchPolyAT, &probe, reinterpret_cast<KDispatchFn>(&logAT), false);
        in->addDispatch(kDispatchController, &probe, reinterpret_cast<KDispatchFn>(&logCtl), false);
    }
    void on(int32_t key, int32_t vel = 100) { handleMessage(*in, kMidiNoteOn, key, vel); }
    void off(int32_t key, int32_t vel = 0) { handleMessage(*in, kMidiNoteOff, key, vel); }
    void cc(int32_t c, int32_t v) { handleMessage(*in, kMidiControlChange, c, v); }
    // Voices taken by the note-on calls logged since the last clear.
    std::vector<int32_t> startedVoices() const {
        std::vector<int32_t> v;
        for (const Call& c : gCalls)
            if (c.list == "on") v.push_back(c.voice);
        return v;
    }
    std::vector<Call> callsOf(const char* list) const {
        std::vector<Call> v;
        for (const Call& c : gCalls)
            if (c.list == list) v.push_back(c);
        return v;
    }

    KEnsemble ens;
    KSModul* node = nullptr;
    KInstr* in = nullptr;
    KModRun probe{};
};

// The ring must stay one cycle of all voices, ordered from the free start: the free
// voices up to the free end, then the playing ones.
void expectRingSound(const KInstr& in) {
    const int32_t n = in.voices();
    std::vector<int32_t> seen(n, 0);
    int32_t v = in.freeStart;
    bool inFree = in.freeEnd != -1;
    for (int32_t i = 0; i < n; ++i) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, n);
        ASSERT_EQ(seen[v]++, 0) << "voice " << v << " twice in the ring";
        ASSERT_EQ(in.prevVoice[in.nextVoice[v]], v);
        if (inFree) {
            EXPECT_EQ(in.key[v], kFreeKey) << "voice " << v << " in the free part plays";
            if (v == in.freeEnd) inFree = false;
        } else {
            EXPECT_NE(in.key[v], kFreeKey) << "free voice " << v << " after the free end";
        }
        v = in.nextVoice[v];
    }
    EXPECT_EQ(v, in.freeStart) << "ring longer than the voice count";
}

TEST_F(Voices, SixVoicesStealOldestAndReuseFirstReleased) {
    for (int32_t k = 60; k < 66; ++k)
        on(k);
    EXPECT_EQ(startedVoices(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    gCalls.clear();
    on(66); // all ranks 0: the oldest voice goes, without a note-off
    EXPECT_EQ(gCalls, (std::vector<Call>{{"on", 66, 100, 0, 0}}));
    EXPECT_EQ(in->key[0], 66);
    expectRingSound(*in);

    // Release in a mixed order; new notes take voices in the order they were freed.
    gCalls.clear();
    for (int32_t k : {63, 61, 66, 65, 62, 64})
        off(k, 40);
    EXPECT_EQ(callsOf("off"), (std::vector<Call>{{"off", 63, -40, 3, 0},
                                                 {"off", 61, -40, 1, 0},
                                                 {"off", 66, -40, 0, 0},
                                                 {"off", 65, -40, 5, 0},
                                                 {"off", 62, -40, 2, 0},
                                                 {"off", 64, -40, 4, 0}}));
    expectRingSound(*in);
    gCalls.clear();
    for (int32_t k = 70; k < 76; ++k)
        on(k);
    EXPECT_EQ(startedVoices(), (std::vector<int32_t>{3, 1, 0, 5, 2, 4}));
}

TEST_F(Voices, UnisonStealsByRankThenAge) {
    // Six voices, unison 3: a note takes three voices ranked 0, 2, 1. With two notes
    // sounding, a third steals the older rank-2 voice for its first voice and another
    // rank-2 voice for its second; its third may only take a voice of rank 2 or more
    // unless it is guaranteed.
    struct Case {
        int32_t guaranteed;
        std::vector<Call> thirdNote;
    } cases[] = {
        {1, {{"on", 62, 100, 1, 0}, {"on", 62, 100, 4, 2}}},
        {2, {{"on", 62, 100, 1, 0}, {"on", 62, 100, 4, 2}}},
        {3, {{"on", 62, 100, 1, 0}, {"on", 62, 100, 4, 2}, {"on", 62, 100, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guaranteed);
        in->setVoices(6, 3, c.guaranteed);
        in->resetVoices();
        gCalls.clear();
        on(60);
        EXPECT_EQ(gCalls,
                  (std::vector<Call>{
                      {"on", 60, 100, 0, 0}, {"on", 60, 100, 1, 2}, {"on", 60, 100, 2, 1}}));
        on(61);
        EXPECT_EQ(in->freeEnd, -1);
        gCalls.clear();
        on(62);
        EXPECT_EQ(gCalls, c.thirdNote);
        expectRingSound(*in);
    }
}

TEST_F(Voices, RandomPlayingKeepsTheRingSound) {
    std::mt19937 rng(12345);
    for (int32_t n : {1, 2, 5, 16, 64}) {
        in->setVoices(n, std::min(n, 3), 2);
        in->resetVoices();
        for (int32_t step = 0; step < 3000; ++step) {
            const int32_t key = 40 + static_cast<int32_t>(rng() % 12);
            switch (rng() % 5) {
            case 0:
            case 1:
                on(key, 1 + static_cast<int32_t>(rng() % 127));
                break;
            case 2:
                off(key);
                break;
            case 3:
                cc(64, (rng() % 2) ? 127 : 0);
                break;
            default:
                cc(66, (rng() % 2) ? 127 : 0);
                break;
            }
            expectRingSound(*in);
            if (HasFatalFailure() || HasNonfatalFailure()) {
                ADD_FAILURE() << "voices " << n << " step " << step;
                return;
            }
        }
        cc(64, 0);
        cc(66, 0);
        for (int32_t k = 40; k < 52; ++k)
            off(k);
        EXPECT_NE(in->freeEnd, -1) << "every voice is free again";
        for (int32_t u = 0; u < n; ++u)
            EXPECT_EQ(in->key[u], kFreeKey);
    }
}

TEST_F(Voices, SustainHoldsUntilPedalRelease) {
    on(60);
    cc(64, 100);
    gCalls.clear();
    off(60, 30);
    EXPECT_TRUE(callsOf("off").empty());
    EXPECT_EQ(in->key[0], 60);
    cc(64, 10);
    EXPECT_EQ(callsOf("off"), (std::vector<Call>{{"off", 60, 0, 0, 0}}));
    EXPECT_EQ(in->key[0], kFreeKey);
    // The controller entries see the pedal message too.
    EXPECT_EQ(callsOf("ctl"), (std::vector<Call>{{"ctl", 64, 10, 0, 0}}));
    expectRingSound(*in);
}

TEST_F(Voices, SostenutoHoldsOnlyNotesPlayingWhenEngaged) {
    on(60);
    cc(66, 127);
    on(62);
    gCalls.clear();
    off(60);
    off(62);
    EXPECT_EQ(callsOf("off"), (std::vector<Call>{{"off", 62, 0, 1, 0}}));
    gCalls.clear();
    cc(66, 0);
    EXPECT_EQ(callsOf("off"), (std::vector<Call>{{"off", 60, 0, 0, 0}}));
    expectRingSound(*in);
}

TEST_F(Voices, VoiceHeldByBothPedalsEndsWhenBothAreUp) {
    for (bool sustainFirst : {true, false}) {
        SCOPED_TRACE(sustainFirst);
        in->resetVoices();
        on(60);
        cc(64, 127);
        cc(66, 127);
        off(60);
        gCalls.clear();
        cc(sustainFirst ? 64 : 66, 0);
        EXPECT_TRUE(callsOf("off").empty());
        cc(sustainFirst ? 66 : 64, 0);
        EXPECT_EQ(callsOf("off"), (std::vector<Call>{{"off", 60, 0, 0, 0}}));
        EXPECT_EQ(in->key[0], kFreeKey);
    }
}

TEST_F(Voices, StolenVoiceLosesItsHolds) {
    in->setVoices(1);
    in->resetVoices();
    on(60);
    cc(64, 127);
    off(60); // held by sustain
    on(61);  // steals the held voice
    gCalls.clear();
    cc(64, 0);
    EXPECT_TRUE(callsOf("off").empty()) << "the new note is not ended by the pedal";
    EXPECT_EQ(in->key[0], 61);
}

TEST_F(Voices, KeyRangeTransposeAndVelocityZero) {
    in->lowKey = 36;
    in->highKey = 60;
    struct Case {
        int32_t transpose, kind, note, velocity;
        std::vector<Call> calls;
    } cases[] = {
        // Note-on outside the range: ignored, even when transpose would move it inside.
        {0, kMidiNoteOn, 72, 100, {}},
        {-12, kMidiNoteOn, 72, 100, {}},
        // Range is tested before transposing; the result is clamped to 0..127.
        {12, kMidiNoteOn, 60, 100, {{"on", 72, 100, 0, 0}}},
        {100, kMidiNoteOn, 36, 9, {{"on", 127, 9, 0, 0}}},
        {-50, kMidiNoteOn, 36, 9, {{"on", 0, 9, 0, 0}}},
        {0, kMidiNoteOn, 36, 1, {{"on", 36, 1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transpose << " " << c.note << " " << c.velocity);
        in->resetVoices();
        in->transpose = c.transpose;
        gCalls.clear();
        handleMessage(*in, c.kind, c.note, c.velocity);
        EXPECT_EQ(gCalls, c.calls);
    }
    // Note-offs are not range tested: a note started with transpose +12 from 60 is
    // ended by note-on velocity 0 and by note-off, whatever the range says.
    in->transpose = 12;
    for (int32_t kind : {kMidiNoteOn, kMidiNoteOff}) {
        in->resetVoices();
        on(60);
        in->lowKey = in->highKey = 0;
        gCalls.clear();
        handleMessage(*in, kind, 60, kind == kMidiNoteOn ? 0 : 25);
        EXPECT_EQ(gCalls, (std::vector<Call>{{"off", 72, kind == kMidiNoteOn ? 0 : -25, 0, 0}}));
        in->lowKey = 36;
        in->highKey = 60;
    }
}

TEST_F(Voices, PolyAftertouchReachesVoicesOfTheKey) {
    in->setVoices(6, 2, 1);
    on(60);
    on(64);
    gCalls.clear();
    handleMessage(*in, kMidiPolyPressure, 60, 77);
    EXPECT_EQ(callsOf("at"), (std::vector<Call>{{"at", 60, 77, 0, 0}, {"at", 60, 77, 1, 1}}));
    // Without aftertouch entries nothing is looked at.
    in->removeDispatch(&probe);
    gCalls.clear();
    handleMessage(*in, kMidiPolyPressure, 60, 77);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(Voices, PedalControllersFollowTheInstrument) {
    in->sustainCtrl = 7;
    on(60);
    cc(64, 127); // not the sustain controller any more
    off(60);
    EXPECT_EQ(in->key[0], kFreeKey);
    on(60);
    cc(7, 64); // 64 presses
    off(60);
    EXPECT_EQ(in->key[1], 60);
    cc(7, 63);
    EXPECT_EQ(in->key[1], kFreeKey);
}

} // namespace
