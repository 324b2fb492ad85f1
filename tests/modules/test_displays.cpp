// Displays computed in the core and read headless through their column buffers and
// words: the Scope's captured trace against the signal it was fed, filter graphs
// against the gain the running filter really has at each column's frequency, the
// refresh rules of the lamps and meters.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "fixture.h"
#include "mod/mod.h"
#include "mod/smodul.h"
#include "modules/graphs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Displays : public ModuleRig {
  protected:
    // What a view does when it paints: fills its columns and takes the module's
    // display flag back to idle.
    static std::vector<float> paint(KSModul* m, int32_t width, int32_t height) {
        std::vector<float> values(size_t(width), -1.0f);
        TGraphColumns columns{values.data(), width, height};
        const TGraphRoutine routine = graphRoutine(m->group, m->type);
        EXPECT_NE(routine, nullptr);
        if (routine) routine(*m->run, columns);
        m->displayChanged = kDisplayIdle;
        return values;
    }
    // Samples between two refresh ticks: each run of this many holds exactly one.
    static int32_t tick() { return gConsts.refreshReload + 1; }
    // Compiles the module again with parameters A and B (copied into the record at
    // compile and back when it leaves the engine).
    void setParameters(KSModul* m, float a, float b) {
        {
            KChangeBracket bracket(&ens);
            m->flags &= ~kModForcedSink;
        }
        m->minValue = a;
        m->maxValue = b;
        KChangeBracket bracket(&ens);
        m->flags |= kModForcedSink;
    }
    // The running filter's gain at a frequency, in dB: a sine is fed until the filter
    // has settled, then the output is fitted with a sine and a cosine.
    double measuredDb(KSModul* m, const char* output, double omega, float& x) {
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        const int32_t settle = 6000, measure = 16000;
        for (int32_t n = 0; n < settle + measure; ++n) {
            x = float(std::sin(omega * n));
            run(1);
            if (n < settle) continue;
            const double s = std::sin(omega * n), c = std::cos(omega * n);
            const double y = out(m, output);
            ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c;
        }
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
        return 10 * std::log10(a * a + b * b);
    }
};

double signal(int32_t n) {
    return 0.8 * std::sin(n * 0.05) + 0.1 * std::cos(n * 0.31);
}

TEST_F(Displays, ScopeTraceFollowsTheCapturedSignal) {
    KSModul* scope = add(0, 165);
    float x = 0.0f;
    feed(scope, "In", &x);
    send(scope, "TP", 2.0f);  // 88.2 frames
    send(scope, "TS", 10.0f); // 441 frames
    send(scope, "YP", 0.1f);
    send(scope, "YS", 2.0f);
    const int32_t w = 100, h = 101;
    EXPECT_EQ(paint(scope, w, h), std::vector<float>(w, kGraphNoData)) << "nothing captured yet";

    send(scope, "Trg", 1.0f);
    int32_t n = 0;
    auto feedSamples = [&](int32_t count) {
        for (int32_t end = n + count; n < end; ++n) {
            x = float(signal(n));
            run(1);
        }
    };
    feedSamples(400);
    EXPECT_EQ(scope->displayChanged, kDisplayIdle) << "the shown span is not captured yet";
    send(scope, "Trg", 1.0f); // still filling the span: ignored
    feedSamples(200);
    EXPECT_NE(scope->displayChanged, kDisplayIdle) << "the span is complete";

    // The span ends before frame 529 (TP + TS): the last column, which falls on it,
    // has no data.
    std::vector<float> trace = paint(scope, w, h);
    EXPECT_EQ(trace[size_t(w - 1)], kGraphNoData);
    for (int32_t i = 0; i < w - 1; ++i) {
        const auto k = int32_t(std::trunc(double(i) / (w - 1) * 441.0f + 88.2f));
        const double v = float(signal(k)) * 0.5 + 0.1;
        EXPECT_NEAR(trace[size_t(i)], (v + 1) * (h - 1) / 2, 1e-3) << "column " << i;
    }

    // A wider span while the capture goes on: only what was ready (529 frames) shows.
    send(scope, "TS", 20.0f);
    trace = paint(scope, w, h);
    for (int32_t i = 0; i < w; ++i) {
        const double k = std::trunc(double(i) / (w - 1) * 882.0f + 88.2f);
        EXPECT_EQ(trace[size_t(i)] == kGraphNoData, k >= 529) << "column " << i;
    }
    // Once the memory (1000 ms) is full the whole capture is ready.
    feedSamples(44100);
    trace = paint(scope, w, h);
    EXPECT_NE(trace[size_t(w - 1)], kGraphNoData);
    const double last = float(signal(int32_t(882.0f + 88.2f))) * 0.5 + 0.1;
    EXPECT_NEAR(trace[size_t(w - 1)], (last + 1) * (h - 1) / 2, 1e-3);

    // Y-Scale 0 flattens the trace onto the offset.
    send(scope, "YS", 0.0f);
    trace = paint(scope, w, h);
    EXPECT_NEAR(trace[0], (0.1 + 1) * (h - 1) / 2, 1e-4);
}

struct TFilterCase {
    const char* what;
    int32_t type;
    float pitch;
    const char* second; // "Res" or "B", or null
    float secondValue;
    const char* output;
};

TEST_F(Displays, FilterGraphsShowTheGainTheFilterHas) {
    const TFilterCase cases[] = {
        {"1-pole low-pass", 146, 90.0f, nullptr, 0, "LP"},
        {"2-pole low-pass, resonant", 171, 84.0f, "Res", 0.7f, "LP"},
        {"2-pole notch", 172, 88.0f, "Res", 0.3f, "N"},
        {"4-pole high-pass", 144, 80.0f, "Res", 0.4f, "HP4"},
        {"peak equaliser", 175, 86.0f, "Res", 0.5f, "Out"},
        {"treble shelf", 176, 90.0f, "B", 9.0f, "Out"},
        {"bass shelf", 177, 70.0f, "B", -9.0f, "Out"},
    };
    const int32_t w = 120, h = 101;
    for (const TFilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        KSModul* m = add(0, c.type);
        float x = 0.0f;
        feed(m, "In", &x);
        send(m, "P", c.pitch);
        if (c.second) send(m, c.second, c.secondValue);
        const std::vector<float> graph = paint(m, w, h);
        for (int32_t i : {25, 55, 75, 95, 110}) {
            const double omega = 2 * kPi * 10 * std::exp2(10.96578428466 * i / w) / 44100.0;
            const double db = measuredDb(m, c.output, omega, x);
            const double shown = (graph[size_t(i)] / (h - 1) - 0.6) * 30;
            EXPECT_NEAR(shown, db, 0.15) << "column " << i;
        }
    }
}

TEST_F(Displays, FilterGraphLimits) {
    KSModul* m = add(0, 171);
    send(m, "P", 60.0f);
    send(m, "Res", 0.95f);
    const int32_t w = 200, h = 101;
    std::vector<float> graph = paint(m, w, h);
    EXPECT_NEAR(graph[0], 0.6 * (h - 1), 0.05) << "0 dB at 60 % of the height";
    float highest = 0;
    for (float v : graph)
        highest = std::max(highest, v);
    EXPECT_GT(highest, h - 1) << "a strong resonance peaks above the top";

    // At 22050 Hz the columns above ω = 3.1 (about 10.9 kHz) have no data.
    const float period = gConsts.samplePeriod;
    gConsts.samplePeriod = 1.0f / 22050.0f;
    graph = paint(m, w, h);
    gConsts.samplePeriod = period;
    for (int32_t i = 0; i < w; ++i) {
        const double hz = 10 * std::exp2(10.96578428466 * i / w);
        EXPECT_EQ(graph[size_t(i)] == kGraphNoData, hz * 2 * kPi / 22050.0 > 3.1) << hz;
    }
}

TEST_F(Displays, LampsRepaintOnlyWhenTheyChange) {
    KSModul* lamp = add(0, 152);
    setParameters(lamp, 0.2f, 0.5f);
    float x = 0.0f;
    feedPort(lamp, 0, &x);
    const struct {
        float x;
        bool on, repaint;
    } steps[] = {{0.1f, false, false},   {0.3f, true, true},   {0.5f, true, false},
                 {0.5001f, false, true}, {0.2f, false, false}, {0.21f, true, true}};
    for (const auto& s : steps) {
        x = s.x;
        run(tick());
        EXPECT_EQ(word(lamp, 0), s.on ? 1.0f : 0.0f) << s.x;
        EXPECT_EQ(lamp->displayChanged, s.repaint ? kDisplayRepaintDue : kDisplayIdle) << s.x;
        lamp->displayChanged = kDisplayIdle;
    }
}

TEST_F(Displays, LevelLampAndMetersFollowTheFallingPeak) {
    KSModul* levelLamp = add(0, 199);
    KSModul* levelMeter = add(0, 154);
    KSModul* meter = add(0, 155);
    setParameters(levelLamp, -20.0f, -6.0f); // on above 0.01 up to 0.2512 (squared)
    float x = 0.3f;
    for (KSModul* m : {levelLamp, levelMeter, meter})
        feedPort(m, 0, &x);
    run(2 * tick());
    EXPECT_EQ(word(levelLamp, 0), 1.0f);
    EXPECT_EQ(meter->displayChanged, kDisplayRepaintDue);
    x = 0.0f;
    for (KSModul* m : {levelLamp, levelMeter, meter})
        m->displayChanged = kDisplayIdle;
    // Each silent tick sees the held peak 0.09 x 0.75^k: on while it is above 0.01.
    for (int32_t k = 0; k < 10; ++k) {
        run(tick());
        const double peak = 0.09 * std::pow(0.75, k);
        EXPECT_EQ(word(levelLamp, 0), peak > 0.01 ? 1.0f : 0.0f) << k;
        EXPECT_EQ(levelLamp->displayChanged, k == 8 ? kDisplayRepaintDue : kDisplayIdle) << k;
        EXPECT_NEAR(word(levelMeter, 1), peak * 0.75, 1e-6) << "fallen after the tick";
        EXPECT_EQ(levelMeter->displayChanged, kDisplayRepaintDue) << "meters repaint every tick";
        EXPECT_EQ(meter->displayChanged, k == 0 ? kDisplayRepaintDue : kDisplayIdle) << k;
        for (KSModul* m : {levelLamp, levelMeter, meter})
            m->displayChanged = kDisplayIdle;
    }
    EXPECT_EQ(word(meter, 1), 0.0f);
}

// Stage widths on the graph's time axis, from the stage times in seconds.
double widthOf(double seconds) {
    return std::max(0.05429 * (std::log(seconds) + 6.9078), 1e-5);
}

TEST_F(Displays, EnvelopeShapes) {
    const int32_t w = 200, h = 101;
    // "ADR - Env": attack 0.1 s, decay 1 s, release 10 ms (log times 40, 60, 20).
    KSModul* adr = add(0, 192);
    send(adr, "A", 40.0f);
    send(adr, "D", 60.0f);
    send(adr, "R", 20.0f);
    std::vector<float> graph = paint(adr, w, h);
    const double wa = widthOf(0.1), wd = widthOf(1.0), wr = widthOf(0.01);
    EXPECT_NEAR(wa, 0.25, 1e-3);
    const double xr = std::max({1 - 2 * wr, 0.5, wa}); // 0.75
    const double atRelease = std::exp(-(xr - wa) / wd);
    for (int32_t i = 0; i < w; ++i) {
        const double x = double(i) / w;
        const double y = x < wa   ? x / wa
                         : x < xr ? std::exp(-(x - wa) / wd)
                                  : atRelease * std::exp(-(x - xr) / wr);
        EXPECT_NEAR(graph[size_t(i)], y * (h - 1), 0.05) << "column " << i;
    }

    // "ADSR - Env": a 1 ms attack is a vertical edge, an instant decay drops to the
    // sustain level, which holds until the release.
    KSModul* adsr = add(0, 38);
    send(adsr, "A", 0.0f);
    send(adsr, "D", 0.0f);
    send(adsr, "S", 0.4f);
    send(adsr, "R", 60.0f);
    graph = paint(adsr, w, h);
    EXPECT_EQ(graph[0], 0.0f);
    for (int32_t i = 1; i < w / 2; ++i)
        EXPECT_NEAR(graph[size_t(i)], 0.4 * (h - 1), 1e-3) << "column " << i;
    const double xs = std::max(1 - 2 * widthOf(1.0), 0.5);
    const auto last = size_t(w - 1);
    EXPECT_NEAR(graph[last], 0.4 * std::exp(-(double(last) / w - xs) / widthOf(1.0)) * (h - 1),
                0.02);

    // "4-Ramp - Env": straight ramps to L1, L2 and the sustain level LS (ending at
    // 0.5), the sustain until the release at 0.75, a straight release.
    KSModul* ramps = add(0, 183);
    send(ramps, "T1", 20.0f); // 10 ms
    send(ramps, "L1", 1.0f);
    send(ramps, "T2", 40.0f); // 100 ms
    send(ramps, "L2", 0.5f);
    send(ramps, "T3", 20.0f);
    send(ramps, "LS", 0.7f);
    send(ramps, "TR", 20.0f);
    graph = paint(ramps, w, h);
    const double w1 = widthOf(0.01), w2 = widthOf(0.1);
    const double x3 = w1 + w2, xRelease = std::max(1 - 2 * w1, 0.5);
    for (int32_t i = 0; i < w; ++i) {
        const double x = double(i) / w;
        const double y = x < w1         ? x / w1
                         : x < x3       ? 1 - 0.5 * (x - w1) / w2
                         : x < x3 + w1  ? 0.5 + 0.2 * (x - x3) / w1
                         : x < xRelease ? 0.7
                                        : std::max(0.7 - 0.7 * (x - xRelease) / w1, 0.0);
        EXPECT_NEAR(graph[size_t(i)], y * (h - 1), 0.05) << "column " << i;
    }
}

} // namespace
