// Shared maths of the routines: table lookups, conversions, the noise register and
// event delivery.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engineconsts.h"
#include "engine/eventsend.h"
#include "engine/routines.h"
#include "modules/maths.h"

namespace {

// The fixture rebuilds the engine's constant tables before each test, because the table tests read
// gConsts directly and the conversions look values up in those tables.
class Maths : public ::testing::Test {
  protected:
    void SetUp() override { buildEngineTables(); }
};

// Entry 1200 holds 1 and every 60 entries double the value, so entries 0 through 2400 run from
// 2^-20 to 2^20; each slope is the step to the next entry, which lets slope i times a fraction in
// 0..1 interpolate linearly between entries i and i + 1.
TEST_F(Maths, ExpTableEntriesAndSlopes) {
    const KEngineConsts& c = gConsts;
    EXPECT_FLOAT_EQ(c.expTable[0], std::ldexp(1.0f, -20));
    EXPECT_FLOAT_EQ(c.expTable[1200], 1.0f);
    EXPECT_FLOAT_EQ(c.expTable[1260], 2.0f);
    EXPECT_FLOAT_EQ(c.expTable[2400], std::ldexp(1.0f, 20));
    for (int i : {1, 599, 1201, 1799, 2399}) {
        // For example, i = 599 must hold 2^((599 - 1200) / 60), which is about 2^-10.02.
        EXPECT_FLOAT_EQ(c.expTable[i], static_cast<float>(std::pow(2.0, (i - 1200) / 60.0))) << i;
        EXPECT_FLOAT_EQ(c.expSlope[i], c.expTable[i + 1] - c.expTable[i]) << i;
    }
}

// The table spans one cycle in 256 entries: entry 64 is the peak, 192 the trough and 32 is
// sin(pi/4). Entry 256 repeats the start, so an index such as 255.9 still has a right neighbour,
// and slope 256 equals slope 0.
TEST_F(Maths, SineTableEntriesAndSlopes) {
    const KEngineConsts& c = gConsts;
    EXPECT_EQ(c.sineTable[0], 0.0f);
    EXPECT_FLOAT_EQ(c.sineTable[64], 1.0f);
    EXPECT_FLOAT_EQ(c.sineTable[192], -1.0f);
    EXPECT_NEAR(c.sineTable[256], 0.0f, 1e-6);
    EXPECT_NEAR(c.sineTable[32], std::sqrt(0.5), 1e-6);
    EXPECT_FLOAT_EQ(c.sineSlope[10], c.sineTable[11] - c.sineTable[10]);
    EXPECT_EQ(c.sineSlope[256], c.sineSlope[0]);
    EXPECT_NEAR(sineLookup(32.5f), std::sin(32.5 * 2 * M_PI / 256), 1e-4);
    EXPECT_NEAR(sineLookup(255.9f), std::sin(255.9 * 2 * M_PI / 256), 1e-4);
}

// Both grids are read as rows of 11 entries (index 11 * row + column), so entry 120 is the last
// cell of an 11 by 11 grid.
TEST_F(Maths, FilterGridsHoldTheConstantData) {
    const KEngineConsts& c = gConsts;
    // Row 1.0 of the frequency grid is 2 sin(column pi / 20) up to column 9.
    for (int col = 0; col < 10; ++col)
        EXPECT_NEAR(c.filterFreqTable[110 + col], 2 * std::sin(col * M_PI / 20), 1e-5) << col;
    // These single cells are fixed data checked by value, not derived from a formula.
    EXPECT_FLOAT_EQ(c.filterFreqTable[11 * 3 + 8], 1.00275f);
    EXPECT_FLOAT_EQ(c.filterDampTable[0], 2.0f);
    EXPECT_FLOAT_EQ(c.filterDampTable[11 * 5 + 5], 0.89479f);
    EXPECT_FLOAT_EQ(c.filterDampTable[120], 1.0f);
}

// Pitch 69 gives 440 Hz and 12 steps double it; level is in dB, 10^(L/20); time T gives 0.001 *
// 10^(T/20) seconds, so 60 gives 1 s; rate is the inverse of that time, so 0 gives 1000.
TEST_F(Maths, ConversionsFollowTheirFormulas) {
    struct Case {
        const char* what;
        float got;
        double expected;
        double relTol;
    } cases[] = {
        {"pitch 69", pitchToHz(69), 440.0, 1e-5},
        {"pitch 81", pitchToHz(81), 880.0, 1e-5},
        {"pitch 60", pitchToHz(60), 440.0 * std::pow(2.0, -9 / 12.0), 1e-4},
        {"pitch 20.3", pitchToHz(20.3f), 440.0 * std::pow(2.0, (20.3 - 69) / 12), 1e-4},
        {"level 0", levelToAmp(0), 1.0, 1e-6},
        {"level -6", levelToAmp(-6), std::pow(10.0, -6 / 20.0), 1e-4},
        {"level -100", levelToAmp(-100), 1e-5, 1e-3},
        {"time 0", timeToSeconds(0), 0.001, 1e-4},
        {"time 20", timeToSeconds(20), 0.01, 1e-4},
        {"time 60", timeToSeconds(60), 1.0, 1e-4},
        {"time 80", timeToSeconds(80), 10.0, 1e-4},
        {"rate 0", timeToRate(0), 1000.0, 1e-4},
        {"rate 60", timeToRate(60), 1.0, 1e-4},
        {"rate 33.3", timeToRate(33.3f), 1000.0 * std::pow(10.0, -33.3 / 20), 1e-4},
    };
    // The tolerance scales with the expected value, so pitch 69 passes within about 0.0044 Hz of
    // 440.
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.expected, c.expected * c.relTol) << c.what;
}

// Below each table's range the lookups return exactly 0, not a tiny value: level -121 gives 0
// while -120.3 is still positive. Large inputs saturate at entry 2400, and NaN falls to 0.
TEST_F(Maths, LookupClampsAtBothEnds) {
    EXPECT_EQ(pitchToHz(-300), 0.0f);
    EXPECT_EQ(levelToAmp(-121), 0.0f);
    EXPECT_GT(levelToAmp(-120.3f), 0.0f);
    EXPECT_EQ(timeToRate(181), 0.0f);
    EXPECT_EQ(expLookup(2400.0f), std::ldexp(1.0f, 20));
    EXPECT_EQ(expLookup(1e30f), std::ldexp(1.0f, 20));
    EXPECT_EQ(expLookup(-1e30f), 0.0f);
    EXPECT_EQ(expLookup(NAN), 0.0f);
    // Truncation toward zero: just below 0 still interpolates from entry 0.
    EXPECT_NEAR(expLookup(-0.5f), gConsts.expTable[0] - 0.5f * gConsts.expSlope[0], 1e-12);
}

// Amplitude 0 and a negative frequency both yield -300, the same floor at which pitchToHz already
// returns 0. Amplitude 0.5 gives 20 log10(0.5), about -6.02 dB.
TEST_F(Maths, InverseConversions) {
    EXPECT_NEAR(ampToLevel(1.0f), 0.0f, 1e-6);
    EXPECT_NEAR(ampToLevel(0.5f), -6.0206f, 1e-3);
    EXPECT_EQ(ampToLevel(0.0f), -300.0f);
    EXPECT_NEAR(hzToPitch(440.0f), 69.0f, 1e-3);
    EXPECT_NEAR(hzToPitch(880.0f), 81.0f, 1e-3);
    EXPECT_EQ(hzToPitch(-1.0f), -300.0f);
}

// step updates the register in place and also returns a separate output word. The expected values
// are fixed results from kSeed with taps 5 and 6. bipolar maps the low 16 bits to -1 ... about +1
// in steps of 3.0518e-05, so 0 gives -1, and y, whose low 16 bits are 33027, gives about 0.008.
TEST(NoiseRegister, StepsMatchHandComputedValues) {
    uint32_t r = NoiseRegister::kSeed;
    const uint32_t x = NoiseRegister::step(r, 5);
    EXPECT_EQ(x, 0xAAD27AFFu);
    EXPECT_EQ(r, 0xD7D52A82u);
    EXPECT_EQ(r & 1u, 0u);
    NoiseRegister::step(r, 5);
    EXPECT_EQ(r, 0xEBEA9541u);

    uint32_t q = NoiseRegister::kSeed;
    const uint32_t y = NoiseRegister::step(q, 6);
    EXPECT_EQ(y, 0xAD118103u);
    EXPECT_NEAR(NoiseRegister::bipolar(y), 33027 * 3.0518e-05 - 1.0, 1e-6);
    EXPECT_EQ(NoiseRegister::bipolar(0), -1.0f);
    EXPECT_NEAR(NoiseRegister::bipolar(0xFFFF), 65535 * 3.0518e-05 - 1.0, 1e-6);
}

// A jump of n steps leaves the register as n single steps do, and the single steps'
// low bits are the bits 1 .. n of the register before the jump, for every length a
// jump may have, both taps and registers whose bits run out at either end.
TEST(NoiseRegister, JumpMatchesSingleSteps) {
    // The starting registers include a single bit at each end and all ones, so bits that run out
    // at either end are exercised.
    const uint32_t starts[] = {NoiseRegister::kSeed, 0x00000001u, 0x80000000u, 0xFFFFFFFFu,
                               0x12345678u};
    for (int32_t tap : {5, 6})
        for (uint32_t start : starts)
            for (int32_t n = 1; n <= NoiseRegister::kMaxJump; ++n) {
                SCOPED_TRACE(testing::Message()
                             << "tap " << tap << " start " << start << " n " << n);
                uint32_t stepped = start;
                // After j single steps, the low bit must equal bit j of the starting register, so
                // each step moves the register's bits one place toward bit 0.
                for (int32_t j = 1; j <= n; ++j) {
                    NoiseRegister::step(stepped, tap);
                    EXPECT_EQ(stepped & 1u, start >> j & 1u);
                }
                // A jump of n steps must land on exactly the register that n single steps reach,
                // for every n from 1 to kMaxJump.
                EXPECT_EQ(NoiseRegister::jump(start, tap, n), stepped);
            }
}

// ---- Event delivery --------------------------------------------------------------

// A hand-built record with its own storage.
struct TestRun {
    // run points into the vectors this object owns, and rt and tg point into routines and targets.
    // A copy would therefore keep using the original's storage. The voice stride equals the voice
    // count, and each voice has `words` state words.
    explicit TestRun(int voices, int eventOuts = 1, int words = 4)
        : state(static_cast<size_t>(words) * voices), counts(eventOuts, 0),
          routines(eventOuts, std::vector<TEventRoutine>(kMaxEventTargets)),
          targets(eventOuts, std::vector<KModRun*>(kMaxEventTargets)), rt(eventOuts),
          tg(eventOuts) {
        run.voiceCount = voices;
        run.voiceStride = voices;
        run.stateCount = words;
        run.state = state.data();
        run.eventOutputCount = eventOuts;
        run.eventTargetCount = counts.data();
        for (int k = 0; k < eventOuts; ++k) {
            rt[k] = routines[k].data();
            tg[k] = targets[k].data();
        }
        run.eventTargetRoutines = rt.data();
        run.eventTargets = tg.data();
    }
    // wire appends at slot counts[k] and then increments the count, so targets are called in
    // wiring order; each output takes at most kMaxEventTargets calls.
    void wire(int k, TestRun& target, TEventRoutine routine) {
        routines[k][counts[k]] = routine;
        targets[k][counts[k]] = &target.run;
        ++counts[k];
    }
    KModRun run{};
    std::vector<TWord> state;
    std::vector<int32_t> counts;
    std::vector<std::vector<TEventRoutine>> routines;
    std::vector<std::vector<KModRun*>> targets;
    std::vector<TEventRoutine*> rt;
    std::vector<KModRun**> tg;
};

// gLog records the calls of logA, logB and forward in the order they happen; each test clears it
// before sending.
std::vector<std::string> gLog;
TestRun* gForwarder = nullptr;

// Each entry holds the letter, the voice and the value truncated to an int, for example "A2:5".
void logA(KModRun*, int32_t v, float x) {
    gLog.push_back("A" + std::to_string(v) + ":" + std::to_string(int(x)));
}
void logB(KModRun*, int32_t v, float x) {
    gLog.push_back("B" + std::to_string(v) + ":" + std::to_string(int(x)));
}
// Stores and passes the value on, doubled, before returning.
void forward(KModRun* t, int32_t v, float x) {
    gLog.push_back("F" + std::to_string(v));
    // storeAndSend writes 2x into output word 0 of voice v and then sends it on from output 0. The
    // depth-first test reads this word back as 6.
    storeAndSend(t, 0, 0, v, 2 * x);
}

// A one-voice source calls each target once for every voice of that target, finishing one target
// before the next: six A calls, then four B calls. A six-voice source calls only voice 2, the
// voice it sent from.
TEST(SendEvent, MonoSourceReachesEveryVoicePolySourceOnlyItsOwn) {
    TestRun mono(1), poly(6), target(6), other(4);
    mono.wire(0, target, logA);
    mono.wire(0, other, logB);
    gLog.clear();
    sendEvent(&mono.run, 0, 0, 7);
    EXPECT_EQ(gLog, (std::vector<std::string>{"A0:7", "A1:7", "A2:7", "A3:7", "A4:7", "A5:7",
                                              "B0:7", "B1:7", "B2:7", "B3:7"}));

    poly.wire(0, target, logA);
    poly.wire(0, other, logB);
    gLog.clear();
    sendEvent(&poly.run, 0, 2, 5);
    EXPECT_EQ(gLog, (std::vector<std::string>{"A2:5", "B2:5"}));
}

// forward's own send reaches leaf before src moves on to its second target, so "A1:6" (the value 3
// doubled) comes before "B1:3".
TEST(SendEvent, DeliveryIsDepthFirstInWiringOrder) {
    TestRun src(2), fwd(2), leaf(2), last(2);
    src.wire(0, fwd, forward);
    src.wire(0, last, logB);
    fwd.wire(0, leaf, logA);
    gLog.clear();
    sendEvent(&src.run, 0, 1, 3);
    EXPECT_EQ(gLog, (std::vector<std::string>{"F1", "A1:6", "B1:3"}));
    EXPECT_EQ(fwd.run.out(1, 0), 6.0f) << "stored in the output word before sending";
}

// With no target wired, the count stays 0 and no routine runs.
TEST(SendEvent, UnwiredOutputSendsNothing) {
    TestRun src(1);
    gLog.clear();
    sendEvent(&src.run, 0, 0, 1);
    EXPECT_TRUE(gLog.empty());
}

// Routine 0 exists and can be called on any record; each listed number, including -1, has no
// routine.
TEST(RoutineRegistry, EventNumbering) {
    ASSERT_NE(eventRoutine(0), nullptr) << "0 is the routine that does nothing";
    TestRun t(1);
    eventRoutine(0)(&t.run, 0, 1.0f);
    for (int id : {1, 2, 146, 1000, -1})
        EXPECT_EQ(eventRoutine(id), nullptr) << id;
}

// The family is added without a guard and stays registered, which is why only unused numbers are
// bound. A lookup matches only when both group and type match.
TEST(RoutineRegistry, FamiliesBindTypes) {
    // Type 0.250 and event numbers 1 and 2 belong to nobody, so binding them here
    // cannot disturb the real families tested in this program.
    static const KRoutineBinding bindings[] = {
        {.group = 0, .type = 250},
    };
    static const KEventBinding events[] = {{2, logB}};
    static const KRoutineFamily family = {"test", bindings, 1, events, 1};
    addRoutineFamily(&family);
    EXPECT_EQ(findRoutines(0, 250), &bindings[0]);
    EXPECT_EQ(findRoutines(0, 251), nullptr);
    EXPECT_EQ(findRoutines(3, 250), nullptr);
    EXPECT_EQ(eventRoutine(2), nullptr) << "numbers 1 and 2 stay without a routine";
}

// While a guard lives, its family's bindings take precedence over earlier ones, and destroying the
// guard restores what was there before. The inner family binds no events, so event 43 stays logB
// until the outer guard ends.
TEST(RoutineRegistry, AddedFamiliesGiveBackWhatTheyCovered) {
    // Two stand-ins for the Sine (0.140) over the built-in one, the outer one also for
    // event routine 43; each guard takes back only its own family.
    const KRoutineBinding* builtIn = findRoutines(0, 140);
    const TEventRoutine builtInEvent = eventRoutine(43);
    ASSERT_NE(builtIn, nullptr);
    static const KRoutineBinding outer[] = {{.group = 0, .type = 140}};
    static const KEventBinding outerEvents[] = {{43, logB}};
    static const KRoutineFamily outerFamily = {"outer", outer, 1, outerEvents, 1};
    static const KRoutineBinding inner[] = {{.group = 0, .type = 140}};
    static const KRoutineFamily innerFamily = {"inner", inner, 1, nullptr, 0};
    {
        const KAddedRoutineFamily outerGuard(&outerFamily);
        {
            const KAddedRoutineFamily innerGuard(&innerFamily);
            EXPECT_EQ(findRoutines(0, 140), &inner[0]);
            EXPECT_EQ(eventRoutine(43), &logB);
        }
        EXPECT_EQ(findRoutines(0, 140), &outer[0]);
        EXPECT_EQ(eventRoutine(43), &logB);
    }
    EXPECT_EQ(findRoutines(0, 140), builtIn);
    EXPECT_EQ(eventRoutine(43), builtInEvent);
}

} // namespace
