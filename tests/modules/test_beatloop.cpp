// "Beat Loop": which clock events start slices and count 16ths, the frames each slice
// reads (a ramp sample whose value names the frame), the crossfade, the loop region
// in 16ths, the sample's length in 16ths at the tempo, the gains, and the coupling
// to the tempo clock when "C" or "Rst" is not wired.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/msgscript.h"
#include "engine/engineconsts.h"
#include "mod/nodemap.h"
#include "modules/beatslices.h"
#include "modules/playerrun.h"
#include "samplerig.h"
#include "samples/filemap.h"
#include "test_eventlogic_tap.h"

namespace {

constexpr int32_t kBeatLoop = 170;
// Event outputs.
constexpr int32_t kLen = 0, kL16 = 1, kP16 = 2, kCt16 = 3;

// The ramp: 3000 frames at 2000 Hz (1500 ms), frame k holding 8 (k + 1). At 120 beats
// per minute it is 16 16ths of 187.5 frames; at the root key a slice reads
// 2000 / 44100 frames per sample.
constexpr int kFrames = 3000;
constexpr double kRate = 2000.0;
constexpr double kPerSample = kRate / 44100.0;

class BeatLoop : public SampleRig {
  protected:
    void SetUp() override {
        SampleRig::SetUp();
        requireSox();
        std::vector<int> ramp;
        for (int k = 0; k < kFrames; ++k)
            ramp.push_back(8 * (k + 1));
        rampPath = soxFile("ramp.wav", ramp, 1, static_cast<int>(kRate));
    }
    // A Beat Loop on the ramp at quality 0, so that every output names a whole frame.
    KSModul* loop() {
        KSModul* m = add(0, kBeatLoop);
        addSample(m, rampPath);
        setQuality(m, 0);
        return m;
    }
    void watch(KSModul* m) {
        for (int32_t o : {kLen, kL16, kP16, kCt16})
            taps[o] = log.attach(m, o);
    }
    // The frame the left output reads, at the centre pan and amplitude 1 (gain 0.75).
    static double frame(const KSModul* m) { return out(m, "L") / 0.75 * 32767.0 / 8.0 - 1.0; }
    // One clock event followed by `samples` samples; returns what each tap received.
    std::vector<std::vector<float>> clock(KSModul* m, int samples) {
        log.clear();
        send(m, "C", 1.0f);
        std::vector<std::vector<float>> got;
        for (int32_t t : taps)
            got.push_back(log.values(t));
        run(samples);
        return got;
    }

    std::string rampPath;
    TEventLog log;
    int32_t taps[4] = {-1, -1, -1, -1};
};

// From a reset, events 0, 2, 8, 14 start slices at "St" and on, and events 0, 6, 12
// count 16ths. A slice starts 4 events before its 16th (here 4 x 100 samples x 2000 /
// 44100 = 18.1 frames early), so it reaches its boundary on the 16th, where the
// crossfade of 3 events x "Sm" 0.1 has long ended.
TEST_F(BeatLoop, SlicesStartOnTheirEventsAndReachTheirBoundaryOnThe16th) {
    KSModul* m = loop();
    float st = 3.0f;
    feed(m, "St", &st);
    watch(m);
    send(m, "Rst", 1.0f);
    std::vector<int> sliceEvents, countEvents;
    std::vector<float> slices, counts;
    for (int e = 0; e < 18; ++e) {
        log.clear();
        send(m, "C", 1.0f);
        for (float v : log.values(taps[kP16])) {
            sliceEvents.push_back(e);
            slices.push_back(v);
            EXPECT_EQ(log.values(taps[kLen]), std::vector<float>{1500.0f}) << e;
            EXPECT_EQ(log.values(taps[kL16]), std::vector<float>{16.0f}) << e;
        }
        for (float v : log.values(taps[kCt16])) {
            countEvents.push_back(e);
            counts.push_back(v);
        }
        run(1);
        // The 16th boundaries: slice 3 from its first sample, then 4 and 5.
        if (e == 0) {
            EXPECT_EQ(std::lround(frame(m)), 562) << "trunc(3 x 187.5)";
        }
        if (e == 6) {
            EXPECT_EQ(std::lround(frame(m)), 750) << "4 x 187.5";
        }
        if (e == 12) {
            EXPECT_EQ(std::lround(frame(m)), 937) << "trunc(5 x 187.5)";
        }
        run(99);
    }
    EXPECT_EQ(sliceEvents, (std::vector<int>{0, 2, 8, 14}));
    EXPECT_EQ(slices, (std::vector<float>{3, 4, 5, 6}));
    EXPECT_EQ(countEvents, (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(counts, (std::vector<float>{0, 1, 2}));

    // A reset in the middle: the next event starts "St" at once, without a crossfade
    // from the slice that was playing.
    send(m, "Rst", 1.0f);
    clock(m, 0);
    run(1);
    EXPECT_EQ(std::lround(frame(m)), 562);
}

// The crossfade of a slice starting at event 2 lasts "Sm" x 3 events: with events
// 100 samples apart and "Sm" 0.5 the weight grows by 1/150 per sample from the slice
// before (from frame 562) to the new one (from 750 - 18 = 732).
TEST_F(BeatLoop, CrossfadeFromTheSliceBeforeLastsSmTimesThreeEvents) {
    KSModul* m = loop();
    float st = 3.0f, sm = 0.5f;
    feed(m, "St", &st);
    feed(m, "Sm", &sm);
    clock(m, 100);
    clock(m, 100);
    clock(m, 0); // event 2
    const double v = 8.0 / 32767.0;
    for (int k = 1; k <= 160; ++k) {
        run(1);
        const double w = std::min(k / 150.0, 1.0);
        const double current = std::floor(732 + (k - 1) * kPerSample);
        const double fading = std::floor(562 + (200 + k - 1) * kPerSample);
        const double want = 0.75 * v * (w * (current + 1) + (1 - w) * (fading + 1));
        ASSERT_NEAR(out(m, "L"), want, 1e-4 * want) << "sample " << k;
        ASSERT_NEAR(out(m, "R"), want, 1e-4 * want) << "sample " << k;
    }
}

// "LL" 4 and "LS" 2 cycle through 16ths 4, 5, 2, 3 keeping the phase modulo 4.
TEST_F(BeatLoop, LoopRegionKeepsThePhaseInItsLength) {
    KSModul* m = loop();
    float ls = 2.0f, ll = 4.0f;
    feed(m, "LS", &ls);
    feed(m, "LL", &ll);
    watch(m);
    std::vector<float> slices;
    for (int e = 0; e < 6 * 8; ++e) {
        const std::vector<std::vector<float>> got = clock(m, 10);
        slices.insert(slices.end(), got[kP16].begin(), got[kP16].end());
    }
    EXPECT_EQ(slices, (std::vector<float>{4, 5, 2, 3, 4, 5, 2, 3, 4}));
}

TEST(BeatSlices, RegionAndPositionsInIt) {
    const struct {
        float ls, ll;
        bool llWired;
        int32_t total16;
        int32_t start, length;
        std::vector<int32_t> positions, want;
    } cases[] = {
        {2, 4, true, 16, 2, 4, {0, 1, 2, 3, 4, 5, 6, 7}, {4, 5, 2, 3, 4, 5, 2, 3}},
        {0, 0, false, 16, 0, 16, {0, 15, 16, 17, -1}, {0, 15, 0, 1, 15}},
        {5.9f, 3.7f, true, 16, 5, 3, {5, 6, 7, 8, 9}, {5, 6, 7, 5, 6}},
        {3, 0, true, 16, 3, 0, {0, 7, 100}, {3, 3, 3}},
        {14, 6, true, 16, 10, 6, {10, 15, 16, 21}, {10, 15, 10, 15}},
        {-4, 40, true, 8, 0, 8, {9, -3}, {1, 5}},
        {30, 0, true, 8, 8, 0, {2}, {8}},
        {std::nanf(""), std::nanf(""), true, 16, 0, 0, {7}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "LS " << c.ls << " LL " << c.ll);
        const TSliceRegion r = sliceRegion(c.ls, c.ll, c.llWired, c.total16);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.length, c.length);
        for (size_t k = 0; k < c.positions.size(); ++k)
            EXPECT_EQ(slicePositionIn(r, c.positions[k]), c.want[k]) << c.positions[k];
    }
}

TEST(BeatSlices, StartFrameWrapsIntoTheSample) {
    const struct {
        float at, framesPer16, early;
        int32_t length, want;
    } cases[] = {
        {4, 187.5f, 18.14f, 3000, 732},  // 750 - 18
        {0, 187.5f, 18.14f, 3000, 2981}, // -18 + 3000 - 1
        {3.5f, 100, 0, 3000, 350},       // an offset of half a 16th
        {16, 187.5f, 0, 3000, 0},        // the end wraps to the start
        {17, 187.5f, 0, 3000, 187},      // trunc(3187.5) mod 3000
        {0, 100, 5000, 3000, 0},         // far before 0: frame 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(sliceStartFrame(c.at, c.framesPer16, c.early, c.length), c.want) << c.at;
}

// The sample's length in 16ths is the power of two of beats that makes the loop's
// tempo nearest the tempo (within half an octave): 1500 ms is 4 beats at 160 BPM,
// taken at 120 (16 16ths), 2 beats at 80, taken at 60 (8), 8 at 320, taken at 240
// (32); a slice is the sample's frames over that.
TEST_F(BeatLoop, LengthIn16thsFollowsTheTempo) {
    const struct {
        float bpm;
        float total16;
        int frameOfSlice1;
    } cases[] = {{120, 16, 187},
                 {60, 8, 375},
                 {240, 32, 93},
                 // The 1500 ms loop is 4 beats at 160 BPM: around its own tempo its length
                 // stays; it changes half an octave away, at 160 x sqrt(2) and 160 / sqrt(2).
                 {159, 16, 187},
                 {160, 16, 187},
                 {161, 16, 187},
                 {226, 16, 187},
                 {227, 32, 93},
                 {114, 16, 187},
                 {113, 8, 375}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpm);
        engine.setTempo(c.bpm);
        KSModul* m = loop();
        float st = 1.0f;
        feed(m, "St", &st);
        watch(m);
        const std::vector<std::vector<float>> got = clock(m, 1);
        EXPECT_EQ(got[kL16], std::vector<float>{c.total16});
        EXPECT_EQ(std::lround(frame(m)), c.frameOfSlice1);
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

// The grain's gains: "A" (1.0 unwired) times the entry's level in dB, by the pan law
// at "Pan" plus the entry's pan; a stereo map plays its right channel on "R".
TEST_F(BeatLoop, GainsFromAmplitudeEntryLevelAndPanOnAStereoMap) {
    std::vector<int> values;
    for (int k = 0; k < kFrames; ++k) {
        values.push_back(1000);
        values.push_back(-2000);
    }
    const std::string stereo = soxFile("stereo.wav", values, 2, static_cast<int>(kRate));
    const double left = 1000 / 32767.0, right = -2000 / 32767.0;
    const struct {
        bool wireA;
        float a;
        int gainDb;
        float entryPan, pan;
        double gainL, gainR;
    } cases[] = {
        {false, 0, 0, 0, 0, 0.75, 0.75},
        {true, 0.5f, 0, 0, 0, 0.375, 0.375},
        {false, 0, 6, 0, 0, 0.75 * std::pow(10.0, 0.3), 0.75 * std::pow(10.0, 0.3)},
        {false, 0, 0, 0.5f, 0.5f, 0.0, 1.0},
        {true, 2, 0, -0.5f, 0, 2 * (1 - 0.25 * 0.25), 2 * (1 - 0.75 * 0.75)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "A " << c.a << " level " << c.gainDb << " pans "
                                        << c.entryPan << ", " << c.pan);
        KSModul* m = add(0, kBeatLoop);
        addSample(m, stereo);
        TAudioFileMapEntry& e = *m->sampleMap()->map.entries().first();
        e.values.gain = c.gainDb;
        e.values.pan = c.entryPan;
        setQuality(m, 1);
        float a = c.a, pan = c.pan;
        if (c.wireA) feed(m, "A", &a);
        feed(m, "Pan", &pan);
        clock(m, 1);
        EXPECT_NEAR(out(m, "L"), c.gainL * left, 1e-5);
        EXPECT_NEAR(out(m, "R"), c.gainR * right, 1e-5);
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

// With "C" unwired the tempo clock's ticks (918.75 samples apart at 120) are the clock
// events, and a stop silences the slices; with "Rst" unwired a start begins at "St"
// again. A wired "C" takes only its own events; a wired "Rst" keeps the count.
TEST_F(BeatLoop, UnwiredClockAndResetFollowTheTempoClock) {
    KSModul* m = loop();
    float st = 2.0f;
    feed(m, "St", &st);
    watch(m);
    engine.clockStart();
    run(918 * 20);
    std::vector<float> slices = log.values(taps[kP16]);
    EXPECT_EQ(slices, (std::vector<float>{2, 3, 4, 5}));
    EXPECT_EQ(log.values(taps[kCt16]), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_NE(out(m, "L"), 0.0f);
    engine.clockStop();
    run(1);
    EXPECT_EQ(out(m, "L"), 0.0f);
    log.clear();
    engine.clockStart();
    run(918 * 3);
    EXPECT_EQ(log.values(taps[kP16]), (std::vector<float>{2, 3}));
    EXPECT_NE(out(m, "L"), 0.0f);
    engine.clockStop();

    // "Rst" wired (to a clock oscillator that never runs): a start keeps the count.
    KSModul* osc = add(0, 164);
    {
        KChangeBracket bracket(&ens);
        ASSERT_TRUE(m->in(inputNumber(m, "Rst"))->connect(*osc->out(0)));
    }
    feed(m, "St", &st);
    watch(m);
    log.clear();
    engine.clockStart();
    run(918 * 6);
    const std::vector<float> resumed = log.values(taps[kP16]);
    ASSERT_FALSE(resumed.empty());
    EXPECT_NE(resumed.front(), 2.0f);
    engine.clockStop();

    // "C" wired: the tempo clock's ticks are not its events.
    {
        KChangeBracket bracket(&ens);
        ASSERT_TRUE(m->in(inputNumber(m, "C"))->connect(*osc->out(0)));
    }
    feed(m, "St", &st);
    watch(m);
    log.clear();
    engine.clockStart();
    run(918 * 20);
    EXPECT_TRUE(log.values(taps[kP16]).empty());
    EXPECT_TRUE(log.values(taps[kCt16]).empty());
    engine.clockStop();
}

// Under external sync the ticks the MIDI input delivers are the clock events.
TEST_F(BeatLoop, ExternalSyncTicksAreClockEvents) {
    KSModul* m = loop();
    float st = 5.0f;
    feed(m, "St", &st);
    watch(m);
    engine.setExternalSync(true);
    engine.clockStart();
    for (int t = 0; t < 15; ++t) {
        engine.clockTick();
        run(50);
    }
    engine.clockStop();
    engine.setExternalSync(false);
    EXPECT_EQ(log.values(taps[kP16]), (std::vector<float>{5, 6, 7, 8}));
    EXPECT_EQ(log.values(taps[kCt16]), (std::vector<float>{0, 1, 2}));
}

// Before any clock event, and without a sample, the module is silent; slices without
// a sample tell the empty length.
TEST_F(BeatLoop, SilentUntilTheFirstEventAndWithoutASample) {
    KSModul* m = loop();
    run(500);
    EXPECT_EQ(out(m, "L"), 0.0f);
    KSModul* empty = add(0, kBeatLoop);
    watch(empty);
    std::vector<float> total16, lengths;
    for (int e = 0; e < 7; ++e) {
        const std::vector<std::vector<float>> got = clock(empty, 10);
        total16.insert(total16.end(), got[kL16].begin(), got[kL16].end());
        lengths.insert(lengths.end(), got[kLen].begin(), got[kLen].end());
        EXPECT_EQ(out(empty, "L"), 0.0f);
        EXPECT_EQ(out(empty, "R"), 0.0f);
    }
    // Slices start at events 0 and 2, each selecting (no) entry.
    EXPECT_EQ(total16, (std::vector<float>{16, 16}));
    EXPECT_EQ(lengths, (std::vector<float>{0, 0}));
}

// A sawtooth of period 441 frames (44100 Hz, 1000 ms: 16 16ths of 2756.25 frames at
// 120). With the entry's "Align Phase" switch on, a slice starts on the period mark at
// or before its frame plus the phase the slice before has reached in its period, so
// the waveform goes on across the splice; with it off the phase jumps.
TEST_F(BeatLoop, AlignedSlicesContinueTheWaveform) {
    std::vector<int> saw;
    for (int k = 0; k < 44100; ++k)
        saw.push_back(50 * (k % 441) + 100);
    const std::string path = soxFile("saw.wav", saw, 1, 44100);
    for (bool aligned : {true, false}) {
        SCOPED_TRACE(aligned);
        KSModul* m = add(0, kBeatLoop);
        TScriptedMessageBox box;
        box.answer(kAnswerNo); // the analysed-file question
        addSample(m, path);
        m->sampleMap()->map.entries().first()->values.informed = aligned ? 1 : 0;
        setQuality(m, 0); // takes the analysis too
        float st = 1.0f, sm = 1e-5f;
        feed(m, "St", &st);
        feed(m, "Sm", &sm);
        auto phase = [&] { return std::lround((out(m, "L") / 0.75 * 32767.0 - 100.0) / 50.0); };
        clock(m, 100);
        clock(m, 100);
        const long before = phase();
        clock(m, 0); // the slice at event 2, crossfading in one sample
        run(2);
        const long after = phase();
        // Two samples on at about a frame per sample.
        const long step = ((after - before) % 441 + 441) % 441;
        if (aligned)
            EXPECT_EQ(step, 2);
        else
            EXPECT_GT(std::min(step, 441 - step), 20);
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

// When the map changes under a playing slice, the voice takes the entry for its key
// again and the slice goes on at its frame in the new data; with no entry left the
// voice falls silent and later slices tell the empty length.
TEST_F(BeatLoop, MapChangeKeepsTheSliceOnItsFrame) {
    std::vector<int> other;
    for (int k = 0; k < kFrames; ++k)
        other.push_back(16 * (k + 1));
    const std::string otherPath = soxFile("other.wav", other, 1, static_cast<int>(kRate));
    KSModul* m = loop();
    float st = 3.0f;
    feed(m, "St", &st);
    clock(m, 50);
    const long at = std::lround(frame(m));
    TAudioFileMap& map = m->sampleMap()->map;
    map.deleteEntry(map.entries().first());
    addSample(m, otherPath); // the only entry: every key plays it
    run(1);
    // The other sample holds twice the ramp's value at every frame.
    EXPECT_NEAR(frame(m), 2.0 * (at + 1) - 1.0, 2.0 * 2);
    map.clear();
    samplePlayerMapChanged(*m);
    run(1);
    EXPECT_EQ(out(m, "L"), 0.0f);
    watch(m);
    clock(m, 10);
    const std::vector<std::vector<float>> got = clock(m, 10); // event 2: a slice
    EXPECT_EQ(got[kL16], std::vector<float>{16.0f});
    EXPECT_EQ(out(m, "L"), 0.0f);
}

} // namespace
