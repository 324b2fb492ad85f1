// Event modules with a time base (timer, event delay, hold), the audio-to-event
// converters and the smoothers, run sample by sample through the engine.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/initialvalues.h"
#include "engine/routines.h"
#include "fixture.h"
#include "test_eventlogic_tap.h"

namespace {

class EventTiming : public ModuleRig {
  protected:
    // Runs sample by sample until the tap has received `count` events; the number of
    // samples run, or -1 after `limit`.
    int32_t samplesUntil(int32_t tap, size_t count, int32_t limit) {
        for (int32_t n = 1; n <= limit; ++n) {
            run(1);
            if (log.values(tap).size() >= count) return n;
        }
        return -1;
    }

    TEventLog log;
};

constexpr float kNegZero = -0.0f;
const float kDenormal = std::numeric_limits<float>::denorm_min();

// Events 100 ms apart (4410 samples at 44100 Hz) give T = 100 ms and F = 10 Hz.
TEST_F(EventTiming, TimerMeasuresTheTimeBetweenPositiveEvents) {
    KSModul* m = add(0, 139);
    deliver(m, 0, 1.0f); // starts the measurement
    const int32_t t = log.attach(m, 0);
    const int32_t f = log.attach(m, 1);
    run(4410);
    deliver(m, 0, 0.0f); // not positive: ignored
    deliver(m, 0, 1.0f);
    ASSERT_EQ(log.events().size(), 2u);
    EXPECT_EQ(log.events()[0].tap, t); // T first
    EXPECT_NEAR(log.events()[0].value, 100.0, 1e-3);
    EXPECT_EQ(log.events()[1].tap, f);
    EXPECT_NEAR(log.events()[1].value, 10.0, 1e-4);
    // Two events in one sample: T = 0 and no F.
    deliver(m, 0, 1.0f);
    EXPECT_EQ(log.values(t).back(), 0.0f);
    EXPECT_EQ(log.values(f).size(), 1u);
    {
        TInitialValuesScope initial;
        run(10);
        deliver(m, 0, 1.0f); // dropped: the count goes on
    }
    run(431);
    deliver(m, 0, 1.0f);
    EXPECT_NEAR(log.values(t).back(), 441 * 1000.0 / 44100.0, 1e-4);
}

// The value goes out at the first sample n whose elapsed time n * 1000/fs exceeds the
// delay; a second event before then replaces the first.
TEST_F(EventTiming, EventDelaySendsOnlyTheLastPendingEvent) {
    KSModul* m = add(0, 53);
    const float delay = 10.01f; // ms; 441 samples are 10.0 ms
    feedPort(m, 0, &delay);
    const int32_t tap = log.attach(m, 0);
    int32_t expected = 1;
    while (expected * 1000.0 / 44100.0 <= delay)
        ++expected;
    ASSERT_EQ(expected, 442);
    deliver(m, 1, 0.3f);
    run(200);
    deliver(m, 1, 0.6f); // restarts the time
    EXPECT_EQ(samplesUntil(tap, 1, 1000), expected);
    EXPECT_EQ(log.values(tap), (std::vector<float>{0.6f}));
    run(2000);
    EXPECT_EQ(log.values(tap).size(), 1u);
    // A delay of 0 waits one sample.
    const float none = 0.0f;
    feedPort(m, 0, &none);
    deliver(m, 1, 0.9f);
    EXPECT_EQ(samplesUntil(tap, 2, 10), 1);
}

// Hold: control ticks every 221 samples at 44100 Hz and 200 Hz control rate; the
// output drops to 0 at the first tick whose elapsed time exceeds the hold time.
TEST_F(EventTiming, HoldDropsTheGateAfterTheHoldTime) {
    KSModul* m = add(0, 198);
    const float hold = 12.0f; // ms: 3 ticks of 5 ms exceed it
    feedPort(m, 1, &hold);
    run(1); // the first sample runs a control tick
    const int32_t tap = log.attach(m, 0);
    deliver(m, 0, kNegZero); // ignored
    deliver(m, 0, 0.8f);
    EXPECT_EQ(log.values(tap), (std::vector<float>{0.8f}));
    run(221 * 2); // two ticks: 10 ms
    EXPECT_EQ(word(m, 0), 0.8f);
    run(221); // third tick: 15 ms > 12 ms
    EXPECT_EQ(log.values(tap), (std::vector<float>{0.8f, 0.0f}));
    run(221 * 4);
    EXPECT_EQ(log.values(tap).size(), 2u);
}

TEST_F(EventTiming, AudioToEventSendsEveryControlTick) {
    KSModul* m = add(0, 193);
    float x = 0.25f;
    feedPort(m, 0, &x);
    const int32_t tap = log.attach(m, 0);
    run(1);
    x = 0.5f;
    run(221); // the next tick is the 222nd sample
    run(1);
    EXPECT_EQ(log.values(tap), (std::vector<float>{0.25f, 0.5f}));
}

// "A to E Trig" and "A to Gate" see a rise only when the clock's pattern turns
// positive: -0.0 to +0.0 is no rise, +0.0 to the smallest denormal is one.
TEST_F(EventTiming, TriggerAndGateConvertersUseTheBitTest) {
    KSModul* trig = add(0, 99);
    KSModul* gate = add(0, 108);
    float c = 0.0f, in = 0.0f;
    feedPort(trig, 0, &c);
    feedPort(trig, 1, &in);
    feedPort(gate, 0, &c);
    feedPort(gate, 1, &in);
    const int32_t t = log.attach(trig, 0);
    const int32_t g = log.attach(gate, 0);
    const float clock[] = {kNegZero, 0.0f, kDenormal, 1.0f, 0.0f, -1.0f, 2.0f, kNegZero};
    for (int i = 0; i < 8; ++i) {
        c = clock[i];
        in = static_cast<float>(i + 1);
        run(1);
    }
    EXPECT_EQ(log.values(t), (std::vector<float>{3.0f, 7.0f}));
    EXPECT_EQ(log.values(g), (std::vector<float>{3.0f, 0.0f, 7.0f, 0.0f}));
}

// At fs = 32768 Hz and F = 512 Hz the phase moves 1/32 per sample, exactly: it first
// passes 1 at sample 33, then every 64 samples.
TEST_F(EventTiming, PeriodicConverterSendsAtItsRate) {
    setEngineSampleRate(32768.0f);
    KSModul* m = add(0, 112);
    const float f = 512.0f;
    float in = 0.0f;
    feedPort(m, 0, &f);
    feedPort(m, 1, &in);
    const int32_t tap = log.attach(m, 0);
    std::vector<int32_t> at;
    for (int32_t n = 1; n <= 200; ++n) {
        in = static_cast<float>(n);
        run(1);
        if (log.values(tap).size() > at.size()) at.push_back(n);
    }
    EXPECT_EQ(at, (std::vector<int32_t>{33, 97, 161}));
    EXPECT_EQ(log.values(tap), (std::vector<float>{33, 97, 161}));
}

// Event to audio: at fs = 32000 Hz and T = 1 ms a jump of 1 takes 32 steps of 1/32.
TEST_F(EventTiming, EventSmootherGlidesToTheTarget) {
    setEngineSampleRate(32000.0f);
    KSModul* m = add(0, 167);
    m->run->paramB = 1.0f;
    deliver(m, 0, 1.0f);
    run(16);
    EXPECT_FLOAT_EQ(word(m, 0), 0.5f);
    run(24);
    EXPECT_EQ(word(m, 0), 1.0f);
    EXPECT_EQ(word(m, 2), 0.0f); // step cleared once the target was passed
    deliver(m, 0, 0.0f);         // and down again
    run(8);
    EXPECT_FLOAT_EQ(word(m, 0), 0.75f);
    m->run->paramB = 0.0f; // no time: the level jumps
    deliver(m, 0, -2.0f);
    EXPECT_EQ(word(m, 0), -2.0f);
}

// Audio to event at the control rate: 200 Hz, T = 20 ms: steps of a quarter of the
// distance per tick. The first tick after compile jumps to the input.
TEST_F(EventTiming, ControlSmootherStepsPerTickAndJumpsWhenOff) {
    KSModul* m = add(0, 168);
    m->run->paramA = 1.0f;
    m->run->paramB = 20.0f;
    float x = 2.0f;
    feedPort(m, 0, &x);
    const int32_t tap = log.attach(m, 0);
    run(1);
    EXPECT_EQ(log.values(tap), (std::vector<float>{2.0f}));
    x = 3.0f;
    run(221 * 6);
    // The step, 0.25 up to float rounding, lands on the target at the fourth tick
    // or is clamped there at the fifth.
    const std::vector<float> sent = log.values(tap);
    ASSERT_GE(sent.size(), 5u);
    const float glide[] = {2.25f, 2.5f, 2.75f, 3.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(sent[i + 1], glide[i], 1e-5) << i;
    EXPECT_EQ(sent.back(), 3.0f);
    EXPECT_EQ(word(m, 2), 0.0f); // the step is cleared at the target
    const size_t count = sent.size();
    run(221 * 3);
    EXPECT_EQ(log.values(tap).size(), count); // nothing more while it rests
    log.clear();
    m->run->paramA = 0.0f; // smoothing off
    x = -1.0f;
    run(221 * 2);
    EXPECT_EQ(log.values(tap), (std::vector<float>{-1.0f}));
}

} // namespace
