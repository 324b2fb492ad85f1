// Control-rate sources: the "LFO" and "Slow Random". Both run once per control tick
// on the audio thread, read their audio inputs as they stand at that tick and send
// every output as an event each tick, whether or not it changed.
//
// Word layout per voice:
//   LFO          0 "Sin", 1 "Tri", 2 "Pls", 3 phase x over -1 .. 1, 4 sync-armed flag,
//                5 pulse part (1 high, 0 low)
//   Slow Random  0 output, 1 noise register (voice 0 serves every voice), 2 smoothed
//                value
#include <cmath>
#include <iterator>

#include "engine/eventsend.h"
#include "engine/routines.h"
#include "modules/maths.h"

extern const KRoutineFamily kControlSourceFamily;

namespace {

constexpr int32_t kWordPhase = 3;
constexpr int32_t kWordArmed = 4;
constexpr int32_t kWordHigh = 5;

inline float clampf(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// Inputs "F" 0 (Hz), "A" 1, "W" 2 (symmetry and pulse width), "Snc" 3, "Ph" 4.
void lfo(KModRun* r) {
    const float twoPerControl = gConsts.twoPerControl;
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        float& x = r->out(v, kWordPhase);
        const float d = std::fmin(std::fabs(r->in(v, 0) * twoPerControl), 1.0f);
        x += d;
        if (x > 1.0f) x -= 2.0f;

        float& armed = r->out(v, kWordArmed);
        if (r->in(v, 3) > 0.0f) {
            if (armed == 0.0f) {
                const float ph = r->in(v, 4);
                if (ph > 0.0f)
                    x = ph < 2.0f ? ph - 1.0f : -1.0f;
                else
                    x = ph > -2.0f ? ph + 1.0f : -1.0f;
                armed = 1.0f;
            }
        } else {
            armed = 0.0f;
        }

        const float a = r->in(v, 1);
        const float w = clampf(r->in(v, 2), d - 1.0f, 1.0f - d);

        // The pulse level is taken from "A" only when the pulse switches.
        float& high = r->out(v, kWordHigh);
        float pulse = r->out(v, 2);
        if (high != 0.0f) {
            if (x >= w) {
                high = 0.0f;
                pulse = -a;
            }
        } else if (x < w) {
            high = 1.0f;
            pulse = a;
        }

        // Triangle with its peak at x = h and its trough at x = -h; the sine-like
        // wave is its parabolic rounding. With F = 0 and W at -1 the rising part
        // has no length (h + 1 = 0) and the falling formula stands for it.
        const float h = 0.5f * w - 0.5f;
        const bool riseEmpty = h + 1.0f == 0.0f;
        float y;
        float sine;
        if (x >= 0.0f) {
            y = (x >= -h && !riseEmpty) ? (x - 1.0f) / (h + 1.0f) : x / h;
            sine = (y + 2.0f) * y * a;
        } else {
            y = (x < h && !riseEmpty) ? (x + 1.0f) / (h + 1.0f) : x / h;
            sine = (2.0f - y) * y * a;
        }
        storeAndSend(r, 0, 0, v, sine);
        storeAndSend(r, 1, 1, v, y * a);
        storeAndSend(r, 2, 2, v, pulse);
    }
}

// Inputs "F" 0 (Hz), "A" 1. A random value each tick, smoothed by a one-pole
// follower whose coefficient is F/cr; the gain 0.07/(b + 0.0025) + 0.93 makes up for
// the level the smoothing takes away. The register steps after the value is sent.
void slowRandom(KModRun* r) {
    uint32_t& reg = r->word(0, 1).u;
    const float controlPeriod = gConsts.controlPeriod;
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const float b = std::fabs(r->in(v, 0) * controlPeriod);
        const uint32_t next = reg ^ (reg >> 6) ^ (reg >> 13);
        const float c = NoiseRegister::bipolar(next);
        const float a = r->in(v, 1);
        float out;
        if (b == 0.0f) {
            out = 0.0f;
        } else if (b > 1.0f) {
            out = c * a;
        } else {
            float& y = r->out(v, 2);
            y += (c - y) * b;
            out = (0.07f / (b + 0.0025f) + 0.93f) * y * a;
        }
        storeAndSend(r, 0, 0, v, out);
        NoiseRegister::step(reg, 6);
    }
}

void seedRegister(KModRun& run) {
    TWord seed;
    seed.u = NoiseRegister::kSeed;
    fillWord(run, 1, seed);
}

constexpr KRoutineBinding kBindings[] = {
    {.group = 0, .type = 190, .control = lfo},
    {.group = 0, .type = 194, .control = slowRandom, .init = seedRegister},
};

} // namespace

const KRoutineFamily kControlSourceFamily = {
    "control-rate sources", kBindings, static_cast<int32_t>(std::size(kBindings)), nullptr, 0};
