// Audio oscillators computed through the engine: pitch to increment at several
// sample rates, the blended sample at a sawtooth's wrap worked out by hand, through-
// zero and silencing rules, half-period start, latched pulse widths, sync edges,
// impulse area, patterns, and the noise register's first values.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "engine/routines.h"
#include "fixture.h"

namespace {

double hzOf(double pitch) {
    return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}

class Oscillators : public ModuleRig {
  protected:
    static float& word(KSModul* m, int32_t w, int32_t voice = 0) { return m->run->out(voice, w); }
    // Runs n samples and collects an output of voice 0.
    std::vector<float> collect(KSModul* m, const char* output, int n) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) {
            run(1);
            v.push_back(out(m, output));
        }
        return v;
    }
    float one = 1.0f;
};

// The pitch routines at sample rates 22050, 33075, 44100 and 132300 Hz (factors 1/2,
// 3/4, 1 and 3): increments are Hz x k/fs, capped per kind; the frequency kind keeps
// Hz.
TEST_F(Oscillators, PitchBecomesIncrementAtEveryFactor) {
    struct Kind {
        int type;
        double perHzTimesFs; // k x fs
        double cap;
    };
    const Kind kinds[] = {{88, 2, 1.0}, {90, 4, 1.99}, {140, 256, 255.0}, {15, 0, 0}};
    for (float fs : {22050.0f, 33075.0f, 44100.0f, 132300.0f}) {
        setEngineSampleRate(fs);
        for (const Kind& k : kinds) {
            KSModul* m = add(0, k.type);
            for (double pitch : {33.0, 69.0, 100.0, 127.0, 140.0}) {
                send(m, "P", static_cast<float>(pitch));
                const double hz = hzOf(pitch);
                double expected = k.perHzTimesFs == 0 ? hz : hz * k.perHzTimesFs / fs;
                if (k.cap > 0 && expected > k.cap) expected = k.cap;
                EXPECT_NEAR(word(m, 0), expected, expected * 1e-4)
                    << "type " << k.type << " fs " << fs << " pitch " << pitch;
            }
        }
    }
    // Pitch far below the table gives 0 Hz.
    KSModul* saw = add(0, 88);
    send(saw, "P", -300.0f);
    EXPECT_EQ(word(saw, 0), 0.0f);
}

// Sawtooth at 440 Hz, fs 44100: inc = 0.0199546. The ramp reaches 1 - inc/2 at
// sample 50 (50 inc = 0.997732), which outputs (1 - x)(2/inc - 1) = 0.22500 and drops
// the phase by 2; sample 51 is 51 inc - 2.
TEST_F(Oscillators, SawtoothBlendsTheWrapSample) {
    KSModul* m = add(0, 88);
    float amp = 0.5f;
    feed(m, "A", &amp);
    send(m, "P", 69.0f);
    const double inc = word(m, 0);
    ASSERT_NEAR(inc, 880.0 / 44100.0, 1e-6);
    const std::vector<float> o = collect(m, "Out", 52);
    for (int n = 1; n <= 49; ++n)
        EXPECT_NEAR(o[n - 1], 0.5 * n * inc, 1e-5) << n;
    const double x50 = 50 * inc;
    EXPECT_NEAR(o[49], 0.5 * (1 - x50) * (2 / inc - 1), 5e-4);
    EXPECT_NEAR(o[49], 0.5 * 0.22505, 5e-4);
    EXPECT_NEAR(o[50], 0.5 * (51 * inc - 2), 1e-5);
    EXPECT_NEAR(o[51], 0.5 * (52 * inc - 2), 1e-5);
}

// Above fs/2 the increment is capped at 1: one wrap every two samples.
TEST_F(Oscillators, SawtoothAboveNyquistWrapsEveryOtherSample) {
    KSModul* m = add(0, 88);
    feed(m, "A", &one);
    send(m, "P", 140.0f);
    EXPECT_EQ(word(m, 0), 1.0f);
    std::vector<float> phases;
    for (int i = 0; i < 6; ++i) {
        run(1);
        phases.push_back(word(m, 1));
    }
    EXPECT_EQ(phases, (std::vector<float>{-1, 0, -1, 0, -1, 0}));
}

// Saw FM: "F" drives the increment through zero; above fs/2 it is silent at phase 0
// until the frequency drops; running down, the wrap at -1 blends the other way.
TEST_F(Oscillators, SawFmRunsThroughZeroAndSilencesAboveNyquist) {
    KSModul* m = add(0, 15);
    feed(m, "A", &one);
    float fm = 30000.0f;
    feed(m, "F", &fm);
    send(m, "P", 0.0f);
    const float hz = word(m, 0);
    for (int i = 0; i < 5; ++i) {
        run(1);
        EXPECT_EQ(out(m, "Out"), 0.0f);
        EXPECT_EQ(word(m, 1), 0.0f);
    }
    // Down at inc = -0.09: x = -0.09 n; at sample 11 x = -0.99 lies within half a
    // sample of -1, so it blends: (1 + x)(2/inc + 1) = 0.01 x (-21.22) = -0.2122.
    fm = static_cast<float>(-0.09 * 44100.0 / 2.0) - hz;
    const double inc = (hz + fm) * (2.0 / 44100.0);
    const std::vector<float> o = collect(m, "Out", 12);
    for (int n = 1; n <= 10; ++n)
        EXPECT_NEAR(o[n - 1], n * inc, 1e-5) << n;
    const double x11 = 11 * inc;
    EXPECT_NEAR(o[10], (1 + x11) * (2 / inc + 1), 1e-3);
    EXPECT_NEAR(o[10], -0.2122, 2e-3);
    EXPECT_NEAR(o[11], 12 * inc + 2, 1e-4);
}

// The half-period members stay at 0 until their first wrap, then follow
// sign x A x (triangle) or sign x A x (x^2 - 1) (parabola), the first sign being +1.
TEST_F(Oscillators, HalfPeriodMembersStartSilent) {
    for (int type : {90, 92, 17, 18}) {
        KSModul* m = add(0, type);
        feed(m, "A", &one);
        send(m, "P", 57.0f); // 220 Hz
        const bool fm = type == 17 || type == 18;
        const double inc = fm ? word(m, 0) * 4.0 / 44100.0 : word(m, 0);
        const int firstWrap = static_cast<int>(std::floor(1.0 / inc)) + 1;
        const std::vector<float> o = collect(m, "Out", firstWrap + 3);
        for (int n = 1; n < firstWrap; ++n)
            ASSERT_EQ(o[n - 1], 0.0f) << type << " " << n;
        const bool parabola = type == 92 || type == 18;
        for (int n = firstWrap; n <= firstWrap + 3; ++n) {
            const double x = n * inc - 2.0;
            EXPECT_NEAR(o[n - 1], parabola ? x * x - 1 : x, 1e-4) << type << " " << n;
        }
    }
}

// Pulse with a fixed increment of 0.01 (a 200-sample period): W = 0 gives a square
// between -A and A, W = 0.5 a low part of -0.5 A for 3/4 of the period and a high
// part of 1.5 A for 1/4, each crossing blended into one sample. The new width takes
// effect only at the next wrap.
TEST_F(Oscillators, PulseLevelsFollowTheWidth) {
    KSModul* m = add(0, 94);
    float amp = 2.0f;
    float width = 0.0f;
    feed(m, "A", &amp);
    feed(m, "W", &width);
    word(m, 0) = 0.01f;
    run(300); // past a wrap: width 0 latched
    auto countLevels = [&](float low, float high, int samples, int& nLow, int& nHigh) {
        nLow = nHigh = 0;
        for (int i = 0; i < samples; ++i) {
            run(1);
            const float o = out(m, "Out");
            if (std::fabs(o - low) < 1e-4f)
                ++nLow;
            else if (std::fabs(o - high) < 1e-4f)
                ++nHigh;
        }
    };
    int nLow, nHigh;
    countLevels(-2.0f, 2.0f, 400, nLow, nHigh);
    EXPECT_NEAR(nLow, 198, 2);
    EXPECT_NEAR(nHigh, 198, 2);

    width = 0.5f;
    run(200); // one period: a wrap has latched the new width
    EXPECT_FLOAT_EQ(word(m, 3), 0.5f);
    countLevels(-1.0f, 3.0f, 400, nLow, nHigh);
    EXPECT_NEAR(nLow, 298, 3);
    EXPECT_NEAR(nHigh, 98, 3);
}

TEST_F(Oscillators, PulseWidthChangeWaitsForTheWrap) {
    KSModul* m = add(0, 94);
    float width = 0.0f;
    feed(m, "A", &one);
    feed(m, "W", &width);
    word(m, 0) = 0.01f;
    run(250);
    const float latched = word(m, 3);
    width = 0.9f;
    // Phase is mid-period; the latched width must not change before x wraps.
    while (word(m, 1) < 0.95f) {
        run(1);
        ASSERT_EQ(word(m, 3), latched);
    }
    run(10);
    EXPECT_NEAR(word(m, 3), 0.9f, 1e-6);
}

// Sync fires once per rising edge of "Snc"; a held positive trigger does not
// re-sync. Sine Sync with "Ph" 0.5 restarts at the positive peak (position 64).
TEST_F(Oscillators, SyncFiresOncePerRisingEdge) {
    KSModul* m = add(0, 145);
    float snc = 0.0f, ph = 0.5f;
    feed(m, "A", &one);
    feed(m, "Snc", &snc);
    feed(m, "Ph", &ph);
    send(m, "P", 69.0f);
    run(37);
    snc = 1.0f;
    run(1);
    EXPECT_FLOAT_EQ(word(m, 1), 64.0f);
    EXPECT_NEAR(out(m, "Out"), 1.0f, 1e-6);
    run(5);
    EXPECT_GT(word(m, 1), 64.0f); // held high: no new sync
    snc = -0.0f;                  // -0.0 counts as low
    run(1);
    snc = 1.0f;
    run(1);
    EXPECT_FLOAT_EQ(word(m, 1), 64.0f);

    // Saw Sync: phase from clamp(Ph, -1, 1), set before the output is formed.
    KSModul* saw = add(0, 16);
    float sawSnc = 0.0f, sawPh = -0.25f;
    feed(saw, "A", &one);
    feed(saw, "Snc", &sawSnc);
    feed(saw, "Ph", &sawPh);
    send(saw, "P", 69.0f);
    run(10);
    sawSnc = 1.0f;
    run(1);
    EXPECT_FLOAT_EQ(out(saw, "Out"), -0.25f);
}

// The sync phase rules of Tri Sync, Par Sync and Impulse Sync at their edges.
TEST_F(Oscillators, SyncPhaseRules) {
    struct Case {
        int type;
        float ph;
        float phase;
    };
    const Case cases[] = {
        {91, 0.25f, -0.5f},  {91, 2.0f, 2.0f},   {91, -1.0f, -2.0f}, {93, 0.75f, 1.5f},
        {93, 3.0f, 2.0f},    {128, 0.5f, -0.5f}, {128, 2.5f, -1.0f}, {128, -0.5f, 0.5f},
        {128, -3.0f, -1.0f}, // set to 1, the wrap point, which the same sample wraps
    };
    for (const Case& c : cases) {
        KSModul* m = add(0, c.type);
        float snc = 1.0f, ph = c.ph;
        feed(m, "A", &one);
        feed(m, "Snc", &snc);
        feed(m, "Ph", &ph);
        word(m, 0) = 0.0f; // no movement, so the phase shows the rule alone
        run(1);
        EXPECT_FLOAT_EQ(word(m, 1), c.phase) << c.type << " Ph " << c.ph;
    }
}

// Impulse: the two samples around each wrap carry the impulse of area 0.2 ms x A at
// any sample rate (their sum is 2 K A less the DC level of two samples, K = fs/10^4),
// and the DC level cancels it: from one wrap to a later one the output sums to
// -K A (x_end - x_start).
TEST_F(Oscillators, ImpulseAreaIsTwoTenthsOfAMillisecond) {
    for (float fs : {44100.0f, 33075.0f}) {
        setEngineSampleRate(fs);
        KSModul* m = add(0, 126);
        float amp = 0.5f;
        feed(m, "A", &amp);
        word(m, 0) = 0.0137f; // an increment that splits the wraps unevenly
        const double inc = word(m, 0);
        const double k = fs * 0.0001;
        std::vector<float> o, x;
        for (int n = 0; n < 2000; ++n) {
            run(1);
            o.push_back(out(m, "Out"));
            x.push_back(word(m, 1));
        }
        std::vector<int> wraps;
        for (int n = 1; n < 2000; ++n)
            if (x[n] < x[n - 1]) wraps.push_back(n);
        ASSERT_GE(wraps.size(), 5u);
        for (int j : wraps) {
            const double pair = static_cast<double>(o[j - 1]) + o[j];
            EXPECT_NEAR((pair + 2 * k * inc * 0.5) / fs, 0.0002 * 0.5, 1e-8) << fs << " " << j;
        }
        double sum = 0;
        for (int n = wraps.front() + 1; n <= wraps.back(); ++n)
            sum += o[n];
        EXPECT_NEAR(sum, -k * 0.5 * (x[wraps.back()] - x[wraps.front()]), 1e-3) << fs;
        EXPECT_NEAR(o[wraps[0] + 2], -k * inc * 0.5, 1e-6);
    }
}

// Impulse FM running backwards: the sawtooth jumps up at its wrap, so the impulse
// is negative and the DC level positive; area and balance hold as forwards.
TEST_F(Oscillators, ImpulseFmBackwardsIsMirrored) {
    KSModul* m = add(0, 127);
    float fm = -0.0137f * 22050.0f;
    feed(m, "A", &one);
    feed(m, "F", &fm);
    word(m, 0) = 0.0f;
    const double a = 0.0137, k = 4.41;
    std::vector<float> o, x;
    for (int n = 0; n < 1000; ++n) {
        run(1);
        o.push_back(out(m, "Out"));
        x.push_back(word(m, 1));
    }
    std::vector<int> wraps;
    for (int n = 1; n < 1000; ++n)
        if (x[n] > x[n - 1]) wraps.push_back(n);
    ASSERT_GE(wraps.size(), 3u);
    for (int j : wraps) {
        const double pair = static_cast<double>(o[j - 1]) + o[j];
        EXPECT_NEAR((2 * k * a - pair) / 44100.0, 0.0002, 1e-8) << j;
    }
    EXPECT_NEAR(o[wraps[0] + 2], k * a, 1e-5);
    double sum = 0;
    for (int n = wraps.front() + 1; n <= wraps.back(); ++n)
        sum += o[n];
    EXPECT_NEAR(sum, -k * (x[wraps.back()] - x[wraps.front()]), 1e-3);
}

// Pulse 2-Ramp as specified: the direction word starts at 0 and only changes when
// it already has the opposite sign, so the level never jumps; it falls at inc x Dn
// while x > W (down to -1) and rises at inc x Up while x <= W (up to 1).
TEST_F(Oscillators, PulseTwoRampSlews) {
    setEngineSampleRate(32768.0f);
    KSModul* m = add(0, 22);
    float fm = 2048.0f, zero = 0.0f, four = 4.0f; // inc 0.125, step 0.5 per sample
    feed(m, "A", &one);
    feed(m, "F", &fm);
    feed(m, "W", &zero);
    feed(m, "Up", &four);
    feed(m, "Dn", &four);
    word(m, 0) = 0.0f;
    const std::vector<float> o = collect(m, "Out", 17);
    const float expected[17] = {-0.5f, -1,   -1, -1, -1, -1, -1, -1,  -0.5f,
                                0,     0.5f, 1,  1,  1,  1,  1,  0.5f};
    for (int n = 0; n < 17; ++n)
        EXPECT_EQ(o[n], expected[n]) << n;
    EXPECT_EQ(word(m, 2), 0.0f);
}

// Pattern oscillators with four parts and an increment of 0.25 per sample: the step
// form holds S_k over segment (k - 1, k]; the ramp form draws lines between the
// points, the last returning to the first.
TEST_F(Oscillators, PatternsWalkTheirSegments) {
    setEngineSampleRate(32768.0f); // 4/fs = 2^-13: the phase steps are exact
    KSModul* step = add(0, 30);
    float s[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    feed(step, "A", &one);
    const char* labels[4] = {"S1", "S2", "S3", "S4"};
    for (int i = 0; i < 4; ++i)
        feed(step, labels[i], &s[i]);
    word(step, 0) = 2048.0f; // 4 Hz/fs = 0.25
    const std::vector<float> o = collect(step, "Out", 17);
    const float expected[17] = {0.1f, 0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f,
                                0.3f, 0.3f, 0.3f, 0.4f, 0.4f, 0.4f, 0.4f, 0.1f};
    for (int n = 0; n < 17; ++n)
        EXPECT_FLOAT_EQ(o[n], expected[n]) << n;

    KSModul* ramp = add(0, 104);
    feed(ramp, "A", &one);
    send(ramp, "S1", 0.0f);
    send(ramp, "S2", 1.0f);
    send(ramp, "S3", 0.0f);
    send(ramp, "S4", -1.0f);
    word(ramp, 0) = 2048.0f;
    const std::vector<float> r = collect(ramp, "Out", 17);
    const float lines[17] = {0.25f, 0.5f,   0.75f, 1.0f,   0.75f, 0.5f,   0.25f, 0.0f, -0.25f,
                             -0.5f, -0.75f, -1.0f, -0.75f, -0.5f, -0.25f, 0.0f,  0.25f};
    for (int n = 0; n < 17; ++n)
        EXPECT_NEAR(r[n], lines[n], 1e-6) << n;
    // Moving point 1 changes the slope into it from point 4 and out of it to point 2.
    send(ramp, "S1", 0.5f);
    EXPECT_FLOAT_EQ(word(ramp, 5), 0.5f);  // D1 = L2 - L1
    EXPECT_FLOAT_EQ(word(ramp, 11), 1.5f); // D4 = L1 - L4
}

// The noise register starts at 0xAFAA5505, so for 31 steps the new low bit is the
// seed's next bit: 0 1 0 0 0 0 0 1 ... Two Noise modules give the same sequence; the
// voices of one module take successive steps.
TEST_F(Oscillators, NoiseRegisterFirstValues) {
    KSModul* a = add(0, 24);
    KSModul* b = add(0, 24);
    feed(a, "A", &one);
    feed(b, "A", &one);
    const uint32_t seed = 0xAFAA5505u;
    const float first[8] = {-0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f, 0.5f};
    for (int n = 1; n <= 31; ++n) {
        run(1);
        const float expected = static_cast<float>((seed >> n) & 1u) - 0.5f;
        ASSERT_EQ(out(a, "Out"), expected) << n;
        ASSERT_EQ(out(b, "Out"), expected) << n;
        if (n <= 8) {
            EXPECT_EQ(out(a, "Out"), first[n - 1]) << n;
        }
    }

    KSModul* instr = addInstrument();
    KSModul* poly = add(0, 24, instr);
    ASSERT_GT(poly->run->voiceCount, 1);
    for (int v = 0; v < poly->run->voiceCount; ++v)
        poly->run->inputPtr(v, 0) = &one;
    run(1);
    for (int v = 0; v < poly->run->voiceCount; ++v)
        EXPECT_EQ(out(poly, "Out", v), static_cast<float>((seed >> (v + 1)) & 1u) - 0.5f) << v;
}

// Random draws u = low 16 bits of x = r ^ (r >> 6) ^ (r >> 13) at each wrap:
// first x = 0xAD118103, u = 33027, v = 33027 x 3.0518e-05 - 1 = 0.0079180.
TEST_F(Oscillators, RandomHoldsRegisterValuesPerPeriod) {
    setEngineSampleRate(32768.0f);
    KSModul* m = add(0, 25);
    float amp = 2.0f;
    feed(m, "A", &amp);
    word(m, 0) = 4096.0f; // 2 Hz/fs = 0.25: a wrap every 8 samples
    const uint32_t x1 = 0xAFAA5505u ^ (0xAFAA5505u >> 6) ^ (0xAFAA5505u >> 13);
    EXPECT_EQ(x1, 0xAD118103u);
    const std::vector<float> o = collect(m, "Out", 13);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(o[n], 0.0f) << n;
    for (int n = 4; n < 12; ++n)
        EXPECT_NEAR(o[n], 2.0 * (33027 * 3.0518e-05 - 1.0), 1e-6) << n;
    EXPECT_NEAR(o[12], 2.0 * (49281 * 3.0518e-05 - 1.0), 1e-6);
}

// Par PWM meets at level d at both joins, so it has no jumps for any d; Tri/Par
// Symm with W = 0 peaks at x = -0.5 with Tri = Par = A.
TEST_F(Oscillators, VariableShapesAreContinuous) {
    for (float d : {-0.9f, -0.3f, 0.0f, 0.5f, 0.95f}) {
        KSModul* m = add(0, 141);
        feed(m, "A", &one);
        send(m, "W", d);
        word(m, 0) = 0.01f;
        float previous = 0.0f, largest = 0.0f;
        for (int n = 0; n < 600; ++n) {
            run(1);
            const float o = out(m, "Out");
            if (n > 0) largest = std::fmax(largest, std::fabs(o - previous));
            previous = o;
        }
        // The steepest lobe, 3/(1 - |d|) x 2 per unit phase, over one step of 0.01.
        EXPECT_LT(largest, 0.06f / (1.0f - std::fabs(d)) + 1e-3f) << d;
    }
    KSModul* symm = add(0, 110);
    feed(symm, "A", &one);
    word(symm, 0) = 0.25f;
    send(symm, "W", 0.0f);
    EXPECT_FLOAT_EQ(word(symm, 4), -0.5f);
    run(6); // x: 0.25 0.5 0.75 1.0 -0.75 -0.5
    EXPECT_FLOAT_EQ(out(symm, "Tri"), 1.0f);
    EXPECT_FLOAT_EQ(out(symm, "Par"), 1.0f);
    run(4); // x: -0.25 0 0.25 0.5
    EXPECT_FLOAT_EQ(out(symm, "Tri"), -1.0f);
    EXPECT_FLOAT_EQ(out(symm, "Par"), -1.0f);
}

// The frequency pitch routine marks the module's graph as changed (filters of the FM
// form share it).
TEST_F(Oscillators, FrequencyPitchMarksTheDisplay) {
    KSModul* m = add(0, 15);
    m->displayChanged = kDisplayIdle;
    send(m, "P", 60.0f);
    EXPECT_EQ(m->displayChanged, kDisplayChanged);
}

} // namespace

namespace {

// Running backwards the latched pulse keeps its part lengths: with W = 0.5 the low
// part (-0.5 A) lasts 3/4 of the period and the high part (1.5 A) 1/4.
TEST_F(Oscillators, PulseFmBackwardsKeepsThePartLengths) {
    setEngineSampleRate(32768.0f);
    KSModul* m = add(0, 19);
    float width = 0.5f, fm = -163.84f; // 2 F/fs = -0.01
    feed(m, "A", &one);
    feed(m, "W", &width);
    feed(m, "F", &fm);
    word(m, 0) = 0.0f; // only "F" sets the frequency
    run(400);
    EXPECT_FLOAT_EQ(word(m, 3), 0.5f);
    int low = 0, high = 0;
    for (int n = 0; n < 400; ++n) {
        run(1);
        const float o = out(m, "Out");
        if (std::fabs(o + 0.5f) < 1e-4f)
            ++low;
        else if (std::fabs(o - 1.5f) < 1e-4f)
            ++high;
    }
    EXPECT_NEAR(low, 298, 3);
    EXPECT_NEAR(high, 98, 3);
    // Above half the sample rate the voice is silent at phase 0.
    fm = -20000.0f;
    run(1);
    EXPECT_EQ(out(m, "Out"), 0.0f);
    EXPECT_EQ(word(m, 1), 0.0f);
}

// Pulse Sync: after the output, a sync sets x = clamp(Ph, -1, 1) and the level of the
// part x lies in.
TEST_F(Oscillators, PulseSyncSetsTheLevelAtOnce) {
    KSModul* m = add(0, 20);
    float width = 0.2f, snc = 0.0f, ph = 0.5f, amp = 2.0f;
    feed(m, "A", &amp);
    feed(m, "W", &width);
    feed(m, "Snc", &snc);
    feed(m, "Ph", &ph);
    word(m, 0) = 441.0f; // inc 0.02
    run(150);
    snc = 1.0f;
    run(1);
    EXPECT_FLOAT_EQ(word(m, 1), 0.5f);
    EXPECT_FLOAT_EQ(out(m, "Out"), 2.0f * (0.2f + 1.0f));
    snc = 0.0f;
    run(1);
    ph = -3.0f;
    snc = 1.0f;
    run(1);
    EXPECT_FLOAT_EQ(word(m, 1), -1.0f);
    EXPECT_FLOAT_EQ(out(m, "Out"), 2.0f * (0.2f - 1.0f));
    EXPECT_EQ(word(m, 4), 0.0f);
}

// Exact-step members with an increment of 1/8 (fs 32768): hand-worked sequences.
TEST_F(Oscillators, SimpleShapesByHand) {
    setEngineSampleRate(32768.0f);
    float half = 0.5f, wOne = 1.0f, slope = 1.0f;

    // Bi-Pulse, W = 0.5: +A for x in [0, 0.5], -A for x in [-0.5, 0), else 0.
    KSModul* bi = add(0, 142);
    feed(bi, "A", &one);
    feed(bi, "W", &half);
    word(bi, 0) = 0.125f;
    const float biExpected[17] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, 1, 1};
    const std::vector<float> b = collect(bi, "Out", 17);
    for (int n = 0; n < 17; ++n)
        EXPECT_EQ(b[n], biExpected[n]) << "Bi-Pulse " << n;

    // Bi-Saw, W = 1: 2x where that stays within -1 .. 1, else 0.
    KSModul* bs = add(0, 143);
    feed(bs, "A", &one);
    feed(bs, "W", &wOne);
    word(bs, 0) = 0.125f;
    const float bsExpected[12] = {0.25f, 0.5f, 0.75f, 1.0f, 0, 0, 0, 0, 0, 0, 0, -1.0f};
    const std::vector<float> s = collect(bs, "Out", 12);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(s[n], bsExpected[n]) << "Bi-Saw " << n;

    // Saw Pulse, Slp = 1: out = 2x - 2 + h until that turns positive at x = 1.125,
    // which holds h = 0.5625 to the period's end (x > 2).
    KSModul* sp = add(0, 89);
    feed(sp, "A", &one);
    feed(sp, "Slp", &slope);
    word(sp, 0) = 0.125f;
    const std::vector<float> p = collect(sp, "Out", 18);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(p[n - 1], 2 * 0.125f * n - 2) << "Saw Pulse " << n;
    for (int n = 9; n <= 16; ++n)
        EXPECT_EQ(p[n - 1], 0.5625f) << "Saw Pulse " << n;
    EXPECT_EQ(p[16], 2 * 0.125f - 2 + 0.5625f); // next period, with the held h

    // Pulse 1-Ramp, W = 0, Slp = 4: clamp(4x, -1, 1).
    KSModul* r1 = add(0, 21);
    float fm = 2048.0f, four = 4.0f, zero = 0.0f; // 2 F/fs = 0.125
    feed(r1, "A", &one);
    feed(r1, "F", &fm);
    feed(r1, "W", &zero);
    feed(r1, "Slp", &four);
    word(r1, 0) = 0.0f; // only "F" sets the frequency
    const std::vector<float> q = collect(r1, "Out", 10);
    const float r1Expected[10] = {0.5f, 1, 1, 1, 1, 1, 1, 1, -1, -1};
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(q[n], r1Expected[n]) << "Pulse 1-Ramp " << n;
}

// Negative frequencies run the through-zero members backwards: Tri FM wraps at -1
// by adding 2 and flips its sign; Sine FM wraps below 0 by adding 256.
TEST_F(Oscillators, ThroughZeroRunsBackwards) {
    setEngineSampleRate(32768.0f);
    KSModul* tri = add(0, 17);
    float fm = -2048.0f; // 4 F/fs = -0.25
    feed(tri, "A", &one);
    feed(tri, "F", &fm);
    word(tri, 0) = 0.0f;
    const std::vector<float> t = collect(tri, "Out", 7);
    const float triExpected[7] = {0, 0, 0, 0, 0.75f, 0.5f, 0.25f};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(t[n], triExpected[n]) << n;
    EXPECT_EQ(word(tri, 3), 1.0f);

    KSModul* sine = add(0, 49);
    float sineFm = -32.0f; // 256 F/fs = -0.25
    feed(sine, "A", &one);
    feed(sine, "F", &sineFm);
    word(sine, 0) = 0.0f;
    run(1);
    EXPECT_EQ(word(sine, 1), 255.75f);
    EXPECT_NEAR(out(sine, "Out"), std::sin(2 * M_PI * 255.75 / 256), 1e-4);
    sineFm = -1e6f; // clamped to half a table per sample
    run(1);
    EXPECT_EQ(word(sine, 1), 127.75f);
}

// Every ramp pattern size: after all points are set, each slope joins its point to
// the next and the last slope returns to point 1 (catches a point routine bound to the
// wrong neighbour).
TEST_F(Oscillators, RampPointsKeepEverySlope) {
    const std::pair<int, int> sizes[] = {{104, 4}, {105, 5}, {106, 6}, {107, 8}};
    const char* labels[8] = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"};
    for (const auto& [type, n] : sizes) {
        KSModul* m = add(0, type);
        ASSERT_EQ(m->run->stateCount, 4 + 2 * n);
        const float levels[8] = {0.3f, -0.2f, 0.9f, 0.1f, -0.7f, 0.5f, 0.05f, -0.4f};
        // Set in a scrambled order so each slope is recomputed from both ends.
        for (int k = n - 1; k >= 0; k -= 2)
            send(m, labels[k], levels[k]);
        for (int k = n - 2; k >= 0; k -= 2)
            send(m, labels[k], levels[k]);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(word(m, 4 + 2 * k), levels[k]) << type << " L" << k + 1;
            EXPECT_FLOAT_EQ(word(m, 5 + 2 * k), levels[(k + 1) % n] - levels[k])
                << type << " D" << k + 1;
        }
    }
}

// Every type of the family, four voices, inputs at their catalogue defaults, gates
// and triggers on: a second of output stays finite and within a sane range.
TEST_F(Oscillators, EveryTypeRunsWithDefaults) {
    const int types[] = {15,  16,  17,  18,  19,  20,  21,  22,  24,  25,  30,  31,  49,  84,
                         88,  89,  90,  91,  92,  93,  94,  96,  104, 105, 106, 107, 110, 126,
                         127, 128, 140, 141, 142, 143, 145, 32,  33,  34,  35,  36,  37,  38,
                         39,  95,  97,  132, 183, 184, 185, 190, 191, 192, 194};
    KSModul* instr = addInstrument();
    std::vector<std::vector<float>> values;
    std::vector<KSModul*> modules;
    for (int type : types) {
        KSModul* m = add(0, type, instr);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->run, nullptr) << type;
        modules.push_back(m);
    }
    values.reserve(modules.size());
    for (KSModul* m : modules) {
        values.emplace_back(m->inCount());
        for (int i = 0; i < m->inCount(); ++i) {
            const KInSlot* slot = inSlotAt(*m->modType, i);
            float def = slot->def;
            const std::string label = m->in(i)->label.c_str();
            if (label == "G" || label == "Trig" || label == "Snc") def = 1.0f;
            values.back()[i] = def;
            if (m->in(i)->isAudio()) {
                for (int v = 0; v < m->run->voiceCount; ++v)
                    m->run->inputPtr(v, m->in(i)->index) = &values.back()[i];
            } else if (const TEventRoutine routine = eventRoutine(m->in(i)->index)) {
                for (int v = 0; v < m->run->voiceCount; ++v)
                    routine(m->run, v, def);
            }
        }
    }
    run(44100);
    for (KSModul* m : modules)
        for (int o = 0; o < m->outCount(); ++o)
            for (int v = 0; v < m->run->voiceCount; ++v) {
                const float x = m->run->out(v, m->out(o)->index);
                EXPECT_TRUE(std::isfinite(x)) << m->type << " out " << o;
                EXPECT_LT(std::fabs(x), 10.0f) << m->type << " out " << o;
            }
}

} // namespace
