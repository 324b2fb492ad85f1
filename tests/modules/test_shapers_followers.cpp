// Signal followers, sample by sample: slew limiter, peak detector, sample and hold,
// quantizer and frequency divider. Expected values are worked out from the rules
// (step counts, crossing counts, exponential decay), not taken from a run.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const float kDenormal = std::ldexp(1.0f, -149);

using Followers = ModuleRig;

// At 400 units/s a full step from -1 to 1 takes 2 / (400/44100) = 220.5 samples: the
// output climbs by exactly the rise per sample and lands on the input at sample 221.
TEST_F(Followers, SlewLimiterStepTakesFiveMilliseconds) {
    KSModul* m = add(0, 54);
    float x = -1.0f, up = 400.0f, dn = 2000.0f;
    feed(m, "In", &x);
    feed(m, "Up", &up);
    feed(m, "Dn", &dn);
    run(100); // 0 -> -1 falls at 2000/s: 22.05 samples
    ASSERT_EQ(out(m, "Out"), -1.0f);
    x = 1.0f;
    const double rise = 400.0 / 44100.0;
    for (int n = 1; n <= 220; ++n) {
        run(1);
        ASSERT_NEAR(out(m, "Out"), -1.0 + n * rise, 3e-5) << n;
    }
    run(1);
    EXPECT_EQ(out(m, "Out"), 1.0f);
    EXPECT_NEAR(221.0 / 44.1, 5.0, 0.02); // about 5 ms

    // A rate of 0 stops that direction entirely.
    up = 0.0f;
    x = 2.0f;
    run(50);
    EXPECT_EQ(out(m, "Out"), 1.0f);
    dn = 0.0f;
    x = -2.0f;
    run(50);
    EXPECT_EQ(out(m, "Out"), 1.0f);
    // A step within the rate is taken at once.
    up = 400.0f;
    x = 1.005f;
    run(1);
    EXPECT_EQ(out(m, "Out"), 1.005f);
}

// Peak detector: the envelope jumps to |In| and decays by f = 1 - rate / fs per
// sample; "Rel" 60 is a time constant of 1 s. A release so short that
// rate / fs > 1 gives f = 0: the envelope follows |In| exactly.
TEST_F(Followers, PeakDetectorHoldsAndReleases) {
    KSModul* m = add(0, 133);
    float x = -0.8f;
    feed(m, "In", &x);
    send(m, "Rel", 60.0f);
    const double f = 1.0 - 1.0 / 44100.0;
    EXPECT_NEAR(m->run->out(0, 1), f, 1e-6);
    run(1);
    EXPECT_EQ(out(m, "Out"), 0.8f); // the sign bit cleared
    x = 0.0f;
    run(44100);
    // Against the stored factor (checked above), then against the time constant.
    const double stored = m->run->out(0, 1);
    EXPECT_NEAR(out(m, "Out"), 0.8 * std::pow(stored, 44100), 0.8 * std::pow(stored, 44100) * 1e-4);
    EXPECT_NEAR(out(m, "Out"), 0.8 * std::exp(-1.0), 2e-3);
    x = 0.5f; // a new peak above the envelope takes over at once
    run(1);
    EXPECT_EQ(out(m, "Out"), 0.5f);

    send(m, "Rel", -100.0f);
    EXPECT_EQ(m->run->out(0, 1), 0.0f);
    x = 0.1f;
    run(1);
    EXPECT_EQ(out(m, "Out"), 0.1f);
}

// Sample and hold samples on a rise of "C" above 0 by pattern: -0.0 is not above 0,
// the smallest denormal is; a "C" that stays positive holds.
TEST_F(Followers, SampleAndHoldSamplesOnRisingPattern) {
    KSModul* m = add(0, 109);
    float c = 0.0f, x = 0.0f;
    feed(m, "C", &c);
    feed(m, "In", &x);
    const struct {
        float c, in, out;
    } steps[] = {
        {1.0f, 0.1f, 0.1f},      // first sample after compile samples at once
        {1.0f, 0.2f, 0.1f},      // held while C stays positive
        {0.5f, 0.3f, 0.1f},      //
        {-0.0f, 0.4f, 0.1f},     // -0.0 is not positive
        {1.0f, 0.5f, 0.5f},      // rise after -0.0
        {0.0f, 0.6f, 0.5f},      //
        {kDenormal, 0.7f, 0.7f}, // the smallest positive value is a rise
        {-1.0f, 0.8f, 0.7f},     //
        {-0.5f, 0.9f, 0.7f},     //
        {2.0f, 1.0f, 1.0f},      //
    };
    int n = 0;
    for (const auto& s : steps) {
        c = s.c;
        x = s.in;
        run(1);
        EXPECT_EQ(out(m, "Out"), s.out) << "step " << n;
        ++n;
    }
}

// Quantizer: ties go away from zero, a zero step passes the input, "Err" = Out - In.
TEST_F(Followers, QuantizerTable) {
    KSModul* m = add(0, 50);
    float x = 0.0f, st = 0.0f;
    feed(m, "In", &x);
    feed(m, "St", &st);
    const struct {
        float step, in, out, err;
    } cases[] = {
        {0.25f, 0.375f, 0.5f, 0.125f},     {0.25f, -0.375f, -0.5f, -0.125f},
        {0.25f, 0.1f, 0.0f, -0.1f},        {0.25f, 0.125f, 0.25f, 0.125f},
        {0.25f, -0.125f, -0.25f, -0.125f}, {0.25f, 0.3f, 0.25f, -0.05f},
        {-0.25f, 0.375f, 0.5f, 0.125f},    {0.0f, 0.37f, 0.37f, 0.0f},
        {-0.0f, -0.37f, -0.37f, 0.0f},     {0.1f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        st = c.step;
        x = c.in;
        run(1);
        EXPECT_FLOAT_EQ(out(m, "Out"), c.out) << c.step << " " << c.in;
        EXPECT_NEAR(out(m, "Err"), c.err, 1e-7) << c.step << " " << c.in;
    }
}

// Frequency divider with C+ = C- = 2 on a sine of 100 samples per period, starting a
// quarter sample past a zero: crossings at samples 0, 50, 100, ... The output stays 0
// until the 4th crossing (C- + 2, sample 150) turns it positive; the first positive
// half lasts until the 8th crossing (sample 350), since the positive count starts
// from 0; from then on each half lasts 2 crossings: a square of half the frequency.
TEST_F(Followers, FrequencyDividerHalvesASine) {
    KSModul* m = add(0, 55);
    float x = 0.0f, cp = 2.0f, cn = 2.0f, a = 0.7f;
    feed(m, "In", &x);
    feed(m, "C+", &cp);
    feed(m, "C-", &cn);
    feed(m, "A", &a);
    for (int n = 0; n < 1000; ++n) {
        x = static_cast<float>(std::sin(2.0 * kPi * (n + 0.25) / 100.0));
        run(1);
        float want;
        if (n < 150)
            want = 0.0f;
        else if (n < 350)
            want = 0.7f;
        else
            want = ((n - 350) / 100) % 2 == 0 ? -0.7f : 0.7f;
        ASSERT_EQ(out(m, "Out"), want) << "sample " << n;
    }
}

} // namespace
