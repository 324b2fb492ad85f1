// Audio arithmetic, amplifier and mixers with dB gains, stereo amp and pan,
// crossfade, "T" and the audio voice combiner, computed through the engine.
// Expected values come from the formulas (10^(dB/20) in double, linear pan law).
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/modrun.h"
#include "fixture.h"
#include "mod/instr.h"

namespace {

// The interpolated exponential table is exact at its entries and within about
// 1.7e-5 relative between them.
constexpr double kTableTolerance = 2e-5;

double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

class Mixing : public ModuleRig {
  protected:
    // Points input pointer `pointer` of every voice at `source`.
    static void feedPointer(KSModul* m, int32_t pointer, const float* source) {
        ASSERT_NE(m->run, nullptr);
        for (int32_t v = 0; v < m->run->voiceCount; ++v)
            m->run->inputPtr(v, pointer) = const_cast<float*>(source);
    }
};

struct ArithmeticCase {
    int32_t type;
    std::vector<float> inputs; // by input pointer; fewer than the type has = unwired
    float expected;
};

// One table for the memoryless arithmetic, including the divisions by both zeros.
TEST_F(Mixing, AudioArithmeticTable) {
    const float inf = INFINITY;
    const ArithmeticCase cases[] = {
        {0, {1.5f, -0.25f}, 1.25f},
        {1, {1.0f, 2.0f, 4.0f}, 7.0f},
        {2, {1.0f, 2.0f, 4.0f, 8.0f}, 15.0f},
        {4, {1, 2, 4, 8, 16, 32}, 63.0f},
        {5, {1, 2, 4, 8, 16, 32, 64, 128}, 255.0f},
        {5, {1, 2}, 3.0f}, // unwired inputs read 0
        {7, {0.75f}, -0.75f},
        {9, {3.0f, -0.5f}, -1.5f},
        {10, {2.0f, 3.0f, 4.0f}, 24.0f},
        {11, {2.0f, 3.0f, 4.0f, 0.5f}, 12.0f},
        {13, {1, 2, 3, 4, 5, 6}, 720.0f},
        {13, {1, 2, 3, 4, 5}, 0.0f}, // an unwired factor zeroes the product
        {115, {4.0f}, 0.25f},
        {115, {-0.5f}, -2.0f},
        {115, {0.0f}, 0.0f},
        {115, {-0.0f}, 0.0f},
        {115, {inf}, 0.0f},
        {116, {3.0f, 2.0f}, 1.5f},
        {116, {3.0f, 0.0f}, 0.0f},
        {116, {3.0f, -0.0f}, 0.0f},
        {116, {-1.0f, 1e-30f}, -1e30f},
    };
    for (const ArithmeticCase& c : cases) {
        KSModul* m = add(0, c.type);
        ASSERT_NE(m, nullptr);
        for (size_t k = 0; k < c.inputs.size(); ++k)
            feedPointer(m, static_cast<int32_t>(k), &c.inputs[k]);
        run(1);
        const float got = word(m, 0);
        EXPECT_FLOAT_EQ(got, c.expected) << "type " << c.type;
        // Division by either zero gives +0.0, never a signed or infinite result.
        if (c.expected == 0.0f) EXPECT_FALSE(std::signbit(got)) << "type " << c.type;
        ens.top()->deleteChild(m);
    }
}

// Level events of "Amp" and of each mixer input set their gain to 10^(dB/20);
// below the table (about -120.4 dB) the gain is exactly 0.
TEST_F(Mixing, LevelEventsGiveTenToTheDbOverTwenty) {
    KSModul* amp = add(0, 87);
    KSModul* mixer = add(0, 41);
    const float one = 1.0f;
    feed(amp, "In", &one);
    feed(mixer, "In1", &one);
    feed(mixer, "In2", &one);
    for (double db : {0.0, -6.0, -60.0, 10.0, 3.3, -45.25, -100.0, -120.0}) {
        send(amp, "Lvl", static_cast<float>(db));
        send(mixer, "Lvl1", static_cast<float>(db));
        send(mixer, "Lvl2", -300.0f);
        run(1);
        EXPECT_NEAR(out(amp, "Out"), dbToGain(db), dbToGain(db) * kTableTolerance) << db;
        EXPECT_NEAR(word(mixer, 0), dbToGain(db), dbToGain(db) * kTableTolerance) << db;
        EXPECT_EQ(word(mixer, 1), 0.0f);
        EXPECT_NEAR(out(mixer, "Out"), dbToGain(db), dbToGain(db) * kTableTolerance) << db;
    }
    EXPECT_EQ(word(amp, 0), word(mixer, 0)); // same conversion for both
    for (float db : {-121.0f, -200.0f, -300.0f}) {
        send(amp, "Lvl", db);
        run(1);
        EXPECT_EQ(out(amp, "Out"), 0.0f) << db;
    }
    send(mixer, "Lvl1", -60.0f);
    EXPECT_NEAR(word(mixer, 0), 0.001, 0.001 * kTableTolerance);
}

// Every mixer weights each of its inputs by its own level; after a compile the
// levels are 0 dB (the initial 0.0 events), so the mixer just sums.
TEST_F(Mixing, MixersWeightEveryInputByItsLevel) {
    const struct {
        int32_t type;
        int32_t inputs;
    } mixers[] = {{41, 2}, {48, 3}, {86, 4}, {160, 5}, {161, 6}, {162, 8}};
    const char* levels[] = {"Lvl1", "Lvl2", "Lvl3", "Lvl4", "Lvl5", "Lvl6", "Lvl7", "Lvl8"};
    const char* ins[] = {"In1", "In2", "In3", "In4", "In5", "In6", "In7", "In8"};
    float values[8];
    for (int k = 0; k < 8; ++k)
        values[k] = 0.5f * static_cast<float>(k + 1);
    for (const auto& mx : mixers) {
        KSModul* m = add(0, mx.type);
        for (int k = 0; k < mx.inputs; ++k)
            feed(m, ins[k], &values[k]);
        run(1);
        double plain = 0.0;
        for (int k = 0; k < mx.inputs; ++k)
            plain += values[k];
        EXPECT_FLOAT_EQ(out(m, "Out"), static_cast<float>(plain)) << "type " << mx.type;

        double weighted = 0.0;
        for (int k = 0; k < mx.inputs; ++k) {
            const double db = -3.0 * (k + 1);
            send(m, levels[k], static_cast<float>(db));
            weighted += dbToGain(db) * values[k];
        }
        run(1);
        EXPECT_NEAR(out(m, "Out"), weighted, weighted * kTableTolerance) << "type " << mx.type;
        ens.top()->deleteChild(m);
    }
}

// "Stereo Amp": L = g (1 - pan) In, R = g (1 + pan) In, whichever event came last.
TEST_F(Mixing, StereoAmpCombinesLevelAndPan) {
    KSModul* m = add(0, 163);
    const float x = 0.8f;
    feed(m, "In", &x);
    run(1);
    EXPECT_FLOAT_EQ(out(m, "L"), 0.8f); // unwired level and pan: unity, centre
    EXPECT_FLOAT_EQ(out(m, "R"), 0.8f);
    const struct {
        float db, pan;
        bool panFirst;
    } cases[] = {
        {0.0f, -1.0f, false}, {-6.0f, 1.0f, true}, {-20.0f, 0.25f, false}, {6.0f, -0.5f, true}};
    for (const auto& c : cases) {
        if (c.panFirst) {
            send(m, "Pan", c.pan);
            send(m, "Lvl", c.db);
        } else {
            send(m, "Lvl", c.db);
            send(m, "Pan", c.pan);
        }
        run(1);
        const double g = dbToGain(c.db);
        EXPECT_NEAR(out(m, "L"), g * (1.0 - c.pan) * x, 2e-5 * g * 2) << c.db << " " << c.pan;
        EXPECT_NEAR(out(m, "R"), g * (1.0 + c.pan) * x, 2e-5 * g * 2) << c.db << " " << c.pan;
    }
}

// "Stereo Pan" (audio pan input) and "Crossfade" follow their inputs sample by sample.
TEST_F(Mixing, StereoPanAndCrossfadeTables) {
    KSModul* pan = add(0, 98);
    KSModul* xf = add(0, 78);
    float p = 0.0f, x = 0.0f, a = 0.0f, b = 0.0f, f = 0.0f;
    feed(pan, "Pan", &p);
    feed(pan, "In", &x);
    feed(xf, "X", &f);
    feed(xf, "In1", &a);
    feed(xf, "In2", &b);
    const struct {
        float pan, in, left, right;
    } pans[] = {{1.0f, 0.3f, 0.0f, 0.6f},
                {-1.0f, 0.3f, 0.6f, 0.0f},
                {0.0f, -0.4f, -0.4f, -0.4f},
                {0.5f, 1.0f, 0.5f, 1.5f}};
    for (const auto& c : pans) {
        p = c.pan;
        x = c.in;
        run(1);
        EXPECT_FLOAT_EQ(out(pan, "L"), c.left);
        EXPECT_FLOAT_EQ(out(pan, "R"), c.right);
    }
    const struct {
        float fade, in1, in2, expected;
    } fades[] = {{0.0f, 0.2f, -0.6f, 0.2f},
                 {1.0f, 0.2f, -0.6f, -0.6f},
                 {0.25f, 1.0f, 0.0f, 0.75f},
                 {2.0f, 0.0f, 1.0f, 2.0f}}; // no clamping of the position
    for (const auto& c : fades) {
        f = c.fade;
        a = c.in1;
        b = c.in2;
        run(1);
        EXPECT_FLOAT_EQ(out(xf, "Out"), c.expected);
    }
}

// The voice combiner sums "In" over every voice of its instrument into voice 0 and
// follows a change of the voice count.
TEST_F(Mixing, VoiceCombinerSumsEveryVoice) {
    KSModul* instr = addInstrument();
    KSModul* m = add(0, 69, instr);
    ASSERT_EQ(m->out(0)->kind, kPortAudioMono);
    for (int32_t voices : {4, 3, 1}) {
        instr->ownInstr()->setVoices(voices);
        ASSERT_EQ(m->run->voiceCount, voices);
        std::vector<float> in(voices);
        double sum = 0.0;
        for (int32_t v = 0; v < voices; ++v) {
            in[v] = 0.125f * static_cast<float>(1 << v);
            m->run->inputPtr(v, 0) = &in[v];
            sum += in[v];
        }
        run(1);
        EXPECT_FLOAT_EQ(word(m, 0), static_cast<float>(sum)) << voices;
        run(1); // restarts from 0 every sample
        EXPECT_FLOAT_EQ(word(m, 0), static_cast<float>(sum)) << voices;
        for (int32_t v = 1; v < voices; ++v)
            EXPECT_EQ(word(m, 0, v), 0.0f);
    }
}

// "T" copies its input; one that runs before its source in the audio list sees the
// source's value of the previous sample.
TEST_F(Mixing, UnitModuleDelaysOnlyWhenItRunsFirst) {
    KSModul* early = add(0, 147); // compiled first, so first in the audio list
    KSModul* source = add(0, 147);
    KSModul* late = add(0, 147);
    ASSERT_TRUE(early->in(0)->connect(*source->out(0)));
    ASSERT_TRUE(late->in(0)->connect(*source->out(0)));
    float x = 0.0f;
    feedPointer(source, 0, &x);
    for (int n = 1; n <= 4; ++n) {
        const float previous = x;
        x = static_cast<float>(n);
        run(1);
        EXPECT_EQ(word(source, 0), x);
        EXPECT_EQ(word(late, 0), x);
        EXPECT_EQ(word(early, 0), previous);
    }
}

} // namespace
