// Event arithmetic, logic, routing, counting and voice handling: events delivered to
// the modules' inputs through their routines, chains run through real wires, every
// send logged by taps.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/initialvalues.h"
#include "engine/routines.h"
#include "fixture.h"
#include "test_eventlogic_tap.h"

namespace {

class EventLogic : public ModuleRig {
  protected:
    TEventLog log;
};

constexpr float kNegZero = -0.0f;
const float kDenormal = std::numeric_limits<float>::denorm_min();

// --- Arithmetic ------------------------------------------------------------------------

struct ArithCase {
    int32_t type;
    std::vector<float> inputs; // delivered to ports 0, 1, ... in this order
    float expected;
};

TEST_F(EventLogic, ArithmeticResultsFollowEveryInputEvent) {
    const ArithCase cases[] = {
        {6, {1.5f, 2.0f}, 3.5f},    {3, {1, 2, 4}, 7.0f},
        {100, {1, 2, 4, 8}, 15.0f}, {101, {1, 2, 4, 8, 16, 32}, 63.0f},
        {14, {3.0f}, 3.0f}, // only "Mult 1": the other factors start at 1.0
        {14, {3.0f, -2.0f}, -6.0f}, {12, {2, 3, 4}, 24.0f},
        {102, {2, 3}, 6.0f},        {8, {2.5f}, -2.5f},
        {117, {4.0f}, 0.25f},       {117, {0.0f}, 0.0f},
        {117, {kNegZero}, 0.0f},    {118, {3.0f, 2.0f}, 1.5f},
        {118, {3.0f}, 0.0f}, // "Div Y" still 0
        {118, {3.0f, 0.0f}, 0.0f},
    };
    for (const ArithCase& c : cases) {
        KSModul* m = add(0, c.type);
        const int32_t tap = log.attach(m, 0);
        for (size_t i = 0; i < c.inputs.size(); ++i)
            deliver(m, static_cast<int32_t>(i), c.inputs[i]);
        const std::vector<float> sent = log.values(tap);
        ASSERT_EQ(sent.size(), c.inputs.size()) << "type " << c.type;
        EXPECT_FLOAT_EQ(sent.back(), c.expected) << "type " << c.type;
        EXPECT_FLOAT_EQ(word(m, 0), c.expected) << "type " << c.type;
    }
}

// A changed input replaces its old value; the others keep theirs.
TEST_F(EventLogic, AdderReplacesTheValueOfTheChangedInput) {
    KSModul* m = add(0, 3);
    deliver(m, 0, 1.0f);
    deliver(m, 1, 10.0f);
    deliver(m, 2, 100.0f);
    deliver(m, 1, 20.0f);
    EXPECT_EQ(word(m, 0), 121.0f);
    deliver(m, 0, -1.0f);
    EXPECT_EQ(word(m, 0), 119.0f);
}

// "+" -> "X" -> "-1" through real wires: the chain is evaluated before the sender
// continues.
TEST_F(EventLogic, ChainThroughWiresIsEvaluatedDepthFirst) {
    KSModul* sum = add(0, 6);
    KSModul* product = add(0, 14);
    KSModul* neg = add(0, 8);
    ASSERT_TRUE(product->in(0)->connect(*sum->out(0)));
    ASSERT_TRUE(neg->in(0)->connect(*product->out(0)));
    deliver(product, 1, 3.0f);
    const int32_t s = log.attach(sum, 0);
    const int32_t n = log.attach(neg, 0);
    deliver(sum, 0, 2.0f);
    deliver(sum, 1, 0.5f);
    const std::vector<TTapEvent> expected{{n, 0, -6.0f}, {s, 0, 2.0f}, {n, 0, -7.5f}, {s, 0, 2.5f}};
    EXPECT_EQ(log.events(), expected);
}

// During the initial-value phase the engine's own 0.0 leaves an unwired factor at 1.0,
// while a result that an upstream module sends through a wire is kept.
TEST_F(EventLogic, MultiplierKeepsWiredResultsOfTheInitialValuePhase) {
    KSModul* sum = add(0, 6);
    KSModul* product = add(0, 14);
    ASSERT_TRUE(product->in(0)->connect(*sum->out(0)));
    deliver(product, 1, 3.0f);
    {
        TInitialValuesScope phase;
        deliver(sum, 0, 2.0f);
        EXPECT_EQ(word(product, 0), 6.0f);
        deliver(product, 1, 0.0f);
        EXPECT_EQ(word(product, 0), 2.0f);
        deliver(sum, 0, 0.0f);
    }
    EXPECT_EQ(word(product, 0), 0.0f);
}

// --- Logic -------------------------------------------------------------------------------

// "And": A = 1 then B = 1 sends Out 0 then Out 1, each followed by its "Not".
TEST_F(EventLogic, AndSendsOutThenNotOnEveryEvent) {
    KSModul* m = add(0, 186);
    const int32_t out = log.attach(m, 0);
    const int32_t no = log.attach(m, 1);
    deliver(m, 0, 1.0f);
    deliver(m, 1, 1.0f);
    const std::vector<TTapEvent> expected{
        {out, 0, 0.0f}, {no, 0, 1.0f}, {out, 0, 1.0f}, {no, 0, 0.0f}};
    EXPECT_EQ(log.events(), expected);
}

struct LogicCase {
    int32_t type;
    float a, b;
    float out;
};

// Inputs are true only when their pattern is positive: both zeros are false, the
// smallest denormal is true.
TEST_F(EventLogic, LogicTruthTablesUseTheBitTest) {
    const LogicCase cases[] = {
        {186, 1, 1, 1},          {186, 1, 0, 0},       {186, 1, kNegZero, 0},
        {186, kDenormal, 1, 1},  {187, 0, 0, 0},       {187, kNegZero, kNegZero, 0},
        {187, -1, kDenormal, 1}, {188, 1, 1, 0},       {188, 1, kNegZero, 1},
        {188, -2, -3, 0},        {189, 0.0f, 0, 1},    {189, kNegZero, 0, 1},
        {189, kDenormal, 0, 0},  {189, -1e-30f, 0, 1},
    };
    for (const LogicCase& c : cases) {
        KSModul* m = add(0, c.type);
        deliver(m, 0, c.a);
        if (c.type != 189) deliver(m, 1, c.b);
        EXPECT_EQ(word(m, 0), c.out) << c.type << " " << c.a << " " << c.b;
        EXPECT_EQ(word(m, 1), 1.0f - c.out) << c.type;
    }
}

// --- Routing -----------------------------------------------------------------------------

TEST_F(EventLogic, RoutersPassByTheBitTestOfCtrl) {
    struct Case {
        float ctrl;
        bool first; // "In" / "In 1" passes; "In 2" passes otherwise
    };
    const Case cases[] = {
        {1.0f, true}, {kDenormal, true}, {0.0f, false}, {kNegZero, false}, {-1.0f, false}};
    for (const Case& c : cases) {
        KSModul* one = add(0, 148);
        KSModul* two = add(0, 149);
        feedPort(one, 0, &c.ctrl);
        feedPort(two, 0, &c.ctrl);
        const int32_t t1 = log.attach(one, 0);
        const int32_t t2 = log.attach(two, 0);
        deliver(one, 1, 5.0f);
        deliver(two, 1, 6.0f);
        deliver(two, 2, 7.0f);
        EXPECT_EQ(log.values(t1), c.first ? std::vector<float>{5.0f} : std::vector<float>{})
            << c.ctrl;
        EXPECT_EQ(log.values(t2), std::vector<float>{c.first ? 6.0f : 7.0f}) << c.ctrl;
        // A dropped event leaves the output as it was.
        EXPECT_EQ(word(one, 0), c.first ? 5.0f : 0.0f);
    }
}

TEST_F(EventLogic, SeparatorSendsValuesAboveTheThresholdOnHi) {
    KSModul* m = add(0, 150);
    const float thld = 0.5f;
    feedPort(m, 0, &thld);
    const int32_t hi = log.attach(m, 1);
    const int32_t lo = log.attach(m, 0);
    for (float x : {0.2f, 0.5f, 0.6f, -1.0f})
        deliver(m, 1, x);
    EXPECT_EQ(log.values(hi), (std::vector<float>{0.6f}));
    EXPECT_EQ(log.values(lo), (std::vector<float>{0.2f, 0.5f, -1.0f}));
}

TEST_F(EventLogic, ValueSamplesItsAudioInputOnAnyEvent) {
    KSModul* m = add(0, 178);
    float val = 0.25f;
    feedPort(m, 1, &val);
    const int32_t tap = log.attach(m, 0);
    deliver(m, 0, 99.0f);
    val = -3.0f;
    deliver(m, 0, 0.0f);
    EXPECT_EQ(log.values(tap), (std::vector<float>{0.25f, -3.0f}));
}

// ">>" receiving 0.5, 0.5, 0.7 sends 0.5 and 0.7 only.
TEST_F(EventLogic, MergerDropsRepeatedValues) {
    KSModul* m = add(0, 73);
    const int32_t tap = log.attach(m, 0);
    for (float x : {0.5f, 0.5f, 0.7f, 0.7f, 0.5f})
        deliver(m, 0, x);
    EXPECT_EQ(log.values(tap), (std::vector<float>{0.5f, 0.7f, 0.5f}));
}

// Reference register, written from the formula: x = r ^ (r >> 5) ^ (r >> 13),
// r = (r >> 1) | (x << 31).
uint32_t referenceStep(uint32_t r) {
    const uint32_t x = r ^ (r >> 5) ^ (r >> 13);
    return (r >> 1) | (x << 31);
}

// The register starts at the seed; every event (the engine's initial 0.0 too) steps
// it once, so the reference continues from the register as the module holds it.
TEST_F(EventLogic, RandomizeAddsRegisterNoiseScaledByRange) {
    KSModul* instrument = addInstrument();
    instrument->ownInstr()->setVoices(2);
    KSModul* m = add(0, 68, instrument);
    EXPECT_EQ(m->run->word(1, 1).u, 0xAFAA5505u); // seeded in every voice; voice 0's is used
    const float range = 0.5f;
    feedPort(m, 0, &range);
    uint32_t r = m->run->word(0, 1).u;
    for (int i = 0; i < 6; ++i) {
        r = referenceStep(r);
        const double u = static_cast<double>(r & 0xFFFFu) * 3.0518e-05 - 1.0;
        deliver(m, 1, 2.0f, i % 2); // one register for all voices, in event order
        EXPECT_NEAR(word(m, 0, i % 2), 2.0 + u * 0.5, 1e-5) << i;
    }
}

struct QuantCase {
    float step, offset, x;
    float q;
};

TEST_F(EventLogic, QuantizerRoundsHalfAwayFromZeroAndSendsTheError) {
    const QuantCase cases[] = {
        {1.0f, 0.0f, 2.5f, 3.0f},     {1.0f, 0.0f, -2.5f, -3.0f}, {1.0f, 0.0f, 2.4f, 2.0f},
        {1.0f, 0.0f, -0.4f, 0.0f},    {0.5f, 0.25f, 1.0f, 1.25f}, {2.0f, 1.0f, 0.0f, -1.0f},
        {0.0f, 5.0f, 1.234f, 1.234f},
    };
    for (const QuantCase& c : cases) {
        KSModul* m = add(0, 138);
        feedPort(m, 0, &c.step); // "St"
        feedPort(m, 1, &c.offset);
        const int32_t out = log.attach(m, 0);
        const int32_t err = log.attach(m, 1);
        log.clear();
        deliver(m, 2, c.x);
        const std::vector<TTapEvent> expected{{out, 0, c.q}, {err, 0, c.q - c.x}};
        EXPECT_EQ(log.events(), expected) << c.step << " " << c.offset << " " << c.x;
    }
}

// --- Frequency divider ------------------------------------------------------------------

TEST_F(EventLogic, DividerPassesEveryNthPositiveEvent) {
    KSModul* m = add(0, 134);
    const float n = 2.5f, w = 0.0f;
    feedPort(m, 0, &n);
    feedPort(m, 1, &w);
    const int32_t tap = log.attach(m, 0);
    for (int i = 1; i <= 6; ++i) {
        deliver(m, 2, static_cast<float>(i));
        deliver(m, 2, 0.0f); // not counted
    }
    // Width 0: the pulse closes at the next positive event.
    EXPECT_EQ(log.values(tap), (std::vector<float>{2.0f, 0.0f, 4.0f, 0.0f, 6.0f}));
}

// N = 4, W = 0.5: the output opens on the 4th event and closes two events later.
TEST_F(EventLogic, DividerClosesThePulseAfterItsWidth) {
    KSModul* m = add(0, 134);
    const float n = 4.0f, w = 0.5f;
    feedPort(m, 0, &n);
    feedPort(m, 1, &w);
    const int32_t tap = log.attach(m, 0);
    std::vector<float> after;
    for (int i = 1; i <= 8; ++i) {
        deliver(m, 2, 1.0f);
        after.push_back(word(m, 0));
    }
    EXPECT_EQ(after, (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 1}));
    EXPECT_EQ(log.values(tap), (std::vector<float>{1, 0, 1}));
}

TEST_F(EventLogic, DividerResetClosesAndLetsTheNextEventPass) {
    KSModul* m = add(0, 134);
    const float n = 3.0f, w = 1.0f;
    feedPort(m, 0, &n);
    feedPort(m, 1, &w);
    const int32_t tap = log.attach(m, 0);
    deliver(m, 3, 1.0f); // output already 0: nothing sent
    deliver(m, 2, 0.7f); // passes at once
    deliver(m, 2, 1.0f);
    deliver(m, 3, 1.0f); // closes the open output
    deliver(m, 2, 0.9f);
    EXPECT_EQ(log.values(tap), (std::vector<float>{0.7f, 0.0f, 0.9f}));
}

TEST_F(EventLogic, DividerIgnoresEventsDuringInitialValues) {
    KSModul* m = add(0, 134);
    const float n = 1.0f, w = 0.5f;
    feedPort(m, 0, &n);
    feedPort(m, 1, &w);
    const int32_t tap = log.attach(m, 0);
    {
        TInitialValuesScope initial;
        deliver(m, 2, 1.0f);
        deliver(m, 3, 1.0f);
    }
    EXPECT_TRUE(log.values(tap).empty());
    deliver(m, 2, 1.0f); // N = 1: every event passes
    EXPECT_EQ(log.values(tap), (std::vector<float>{1.0f}));
}

// --- Counting ----------------------------------------------------------------------------

TEST_F(EventLogic, AccumulatorAndCounter) {
    KSModul* acc = add(0, 179);
    deliver(acc, 1, 1.5f); // "In"
    deliver(acc, 1, 2.0f);
    EXPECT_EQ(word(acc, 0), 3.5f);
    deliver(acc, 0, -1.0f); // "Set"
    deliver(acc, 1, 0.25f);
    EXPECT_EQ(word(acc, 0), -0.75f);

    KSModul* cnt = add(0, 180);
    const int32_t tap = log.attach(cnt, 0);
    deliver(cnt, 1, 1.0f);      // up
    deliver(cnt, 1, 0.0f);      // not positive
    deliver(cnt, 1, kNegZero);  // not positive
    deliver(cnt, 2, 0.5f);      // down
    deliver(cnt, 2, 0.5f);      // down
    deliver(cnt, 0, 10.0f);     // set
    deliver(cnt, 1, kDenormal); // up
    EXPECT_EQ(log.values(tap), (std::vector<float>{1, 0, -1, 10, 11}));
}

// --- Voice handling ----------------------------------------------------------------------

class EventVoices : public EventLogic {
  protected:
    void SetUp() override {
        EventLogic::SetUp();
        instrument = addInstrument();
        instrument->ownInstr()->setVoices(4);
    }
    KSModul* instrument = nullptr;
};

TEST_F(EventVoices, CombinerSendsEveryVoiceToAllTargetVoices) {
    KSModul* m = add(0, 70, instrument);
    ASSERT_EQ(m->run->voiceCount, 4);
    const int32_t tap = log.attach(m, 0, 3);
    deliver(m, 0, 0.5f, 2);
    const std::vector<TTapEvent> expected{{tap, 0, 0.5f}, {tap, 1, 0.5f}, {tap, 2, 0.5f}};
    EXPECT_EQ(log.events(), expected);
    EXPECT_EQ(word(m, 0, 0), 0.5f);
}

TEST_F(EventVoices, SelectMaxFollowsTheHighestActiveVoice) {
    KSModul* m = add(0, 71, instrument);
    const int32_t tap = log.attach(m, 0);
    constexpr int32_t kIn = 0, kGate = 1;
    deliver(m, kIn, 60.0f, 0);  // no active voice beats it: sent
    deliver(m, kGate, 1.0f, 0); // sends 60
    deliver(m, kIn, 64.0f, 1);  // higher: sends 64
    deliver(m, kGate, 1.0f, 1); // sends 64 again (nothing beats it)
    deliver(m, kIn, 62.0f, 2);  // 64 is higher: nothing
    deliver(m, kGate, 1.0f, 2); // 64 is higher: nothing
    deliver(m, kIn, 50.0f, 1);  // the leader lowers its value: output stays
    EXPECT_EQ(log.values(tap), (std::vector<float>{60, 60, 64, 64}));
    EXPECT_EQ(word(m, 0), 64.0f);
    deliver(m, kGate, 0.0f, 0); // a gate-off sends the maximum of the active voices
    EXPECT_EQ(log.values(tap).back(), 62.0f);
    deliver(m, kGate, 0.0f, 2);
    deliver(m, kGate, 0.0f, 1);
    // The last gate-off leaves no active voice: nothing more is sent.
    EXPECT_EQ(log.values(tap), (std::vector<float>{60, 60, 64, 64, 62, 50}));
}

TEST_F(EventVoices, SelectMinMirrorsSelectMaxAndIgnoresInitialGates) {
    KSModul* m = add(0, 72, instrument);
    const int32_t tap = log.attach(m, 0);
    deliver(m, 0, 5.0f, 0);
    deliver(m, 1, 1.0f, 0);
    deliver(m, 0, 3.0f, 1);
    deliver(m, 1, 1.0f, 1);
    deliver(m, 0, 4.0f, 3); // 3 is lower
    {
        TInitialValuesScope initial;
        deliver(m, 1, 0.0f); // every voice: dropped
    }
    deliver(m, 1, 0.0f, 1);
    EXPECT_EQ(log.values(tap), (std::vector<float>{5, 5, 3, 3, 5}));
}

} // namespace
