// Shared maths of the routines: table lookups, unit conversions and the noise
// register (event sending is the engine's, engine/eventsend.h). Everything here is
// cheap enough for the audio thread and allocates nothing; the lookups read the tables
// of the engine constants, which must have been built (buildEngineTables()).
#pragma once

#include <cstdint>

#include "engine/engineconsts.h"
#include "engine/modrun.h"

// Linearly interpolated 2^((x - 1200)/60): 0 below index 0 (and for NaN), 2^20 from
// index 2400 up.
inline float expLookup(float x) {
    const KEngineConsts& c = gConsts;
    if (!(x > -1.0f)) return 0.0f; // truncation toward zero gives idx < 0
    if (x >= 2400.0f) return c.expTable[2400];
    const int32_t idx = static_cast<int32_t>(x);
    return c.expTable[idx] + (x - static_cast<float>(idx)) * c.expSlope[idx];
}

// Pitch in semitones (69 = 440 Hz) to Hz.
inline float pitchToHz(float pitch) {
    return expLookup(5.0f * pitch + 1381.88158f);
}
// Level in dB to linear amplitude; below about -120.4 dB gives 0.
inline float levelToAmp(float db) {
    return expLookup(9.96578428466f * db + 1200.0f);
}
// Log time units (0 = 1 ms, 60 = 1 s) to seconds.
inline float timeToSeconds(float t) {
    return expLookup(9.96578428466f * t + 602.0529429203f);
}
// Log time units to a rate in 1/s, the reciprocal of timeToSeconds.
inline float timeToRate(float t) {
    return expLookup(1797.94705708f - 9.96578428466f * t);
}

// Inverse conversions for the event "Log" modules: -300 for non-positive input.
float ampToLevel(float amp);
float hzToPitch(float hz);

// Interpolated sine at table position p in [0, 256).
inline float sineLookup(float p) {
    const KEngineConsts& c = gConsts;
    const int32_t i = static_cast<int32_t>(p);
    return c.sineTable[i] + (p - static_cast<float>(i)) * c.sineSlope[i];
}

// The pseudo-random register of the noise and random modules, kept in a state word.
struct NoiseRegister {
    static constexpr uint32_t kSeed = 0xAFAA5505u;
    // One step with tap a; returns x of the step.
    static uint32_t step(uint32_t& r, int32_t tap) {
        const uint32_t x = r ^ (r >> tap) ^ (r >> 13);
        r = (r >> 1) | (x << 31);
        return x;
    }
    // n steps at once (1 <= n <= kMaxJump): the same register as n calls of step. Step
    // j shifts in bit 0 of its x, made of bits j - 1, j - 1 + tap and j + 12 of the
    // register before the first step while none of them is a bit the run shifted in
    // (j + 12 <= 31): that is bit j - 1 of the first step's x.
    static constexpr int32_t kMaxJump = 32 - 13;
    static uint32_t jump(uint32_t r, int32_t tap, int32_t n) {
        const uint32_t x = r ^ (r >> tap) ^ (r >> 13);
        return (r >> n) | (x << (32 - n));
    }
    // A 16-bit value mapped to about -1 .. 1.
    static float bipolar(uint32_t u16) {
        return static_cast<float>(u16 & 0xFFFFu) * 3.0518e-05f - 1.0f;
    }
};

// Gives every voice of a record the same value in one word (used by compile hooks).
void fillWord(KModRun& run, int32_t word, TWord value);
