// The three delay lines checked sample by sample against reference models written
// here from their definitions: y[n] = x[n - d] with the clamps, the interpolated
// fractional delay, and the allpass y = k v[n] + v[n - D], v = x - k v[n - D].
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "fixture.h"
#include "mod/instr.h"
#include "modules/delays.h"
#include "samples/delaybuf.h"

namespace {

constexpr int32_t kStatic = 79;
constexpr int32_t kMod = 120;
constexpr int32_t kDiffuser = 166;

// A distinct, non-zero value per sample.
float signal(int n) {
    return static_cast<float>(std::sin(0.37 * n) + 0.001 * n);
}

// ms that make trunc(ms x samplesPerMs) = d for sure: half a sample more.
float msFor(double samples) {
    return static_cast<float>(samples / gConsts.samplesPerMs);
}

class Delays : public ModuleRig {
  protected:
    // A delay module with `ms` of memory per voice (in the container, or the top).
    KSModul* delay(int32_t type, int32_t ms, KSModul* container = nullptr) {
        KSModul* m = add(0, type, container);
        setDelayTime(*m, ms);
        return m;
    }
    // A module compiled with interpolation quality q.
    KSModul* modDelay(int32_t quality, int32_t ms) {
        KSModul* m = ens.top()->createChild(0, kMod);
        m->flags |= kModForcedSink | (static_cast<uint32_t>(quality) << kQualityShift);
        { KChangeBracket bracket(&ens); }
        setDelayTime(*m, ms);
        return m;
    }
    static int32_t ring(const KSModul* m, int32_t voice = 0) { return m->run->word(voice, 0).i; }
};

// "Static Delay": whole-sample delays set by "Dly" events; 0 passes the same sample,
// a delay at or beyond the memory gives N - 1, a negative one none; a change takes
// effect at once relative to the write position.
TEST_F(Delays, StaticDelaySampleBySample) {
    KSModul* m = delay(kStatic, 1); // trunc(44.1) = 44 frames
    ASSERT_EQ(ring(m), 44);
    float x = 0.0f;
    feed(m, "In", &x);
    const struct {
        float ms;
        int expectDelay;
    } cases[] = {{0.0f, 0},    {msFor(5.5), 5}, {msFor(43.5), 43}, {msFor(44.5), 43},
                 {100.0f, 43}, {-3.0f, 0},      {msFor(0.7), 0},   {msFor(17.5), 17}};
    for (const auto& c : cases) {
        // Fresh memory and indices for each case.
        setDelayTime(*m, 1);
        send(m, "Dly", c.ms);
        for (int n = 0; n < 150; ++n) {
            x = signal(n);
            run(1);
            const float want = n >= c.expectDelay ? signal(n - c.expectDelay) : 0.0f;
            ASSERT_EQ(out(m, "Out"), want) << "Dly " << c.ms << " sample " << n;
        }
    }
    // Changing the delay while running: from then on the output is d2 samples back.
    setDelayTime(*m, 1);
    send(m, "Dly", msFor(5.5));
    for (int n = 0; n < 200; ++n) {
        if (n == 100) send(m, "Dly", msFor(20.5));
        x = signal(n);
        run(1);
        const int d = n < 100 ? 5 : 20;
        ASSERT_EQ(out(m, "Out"), n >= d ? signal(n - d) : 0.0f) << n;
    }
}

// Each voice has its own ring.
TEST_F(Delays, StaticDelayVoicesAreIndependent) {
    KSModul* instr = addInstrument();
    instr->ownInstr()->setVoices(3);
    KSModul* m = delay(kStatic, 2, instr);
    ASSERT_EQ(m->run->voiceCount, 3);
    std::vector<float> x(3, 0.0f);
    for (int32_t v = 0; v < 3; ++v) {
        m->run->inputPtr(v, 0) = &x[v];
        send(m, "Dly", msFor(3.5 * (v + 1)), v); // 3, 7, 10 samples
    }
    const int delays[] = {3, 7, 10};
    for (int n = 0; n < 300; ++n) {
        for (int32_t v = 0; v < 3; ++v)
            x[v] = signal(n + 1000 * v);
        run(1);
        for (int32_t v = 0; v < 3; ++v) {
            const int d = delays[v];
            const float want = n >= d ? signal(n - d + 1000 * v) : 0.0f;
            ASSERT_EQ(out(m, "Out", v), want) << "voice " << v << " sample " << n;
        }
    }
}

// "Mod. Delay", quality 0: trunc(Dly x samplesPerMs) read every sample, clamped to
// N - 1; below one sample no delay.
TEST_F(Delays, ModDelayWholeSamples) {
    KSModul* m = modDelay(0, 1);
    ASSERT_EQ(ring(m), 44);
    float x = 0.0f, dly = 0.0f;
    feed(m, "In", &x);
    feed(m, "Dly", &dly);
    std::vector<float> history;
    for (int n = 0; n < 400; ++n) {
        // A delay that sweeps through every case: below one sample, negative, whole
        // values, beyond the memory.
        const double samples = (n % 97) * 0.5 - 3.0;
        dly = msFor(samples + (samples == std::floor(samples) ? 0.25 : 0.0));
        x = signal(n);
        history.push_back(x);
        run(1);
        int d = samples < 1.0 ? 0 : static_cast<int>(samples);
        if (d > 43) d = 43;
        const float want = n >= d ? history[n - d] : 0.0f;
        ASSERT_EQ(out(m, "Out"), want) << "sample " << n << " delay " << samples;
    }
    dly = msFor(0.5); // half a sample: no delay at quality 0
    x = 0.25f;
    run(1);
    EXPECT_EQ(out(m, "Out"), 0.25f);
}

// "Mod. Delay", qualities 1 and 2: fractional delays interpolate between the frames
// trunc(b) and trunc(b) + 1 back; 2.5 samples is the mean of samples 2 and 3 back,
// 0.5 the mean of this input and the previous one.
TEST_F(Delays, ModDelayInterpolates) {
    for (int32_t quality : {1, 2}) {
        KSModul* m = modDelay(quality, 1);
        float x = 0.0f, dly = 0.0f;
        feed(m, "In", &x);
        feed(m, "Dly", &dly);
        std::vector<float> h;
        auto back = [&](int n, int k) { return n >= k ? double(h[n - k]) : 0.0; };
        for (int n = 0; n < 500; ++n) {
            const double b = (n < 100) ? 2.5 : (n < 200) ? 0.5 : 0.05 * (n % 800);
            dly = msFor(b);
            const double bf = double(dly) * gConsts.samplesPerMs; // as the routine sees it
            x = signal(n);
            h.push_back(x);
            run(1);
            double want;
            if (bf >= 44.0) {
                want = back(n, 43);
            } else {
                const int c = static_cast<int>(bf);
                want = back(n, c) + (bf - c) * (back(n, c + 1) - back(n, c));
            }
            ASSERT_NEAR(out(m, "Out"), want, 1e-5) << "quality " << quality << " sample " << n;
            if (n == 150) {
                EXPECT_NEAR(out(m, "Out"), 0.5 * (h[150] + h[149]), 1e-6);
            }
            if (n == 50) {
                EXPECT_NEAR(out(m, "Out"), 0.5 * (h[48] + h[47]), 1e-6);
            }
        }
        ens.top()->deleteChild(m);
    }
}

// The whole-sample and interpolating routines are both installed by quality.
TEST_F(Delays, QualityChoosesTheRoutine) {
    KSModul* whole = modDelay(0, 1);
    KSModul* linear = modDelay(1, 1);
    float x = 1.0f, dly = msFor(0.5);
    for (KSModul* m : {whole, linear}) {
        feed(m, "In", &x);
        feed(m, "Dly", &dly);
    }
    run(1);
    x = 0.0f;
    run(1);
    EXPECT_EQ(out(whole, "Out"), 0.0f);
    EXPECT_NEAR(out(linear, "Out"), 0.5f, 1e-6);
}

// Reference allpass with loop delay D.
std::vector<double> allpass(const std::vector<float>& x, double k, int D) {
    std::vector<double> v(x.size()), y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        const double vd = n >= size_t(D) ? v[n - D] : 0.0;
        v[n] = x[n] - k * vd;
        y[n] = k * v[n] + vd;
    }
    return y;
}

// "Diffuser Delay": an allpass of loop delay d + 1; with k = 0 a plain delay of d + 1;
// "Dly" 0 is the one-sample allpass; a delay at or beyond the memory clamps to a
// loop of N samples.
TEST_F(Delays, DiffuserIsAnAllpass) {
    KSModul* m = delay(kDiffuser, 1); // N = 44
    ASSERT_EQ(m->run->voiceCount, 1);
    float x = 0.0f;
    feed(m, "In", &x);
    const struct {
        float k;
        float ms;
        int loop;
    } cases[] = {{0.5f, msFor(10.5), 11}, {0.0f, msFor(10.5), 11}, {-0.7f, 0.0f, 1},
                 {0.9f, msFor(42.5), 43}, {0.6f, 100.0f, 44},      {0.6f, -5.0f, 1}};
    for (const auto& c : cases) {
        setDelayTime(*m, 1);
        send(m, "Dffs", c.k);
        send(m, "Dly", c.ms);
        std::vector<float> in;
        for (int n = 0; n < 400; ++n)
            in.push_back(n < 200 ? signal(n) : (n == 250 ? 1.0f : 0.0f));
        const std::vector<double> want = allpass(in, c.k, c.loop);
        for (int n = 0; n < 400; ++n) {
            x = in[n];
            run(1);
            ASSERT_NEAR(out(m, "Out"), want[n], 1e-5)
                << "k " << c.k << " loop " << c.loop << " n " << n;
        }
    }
}

// "Dffs" is clamped to -1 .. 1.
TEST_F(Delays, DiffusionIsClamped) {
    KSModul* m = add(0, kDiffuser);
    const struct {
        float value, k;
    } cases[] = {{1.5f, 1.0f},   {-3.0f, -1.0f},   {1.0f, 1.0f},       {-1.0f, -1.0f},
                 {0.25f, 0.25f}, {INFINITY, 1.0f}, {-INFINITY, -1.0f}, {NAN, 1.0f}};
    for (const auto& c : cases) {
        send(m, "Dffs", c.value);
        EXPECT_EQ(m->run->out(0, 7), c.k) << c.value;
    }
    send(m, "Dffs", -NAN);
    EXPECT_TRUE(std::fabs(m->run->out(0, 7)) <= 1.0f);
}

} // namespace
