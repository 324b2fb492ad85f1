// The grain device: pan law, grain movement and its end rules, the crossfade of the
// current and the fading grain, and fetches from a sample and from a ring.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "modules/grainplayhead.h"

namespace {

// A sample as the maps hold it: frame k of channel c is `value(k, c)`, with four zero
// frames before and after.
struct HandSample {
    HandSample(int frames, double (*value)(int, int)) {
        for (int c = 0; c < 2; ++c) {
            data[c].assign(static_cast<size_t>(frames + 8), 0.0f);
            for (int k = 0; k < frames; ++k)
                data[c][static_cast<size_t>(k + 4)] = static_cast<float>(value(k, c));
        }
        head.left = data[0].data() + 4;
        head.right = data[1].data() + 4;
        head.length = frames;
    }
    std::vector<float> data[2];
    TPlayhead head;
};

double ramp(int k, int c) {
    return c == 0 ? 0.01 * (k + 1) : -0.001 * (k + 1);
}

TEST(GrainPlayhead, PanLawGivesTheGainsOfEachPosition) {
    const struct {
        float pan;
        float left, right;
    } cases[] = {
        {0.0f, 0.75f, 0.75f},     {-1.0f, 1.0f, 0.0f},       {1.0f, 0.0f, 1.0f},
        {0.5f, 0.4375f, 0.9375f}, {-0.5f, 0.9375f, 0.4375f}, {3.0f, 0.0f, 1.0f},
        {-7.0f, 1.0f, 0.0f},      {NAN, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        TGrainPlayhead g;
        setGrainGains(g, 2.0f, c.pan);
        EXPECT_FLOAT_EQ(g.gainL, 2.0f * c.left) << "pan " << c.pan;
        EXPECT_FLOAT_EQ(g.gainR, 2.0f * c.right) << "pan " << c.pan;
    }
}

// Frames visited from start 6 in a 10-frame source, by increment and end rule; the
// fraction after the last step is checked too.
TEST(GrainPlayhead, AdvanceMovesByTheIncrementAndAppliesTheEndRule) {
    using E = TGrainPlayhead::End;
    const struct {
        const char* name;
        E end;
        float increment;
        std::vector<int> frames; // after each advance
        float lastFraction;
        float lastIncrement;
        int first = 0; // the oldest frame the source holds
    } cases[] = {
        {"quarter steps", E::kHold, 0.25f, {6, 6, 7, 7, 7}, 0.5f, 0.25f},
        {"hold at the end", E::kHold, 1.5f, {7, 9, 9, 9}, 0.0f, 0.0f},
        {"hold at frame 0", E::kHold, -2.5f, {3, 1, 0, 0}, 0.0f, 0.0f},
        {"wrap at the end", E::kWrap, 1.5f, {7, 9, 0, 2, 3}, 0.75f, 1.5f},
        {"wrap below 0", E::kWrap, -2.5f, {3, 1, 8, 6}, 0.25f, -2.5f},
        {"bounce back", E::kBounce, 1.5f, {7, 9, 10, 8, 7}, 0.0f, -1.5f},
        {"held at 0", E::kBounce, -2.5f, {3, 1, 0, 0}, 0.0f, -2.5f},
        {"held at the oldest frame", E::kBounce, -2.5f, {4, 4, 4}, 0.0f, -2.5f, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGrainPlayhead g;
        g.length = 10;
        g.first = c.first;
        g.end = c.end;
        startGrain(g, 6, 0.25f, c.increment, 1.0f, 0.0f);
        for (int expected : c.frames) {
            advanceGrain(g);
            EXPECT_EQ(g.frame(), expected);
            EXPECT_GE(g.fraction, 0.0f);
            EXPECT_LT(g.fraction, 1.0f);
        }
        EXPECT_FLOAT_EQ(g.fraction, c.lastFraction);
        EXPECT_FLOAT_EQ(g.increment, c.lastIncrement);
    }
}

// The current grain reads from frame 10, the fading one from frame 2 on, both a
// frame per sample; w rises by 0.25 from 0: the fading grain sounds with 1 - w and
// moves only while it sounds.
TEST(GrainPlayhead, PairCrossfadesFromTheFadingGrainToTheCurrentOne) {
    HandSample s(40, ramp);
    TGrainPair p;
    setGrainSample(p.current, s.head);
    startGrain(p.current, 2, 0.0f, 1.0f, 1.0f, -1.0f); // left only
    for (int n = 0; n < 3; ++n)
        advanceGrain(p.current);
    p.handOver();
    startGrain(p.current, 10, 0.0f, 1.0f, 1.0f, 1.0f); // right only
    p.w = 0.0f;
    p.wStep = 0.25f;
    for (int n = 0; n < 7; ++n) {
        float l = 0.0f, r = 0.0f;
        grainPairOut<1, true>(p, l, r);
        const double w = 0.25 * (n + 1);
        const double fading = w <= 1.0 ? (1.0 - w) * ramp(5 + n, 0) : 0.0;
        EXPECT_NEAR(l, fading, 1e-6) << "sample " << n;
        EXPECT_NEAR(r, std::min(w, 1.0) * ramp(10 + n, 1), 1e-6) << "sample " << n;
    }
    EXPECT_EQ(p.current.frame(), 17);
    EXPECT_EQ(p.fading.frame(), 9) << "the fading grain stops moving with its crossfade";
}

// A mono routine feeds both sides from channel 0; a silenced pair gives 0 and stays put.
TEST(GrainPlayhead, MonoPairAndSilencedPair) {
    HandSample s(20, ramp);
    TGrainPair p;
    setGrainSample(p.current, s.head);
    startGrain(p.current, 4, 0.5f, 0.5f, 1.0f, 0.0f);
    float l = 0.0f, r = 0.0f;
    grainPairOut<1, false>(p, l, r);
    EXPECT_NEAR(l, 0.75 * 0.055, 1e-6);
    EXPECT_FLOAT_EQ(l, r);
    EXPECT_EQ(p.current.frame(), 5);

    p.silence();
    for (int n = 0; n < 3; ++n) {
        grainPairOut<2, true>(p, l, r);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(r, 0.0f);
    }
    EXPECT_EQ(p.current.frame(), 0);
}

// A ring of 8 frames and copies of its first three: absolute frames are masked, and a
// fetch at the ring's last index reads on into the copies.
TEST(GrainPlayhead, RingGrainReadsMaskedFramesAcrossTheRingEnd) {
    std::vector<float> ring = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    ring.insert(ring.end(), ring.begin(), ring.begin() + 3);
    TGrainPair p;
    setGrainRing(p.current, ring.data(), nullptr, 8);
    p.current.end = TGrainPlayhead::kBounce;
    p.current.length = 1000; // the write index, far ahead
    startGrain(p.current, 8 * 40 + 7, 0.5f, 1.0f, 1.0f, -1.0f);
    const float expected[] = {0.45f, 0.15f, 0.25f};
    for (float e : expected) {
        float l = 0.0f, r = 0.0f;
        grainPairOut<1, false>(p, l, r);
        EXPECT_NEAR(l, e, 1e-6);
    }
    // The cubic at index 6 reads frames 6, 7 and the copies of 0 and 1: at x = 0 it
    // gives frame 7, at x = 1 the copy of frame 0.
    startGrain(p.current, 8 * 3 + 6, 0.0f, 0.0f, 1.0f, -1.0f);
    float l = 0.0f, r = 0.0f;
    grainPairOut<2, false>(p, l, r);
    EXPECT_FLOAT_EQ(l, 0.8f);
}

// An alternating loop turns at the end of its region going forward and at its start
// going back, mirroring the whole position there (fraction included): the playhead
// follows a ball bouncing between those two walls at the increment's speed.
TEST(SamplePlayhead, AlternatingLoopMirrorsTheWholePosition) {
    for (const float inc : {0.37f, 0.71f, 1.45f}) {
        SCOPED_TRACE(inc);
        HandSample s(12, ramp);
        TPlayhead& p = s.head;
        p.loopOn = p.loopAlternate = true;
        p.gate = 1.0f;
        p.loopStart = 0;
        p.loopEnd = 12; // no entry: the region is the whole sample
        p.position = 5;
        p.fraction = 0.05f;
        p.direction = 1;
        double x = 5.05, step = inc;
        for (int n = 0; n < 200; ++n) {
            advancePlayhead(p, p.direction < 0 ? -inc : inc, {});
            x += step;
            if (x >= 12.0) {
                x = 2 * 12.0 - x;
                step = -step;
            } else if (x < 0.0) {
                x = -x;
                step = -step;
            }
            ASSERT_NEAR(p.position + p.fraction, x, 1e-3) << "sample " << n;
            ASSERT_EQ(p.direction, step > 0 ? 1 : -1) << "sample " << n;
        }
    }
}

} // namespace
