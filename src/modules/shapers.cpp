// Waveshapers, clippers, mirrors, rectifier, chopper and relays (memoryless audio
// routines), the event-driven control shapers and the exponential and logarithmic
// converters.
//
// Where a test is made on the raw float pattern (floatbits.h) it is on purpose: the
// signed zeros and the order of positive patterns decide the branch, not a float
// compare. Input pointer numbers follow the catalogue: "In" is pointer 0 unless noted.
#include <cstdint>
#include <iterator>

#include "engine/eventsend.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/floatbits.h"
#include "modules/maths.h"

namespace {

// Runs f(run, voice) -> float for every voice into word 0.
template <float (*F)(const KModRun&, int32_t)> void perVoice() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v)
        r->out(v, 0) = F(*r, v);
}

// --- Breakpoint and polynomial shapers ---------------------------------------------
// Inputs: 0 "In", 1 "Bp"/"Bp1", 2 "Sl"/"Sl1", 3 "Bp2", 4 "Sl2", 5 "Sl+", 6 "Sl-".

float shaper1(const KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    const float bp = r.in(v, 1);
    return x > bp ? bp + (x - bp) * r.in(v, 2) : x;
}

float twoBreakpoints(const KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    const float bp1 = r.in(v, 1);
    float b = x > bp1 ? bp1 + (x - bp1) * r.in(v, 2) : x;
    const float bp2 = r.in(v, 3);
    if (b < bp2) b = bp2 + (b - bp2) * r.in(v, 4);
    return b;
}

float shaper3(const KModRun& r, int32_t v) {
    const float b = twoBreakpoints(r, v);
    return b > 0.0f ? b * r.in(v, 5) : b * r.in(v, 6);
}

// Inputs: 0 "In", 1 "Lin", 2 "Par", 3 "Cub".
float parabolic(const KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    return r.in(v, 1) * x + r.in(v, 2) * x * x;
}

float cubic(const KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    return r.in(v, 1) * x + r.in(v, 2) * x * x + r.in(v, 3) * x * x * x;
}

// Meets +-2 at +-4 with zero slope; -0.0 stays -0.0.
float saturate(float x) {
    static const int32_t kFourBits = floatBits(4.0f);
    if (isPositiveBits(x)) return floatBits(x) >= kFourBits ? 2.0f : x * (1.0f - 0.125f * x);
    return x <= -4.0f ? -2.0f : x * (1.0f + 0.125f * x);
}

float saturator(const KModRun& r, int32_t v) {
    return saturate(r.in(v, 0));
}

// --- Clippers, mirrors, rectifier, chopper, relays -----------------------------------

// Inputs: 0 "In", 1 "Max", 2 "Min". Max is tested first.
float clipper(const KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    const float hi = r.in(v, 1);
    if (x > hi) return hi;
    const float lo = r.in(v, 2);
    return x < lo ? lo : x;
}

// Inputs: 0 "M", 1 "In". A limit that is not positive clips the inverted input.
float modClipper(const KModRun& r, int32_t v) {
    const float m = r.in(v, 0);
    const float x = r.in(v, 1);
    if (isPositiveBits(m)) return x > m ? m : x < -m ? -m : x;
    return x < m ? -m : x > -m ? m : -x;
}

// Inputs: 0 "In", 1 "Max", 2 "Min". One reflection only.
float mirror1(const KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    const float hi = r.in(v, 1);
    return x > hi ? 2.0f * hi - x : x;
}

float mirror2(const KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    const float hi = r.in(v, 1);
    if (x > hi) return 2.0f * hi - x;
    const float lo = r.in(v, 2);
    return x < lo ? 2.0f * lo - x : x;
}

// Words: 0 "Out", 1 "Sign".
void rectifierAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const float x = r->in(v, 0);
        const bool negative = isNegativeBits(x);
        r->out(v, 0) = negative ? -x : x;
        r->out(v, 1) = negative ? -1.0f : 1.0f;
    }
}

// Inputs: 0 "M", 1 "In", 2 "X".
float chopper(const KModRun& r, int32_t v) {
    const float x = r.in(v, 1);
    return isPositiveBits(r.in(v, 0)) ? x * r.in(v, 2) : x;
}

// Inputs: 0 "Ctrl", 1 "In" / "In 1", 2 "In 2".
float relay1(const KModRun& r, int32_t v) {
    return isPositiveBits(r.in(v, 0)) ? r.in(v, 1) : 0.0f;
}

float relay2(const KModRun& r, int32_t v) {
    return isPositiveBits(r.in(v, 0)) ? r.in(v, 1) : r.in(v, 2);
}

// --- Control shapers -----------------------------------------------------------------
// The curve points are audio inputs (pointer j = point j from "0" upwards), read
// when the event arrives; the result goes to word 0 and out on event output 0.

void ctrlShaper1(KModRun* r, int32_t v, float x) {
    static const int32_t kHalfBits = floatBits(0.5f);
    const float p0 = r->in(v, 0);
    const float p50 = r->in(v, 1);
    const float p100 = r->in(v, 2);
    const float y = floatBits(x) < kHalfBits ? p0 + 2.0f * x * (p50 - p0)
                                             : p50 + 2.0f * (x - 0.5f) * (p100 - p50);
    storeAndSend(r, 0, 0, v, y);
}

// The break points are the decimal constants 0.333333 and 0.666666, compared and
// subtracted at double precision: the float nearest 0.333333 lies below it and so
// still takes the first segment.
void ctrlShaper2(KModRun* r, int32_t v, float x) {
    constexpr double kFirst = 0.333333;
    constexpr double kSecond = 0.666666;
    const double p0 = r->in(v, 0);
    const double p33 = r->in(v, 1);
    const double p66 = r->in(v, 2);
    const double p100 = r->in(v, 3);
    const double xd = x;
    double y;
    if (xd < kFirst)
        y = p0 + 3.0 * xd * (p33 - p0);
    else if (xd < kSecond)
        y = p33 + 3.0 * (xd - kFirst) * (p66 - p33);
    else
        y = p66 + 3.0 * (xd - kSecond) * (p100 - p66);
    storeAndSend(r, 0, 0, v, static_cast<float>(y));
}

void ctrlShaper3(KModRun* r, int32_t v, float x) {
    static const int32_t kQuarterBits = floatBits(0.25f);
    static const int32_t kHalfBits = floatBits(0.5f);
    static const int32_t kThreeQuarterBits = floatBits(0.75f);
    const int32_t bits = floatBits(x);
    const int32_t j = bits < kQuarterBits        ? 0
                      : bits < kHalfBits         ? 1
                      : bits < kThreeQuarterBits ? 2
                                                 : 3;
    const float start = 0.25f * static_cast<float>(j);
    const float pj = r->in(v, j);
    const float y = pj + 4.0f * (x - start) * (r->in(v, j + 1) - pj);
    storeAndSend(r, 0, 0, v, y);
}

// --- Converters --------------------------------------------------------------------

float levelAudio(const KModRun& r, int32_t v) {
    return levelToAmp(r.in(v, 0));
}
float pitchAudio(const KModRun& r, int32_t v) {
    return pitchToHz(r.in(v, 0));
}

void levelEvent(KModRun* r, int32_t v, float db) {
    storeAndSend(r, 0, 0, v, levelToAmp(db));
}
void pitchEvent(KModRun* r, int32_t v, float p) {
    storeAndSend(r, 0, 0, v, pitchToHz(p));
}
void ampLogEvent(KModRun* r, int32_t v, float a) {
    storeAndSend(r, 0, 0, v, ampToLevel(a));
}
void hzLogEvent(KModRun* r, int32_t v, float hz) {
    storeAndSend(r, 0, 0, v, hzToPitch(hz));
}

constexpr KRoutineBinding audio(int32_t type, TAudioRoutine routine) {
    return KRoutineBinding{0,       type,    routine, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr};
}

// The control shapers and the event converters work through their event routines
// only.
constexpr KRoutineBinding kBindings[] = {
    audio(62, perVoice<shaper1>),    audio(63, perVoice<twoBreakpoints>),
    audio(64, perVoice<shaper3>),    audio(66, perVoice<parabolic>),
    audio(67, perVoice<cubic>),      audio(61, perVoice<saturator>),
    audio(57, perVoice<clipper>),    audio(58, perVoice<modClipper>),
    audio(59, perVoice<mirror1>),    audio(60, perVoice<mirror2>),
    audio(119, rectifierAudio),      audio(56, perVoice<chopper>),
    audio(76, perVoice<relay1>),     audio(77, perVoice<relay2>),
    audio(75, perVoice<levelAudio>), audio(103, perVoice<pitchAudio>),
};

constexpr KEventBinding kEvents[] = {
    {84, ctrlShaper1}, {85, ctrlShaper2},  {86, ctrlShaper3}, {100, levelEvent},
    {101, pitchEvent}, {102, ampLogEvent}, {103, hzLogEvent},
};

} // namespace

// Listed in the registry (routines.cpp).
extern const KRoutineFamily kShaperFamily = {"shapers and converters", kBindings,
                                             static_cast<int32_t>(std::size(kBindings)), kEvents,
                                             static_cast<int32_t>(std::size(kEvents))};
