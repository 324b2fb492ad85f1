// "Grain Delay": the delay and gains heard at each quality, where and when grains
// start (the Dly events and the frames read, with a ramp as input so that every
// output value names the frame it came from), and the delay ring's sizes, copies
// and rebase.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "fixture.h"
#include "mod/instr.h"
#include "modules/delayring.h"
#include "modules/delays.h"
#include "modules/playerrun.h"
#include "test_eventlogic_tap.h"

namespace {

constexpr int32_t kGrainDelay = 169;

// ms that make trunc(ms x samplesPerMs - 1) = d for sure: half a sample more.
float delayMs(double d) {
    return static_cast<float>((d + 1.5) / 44.1);
}

class GrainDelay : public ModuleRig {
  protected:
    // A module with `ms` of memory per voice at interpolation quality q.
    KSModul* grainDelay(int32_t quality, int32_t ms) {
        KSModul* m = add(0, kGrainDelay);
        m->flags = (m->flags & ~kQualityMask) | (static_cast<uint32_t>(quality) << kQualityShift);
        samplePlayerMapChanged(*m); // takes the routine for the quality
        setDelayTime(*m, ms);
        feed(m, "In", &x);
        return m;
    }
    float x = 0.0f;
};

// The output is the input m samples back (one less at the cubic quality, which reads
// the frame after the one it stands on) times the pan gains: with "P" 0 both grains
// read the same frames, so the crossfades do not show.
TEST_F(GrainDelay, ReadsTheRingAtTheDelayWithThePanGains) {
    const struct {
        int quality;
        int memoryMs;
        float dly;
        bool wirePanAndA;
        float pan, a;
        int expectDelay;
        double gainL, gainR;
    } cases[] = {
        // Unwired "A" is 1.0, unwired "Pan" the centre: 0.75 on either side.
        {0, 1000, delayMs(4409), false, 0.0f, 0.0f, 4409, 0.75, 0.75},
        {1, 1000, delayMs(4409), false, 0.0f, 0.0f, 4409, 0.75, 0.75},
        {2, 1000, delayMs(4409), false, 0.0f, 0.0f, 4408, 0.75, 0.75},
        {1, 1000, delayMs(300), true, 1.0f, 0.5f, 300, 0.0, 0.5},
        {1, 1000, delayMs(300), true, -1.0f, 0.5f, 300, 0.5, 0.0},
        {1, 1000, delayMs(300), true, 0.5f, 2.0f, 300, 2.0 * (1 - 0.75 * 0.75), 2.0 * 0.9375},
        // 100 ms of memory is 4410 frames, a ring of 4096: longer delays give 4095.
        {1, 100, 500.0f, false, 0.0f, 0.0f, 4095, 0.75, 0.75},
        {1, 100, delayMs(4094), false, 0.0f, 0.0f, 4094, 0.75, 0.75},
        // "Dly" below one sample (0 is the knob's minimum) delays by one sample: a
        // grain at the write index would turn back at once and play reversed.
        {0, 1000, 0.0f, false, 0.0f, 0.0f, 1, 0.75, 0.75},
        {1, 1000, 0.01f, false, 0.0f, 0.0f, 1, 0.75, 0.75},
        {2, 1000, 0.0f, false, 0.0f, 0.0f, 0, 0.75, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << ", memory " << c.memoryMs
                                        << " ms, expected delay " << c.expectDelay);
        KSModul* m = grainDelay(c.quality, c.memoryMs);
        float dly = c.dly, pan = c.pan, a = c.a;
        feed(m, "Dly", &dly);
        if (c.wirePanAndA) {
            feed(m, "Pan", &pan);
            feed(m, "A", &a);
        }
        std::vector<float> in;
        for (int n = 0; n < 12000; ++n) {
            x = static_cast<float>(std::sin(0.05 * n) + 0.0001 * n);
            in.push_back(x);
            run(1);
            const double want =
                n >= c.expectDelay ? in[static_cast<size_t>(n - c.expectDelay)] : 0.0;
            // The first grain fades in from silence over its crossfade.
            if (n < 200) continue;
            ASSERT_NEAR(out(m, "L"), c.gainL * want, 1e-5) << "sample " << n;
            ASSERT_NEAR(out(m, "R"), c.gainR * want, 1e-5) << "sample " << n;
        }
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

// Grains start every D = "Gr" x fs / 1000 samples, the first on the first sample, each
// sending the current "Dly" value.
TEST_F(GrainDelay, GrainsStartEveryGrainLengthSendingTheDelay) {
    KSModul* m = grainDelay(1, 1000);
    float dly = 37.0f, gr = 10.0001f; // D = 441.004
    feed(m, "Dly", &dly);
    feed(m, "Gr", &gr);
    TEventLog log;
    const int32_t tap = log.attach(m, 0);
    std::vector<int> starts;
    for (int n = 0; n < 441 * 6; ++n) {
        if (n == 441 * 3) dly = 52.0f;
        const size_t before = log.events().size();
        run(1);
        if (log.events().size() > before) {
            starts.push_back(n);
            EXPECT_EQ(log.values(tap).back(), n < 441 * 3 ? 37.0f : 52.0f) << n;
        }
    }
    ASSERT_GE(starts.size(), 5u);
    EXPECT_EQ(starts[0], 0);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 441, 1) << i;
    // Unwired "Gr" is 20 ms: 882 samples.
    KSModul* plain = grainDelay(1, 1000);
    const int32_t plainTap = log.attach(plain, 0);
    log.clear();
    run(882 * 4 + 10);
    EXPECT_EQ(log.values(plainTap).size(), 5u);
}

// With the input x = n at sample n every output value names the frame read. A grain
// that starts at sample s0 reads from s0 - m, and for r = 2^(P/12) > 1 from
// (r - 1) x 2D further back, then moves r frames per sample. "Sm" 0.001 makes the
// crossfade about one sample long, so the sample after a start plays the new grain.
TEST_F(GrainDelay, TransposedGrainsStartFurtherBackAndReadAtTheRatio) {
    const struct {
        float p;
        double ratio;
        int back; // (r - 1) x 2D for D = 441
    } cases[] = {{0.0f, 1.0, 0}, {12.0f, 2.0, 882}, {24.0f, 4.0, 2646}, {-12.0f, 0.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        KSModul* m = grainDelay(1, 1000);
        float p = c.p, dly = delayMs(1000), gr = 10.0001f, sm = 0.001f;
        feed(m, "P", &p);
        feed(m, "Dly", &dly);
        feed(m, "Gr", &gr);
        feed(m, "Sm", &sm);
        TEventLog log;
        log.attach(m, 0);
        int checked = 0;
        int s0 = -1;
        for (int n = 0; n < 441 * 24; ++n) {
            x = static_cast<float>(n);
            const size_t before = log.events().size();
            run(1);
            if (log.events().size() > before) s0 = n;
            const int k = n - s0;
            // Once the ring holds what the grain reads, a few samples into each grain.
            if (s0 < 1000 + c.back + 882 || k < 1 || k > 20) continue;
            const double frame = s0 - 1000 - c.back + k * c.ratio;
            ASSERT_NEAR(out(m, "L") / 0.75, frame, 2e-3) << "sample " << n << ", start " << s0;
            ++checked;
        }
        EXPECT_GT(checked, 100);
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

// 1000 ms of memory is a ring of 32768 frames; "Gr" 100 ms is D = 4410. With the input
// x = n every value names the frame read, and a frame the ring no longer holds reads
// as a newer one. A grain never reads past the ring in its life: a faster one starts
// no farther back than the ring less one frame (its step back keeps its place, the
// delay gives way), and a slower one, drifting back (1 - r) frames per sample, starts
// near enough to keep within it; each reads on at r frames per sample, never turning.
TEST_F(GrainDelay, GrainsStayWithinTheRingForTheirWholeLife) {
    constexpr int kRing = 32768, kD = 4410;
    const struct {
        float p;
        double ratio;
        float dlyMs;
    } cases[] = {{24.0f, 4.0, 500.0f},
                 {12.0f, 2.0, 700.0f},
                 {-24.0f, 0.25, 700.0f},
                 {-12.0f, 0.5, 740.0f},
                 {0.0f, 1.0, 740.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "P " << c.p << " at " << c.dlyMs << " ms");
        KSModul* m = grainDelay(1, 1000);
        float p = c.p, dly = c.dlyMs, gr = 100.0f, sm = 0.001f;
        feed(m, "P", &p);
        feed(m, "Dly", &dly);
        feed(m, "Gr", &gr);
        feed(m, "Sm", &sm);
        TEventLog log;
        log.attach(m, 0);
        const double m0 = std::trunc(c.dlyMs * 44.1 - 1.0);
        const double back = c.ratio > 1.0 ? (c.ratio - 1.0) * 2.0 * kD : 0.0;
        int grains = 0, s0 = -1;
        double previous = 0.0;
        for (int n = 0; n < kRing + 6 * kD; ++n) {
            x = static_cast<float>(n);
            const size_t before = log.events().size();
            run(1);
            if (log.events().size() > before) s0 = n;
            const int k = n - s0;
            // Whole grains once the ring has filled, past their short crossfade.
            const double frame = out(m, "L") / 0.75;
            if (s0 >= kRing && k >= 8) {
                ASSERT_NEAR(frame - previous, c.ratio, 2e-3) << "sample " << n;
                const double distance = s0 - (frame - k * c.ratio);
                if (k == 8) {
                    ++grains;
                    if (c.ratio > 1.0)
                        EXPECT_NEAR(distance, std::min(m0 + back, kRing - 1.0), 1.0);
                    else
                        EXPECT_LE(distance, m0);
                }
                ASSERT_LE(n - frame, kRing - 1.0) << "sample " << n;
            }
            previous = frame;
        }
        EXPECT_GE(grains, 4);
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

// Without memory (0 ms) the module is silent and sends no grain starts.
TEST_F(GrainDelay, WithoutMemoryIsSilent) {
    KSModul* m = grainDelay(1, 0);
    TEventLog log;
    log.attach(m, 0);
    for (int n = 0; n < 100; ++n) {
        x = 1.0f;
        run(1);
        ASSERT_EQ(out(m, "L"), 0.0f);
        ASSERT_EQ(out(m, "R"), 0.0f);
    }
    EXPECT_TRUE(log.events().empty());
}

// --- The ring ------------------------------------------------------------------------

TEST(DelayRing, SizeIsTheLargestPowerOfTwoThatFits) {
    const struct {
        int32_t frames;
        uint32_t size;
    } cases[] = {{0, 0},
                 {3, 0},
                 {4, 4},
                 {7, 4},
                 {8, 8},
                 {4410, 4096},
                 {44100, 32768},
                 {65536, 65536},
                 {65535, 32768},
                 {-5, 0},
                 {INT32_MAX, 1u << 30}};
    for (const auto& c : cases)
        EXPECT_EQ(delayRingSize(c.frames), c.size) << c.frames;
}

// The first three frames have copies after the ring; at the rebase limit the write
// index and the grains go back by whole rings, so slots and distances stay.
TEST(DelayRing, WritesCopiesAndRebasesWithTheGrains) {
    std::vector<float> memory(8 + 3, -1.0f);
    TDelayRing ring{memory.data(), 8, 8};
    TGrainPair grains;
    for (int n = 0; n < 11; ++n)
        writeDelayRing(ring, grains, static_cast<float>(n));
    // Frames 8 .. 18 went to slots 0 .. 7, 0 .. 2: slots hold 8, 9, 10, 3 .. 7.
    const std::vector<float> want = {8, 9, 10, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(memory, want);
    EXPECT_EQ(ring.write, 19);

    ring.write = kRingRebaseAt - 1;
    grains.current.start = kRingRebaseAt - 6;
    grains.current.offset = 2;
    grains.fading.start = kRingRebaseAt - 30;
    const uint32_t slot = static_cast<uint32_t>(ring.write) & 7u;
    writeDelayRing(ring, grains, 42.0f);
    EXPECT_EQ(memory[slot], 42.0f);
    EXPECT_GE(ring.write, 8);
    EXPECT_LT(ring.write, 16);
    const int32_t moved = kRingRebaseAt - ring.write;
    EXPECT_EQ(moved % 8, 0);
    EXPECT_EQ(ring.write - grains.current.frame(), 4);
    EXPECT_EQ(ring.write - grains.fading.frame(), 30);
}

} // namespace
