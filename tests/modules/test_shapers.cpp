// Memoryless shapers and modifiers (one table of cases, with the bit-test corners at
// +0.0, -0.0 and the denormals), the control shapers with their break constants,
// and the converters between level, amplitude, pitch and frequency.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/modrun.h"
#include "fixture.h"

namespace {

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

constexpr float kUnchecked = NAN;
const float kDenormal = std::ldexp(1.0f, -149); // the smallest positive float

class Shapers : public ModuleRig {
  protected:
    static void feedPointer(KSModul* m, int32_t pointer, const float* source) {
        ASSERT_NE(m->run, nullptr);
        for (int32_t v = 0; v < m->run->voiceCount; ++v)
            m->run->inputPtr(v, pointer) = const_cast<float*>(source);
    }
};

struct ShapeCase {
    int32_t type;
    std::vector<float> inputs; // by input pointer number
    float out0;                // word 0
    float out1 = kUnchecked;   // word 1 where the type has a second output
    bool exactBits = false;    // compare the patterns (signed zeros)
};

// Input pointers: Saturator In 0; Shaper BP In 0, Bp1 1, Sl1 2, Bp2 3, Sl2 4, Sl+ 5,
// Sl- 6; Parabol/Cubic In 0, Lin 1, Par 2, Cub 3; Clipper/Mirror In 0, Max 1, Min 2;
// Mod. Clipper M 0, In 1; Rectifier In 0; Chopper M 0, In 1, X 2; Relay Ctrl 0, In 1,
// In 2.
TEST_F(Shapers, MemorylessShapersTable) {
    const float m0 = -0.0f;
    const std::vector<ShapeCase> cases = {
        // Saturator: x (1 - x/8) up to 4, then 2; the mirror image below 0.
        {61, {2.0f}, 1.5f},
        {61, {1.0f}, 0.875f},
        {61, {4.0f}, 2.0f},
        {61, {10.0f}, 2.0f},
        {61, {INFINITY}, 2.0f},
        {61,
         {std::nextafter(4.0f, 0.0f)},
         static_cast<float>(double(std::nextafter(4.0f, 0.0f)) *
                            (1.0 - 0.125 * double(std::nextafter(4.0f, 0.0f))))},
        {61, {-2.0f}, -1.5f},
        {61, {-4.0f}, -2.0f},
        {61, {-10.0f}, -2.0f},
        {61, {m0}, m0, kUnchecked, true},
        {61, {0.0f}, 0.0f, kUnchecked, true},
        {61, {kDenormal}, kDenormal, kUnchecked, true},
        // One breakpoint.
        {62, {0.8f, 0.5f, 0.5f}, 0.65f},
        {62, {0.2f, 0.5f, 0.5f}, 0.2f},
        {62, {0.5f, 0.5f, 3.0f}, 0.5f},
        // Two breakpoints: the lower one acts on the result of the upper one.
        {63, {0.9f, 0.5f, 0.5f, -0.5f, 0.25f}, 0.7f},
        {63, {-0.9f, 0.5f, 0.5f, -0.5f, 0.25f}, -0.6f},
        {63, {0.9f, 0.5f, -10.0f, -0.5f, 0.25f}, -1.25f},
        {63, {0.1f, 0.5f, 0.5f, -0.5f, 0.25f}, 0.1f},
        // Separate gains of the two halves.
        {64, {0.7f, 0.5f, 0.5f, -0.5f, 0.25f, 2.0f, 3.0f}, 1.2f},
        {64, {-0.2f, 0.5f, 0.5f, -0.5f, 0.25f, 2.0f, 3.0f}, -0.6f},
        {64, {0.3f, 0.5f, 0.5f, -0.5f, 0.25f, 1.0f, 1.0f}, 0.3f},
        {64, {-0.3f, 0.5f, 0.5f, -0.5f, 0.25f, 1.0f, 1.0f}, -0.3f},
        // Polynomials.
        {66, {0.5f, 2.0f, 4.0f}, 2.0f},
        {66, {-0.5f, 2.0f, 4.0f}, 0.0f},
        {67, {0.5f, 1.0f, 2.0f, 8.0f}, 2.0f},
        {67, {-1.0f, 0.0f, 0.0f, 1.0f}, -1.0f},
        {67, {2.0f, 1.0f, 0.5f, 0.25f}, 6.0f},
        // Clipper: Max is tested first, even when it lies below Min.
        {57, {0.7f, 0.5f, -0.5f}, 0.5f},
        {57, {-0.7f, 0.5f, -0.5f}, -0.5f},
        {57, {0.2f, 0.5f, -0.5f}, 0.2f},
        {57, {0.0f, -1.0f, 1.0f}, -1.0f},
        // Mod. Clipper: a limit that is not positive clips the inverted input.
        {58, {0.5f, 0.9f}, 0.5f},
        {58, {0.5f, -0.9f}, -0.5f},
        {58, {0.5f, 0.2f}, 0.2f},
        {58, {-0.5f, 0.2f}, -0.2f},
        {58, {-0.5f, 0.9f}, -0.5f},
        {58, {-0.5f, -0.9f}, 0.5f},
        {58, {0.0f, 0.3f}, 0.0f, kUnchecked, true},
        {58, {m0, 0.3f}, m0, kUnchecked, true},
        {58, {kDenormal, 0.3f}, kDenormal, kUnchecked, true},
        // Mirrors reflect once.
        {59, {0.8f, 0.5f}, 0.2f},
        {59, {2.0f, 0.5f}, -1.0f},
        {59, {0.3f, 0.5f}, 0.3f},
        {60, {0.8f, 0.5f, -0.5f}, 0.2f},
        {60, {-0.8f, 0.5f, -0.5f}, -0.2f},
        {60, {-3.0f, 0.5f, -0.5f}, 2.0f},
        {60, {0.1f, 0.5f, -0.5f}, 0.1f},
        // Rectifier: "Out" and "Sign"; -0.0 is not negative.
        {119, {-0.5f}, 0.5f, -1.0f},
        {119, {0.5f}, 0.5f, 1.0f},
        {119, {m0}, m0, 1.0f, true},
        {119, {0.0f}, 0.0f, 1.0f, true},
        {119, {-kDenormal}, kDenormal, -1.0f, true},
        // Chopper multiplies while M is positive by pattern.
        {56, {1.0f, 0.5f, 3.0f}, 1.5f},
        {56, {0.0f, 0.5f, 3.0f}, 0.5f},
        {56, {m0, 0.5f, 3.0f}, 0.5f},
        {56, {-1.0f, 0.5f, 3.0f}, 0.5f},
        {56, {kDenormal, 0.5f, 3.0f}, 1.5f},
        // Relays.
        {76, {1.0f, 0.4f}, 0.4f},
        {76, {kDenormal, 0.4f}, 0.4f},
        {76, {0.0f, 0.4f}, 0.0f},
        {76, {m0, 0.4f}, 0.0f},
        {76, {-1.0f, 0.4f}, 0.0f},
        {77, {0.001f, 0.4f, -0.7f}, 0.4f},
        {77, {m0, 0.4f, -0.7f}, -0.7f},
        {77, {0.0f, 0.4f, -0.7f}, -0.7f},
    };
    for (const ShapeCase& c : cases) {
        KSModul* m = add(0, c.type);
        ASSERT_NE(m, nullptr);
        ASSERT_LE(static_cast<int32_t>(c.inputs.size()), m->run->inputCount) << c.type;
        for (size_t k = 0; k < c.inputs.size(); ++k)
            feedPointer(m, static_cast<int32_t>(k), &c.inputs[k]);
        run(1);
        const float got0 = m->run->out(0, 0);
        const float got1 = m->run->out(0, 1 < m->run->stateCount ? 1 : 0);
        const float first = c.inputs[0];
        if (c.exactBits) {
            EXPECT_EQ(bitsOf(got0), bitsOf(c.out0)) << "type " << c.type << " in " << first;
        } else {
            EXPECT_FLOAT_EQ(got0, c.out0) << "type " << c.type << " in " << first;
        }
        if (!std::isnan(c.out1)) EXPECT_EQ(got1, c.out1) << "type " << c.type << " in " << first;
        ens.top()->deleteChild(m);
    }
}

// The audio converters use the interpolated exponential table every sample.
TEST_F(Shapers, AudioConvertersFollowTheirFormulas) {
    KSModul* level = add(0, 75);
    KSModul* pitch = add(0, 103);
    float db = 0.0f, p = 0.0f;
    feed(level, "Lvl", &db);
    feed(pitch, "P", &p);
    for (float d : {0.0f, -6.0f, -50.0f, 10.0f, -23.7f}) {
        db = d;
        run(1);
        const double want = std::pow(10.0, d / 20.0);
        EXPECT_NEAR(out(level, "A"), want, want * 2e-5) << d;
    }
    db = -121.0f;
    run(1);
    EXPECT_EQ(out(level, "A"), 0.0f);
    for (float q : {69.0f, 81.0f, 60.0f, 0.0f, 127.0f, 33.3f}) {
        p = q;
        run(1);
        const double want = 440.0 * std::pow(2.0, (q - 69.0) / 12.0);
        EXPECT_NEAR(out(pitch, "F"), want, want * 2e-5) << q;
    }
    p = -300.0f;
    run(1);
    EXPECT_EQ(out(pitch, "F"), 0.0f);
}

// The event converters compute once per event, store and send on.
TEST_F(Shapers, EventConvertersTable) {
    const struct {
        int32_t type;
        const char* in;
        const char* outLabel;
        float value;
        double expected;
        double tolerance;
    } cases[] = {
        {74, "Lvl", "A", 0.0f, 1.0, 2e-5},
        {74, "Lvl", "A", -20.0f, 0.1, 2e-6},
        {74, "Lvl", "A", -121.0f, 0.0, 0.0},
        {121, "P", "F", 69.0f, 440.0, 440.0 * 2e-5},
        {121, "P", "F", 57.0f, 220.0, 220.0 * 2e-5},
        {122, "A", "Lvl", 1.0f, 0.0, 1e-6},
        {122, "A", "Lvl", 0.1f, 8.68589 * std::log(0.1), 1e-4},
        {122, "A", "Lvl", 0.0f, -300.0, 0.0},
        {122, "A", "Lvl", -0.0f, -300.0, 0.0},
        {122, "A", "Lvl", -1.0f, -300.0, 0.0},
        {123, "F", "P", 440.0f, 17.31234 * std::log(440.0) - 36.37632, 1e-4},
        {123, "F", "P", 0.0f, -300.0, 0.0},
        {123, "F", "P", -0.0f, -300.0, 0.0},
    };
    for (const auto& c : cases) {
        KSModul* m = add(0, c.type);
        send(m, c.in, c.value);
        EXPECT_NEAR(out(m, c.outLabel), c.expected, c.tolerance) << c.type << " " << c.value;
        ens.top()->deleteChild(m);
    }
}

class ControlShapers : public Shapers {
  protected:
    // The shaper with its points fed from `points` ("0" first), its output wired to
    // a witness: an event "Exp" (level to amplitude) that shows what was sent.
    KSModul* shaper(int32_t type, const std::vector<const char*>& labels,
                    std::vector<float>& points) {
        KSModul* m = add(0, type);
        witness = add(0, 74);
        EXPECT_TRUE(witness->in(0)->connect(*m->out(0)));
        for (size_t j = 0; j < labels.size(); ++j)
            feed(m, labels[j], &points[j]);
        return m;
    }
    // Sends x and checks the stored and the sent value against `want`.
    void expectShape(KSModul* m, float x, double want, double tolerance) {
        send(m, "In", x);
        const float got = out(m, "Out");
        EXPECT_NEAR(got, want, tolerance) << "x = " << x;
        if (std::fabs(got) > 100.0f) return; // beyond the witness's table
        const double sent = std::pow(10.0, got / 20.0);
        EXPECT_NEAR(out(witness, "A"), sent, sent * 2e-5) << "x = " << x;
    }
    KSModul* witness = nullptr;
};

// Three points: split at 0.5 by pattern, so every negative x takes the first segment;
// values outside 0 .. 1 extrapolate the end segments.
TEST_F(ControlShapers, ThreePointShaper) {
    std::vector<float> pts = {0.2f, 0.6f, -0.4f};
    KSModul* m = shaper(51, {"0", "50", "100"}, pts);
    const struct {
        float x;
        double y;
    } cases[] = {{0.0f, 0.2},  {0.25f, 0.4},  {0.5f, 0.6},  {0.75f, 0.1},
                 {1.0f, -0.4}, {-0.5f, -0.2}, {1.5f, -1.4}, {-0.0f, 0.2}};
    for (const auto& c : cases)
        expectShape(m, c.x, c.y, 1e-6);
}

// Four points with the break constants 0.333333 and 0.666666 (not thirds). The
// points make the segments differ by far more than a float step near the breaks.
TEST_F(ControlShapers, FourPointShaperBreaksAtTheDecimalConstants) {
    std::vector<float> pts = {0.0f, 1e6f, 0.0f, 5e5f};
    KSModul* m = shaper(52, {"0", "33", "66", "100"}, pts);
    auto first = [](double x) { return 3.0 * x * 1e6; };
    auto middle = [](double x) { return 1e6 + 3.0 * (x - 0.333333) * (0.0 - 1e6); };
    auto last = [](double x) { return 0.0 + 3.0 * (x - 0.666666) * 5e5; };
    const float justBelow = 0.333333f; // the float lies below the decimal constant
    ASSERT_LT(double(justBelow), 0.333333);
    ASSERT_GT(std::fabs(first(justBelow) - middle(justBelow)), 1.0);
    expectShape(m, justBelow, first(justBelow), 0.07);
    expectShape(m, 0.3333335f, middle(double(0.3333335f)), 0.07);
    expectShape(m, 0.5f, middle(0.5), 0.07);
    const float secondBelow = 0.666666f;
    ASSERT_LT(double(secondBelow), 0.666666);
    expectShape(m, secondBelow, middle(double(secondBelow)), 0.07);
    expectShape(m, 0.9f, last(double(0.9f)), 0.07);
    expectShape(m, -0.1f, first(double(-0.1f)), 0.07);
}

// Five points split at 0.25, 0.5 and 0.75, slope factor 4.
TEST_F(ControlShapers, FivePointShaper) {
    std::vector<float> pts = {0.0f, 1.0f, 0.0f, -1.0f, 0.5f};
    KSModul* m = shaper(65, {"0", "25", "50", "75", "100"}, pts);
    const struct {
        float x;
        double y;
    } cases[] = {{0.125f, 0.5}, {0.25f, 1.0}, {0.375f, 0.5},  {0.6f, -0.4},
                 {0.9f, -0.1},  {1.25f, 2.0}, {-0.25f, -1.0}, {0.75f, -1.0}};
    for (const auto& c : cases)
        expectShape(m, c.x, c.y, 1e-6);
}

} // namespace
