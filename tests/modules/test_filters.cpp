// Filters and equalisers, computed through the engine: complex gains measured with
// a driven sine against the transfer functions of their difference equations
// (solved here in the z-domain from the published coefficient rules), the
// coefficient grids and their interpolation, the frequency limits, the denormal
// guard, the slope modules and the display-changed flag.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "fixture.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// The published coefficient grids: row = resonance 0.0 .. 1.0, column = cutoff
// 0 .. fs/2 in steps of fs/20.
const double kPrintedFreq[11][11] = {
    {0, 0.28179, 0.50392, 0.67389, 0.79907, 0.88669, 0.94379, 0.97723, 0.99363, 0.99928, 1},
    {0, 0.26786, 0.48407, 0.65359, 0.78162, 0.87363, 0.93532, 0.97267, 0.99182, 0.99893, 1},
    {0, 0.26856, 0.48734, 0.65972, 0.78975, 0.88224, 0.94279, 0.97777, 0.99423, 0.99942, 1},
    {0, 0.27649, 0.50324, 0.68189, 0.81531, 0.90772, 0.96477, 0.99359, 1.00275, 1.00181, 1},
    {0, 0.28623, 0.52349, 0.71124, 0.85073, 0.94503, 0.99930, 1.02091, 1.01969, 1.00790, 1},
    {0, 0.29479, 0.54314, 0.74218, 0.89103, 0.99094, 1.04567, 1.06171, 1.04890, 1.02123, 1},
    {0, 0.30096, 0.56004, 0.77212, 0.93399, 1.04458, 1.10525, 1.12022, 1.09724, 1.04906, 1},
    {0, 0.30477, 0.57404, 0.80089, 0.97993, 1.10753, 1.18205, 1.20407, 1.17679, 1.10642, 1},
    {0, 0.30704, 0.58651, 0.83036, 1.03154, 1.18417, 1.28356, 1.32609, 1.30851, 1.22458, 1},
    {0, 0.30915, 0.60000, 0.86424, 1.09408, 1.28234, 1.42234, 1.50739, 1.52901, 1.46875, 1},
    {0, 0.31287, 0.61803, 0.90798, 1.17557, 1.41421, 1.61803, 1.78201, 1.90211, 1.97538, 1},
};
const double kPrintedDamp[11][11] = {
    {2, 1.71821, 1.49608, 1.32611, 1.20093, 1.11331, 1.05621, 1.02277, 1.00637, 1.00072, 1},
    {1.91498, 1.67581, 1.48093, 1.32643, 1.20819, 1.12193, 1.06314, 1.02696, 1.00814, 1.00107, 1},
    {1.70715, 1.53100, 1.38353, 1.26343, 1.16909, 1.09870, 1.05009, 1.02033, 1.00550, 1.00057, 1},
    {1.45825, 1.34133, 1.24241, 1.16103, 1.09683, 1.04942, 1.01810, 1.00140, 0.99642, 0.99816, 1},
    {1.21543, 1.14522, 1.08660, 1.03954, 1.00412, 0.98060, 0.96907, 0.96905, 0.97842, 0.99199, 1},
    {0.99227, 0.95591, 0.92780, 0.90798, 0.89680, 0.89479, 0.90257, 0.92044, 0.94731, 0.97850, 1},
    {0.78587, 0.77299, 0.76648, 0.76669, 0.77413, 0.78964, 0.81432, 0.84938, 0.89542, 0.95031, 1},
    {0.58928, 0.59101, 0.59814, 0.61116, 0.63087, 0.65844, 0.69558, 0.74466, 0.80887, 0.89204, 1},
    {0.39527, 0.40389, 0.41692, 0.43503, 0.45924, 0.49105, 0.53275, 0.58800, 0.66310, 0.77138, 1},
    {0.19920, 0.20720, 0.21803, 0.23231, 0.25094, 0.27533, 0.30773, 0.35206, 0.41611, 0.52063, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
};

double hzOf(double pitch) {
    return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}
double angular(double fs) {
    return 6.283 / fs;
}

struct Coefficients {
    double f;
    double q;
};

// Event forms: bilinear interpolation of the grids at the cutoff's column position
// and the resonance's row position.
Coefficients gridCoefficients(double hz, double res, double fs) {
    const double c = 20.0 * hz / fs;
    int col = 9;
    double a = 1.0;
    if (c < 10.0) {
        col = static_cast<int>(c);
        a = c - col;
    }
    // row = trunc(10 x Res), fraction = the rest; above row 9 the last row with
    // fraction 1, below row 0 row 0 with fraction 0. So -0.1 < Res < 0 stays on row 0
    // with a negative fraction.
    const double r = 10.0 * res;
    double whole = std::trunc(r);
    double b = r - whole;
    if (whole > 9.0) {
        whole = 9.0;
        b = 1.0;
    } else if (whole < 0.0) {
        whole = 0.0;
        b = 0.0;
    }
    const int row = static_cast<int>(whole);
    const auto lerp = [&](const double(&t)[11][11]) {
        return (1 - a) * (1 - b) * t[row][col] + a * (1 - b) * t[row][col + 1] +
               (1 - a) * b * t[row + 1][col] + a * b * t[row + 1][col + 1];
    };
    return {lerp(kPrintedFreq), lerp(kPrintedDamp)};
}

// FM forms: f from the frequency in Hz, limited to 0 .. f_max of the resonance.
Coefficients fmCoefficients(double hz, double res, double fs) {
    const double r = std::clamp(res, 0.0, 1.0);
    const double fMax = 0.7352 + 0.293 * r * (r + 1.3075);
    return {std::max(std::min(hz * angular(fs), fMax), 0.0), 2.0 - 2.0 * r};
}

// Steady-state phasors of one state-variable section for input x, with d = z^-1.
// Plain form: HP = x - d LP - q d BP; notch form: HP = q (x - d BP) - d LP; both
// then BP = d BP + f HP and LP = d LP + f BP.
struct Section {
    cd hp, bp, lp, notch;
};
Section section(const Coefficients& c, cd x, cd d, bool notchForm) {
    const cd integ = c.f / (1.0 - d);
    const cd den = 1.0 + d * c.q * integ + d * integ * integ;
    Section s;
    s.hp = (notchForm ? c.q * x : x) / den;
    s.bp = integ * s.hp;
    s.lp = integ * s.bp;
    s.notch = x - d * s.bp;
    return s;
}

struct Case {
    int type;
    double fs;
    double pitch;
    double fm; // "F" input in Hz (FM forms)
    double res;
    double boost;
};

bool isFm(int type) {
    return type == 40 || type == 42 || type == 43 || type == 44 || type == 45 || type == 46 ||
           type == 47 || type == 111;
}

struct Expected {
    std::string output;
    cd gain;
};

// Transfer function of every output of the case's type at angular frequency w.
std::vector<Expected> expectedGains(const Case& c, double w) {
    const cd d = std::polar(1.0, -w);
    const double hz = hzOf(c.pitch) + (isFm(c.type) ? c.fm : 0.0);
    const Coefficients co =
        isFm(c.type) ? fmCoefficients(hz, c.res, c.fs) : gridCoefficients(hz, c.res, c.fs);
    switch (c.type) {
    case 146:
    case 40: {
        const double k = c.type == 146 ? std::min(hz * angular(c.fs), 0.99) : hz * angular(c.fs);
        const cd lp = k / (1.0 - d + k * d); // LP = d LP + k (x - d LP)
        return {{"HP", 1.0 - d * lp}, {"LP", lp}};
    }
    case 171:
    case 42: {
        const Section s = section(co, 1.0, d, false);
        return {{"HP", s.hp}, {"BP", s.bp}, {"LP", s.lp}};
    }
    case 172:
    case 47: {
        const Section s = section(co, 1.0, d, true);
        return {{"HP", s.hp}, {"BP", s.bp}, {"LP", s.lp}, {"N", s.notch}};
    }
    case 137:
    case 43: {
        const Section s = section(co, 1.0, d, false);
        const Section t = section(co, s.lp, d, false);
        return {{"HP2", s.hp}, {"BP2", s.bp}, {"LP2", s.lp},
                {"BP4", t.hp}, {"BL4", t.bp}, {"LP4", t.lp}};
    }
    case 144:
    case 111: {
        const Section s = section(co, 1.0, d, false);
        const Section t = section(co, s.hp, d, false);
        return {{"HP2", s.hp}, {"BP2", s.bp}, {"LP2", s.lp},
                {"HP4", t.hp}, {"BH4", t.bp}, {"BP4", t.lp}};
    }
    case 175:
    case 44: {
        const double g = std::pow(10.0, c.boost / 20.0) - 1.0;
        return {{"Out", 1.0 + g * section(co, 1.0, d, true).bp}};
    }
    default: { // shelves 176, 45 (treble) and 177, 46 (bass)
        const bool hi = c.type == 176 || c.type == 45;
        const double G = std::pow(10.0, c.boost / 20.0);
        const double centre = 0.5 * G + 0.5;
        const double m = hi ? centre * angular(c.fs) : angular(c.fs) / centre;
        const double kMax = hi ? std::min(2.0 * G, 1.5) : (G >= 1.0 ? 1.5 : 1.0);
        const double k = std::min(hz * m, kMax);
        const cd lp = k / (1.0 - d + k * d);
        return {{"Out", hi ? 1.0 + (G - 1.0) * (1.0 - d * lp) : 1.0 + (G - 1.0) * lp}};
    }
    }
}

class Filters : public ModuleRig {
  protected:
    static bool hasInput(const KSModul* m, const char* label) {
        for (int32_t i = 0; i < m->inCount(); ++i)
            if (std::strcmp(m->in(i)->label.c_str(), label) == 0) return true;
        return false;
    }

    // Module of the case's type, its audio inputs fed from `input` and `fm`, its
    // event inputs set from the case.
    KSModul* make(const Case& c, KSModul* container = nullptr) {
        setEngineSampleRate(static_cast<float>(c.fs));
        KSModul* m = add(0, c.type, container);
        if (m) configure(m, c);
        return m;
    }
    // Feeds and events of the case, for a module added earlier. A structure change
    // re-attaches every input and sends the initial event values again, so this
    // comes after the last one.
    void configure(KSModul* m, const Case& c) {
        feed(m, "In", &input);
        if (hasInput(m, "F")) feed(m, "F", &fm);
        fm = static_cast<float>(c.fm);
        if (hasInput(m, "P")) send(m, "P", static_cast<float>(c.pitch));
        if (hasInput(m, "Res")) send(m, "Res", static_cast<float>(c.res));
        if (hasInput(m, "B")) send(m, "B", static_cast<float>(c.boost));
    }

    // Complex gain of each output in one voice at hz: a sine is driven through the
    // module, and after a settling span of the same length the output and input
    // are correlated with e^{-jwn} over a whole number of periods (hz is a multiple
    // of 5 Hz, the window fs/5 samples).
    std::vector<cd> measure(KSModul* m, const std::vector<Expected>& outs, double hz, double fs,
                            int32_t voice = 0) {
        const int n = static_cast<int>(fs / 5.0);
        const double w = 2.0 * kPi * hz / fs;
        cd x = 0.0;
        std::vector<cd> y(outs.size(), 0.0);
        for (int i = 0; i < 2 * n; ++i) {
            input = static_cast<float>(std::sin(w * i));
            run(1);
            if (i < n) continue;
            const cd e = std::polar(1.0, -w * i);
            x += static_cast<double>(input) * e;
            for (std::size_t k = 0; k < outs.size(); ++k)
                y[k] += static_cast<double>(out(m, outs[k].output.c_str(), voice)) * e;
        }
        for (cd& v : y)
            v /= x;
        return y;
    }

    void checkResponse(const Case& c, const std::vector<double>& frequencies) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " P " + std::to_string(c.pitch) + " F " +
                     std::to_string(c.fm) + " Res " + std::to_string(c.res) + " B " +
                     std::to_string(c.boost) + " fs " + std::to_string(c.fs));
        KSModul* m = make(c);
        ASSERT_NE(m, nullptr);
        for (double hz : frequencies) {
            const std::vector<Expected> want = expectedGains(c, 2.0 * kPi * hz / c.fs);
            const std::vector<cd> got = measure(m, want, hz, c.fs);
            for (std::size_t k = 0; k < want.size(); ++k) {
                const double err = std::abs(got[k] - want[k].gain);
                EXPECT_LE(err, 2e-3 * std::max(1.0, std::abs(want[k].gain)))
                    << want[k].output << " at " << hz << " Hz: got " << got[k] << " want "
                    << want[k].gain;
            }
        }
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }

    // Every state word of voice 0 is finite and none is subnormal.
    static void expectCleanState(const KSModul* m) {
        for (int32_t w = 0; w < m->run->stateCount; ++w) {
            const float v = m->run->out(0, w);
            EXPECT_TRUE(std::isfinite(v)) << "word " << w;
            EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL) << "word " << w << " = " << v;
        }
    }

    float input = 0.0f;
    float fm = 0.0f;
};

const std::vector<double> kProbe = {100.0, 1000.0, 3000.0, 8000.0, 15000.0};

TEST_F(Filters, EngineGridsHoldThePublishedValues) {
    for (int row = 0; row < 11; ++row)
        for (int col = 0; col < 11; ++col) {
            EXPECT_EQ(gConsts.filterFreqTable[row * 11 + col],
                      static_cast<float>(kPrintedFreq[row][col]))
                << row << "," << col;
            EXPECT_EQ(gConsts.filterDampTable[row * 11 + col],
                      static_cast<float>(kPrintedDamp[row][col]))
                << row << "," << col;
        }
    // The full-resonance row of the frequency grid is 2 sin(column x pi/20).
    for (int col = 0; col < 10; ++col)
        EXPECT_NEAR(kPrintedFreq[10][col], 2.0 * std::sin(col * kPi / 20.0), 5e-6) << col;
}

TEST_F(Filters, EventFormsFollowTheirDifferenceEquations) {
    const Case cases[] = {
        {146, 44100, 69, 0, 0, 0},      // 1-pole, k = 440 Hz x 6.283/fs
        {146, 44100, 120, 0, 0, 0},     // k capped at 0.99
        {171, 44100, 90, 0, 0.35, 0},   // rows 3/4, columns 0/1
        {171, 44100, 120, 0, 0.5, 0},   // 8.4 kHz: column position 3.8
        {171, 44100, 136, 0, 0.0, 0},   // between 0.45 fs and fs/2: columns 9/10
        {171, 44100, 140, 0, 0.72, 0},  // above fs/2: the fs/2 column, f = q = 1
        {171, 44100, 100, 0, -0.3, 0},  // resonance below -0.1: row 0, fraction 0
        {171, 44100, 100, 0, -0.06, 0}, // between -0.1 and 0: row 0, fraction -0.6
        {171, 33075, 100, 0, 0.8, 0},   // factor 0.75
        {172, 44100, 100, 0, 0.2, 0},   // notch form
        {137, 44100, 95, 0, 0.5, 0},    // four-pole low-pass
        {144, 44100, 95, 0, 0.45, 0},   // four-pole high-pass
        {175, 44100, 84, 0, 0.5, 6},    // peak, boost
        {175, 44100, 105, 0, 0.3, -12}, // peak, cut
        {176, 44100, 90, 0, 0, 10},     // treble shelf boost
        {176, 44100, 100, 0, 0, -15},   // treble shelf cut
        {177, 44100, 70, 0, 0, 12},     // bass shelf boost
        {177, 44100, 120, 0, 0, -20},   // bass shelf cut: cap 1.0
    };
    for (const Case& c : cases)
        checkResponse(c, kProbe);
}

TEST_F(Filters, FmFormsFollowTheirDifferenceEquations) {
    const Case cases[] = {
        {40, 44100, 69, 500, 0, 0},      // 1-pole, k = (440 + 500) x 6.283/fs
        {42, 44100, 81, -200, 0.6, 0},   // q = 0.8
        {42, 44100, 100, 30000, 0.0, 0}, // above the limit: f = f_max = 0.7352
        {42, 33075, 90, 400, -0.5, 0},   // negative Res: r = 0
        {47, 44100, 96, 1000, 0.3, 0},   // notch
        {43, 44100, 93, -500, 0.55, 0},  // four-pole low-pass
        {111, 44100, 93, 700, 0.4, 0},   // four-pole high-pass
        {44, 44100, 84, 300, 0.5, -9},   // peak
        {45, 44100, 95, -800, 0, 8},     // treble shelf
        {45, 44100, 110, 20000, 0, 20},  // treble shelf at its cap 1.5
        {46, 44100, 75, 150, 0, -6},     // bass shelf
    };
    for (const Case& c : cases)
        checkResponse(c, kProbe);
}

TEST_F(Filters, FmResonanceIsClampedToTheUnitRange) {
    // Pairs that must behave alike: above 1 acts as 1, below 0 as 0.
    const double pairs[][2] = {{1.4, 1.0}, {-0.5, 0.0}};
    for (const auto& pair : pairs) {
        KSModul* a = add(0, 42);
        KSModul* b = add(0, 42);
        ASSERT_TRUE(a && b);
        configure(a, {42, 44100, 100, 30000, pair[0], 0});
        configure(b, {42, 44100, 100, 30000, pair[1], 0});
        for (int i = 0; i < 2000; ++i) {
            input = static_cast<float>(std::sin(0.21 * i) + (i == 0 ? 1.0 : 0.0));
            run(1);
            ASSERT_EQ(out(a, "LP"), out(b, "LP")) << pair[0] << " sample " << i;
            ASSERT_EQ(out(a, "BP"), out(b, "BP")) << pair[0] << " sample " << i;
        }
        EXPECT_TRUE(std::isfinite(out(a, "LP"))) << "held at f_max the section stays finite";
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(a);
        ens.top()->deleteChild(b);
    }
}

TEST_F(Filters, VoicesRunIndependently) {
    KSModul* instr = addInstrument();
    ASSERT_NE(instr, nullptr);
    const Case base{171, 44100, 0, 0, 0.4, 0};
    KSModul* m = make(base, instr);
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->run->voiceCount, 2);
    const double pitches[] = {60, 75, 90, 105, 110, 115};
    const int voices = std::min<int>(m->run->voiceCount, 6);
    for (int v = 0; v < voices; ++v)
        send(m, "P", static_cast<float>(pitches[v]), v);
    for (int v = 0; v < voices; ++v) {
        Case c = base;
        c.pitch = pitches[v];
        const std::vector<Expected> want = expectedGains(c, 2.0 * kPi * 2000.0 / c.fs);
        const std::vector<cd> got = measure(m, want, 2000.0, c.fs, v);
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_LE(std::abs(got[k] - want[k].gain), 2e-3 * std::max(1.0, std::abs(want[k].gain)))
                << "voice " << v << " " << want[k].output;
    }
}

TEST_F(Filters, FullResonanceSelfOscillatesAtTheGridFrequency) {
    // Res = 1: damping 0 below fs/2; the section rings on at the frequency whose
    // coefficient 2 sin(pi F/fs) is the interpolated grid value.
    KSModul* m = make({171, 44100, 81, 0, 1.0, 0});
    ASSERT_NE(m, nullptr);
    const double f = gridCoefficients(hzOf(81), 1.0, 44100).f;
    const double ring = 44100.0 / kPi * std::asin(f / 2.0);
    input = 1.0f;
    run(1);
    input = 0.0f;
    float firstPeak = 0.0f;
    for (int i = 0; i < 4410; ++i) {
        run(1);
        firstPeak = std::max(firstPeak, std::fabs(out(m, "LP")));
    }
    int crossings = 0;
    float prev = out(m, "LP");
    float lastPeak = 0.0f;
    for (int i = 0; i < 44100; ++i) {
        run(1);
        const float y = out(m, "LP");
        if ((y >= 0.0f) != (prev >= 0.0f)) ++crossings;
        prev = y;
        lastPeak = std::max(lastPeak, std::fabs(y));
    }
    EXPECT_GT(firstPeak, 0.1f);
    EXPECT_NEAR(lastPeak / firstPeak, 1.0, 2e-3) << "no decay";
    EXPECT_NEAR(crossings, 2.0 * ring, 3.0) << "ring frequency " << ring;
}

TEST_F(Filters, FirstOrderStepResponses) {
    // Unit step from rest: LP_n = 1 - (1 - k)^(n+1); the one-pole passes LP, the
    // treble shelf x + g (x - LP_(n-1)) = 1 + g (1 - k)^n, the bass shelf 1 + g LP_n.
    struct Step {
        int type;
        double fs;
        double pitch;
        double boost;
    };
    const Step steps[] = {{146, 44100, 75, 0},  {146, 33075, 75, 0},  {176, 44100, 90, 9},
                          {176, 33075, 85, -9}, {177, 44100, 70, 12}, {177, 44100, 65, -12}};
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.type) + " fs " + std::to_string(st.fs));
        KSModul* m = make({st.type, st.fs, st.pitch, 0, 0, st.boost});
        ASSERT_NE(m, nullptr);
        const double hz = hzOf(st.pitch);
        const double G = std::pow(10.0, st.boost / 20.0);
        double k = std::min(hz * angular(st.fs), 0.99);
        if (st.type == 176)
            k = std::min(hz * (0.5 * G + 0.5) * angular(st.fs), std::min(2 * G, 1.5));
        if (st.type == 177) k = std::min(hz * angular(st.fs) / (0.5 * G + 0.5), G >= 1 ? 1.5 : 1.0);
        input = 1.0f;
        for (int n = 0; n < 300; ++n) {
            run(1);
            const double lp = 1.0 - std::pow(1.0 - k, n + 1);
            double want = lp;
            if (st.type == 176) want = 1.0 + (G - 1.0) * std::pow(1.0 - k, n);
            if (st.type == 177) want = 1.0 + (G - 1.0) * lp;
            ASSERT_NEAR(out(m, st.type == 146 ? "LP" : "Out"), want, 2e-5) << "sample " << n;
        }
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

TEST_F(Filters, FmFrequencyHeldAtZeroFreezesTheSection) {
    KSModul* m = make({42, 44100, 69, 0, 0.3, 0});
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 300; ++i) {
        input = static_cast<float>(std::sin(0.05 * i));
        run(1);
    }
    fm = -100000.0f; // drives the frequency below 0
    run(1);
    const float bp = out(m, "BP");
    const float lp = out(m, "LP");
    ASSERT_NE(lp, 0.0f);
    for (int i = 0; i < 1000; ++i) {
        input = static_cast<float>(std::sin(0.3 * i));
        run(1);
        ASSERT_EQ(out(m, "BP"), bp);
        ASSERT_NEAR(out(m, "LP"), lp, 1e-9);
        // HP still follows the input: x - LP - q BP with q = 2 - 2 x 0.3.
        ASSERT_NEAR(out(m, "HP"), input - lp - 1.4f * bp, 1e-6);
    }
}

TEST_F(Filters, OnePoleFmBeyondItsRange) {
    KSModul* m = make({40, 44100, 69, 0, 0, 0});
    ASSERT_NE(m, nullptr);
    const float xs[] = {0.5f, -0.25f, 0.75f, 0.1f, -0.9f};
    // k > 1: the low-pass follows the input, HP = x - previous LP.
    fm = 100000.0f;
    float prevLp = out(m, "LP");
    for (float x : xs) {
        input = x;
        run(1);
        EXPECT_EQ(out(m, "HP"), x - prevLp);
        EXPECT_EQ(out(m, "LP"), x);
        prevLp = x;
    }
    // k < 0: the low-pass is held at 0 and the high-pass is the input.
    fm = -100000.0f;
    for (float x : xs) {
        input = x;
        run(1);
        EXPECT_EQ(out(m, "HP"), x - prevLp);
        EXPECT_EQ(out(m, "LP"), 0.0f);
        prevLp = 0.0f;
    }
}

TEST_F(Filters, OnePoleCutoffOfZeroEmptiesTheLowPass) {
    KSModul* m = make({146, 44100, 80, 0, 0, 0});
    ASSERT_NE(m, nullptr);
    input = 1.0f;
    run(100);
    ASSERT_GT(out(m, "LP"), 0.5f);
    send(m, "P", -300.0f); // below the conversion table: 0 Hz, k = 0
    EXPECT_EQ(out(m, "LP"), 0.0f);
    run(10);
    EXPECT_LT(out(m, "LP"), 1e-10f) << "k = 0 holds it";
}

TEST_F(Filters, ShelfFmHoldsItsLowPassWhileTheFrequencyIsNegative) {
    KSModul* m = make({46, 44100, 70, 0, 0, -6});
    ASSERT_NE(m, nullptr);
    input = 1.0f;
    run(200);
    fm = -10000.0f;
    const double g = std::pow(10.0, -6.0 / 20.0) - 1.0;
    const float held = (out(m, "Out") - 1.0f) / static_cast<float>(g); // the low-pass
    for (int i = 0; i < 50; ++i) {
        input = static_cast<float>(std::cos(0.7 * i));
        run(1);
        EXPECT_NEAR(out(m, "Out"), input + g * held, 1e-6);
    }
}

TEST_F(Filters, EqualiserLevels) {
    // Peak EQ at 0 dB passes the input unchanged, sample for sample.
    KSModul* peak = make({175, 44100, 90, 0, 0.6, 0});
    ASSERT_NE(peak, nullptr);
    for (int i = 0; i < 500; ++i) {
        input = static_cast<float>(std::sin(0.37 * i) * 0.8 + std::cos(1.9 * i) * 0.15);
        run(1);
        ASSERT_EQ(out(peak, "Out"), input) << i;
    }
    // A bass shelf at -20 dB takes a constant input down by the factor 0.1.
    KSModul* lo = make({177, 44100, 60, 0, 0, -20});
    ASSERT_NE(lo, nullptr);
    input = 1.0f;
    run(3000);
    EXPECT_NEAR(out(lo, "Out"), 0.1f, 1e-5);
}

TEST_F(Filters, SilenceLeavesNoSubnormalState) {
    const int types[] = {146, 40, 171, 42, 172, 47, 137, 43, 144, 111, 175, 44, 176, 45, 177, 46};
    for (int type : types) {
        SCOPED_TRACE(type);
        KSModul* m = make({type, 44100, 100, 200, 0.5, 6});
        ASSERT_NE(m, nullptr);
        input = 1.0f;
        run(1);
        input = 0.0f;
        run(3 * 44100); // far beyond the decay of any state into the subnormal range
        expectCleanState(m);
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

TEST_F(Filters, DifferentiatorGivesTheSlopePerMillisecond) {
    for (double fs : {44100.0, 33075.0}) {
        setEngineSampleRate(static_cast<float>(fs));
        KSModul* m = add(0, 124);
        ASSERT_NE(m, nullptr);
        feed(m, "In", &input);
        const double step = 0.004;
        for (int i = 1; i <= 200; ++i) {
            input = static_cast<float>(step * i);
            run(1);
        }
        EXPECT_NEAR(out(m, "Out"), step * fs * 0.001, 1e-4) << fs;
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

TEST_F(Filters, IntegratorRisesByItsInputPerMillisecond) {
    for (double fs : {44100.0, 33075.0}) {
        setEngineSampleRate(static_cast<float>(fs));
        KSModul* m = add(0, 125);
        ASSERT_NE(m, nullptr);
        feed(m, "In", &input);
        send(m, "Set", 0.0f);
        input = 1.0f;
        const int samples = static_cast<int>(fs * 0.01); // 10 ms
        run(samples);
        EXPECT_NEAR(out(m, "Out"), samples * 1000.0 / fs, 1e-3) << fs;
        send(m, "Set", -2.5f);
        EXPECT_EQ(out(m, "Out"), -2.5f) << "Set takes effect at once";
        input = -0.5f;
        run(samples);
        EXPECT_NEAR(out(m, "Out"), -2.5 - 0.5 * samples * 1000.0 / fs, 1e-3) << fs;
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
}

TEST_F(Filters, ParameterEventsMarkTheGraphForRepaint) {
    struct Param {
        int type;
        const char* input;
    };
    const Param params[] = {{146, "P"}, {40, "P"}, {171, "P"},  {171, "Res"}, {42, "Res"},
                            {175, "B"}, {44, "B"}, {176, "P"},  {176, "B"},   {45, "B"},
                            {177, "B"}, {46, "B"}, {137, "Res"}};
    const int refreshSpan = static_cast<int>(0.04 * 44100) + 1;
    for (const Param& p : params) {
        SCOPED_TRACE(std::to_string(p.type) + " " + p.input);
        KSModul* m = make({p.type, 44100, 80, 0, 0.2, 3});
        ASSERT_NE(m, nullptr);
        std::atomic_ref<int32_t> flag(m->displayChanged);
        run(refreshSpan);
        // The views repaint and reset the request; nothing is pending afterwards.
        int32_t due = kDisplayRepaintDue;
        flag.compare_exchange_strong(due, kDisplayIdle);
        run(refreshSpan);
        EXPECT_EQ(flag.load(), kDisplayIdle);
        send(m, p.input, 5.0f);
        EXPECT_EQ(flag.load(), kDisplayChanged);
        run(refreshSpan);
        EXPECT_EQ(flag.load(), kDisplayRepaintDue);
        KChangeBracket bracket(&ens);
        ens.top()->deleteChild(m);
    }
    // The integrator has no graph: its "Set" leaves the flag alone.
    KSModul* integ = add(0, 125);
    ASSERT_NE(integ, nullptr);
    send(integ, "Set", 1.0f);
    EXPECT_EQ(integ->displayChanged, kDisplayIdle);
}

} // namespace
