// Compute buffer: countdowns, the tempo clock and the engine constants.
#include <cmath>

#include "enginefixture.h"

namespace {

using Timebase = EngineTest;

// Each derived word is compared with its defining expression within one part per million of the
// expected value, so the stored floats may round but must follow the sample rate, control rate and
// tempo set just above.
TEST(EngineConsts, WordsFollowRateControlRateAndTempo) {
    buildEngineTables();
    setEngineSampleRate(33075.0f);
    setEngineControlRate(200.0f);
    setEngineTempo(90.0f);
    const KEngineConsts& c = gConsts;
    const double fs = 33075.0;
    struct Case {
        const char* name;
        float got;
        double expected;
    } cases[] = {
        {"samplePeriod", c.samplePeriod, 1 / fs},
        {"twoPerSample", c.twoPerSample, 2 / fs},
        {"threePerSample", c.threePerSample, 3 / fs},
        {"fourPerSample", c.fourPerSample, 4 / fs},
        {"fivePerSample", c.fivePerSample, 5 / fs},
        {"sixPerSample", c.sixPerSample, 6 / fs},
        {"eightPerSample", c.eightPerSample, 8 / fs},
        {"msPerSample", c.msPerSample, 1000 / fs},
        {"angularPerSample", c.angularPerSample, 6.283 / fs},
        {"sineStepPerHz", c.sineStepPerHz, 256 / fs},
        {"controlPeriod", c.controlPeriod, 1 / 200.0},
        {"twoPerControl", c.twoPerControl, 2 / 200.0},
        {"sampleRate", c.sampleRate, fs},
        {"samplesPerMs", c.samplesPerMs, fs * 0.001},
        {"samplesPer100us", c.samplesPer100us, fs * 0.0001},
        {"clockIncrement", c.clockIncrement, 0.4 * 90 / fs},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(k.got, k.expected, std::abs(k.expected) * 1e-6) << k.name;
    EXPECT_EQ(c.controlReload, 165); // trunc(33075 / 200 = 165.375)
    // Both refresh reloads checked here equal the sample rate divided by 25: 33075 / 25 = 1323 and
    // 44100 / 25 = 1764.
    EXPECT_EQ(c.refreshReload, 1323);
    EXPECT_EQ(c.zeroSource, 0.0f);
    // c is a reference to gConsts, so the new reloads show through it without rereading; 44100 /
    // 100 gives 441.
    setEngineSampleRate(44100.0f);
    setEngineControlRate(100.0f);
    EXPECT_EQ(c.controlReload, 441);
    EXPECT_EQ(c.refreshReload, 1764);
}

TEST_F(Timebase, ControlAndRefreshRunEveryReloadPlusOneSamples) {
    KSModul* lfo = add(top, 0, 190);
    KSModul* lamp = add(top, 0, 152);
    forceSink(lfo);
    forceSink(lamp);
    KSModul* osc = add(top, 0, 140); // counts samples for the log
    forceSink(osc);
    ASSERT_EQ(gControlList.count, 1);
    ASSERT_EQ(gRefreshList.count, 1);
    // The log is reset after the modules are compiled and forced, so only runs made by the compute
    // calls below are counted.
    gTest = TestLog{};
    // Several buffers of odd lengths: the countdowns carry across buffers.
    for (int len : {100, 333, 1000, 2000})
        engine.computeBuffer(len);
    // Control every 442 samples from the first sample on (the control routine runs
    // before the audio list, so the sample count it sees is the samples done).
    EXPECT_EQ(gTest.controlAt, (std::vector<int>{0, 442, 884, 1326, 1768, 2210, 2652, 3094}));
    // The buffers add up to 100 + 333 + 1000 + 2000 = 3433 samples, so the next control run at
    // 3536 and the next refresh at 3530 fall past the end.
    EXPECT_EQ(gTest.refreshRuns, 2); // samples 0 and 1765 of 3433
}

TEST_F(Timebase, EmptyAudioListStillRunsClockAndCountdowns) {
    ASSERT_EQ(gAudioList.count, 0);
    // The tick count is read first rather than assumed to be zero.
    const int32_t before = gConsts.clockTicks;
    engine.computeBuffer(44100);
    // If each sample adds clockIncrement = 0.4 × tempo / rate to the count, one second of samples
    // at 120 bpm adds 0.4 × 120 = 48; the tolerance of one tick absorbs the rounding.
    EXPECT_NEAR(gConsts.clockTicks - before, 48, 1) << "48 ticks a second at 120 bpm";
    EXPECT_EQ(engine.silenced, 1) << "no Audio Out: the port writes silence";
}

TEST_F(Timebase, ClockStartTicksAtOnceAndRunsTheClockList) {
    KSModul* clock = add(top, 1, 18);
    { KChangeBracket br(&ens); }
    // Sources are computed only when they feed something; force it.
    forceSink(clock);
    ASSERT_EQ(gClockList.count, 1);
    engine.computeBuffer(1000);
    EXPECT_EQ(gTest.clockRuns, 0) << "stopped clock: ticks count, routines do not run";

    engine.clockStart();
    EXPECT_TRUE(engine.clockRunning());
    // Start sets the count to -1, so the first computed sample brings it to 0 and runs the clock
    // list at once.
    EXPECT_EQ(gConsts.clockTicks, -1);
    engine.computeBuffer(1);
    EXPECT_EQ(gTest.clockRuns, 1) << "the first sample after start ticks";
    EXPECT_EQ(gConsts.clockTicks, 0);
    engine.computeBuffer(44100);
    // About 49 runs: the tick at the first sample plus the 48 that one second of samples yields.
    EXPECT_NEAR(gTest.clockRuns, 49, 1);

    engine.clockStart(); // no effect while running
    EXPECT_NE(gConsts.clockTicks, -1);

    // The output is set by hand so the check below shows that stopping writes it back to 0.
    clock->run->out(0, 0) = 1.0f;
    engine.clockStop();
    EXPECT_FALSE(engine.clockRunning());
    EXPECT_EQ(clock->run->out(0, 0), 0.0f);
    EXPECT_EQ(gConsts.clockIncrement, 0.0f);
    const int runs = gTest.clockRuns;
    engine.computeBuffer(5000);
    EXPECT_EQ(gTest.clockRuns, runs);
    engine.clockStop(); // no effect while stopped
}

TEST_F(Timebase, ClockListenersSendParameterAOnStartAndZeroOnStop) {
    KSModul* start = add(top, 1, 1); // any source with an event output stands in
    KSModul* sum = add(top, 0, 6);
    ASSERT_TRUE(wire(start, 0, sum, 0));
    forceSink(sum);
    start->run->paramA = 3.0f;
    // Only registered listeners are told of start and stop; the event is delivered through the
    // source's wired event output.
    engine.registerClockListener(start->run);
    gTest.events.clear();
    engine.clockStart();
    EXPECT_EQ(start->run->out(0, 0), 3.0f);
    EXPECT_EQ(gTest.events, (std::vector<std::string>{"add1 6 0 3"}));
    gTest.events.clear();
    engine.clockStop();
    EXPECT_EQ(gTest.events, (std::vector<std::string>{"add1 6 0 0"}));
    // Removing the module unregisters it.
    engine.removeModule(*start);
    EXPECT_EQ(engine.clockListenerCount(), 0);
}

// With external sync the internal count stays put for a full second of samples; the setting is
// switched off again at the end of the test.
TEST_F(Timebase, ExternalSyncStopsInternalTicks) {
    engine.setExternalSync(true);
    const int32_t before = gConsts.clockTicks;
    engine.computeBuffer(44100);
    EXPECT_EQ(gConsts.clockTicks, before);
    engine.setExternalSync(false);
}

TEST_F(Timebase, PerModuleMeasurementRunsEachEntryForTheWholeBufferSilently) {
    KSModul* osc = add(top, 0, 140);
    forceSink(osc);
    engine.setUsageMeasuring(true);
    EXPECT_TRUE(engine.usageMeasuring());
    const int silencedBefore = engine.silenced;
    engine.computeBuffer(64);
    // One oscillator entry run for the whole 64-sample buffer leaves 64 in its output word, and
    // the silenced count rises by one.
    EXPECT_EQ(osc->run->out(0, 2), 64.0f);
    EXPECT_EQ(gTest.controlAt.size(), 0u) << "control and refresh are skipped";
    EXPECT_EQ(engine.silenced, silencedBefore + 1);
    engine.setUsageMeasuring(false);
}

} // namespace
