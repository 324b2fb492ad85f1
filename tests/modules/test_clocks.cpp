// Clock sources against the engine's time base: the Clock Osc's edges counted in
// samples, the tempo-clock sources "1/96" and "Sync" on the ticks of the 24-per-
// quarter-note clock, and the "Start" sources on clock start and stop. Expected sample
// positions are worked out from fs, the frequency and the tempo in the comments.
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "engine/dispatch.h"
#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "fixture.h"
#include "mod/instr.h"
#include "test_eventlogic_tap.h"

namespace {

constexpr float kNegZero = -0.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// (sample number counted from 1, value) of one event.
using TEdge = std::pair<int64_t, float>;

class Clocks : public ModuleRig {
  protected:
    // Runs `samples` samples one at a time and returns the events the tap received,
    // numbered by the sample (1-based, counting on from `first`) that sent them.
    std::vector<TEdge> edges(int32_t tap, int64_t samples, int64_t first = 1) {
        std::vector<TEdge> seen;
        size_t logged = log.events().size();
        for (int64_t s = 0; s < samples; ++s) {
            run(1);
            const std::vector<TTapEvent>& e = log.events();
            for (; logged < e.size(); ++logged)
                if (e[logged].tap == tap) seen.emplace_back(first + s, e[logged].value);
        }
        return seen;
    }

    TEventLog log;
};

// --- Clock Osc ---------------------------------------------------------------------

class ClockOsc : public Clocks {
  protected:
    KSModul* clockOsc(const float* amplitude) {
        KSModul* m = add(0, 164);
        if (!m || !m->run) return m;
        feed(m, "W", &width);
        if (amplitude) feed(m, "A", amplitude);
        tap = log.attach(m, 0);
        return m;
    }
    float width = 0.0f;
    float amplitude = 0.75f;
    int32_t tap = -1;
};

struct PeriodCase {
    float hz;
    float width;
    int64_t fallAfterRise; // samples from a rising edge to its falling edge
};

// At fs = 32768 the increment for 2 Hz is 2 x 2/32768 = 2^-13 and every phase value is
// a multiple of it, exact in a float. The phase starts at 0, so it first passes 1 at
// sample 8193 (phase 8193/8192), wraps to -8191/8192 and passes 1 again 16384 samples
// later: a period of fs/F samples. After the rise the phase passes W = w at the first
// m with -8191/8192 + m/8192 > w: m = 8192 for w = 0, 4096 for -0.5, 12288 for 0.5, and
// 1 for -1 (the very next sample).
TEST_F(ClockOsc, EdgesAtExactSamplesForFrequencyAndWidth) {
    const PeriodCase cases[] = {
        {2.0f, 0.0f, 8192},  {-2.0f, 0.0f, 8192}, {2.0f, -0.5f, 4096},
        {2.0f, 0.5f, 12288}, {2.0f, -1.0f, 1},
    };
    setEngineSampleRate(32768.0f);
    for (const PeriodCase& c : cases) {
        KSModul* m = clockOsc(&amplitude);
        ASSERT_NE(m, nullptr);
        width = c.width;
        send(m, "F", c.hz);
        std::vector<TEdge> expected;
        for (int64_t k = 0; k < 3; ++k) {
            expected.emplace_back(8193 + 16384 * k, 0.75f);
            expected.emplace_back(8193 + 16384 * k + c.fallAfterRise, 0.0f);
        }
        EXPECT_EQ(edges(tap, 8193 + 3 * 16384 - 1), expected) << c.hz << " Hz, W " << c.width;
        ens.top()->deleteChild(m);
    }
}

// At 44100 Hz, 2 Hz is a period of 22050 samples; the float phase lets single periods
// wander by a few samples but not drift. The first rise comes half a period after "F".
TEST_F(ClockOsc, TwoHertzAt44100RisesEvery22050Samples) {
    KSModul* m = clockOsc(&amplitude);
    ASSERT_NE(m, nullptr);
    send(m, "F", 2.0f);
    std::vector<int64_t> rises;
    for (const TEdge& e : edges(tap, 11025 + 4 * 22050 + 100))
        if (e.second != 0.0f) rises.push_back(e.first);
    ASSERT_EQ(rises.size(), 5u);
    EXPECT_NEAR(static_cast<double>(rises[0]), 11025.0, 5.0);
    for (size_t i = 1; i < rises.size(); ++i)
        EXPECT_NEAR(static_cast<double>(rises[i] - rises[i - 1]), 22050.0, 5.0) << i;
    EXPECT_NEAR(static_cast<double>(rises[4] - rises[0]), 4 * 22050.0, 5.0);
}

// A frequency above fs/2 is capped at an increment of 1: the phase goes 1, 2 -> 0, 1,
// 2 -> 0 ..., a rise every second sample from sample 2 and a fall in between.
TEST_F(ClockOsc, FrequencyAboveHalfTheRateIsCappedAtTwoSamplesPerPeriod) {
    for (const float hz : {30000.0f, -1e30f, kInf}) {
        KSModul* m = clockOsc(&amplitude);
        ASSERT_NE(m, nullptr);
        send(m, "F", hz);
        const std::vector<TEdge> expected{{2, 0.75f}, {3, 0.0f},  {4, 0.75f},
                                          {5, 0.0f},  {6, 0.75f}, {7, 0.0f}};
        EXPECT_EQ(edges(tap, 7), expected) << hz;
        ens.top()->deleteChild(m);
    }
}

// A positive "Snc" sends a rise at once and restarts the period from phase -1: at
// fs = 32768 and 2 Hz the next rise is 16385 samples later (-1 + m/8192 > 1), the fall
// 8193 later. Zero, -0.0 and negative "Snc" values change nothing.
TEST_F(ClockOsc, PositiveSyncRestartsThePeriodWithARise) {
    setEngineSampleRate(32768.0f);
    KSModul* m = clockOsc(&amplitude);
    ASSERT_NE(m, nullptr);
    send(m, "F", 2.0f);
    EXPECT_TRUE(edges(tap, 1000).empty());
    for (const float ignored : {0.0f, kNegZero, -2.0f})
        send(m, "Snc", ignored);
    EXPECT_TRUE(log.events().empty());
    send(m, "Snc", 1.0f);
    EXPECT_EQ(log.values(tap), (std::vector<float>{0.75f}));
    log.clear();
    const std::vector<TEdge> expected{{1000 + 8193, 0.0f}, {1000 + 16385, 0.75f}};
    EXPECT_EQ(edges(tap, 16385, 1001), expected);
}

// With "A" unwired every edge carries 0.0, so after a rise "Out" is 0 and no fall is
// sent: one event per period (fs = 32768, 2 Hz: samples 8193 and 24577).
TEST_F(ClockOsc, UnwiredAmplitudeSendsOnlyZeroRises) {
    setEngineSampleRate(32768.0f);
    KSModul* m = clockOsc(nullptr);
    ASSERT_NE(m, nullptr);
    send(m, "F", 2.0f);
    const std::vector<TEdge> expected{{8193, 0.0f}, {24577, 0.0f}};
    EXPECT_EQ(edges(tap, 40000), expected);
}

// Until "F" arrives (the compile's initial 0.0 included) the clock stands; a NaN
// frequency stops it as well instead of spoiling the phase.
TEST_F(ClockOsc, StandsWithoutAFrequency) {
    KSModul* m = clockOsc(&amplitude);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(edges(tap, 50000).empty());
    send(m, "F", 30000.0f);
    EXPECT_EQ(edges(tap, 2).size(), 1u);
    send(m, "F", kNaN);
    const float phase = m->run->out(0, 1);
    EXPECT_TRUE(edges(tap, 50000).empty());
    EXPECT_EQ(m->run->out(0, 1), phase);
}

// --- Tempo-clock sources -------------------------------------------------------------

class TempoClock : public Clocks {
  protected:
    // A clock-list source with parameter A = a.
    KSModul* source(int32_t type, float a) {
        KSModul* m = add(1, type);
        if (!m || !m->run) return m;
        m->run->paramA = a;
        return m;
    }
};

struct TempoCase {
    float fs;
    float tempo;
    float controlRate;
    double interval; // samples per tick: fs / (tempo x 24 / 60) = fs / (0.4 x tempo)
};

// Clock start sets the phase to 1.0, so tick j falls on the first sample s with
// s x 0.4 tempo/fs > j, i.e. s = floor(j x interval) + 1: 1, 919, 1838, 2757 at 120
// beats per minute and 44100 Hz (interval 918.75). Over floor((K - 0.5) x interval) + 1
// samples there are exactly K ticks, whatever the control rate; "1/96" sends A on each.
TEST_F(TempoClock, OneNinetySixSendsOnEveryTick) {
    const TempoCase cases[] = {
        {44100.0f, 120.0f, 200.0f, 918.75},  {44100.0f, 120.0f, 25.0f, 918.75},
        {44100.0f, 120.0f, 1600.0f, 918.75}, {44100.0f, 90.0f, 100.0f, 1225.0},
        {88200.0f, 120.0f, 400.0f, 1837.5},  {22050.0f, 60.0f, 50.0f, 918.75},
    };
    KSModul* m = source(18, 0.5f);
    ASSERT_NE(m, nullptr);
    const int32_t tap = log.attach(m, 0);
    for (const TempoCase& c : cases) {
        setEngineSampleRate(c.fs);
        setEngineControlRate(c.controlRate);
        setEngineTempo(c.tempo);
        log.clear();
        engine.clockStart();
        constexpr int64_t kTicks = 40;
        const auto samples = static_cast<int64_t>(std::floor((kTicks - 0.5) * c.interval)) + 1;
        const std::vector<TEdge> seen = edges(tap, samples);
        ASSERT_EQ(seen.size(), static_cast<size_t>(kTicks)) << c.fs << " Hz, " << c.tempo;
        for (const TEdge& e : seen)
            EXPECT_EQ(e.second, 0.5f);
        // Where j x interval is whole the tick sits on a tie that float rounding
        // decides, so only tick 0 and the ticks between samples are pinned.
        for (int64_t j = 0; j < 3; ++j) {
            const double at = j * c.interval;
            if (j > 0 && at == std::floor(at)) continue;
            EXPECT_EQ(seen[j].first, static_cast<int64_t>(std::floor(at)) + 1)
                << c.fs << " Hz, " << c.tempo << " bpm, tick " << j;
        }
        engine.clockStop();
    }
    // 120 beats per minute at 44100 Hz: 48 ticks per second after the one at start.
    setEngineSampleRate(44100.0f);
    setEngineTempo(120.0f);
    log.clear();
    engine.clockStart();
    run(44100 + 459);
    EXPECT_EQ(log.values(tap).size(), 49u);
}

struct SyncCase {
    int32_t period;
    int32_t pulse;
    std::vector<std::pair<int32_t, float>> sends; // (tick from 0, value) over 13 ticks
};

// Ticks delivered one by one (external sync). A pulse of A opens at every multiple of
// the period and closes pulse-length ticks later; a pulse length of 0 or one not below
// the period never closes it. A period below 1 behaves like 1.
TEST_F(TempoClock, SyncPulsesByPeriodAndPulseLength) {
    const SyncCase cases[] = {
        {6, 3, {{0, 0.5f}, {3, 0}, {6, 0.5f}, {9, 0}, {12, 0.5f}}},
        {6, 0, {{0, 0.5f}, {6, 0.5f}, {12, 0.5f}}},
        {6, 6, {{0, 0.5f}, {6, 0.5f}, {12, 0.5f}}},
        {6, 9, {{0, 0.5f}, {6, 0.5f}, {12, 0.5f}}},
        {12, 6, {{0, 0.5f}, {6, 0}, {12, 0.5f}}},
        {2,
         1,
         {{0, 0.5f},
          {1, 0},
          {2, 0.5f},
          {3, 0},
          {4, 0.5f},
          {5, 0},
          {6, 0.5f},
          {7, 0},
          {8, 0.5f},
          {9, 0},
          {10, 0.5f},
          {11, 0},
          {12, 0.5f}}},
        {1,
         0,
         {{0, 0.5f},
          {1, 0.5f},
          {2, 0.5f},
          {3, 0.5f},
          {4, 0.5f},
          {5, 0.5f},
          {6, 0.5f},
          {7, 0.5f},
          {8, 0.5f},
          {9, 0.5f},
          {10, 0.5f},
          {11, 0.5f},
          {12, 0.5f}}},
        {0,
         0,
         {{0, 0.5f},
          {1, 0.5f},
          {2, 0.5f},
          {3, 0.5f},
          {4, 0.5f},
          {5, 0.5f},
          {6, 0.5f},
          {7, 0.5f},
          {8, 0.5f},
          {9, 0.5f},
          {10, 0.5f},
          {11, 0.5f},
          {12, 0.5f}}},
    };
    engine.setExternalSync(true);
    for (const SyncCase& c : cases) {
        KSModul* m = source(21, 0.5f);
        ASSERT_NE(m, nullptr);
        m->syncPeriod = c.period;
        m->syncPulse = c.pulse;
        const int32_t tap = log.attach(m, 0);
        engine.clockStart();
        std::vector<std::pair<int32_t, float>> seen;
        for (int32_t t = 0; t < 13; ++t) {
            log.clear();
            engine.clockTick();
            for (const float v : log.values(tap))
                seen.emplace_back(t, v);
        }
        EXPECT_EQ(seen, c.sends) << "period " << c.period << ", pulse " << c.pulse;
        engine.clockStop();
        log.clear();
        ens.top()->deleteChild(m);
    }
}

// The period is read every tick. Shortened below the running count (12 -> 4 after 8
// ticks) the counter wraps at the next tick, so the next pulse opens one tick later
// and then every 4 ticks, instead of never.
TEST_F(TempoClock, SyncFollowsAPeriodChangeWhileRunning) {
    engine.setExternalSync(true);
    KSModul* m = source(21, 1.0f);
    ASSERT_NE(m, nullptr);
    const int32_t tap = log.attach(m, 0);
    engine.clockStart();
    for (int i = 0; i < 8; ++i)
        engine.clockTick(); // counter 8; A at tick 0, 0 at tick 6
    EXPECT_EQ(log.values(tap), (std::vector<float>{1, 0}));
    m->syncPeriod = 4;
    log.clear();
    std::vector<int32_t> opened;
    for (int32_t t = 8; t < 18; ++t) {
        engine.clockTick();
        if (!log.values(tap).empty()) opened.push_back(t);
        log.clear();
    }
    EXPECT_EQ(opened, (std::vector<int32_t>{9, 13, 17}));
}

// On the engine's own clock at 120 beats per minute and 44100 Hz (ticks at samples 1,
// 919, 1838, 2757): clock stop sends 0 from every clock source whose output is not 0
// and restarts "Sync"'s period, nothing is sent while stopped, and the next start opens
// a new pulse on its first tick.
TEST_F(TempoClock, StopClosesOpenOutputsAndRestartsTheSyncPeriod) {
    KSModul* sync = source(21, 0.5f);
    KSModul* tick = source(18, 0.25f);
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(tick, nullptr);
    sync->syncPeriod = 6;
    sync->syncPulse = 3;
    const int32_t syncTap = log.attach(sync, 0);
    const int32_t tickTap = log.attach(tick, 0);

    engine.clockStart();
    run(919); // ticks 0 and 1: Sync opens, counter 2
    engine.clockStop();
    run(5000);
    EXPECT_EQ(log.values(syncTap), (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(log.values(tickTap), (std::vector<float>{0.25f, 0.25f, 0.0f}));

    log.clear();
    engine.clockStart();
    run(2757);          // ticks 0 .. 3: Sync opens anew and closes at tick 3
    engine.clockStop(); // Sync's output is 0 already: only "1/96" is closed
    EXPECT_EQ(log.values(syncTap), (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(log.values(tickTap), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.0f}));
}

// "Start" sources (1.19 and 1.20) listen to the clock: start sends each one's A, stop
// sends 0; a second start or stop in a row does nothing. Clock-list sources do not
// listen: start alone sends nothing from them.
TEST_F(TempoClock, StartSourcesFollowClockStartAndStop) {
    KSModul* node = addInstrument();
    ASSERT_NE(node, nullptr);
    KInstr* instr = node->ownInstr();
    ASSERT_NE(instr, nullptr);
    const int32_t listenersBefore = engine.clockListenerCount();
    KSModul* tick = source(18, 1.0f);
    ASSERT_NE(tick, nullptr);
    const float values[] = {0.7f, -2.0f};
    KSModul* starts[2] = {};
    for (int32_t i = 0; i < 2; ++i) {
        KSModul* m = starts[i] = add(1, 19 + i, node);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->run, nullptr);
        // Enter it as its instrument does, once, whether or not compile already did.
        if (engine.clockListenerCount() == listenersBefore + i) registerDispatch(*instr, *m->run);
        ASSERT_EQ(engine.clockListenerCount(), listenersBefore + i + 1);
        m->run->paramA = values[i];
    }
    // Taps last: a structure change rebuilds the targets of every output.
    const int32_t tickTap = log.attach(tick, 0);
    const int32_t taps[2] = {log.attach(starts[0], 0), log.attach(starts[1], 0)};
    engine.clockStart();
    engine.clockStart();
    EXPECT_EQ(log.values(taps[0]), (std::vector<float>{0.7f}));
    EXPECT_EQ(log.values(taps[1]), (std::vector<float>{-2.0f}));
    EXPECT_TRUE(log.values(tickTap).empty());
    log.clear();
    engine.clockStop();
    engine.clockStop();
    EXPECT_EQ(log.values(taps[0]), (std::vector<float>{0.0f}));
    EXPECT_EQ(log.values(taps[1]), (std::vector<float>{0.0f}));
}

// A real wire from "Sync" (period 25 ticks) to a Clock Osc's "Snc": at 120 beats per
// minute and 44100 Hz the pulses open at ticks 0, 25 and 50, on samples 1,
// floor(25 x 918.75) + 1 = 22969 and floor(50 x 918.75) + 1 = 45938. Each restarts the
// 1 Hz oscillator with a rise; its own next rise (44100 samples after a restart) and
// its fall at W = 0.5 (33075 samples after) never come before the next restart, and
// the pulse's closing 0 is not a positive "Snc".
TEST_F(TempoClock, SyncPulsesRestartAWiredClockOsc) {
    KSModul* sync = source(21, 1.0f);
    KSModul* osc = add(0, 164);
    ASSERT_NE(sync, nullptr);
    ASSERT_NE(osc, nullptr);
    sync->syncPeriod = 25;
    sync->syncPulse = 3;
    {
        KChangeBracket bracket(&ens);
        ASSERT_TRUE(osc->in(inputNumber(osc, "Snc"))->connect(*sync->out(0)));
    }
    const float width = 0.5f;
    const float amplitude = 0.75f;
    feed(osc, "W", &width);
    feed(osc, "A", &amplitude);
    send(osc, "F", 1.0f);
    const int32_t tap = log.attach(osc, 0);
    engine.clockStart();
    const std::vector<TEdge> expected{{1, 0.75f}, {22969, 0.75f}, {45938, 0.75f}};
    EXPECT_EQ(edges(tap, 60000), expected);
}

} // namespace
