// Sample players: fetch values at each interpolation quality from sox-made files of
// every layout, playback speed, loop and reverse positions, the de-click residual.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engineconsts.h"
#include "mod/nodemap.h"
#include "modules/playerrun.h"
#include "samplerig.h"
#include "samples/filemap.h"
#include "test_eventlogic_tap.h"

namespace {

// The cubic through y1 (x = 0) and y2 (x = 1) with slopes y2 - y0 and y3 - y1, in the
// Hermite basis.
double hermite(double y0, double y1, double y2, double y3, double x) {
    const double x2 = x * x, x3 = x2 * x;
    return (2 * x3 - 3 * x2 + 1) * y1 + (x3 - 2 * x2 + x) * (y2 - y0) + (-2 * x3 + 3 * x2) * y2 +
           (x3 - x2) * (y3 - y1);
}

// Interpolated value at frame i + x; frames past the end read 0 (the margin).
double expectedFetch(const std::vector<double>& s, int quality, int i, double x) {
    auto at = [&](int k) {
        return k < static_cast<int>(s.size()) ? s[static_cast<size_t>(k)] : 0.0;
    };
    if (quality == 0) return at(i);
    if (quality == 1) return at(i) + (at(i + 1) - at(i)) * x;
    return hermite(at(i), at(i + 1), at(i + 2), at(i + 3), x);
}

// Uneven 16-bit values, different per channel.
std::vector<int> unevenValues(int frames, int channels) {
    std::vector<int> v;
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < channels; ++c)
            v.push_back(((k * 7919 + c * 104729) % 40001) - 20000);
    return v;
}

class SamplePlayers : public SampleRig {};

// "Lookup" reads at Pos ms; at 1000 Hz a millisecond is one frame, so Pos is the
// fractional frame itself.
TEST_F(SamplePlayers, LookupFetchesEachQualityFromEveryLayout) {
    requireSox();
    const struct {
        const char* name;
        int channels;
        int bits;
    } layouts[] = {{"m16.wav", 1, 16}, {"m8.wav", 1, 8},    {"s16.wav", 2, 16},
                   {"m16.aif", 1, 16}, {"s16.aiff", 2, 16}, {"s8.aif", 2, 8}};
    const double positions[] = {0.0, 3.25, 10.5, 17.75, 30.0, 38.5};
    constexpr int kFrames = 40;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string path = soxFile(layout.name, unevenValues(kFrames, layout.channels),
                                         layout.channels, 1000, layout.bits);
        const std::vector<double> left = soxChannel(path, layout.bits, layout.channels, 0);
        const std::vector<double> right =
            soxChannel(path, layout.bits, layout.channels, layout.channels - 1);
        ASSERT_EQ(left.size(), size_t(kFrames));
        KSModul* m = add(0, 136);
        addSample(m, path);
        float pos = 0.0f, amp = 0.5f;
        feed(m, "Pos", &pos);
        feed(m, "A", &amp);
        for (int q = 0; q <= 2; ++q) {
            setQuality(m, q);
            for (double p : positions) {
                pos = static_cast<float>(p);
                run(1);
                const int i = static_cast<int>(p);
                EXPECT_NEAR(out(m, "L"), 0.5 * expectedFetch(left, q, i, p - i), 2e-6)
                    << "quality " << q << " at " << p;
                EXPECT_NEAR(out(m, "R"), 0.5 * expectedFetch(right, q, i, p - i), 2e-6)
                    << "quality " << q << " at " << p;
            }
            // Beyond the end: the last frame (the cubic reads one frame later, into the
            // silent margin).
            pos = 5000.0f;
            run(1);
            EXPECT_NEAR(out(m, "L"), 0.5 * expectedFetch(left, q, kFrames - 1, 0.0), 2e-6) << q;
        }
        // Whole frames: the cubic gives the next frame's value exactly.
        setQuality(m, 2);
        pos = 7.0f;
        run(1);
        EXPECT_FLOAT_EQ(out(m, "L"), static_cast<float>(0.5 * left[8]));
    }
}

// 11025 Hz at the root key on a 44100 Hz engine: a quarter frame per sample, from the
// start to the last frame, then silence (the residual only).
TEST_F(SamplePlayers, SamplerPlaysOnceAtTheRootSpeedAtEachQuality) {
    requireSox();
    constexpr int kFrames = 64;
    const std::string path = soxFile("quarter.wav", unevenValues(kFrames, 1), 1, 11025);
    const std::vector<double> s = soxChannel(path, 16, 1, 0);
    for (int q = 0; q <= 2; ++q) {
        SCOPED_TRACE(q);
        KSModul* m = add(0, 130);
        addSample(m, path);
        setQuality(m, q);
        float amp = 1.0f;
        feed(m, "A", &amp);
        send(m, "P", 60.0f);
        send(m, "Trig", 1.0f);
        for (int n = 0; n < 4 * kFrames - 4; ++n) {
            run(1);
            const double p = n * 0.25;
            const int i = static_cast<int>(p);
            ASSERT_NEAR(out(m, "Out"), expectedFetch(s, q, i, p - i), 2e-3) << "sample " << n;
        }
        run(8);
        EXPECT_NEAR(out(m, "Out"), 0.0, 1e-9) << "stopped after the last frame";
    }
}

// A ramp whose value tells the frame: frame k holds 16 (k + 1).
class RampPlayer : public SamplePlayers {
  protected:
    static constexpr int kFrames = 1000;
    void SetUp() override {
        SamplePlayers::SetUp();
        requireSox();
        std::vector<int> ramp;
        for (int k = 0; k < kFrames; ++k)
            ramp.push_back(16 * (k + 1));
        m = add(0, 135); // "Sampler Loop"
        addSample(m, soxFile("ramp.wav", ramp, 1, 22050));
        feed(m, "A", &amp);
    }
    // Loop on, region from "LS" 10 ms and "LL" 5 ms, gate opened at the root key.
    void startLooped() {
        entry().values.loopOn = 1;
        settingsChanged();
        feed(m, "LS", &ls);
        feed(m, "LL", &ll);
        send(m, "P", 60.0f);
        send(m, "G", 1.0f);
    }
    TAudioFileMapEntry& entry() { return *m->sampleMap()->map.entries().first(); }
    void settingsChanged() { samplePlayerMapChanged(*m); }
    // The frame now played, or -1 when the output is silent.
    int frame() const {
        const double k = out(m, "L") / (16.0 / 32767.0) - 1.0;
        return k < -0.5 ? -1 : static_cast<int>(std::lround(k));
    }
    std::vector<int> play(int samples) {
        std::vector<int> frames;
        for (int n = 0; n < samples; ++n) {
            run(1);
            frames.push_back(frame());
        }
        return frames;
    }
    KSModul* m = nullptr;
    float amp = 1.0f;
    float ls = 10.0f;
    float ll = 5.0f;
};

TEST_F(RampPlayer, UnloopedPlaysToTheLastFrameAndStops) {
    send(m, "P", 60.0f);
    send(m, "G", 1.0f);
    const std::vector<int> f = play(2 * kFrames + 50);
    EXPECT_EQ(f.front(), 0);
    int last = 0;
    for (size_t n = 1; n < f.size() && f[n] >= 0; ++n) {
        EXPECT_GE(f[n], f[n - 1]);
        last = f[n];
    }
    EXPECT_EQ(last, kFrames - 1);
    EXPECT_EQ(f.back(), -1);
}

TEST_F(RampPlayer, ReversedStartsAtTheLastFrameAndStopsAtTheFirst) {
    entry().values.reverse = 1;
    settingsChanged();
    send(m, "P", 60.0f);
    send(m, "G", 1.0f);
    const std::vector<int> f = play(2 * kFrames + 50);
    EXPECT_EQ(f.front(), kFrames - 1);
    int last = kFrames;
    for (size_t n = 1; n < f.size() && f[n] >= 0; ++n) {
        EXPECT_LE(f[n], f[n - 1]);
        last = f[n];
    }
    EXPECT_EQ(last, 0);
    EXPECT_EQ(f.back(), -1);
}

// "LS" 10 ms and "LL" 5 ms at 22.05 frames per ms: the region is frames 220 .. 329.
// While the gate is held the playhead stays inside once there; after the gate closes
// (no loop in release) it plays out to the end.
TEST_F(RampPlayer, GateHeldLoopsBetweenLsAndLsPlusLlThenPlaysOut) {
    entry().values.loopInRelease = 0;
    startLooped();
    const std::vector<int> f = play(3000);
    int wraps = 0;
    bool inside = false;
    for (size_t n = 1; n < f.size(); ++n) {
        if (f[n] >= 220) inside = true;
        if (inside) ASSERT_TRUE(f[n] >= 220 && f[n] <= 329) << n << ": " << f[n];
        if (f[n] < f[n - 1]) {
            ++wraps;
            EXPECT_EQ(f[n - 1], 329);
            EXPECT_EQ(f[n], 220);
        }
    }
    EXPECT_GE(wraps, 10);
    send(m, "G", 0.0f);
    const std::vector<int> rest = play(2 * kFrames);
    EXPECT_EQ(*std::max_element(rest.begin(), rest.end()), kFrames - 1);
    EXPECT_EQ(rest.back(), -1);
}

TEST_F(RampPlayer, AlternateLoopTurnsAtEachEnd) {
    entry().values.alternating = 1;
    startLooped();
    const std::vector<int> played = play(3000);
    // Half a frame per sample: every frame shows twice; compare distinct frames.
    std::vector<int> f;
    for (size_t n = 0; n < played.size(); ++n) {
        if (n > 0 && played[n - 1] >= 220) ASSERT_TRUE(played[n] >= 220 && played[n] <= 329) << n;
        if (f.empty() || played[n] != f.back()) f.push_back(played[n]);
    }
    int turnsUp = 0, turnsDown = 0;
    for (size_t n = 2; n < f.size(); ++n) {
        ASSERT_EQ(std::abs(f[n] - f[n - 1]), 1) << "no jumps at " << n;
        if (f[n - 2] < f[n - 1] && f[n] < f[n - 1]) {
            ++turnsDown;
            EXPECT_EQ(f[n - 1], 329);
        }
        if (f[n - 2] > f[n - 1] && f[n] > f[n - 1]) {
            ++turnsUp;
            EXPECT_EQ(f[n - 1], 220);
        }
    }
    EXPECT_GE(turnsDown, 5);
    EXPECT_GE(turnsUp, 5);
}

// A retrigger keeps the old level as the residual: the output continues from it and
// the old sound fades by 0.998 per sample instead of jumping.
TEST_F(RampPlayer, RetriggerContinuesFromTheOldLevel) {
    send(m, "P", 60.0f);
    send(m, "G", 1.0f);
    run(1200); // frame ~600
    const float before = out(m, "L");
    ASSERT_GT(before, 0.25f);
    send(m, "G", 0.0f);
    send(m, "G", 1.0f);
    run(1);
    const float first = static_cast<float>(16.0 / 32767.0); // frame 0 of the ramp
    EXPECT_NEAR(out(m, "L"), before * 0.998f + first, 1e-6);
    // 200 samples later: the old level faded by 0.998^201 under frame ~100 of the ramp.
    run(200);
    const double residual = before * std::pow(0.998, 201);
    EXPECT_NEAR(out(m, "L"), residual + 16.0 * 101 / 32767.0, 1e-3);
}

// A map or quality change reloads the playheads while a note is held: the sound goes
// on from the level it had and fades by 0.998 per sample (the old data may be gone),
// on both outputs.
TEST_F(RampPlayer, MapOrQualityChangeFadesAHeldNoteFromItsLevel) {
    const struct {
        const char* what;
        void (*change)(KSModul*);
    } changes[] = {
        {"quality", [](KSModul* mod) { setQuality(mod, 2); }},
        {"map", [](KSModul* mod) { samplePlayerMapChanged(*mod); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        send(m, "P", 60.0f);
        send(m, "G", 1.0f);
        run(1200);
        const float left = out(m, "L"), right = out(m, "R");
        ASSERT_GT(left, 0.25f);
        c.change(m);
        run(1);
        EXPECT_NEAR(out(m, "L"), left * 0.998f, 1e-6);
        EXPECT_NEAR(out(m, "R"), right * 0.998f, 1e-6);
        run(99);
        EXPECT_NEAR(out(m, "L"), left * std::pow(0.998, 100), 1e-5);
        send(m, "G", 0.0f);
        run(5000);
    }
}

// "Lookup" tells its sample's length on "Lng" again when its map changes.
TEST_F(SamplePlayers, LookupTellsTheLengthOfANewMap) {
    requireSox();
    KSModul* m = add(0, 136);
    addSample(m, soxFile("short.wav", unevenValues(50, 1), 1, 1000));
    TEventLog log;
    const int32_t tap = log.attach(m, 0);
    m->sampleMap()->map.clear();
    addSample(m, soxFile("long.wav", unevenValues(300, 1), 1, 1000));
    ASSERT_FALSE(log.values(tap).empty());
    EXPECT_FLOAT_EQ(log.values(tap).back(), 300.0f);
}

} // namespace
