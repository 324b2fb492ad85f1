// Shared pieces of the audio oscillators (internal to the oscillators*.cpp files).
//
// Every oscillator keeps per voice: word 0 the pitch value written by the "P" event
// routine (a phase increment per sample, or the frequency in Hz for the members that
// add the "F" input every sample), word 1 the phase, word 2 the output unless a
// member says otherwise. Words from 3 up are the member's own.
//
// Audio routines run on the audio thread, one call per sample for all voices in
// ascending order; event routines run on whichever thread delivers the event.
#pragma once

#include <cstdint>

#include "engine/lists.h"
#include "engine/modrun.h"
#include "modules/lanemaths.h"
#include "modules/pervoice.h"

struct KRoutineFamily;

namespace osc {

constexpr int32_t kWordPitch = 0;
constexpr int32_t kWordPhase = 1;
constexpr int32_t kWordOut = 2;

inline float clampf(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// 1/inc for the blend formulas. A phase parked on a wrap point with no increment
// (after a sync, or with the frequency at exactly 0) gets 0, so the blended sample
// is the midpoint of the jump instead of an infinity.
inline float safeRecip(float inc) {
    return inc != 0.0f ? 1.0f / inc : 0.0f;
}

// Hard sync: clears the armed flag while the trigger is not positive (-0.0 and NaN
// included) and fires once on the first positive sample after that.
inline bool syncFires(float trigger, float& armed) {
    if (!(trigger > 0.0f)) {
        armed = 0.0f;
        return false;
    }
    if (armed != 0.0f) return false;
    armed = 1.0f;
    return true;
}

// syncFires for every lane of a vector of voices: the mask of the lanes that fire.
template <typename V> inline auto syncFiresOf(V trigger, V& armed) {
    const auto positive = trigger > 0.0f;
    const auto fires = positive & (armed == 0.0f);
    armed = positive ? (fires ? lanes::splat<V>(1.0f) : armed) : V{};
    return fires;
}

// Sawtooth shape after the phase step, forward only: the plain ramp, or at the wrap
// the straight-line blend between top and bottom by where the wrap falls.
inline float sawShape(float& x, float inc) {
    if (inc * 0.5f < 1.0f - x) return x;
    const float out = (1.0f - x) * (2.0f * safeRecip(inc) - 1.0f);
    x -= 2.0f;
    return out;
}

// Through-zero sawtooth shape: a negative increment runs the ramp down and wraps at
// -1; a wrap with |inc| > 1 (above half the sample rate) silences the voice.
inline float sawShapeThroughZero(float& x, float inc) {
    if (inc > 0.0f) {
        if (inc * 0.5f < 1.0f - x) return x;
        if (inc > 1.0f) {
            x = 0.0f;
            return 0.0f;
        }
        const float out = (1.0f - x) * (2.0f * safeRecip(inc) - 1.0f);
        x -= 2.0f;
        return out;
    }
    if (-inc * 0.5f < 1.0f + x) return x;
    if (inc < -1.0f) {
        x = 0.0f;
        return 0.0f;
    }
    const float out = (1.0f + x) * (2.0f * safeRecip(inc) + 1.0f);
    x += 2.0f;
    return out;
}

} // namespace osc

extern const KRoutineFamily kOscillatorFamily;        // saws, triangles, parabolas, sines, impulses
extern const KRoutineFamily kPulseOscillatorFamily;   // pulse members
extern const KRoutineFamily kPatternOscillatorFamily; // step and ramp patterns, noise, random
