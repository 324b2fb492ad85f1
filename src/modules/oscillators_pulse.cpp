// Pulse oscillators: the latched-width pulse and its FM and Sync forms, the sloped
// pulses and the bipolar pulse.
//
// Word layout per voice (0 pitch value, 1 phase x over -1 .. 1, 2 output unless noted):
//   Pulse, Pulse FM     3 latched width w, 4 half flag (0 low part, 1 high part)
//   Pulse Sync          as Pulse, 5 sync-armed flag
//   Pulse 1-Ramp, Bi-Pulse   nothing more
//   Pulse 2-Ramp        2 direction, 3 level, 4 output
//
// The latched pulse has low level w - 1 and high level w + 1, so it carries no DC for
// any width; the width is taken from "W" only at the wrap, so a width change never
// cuts a period.
#include <iterator>

#include "engine/routines.h"
#include "modules/lanemaths.h"
#include "modules/maths.h"
#include "modules/oscillators.h"

using namespace osc;

namespace {

constexpr int32_t kWordWidth = 3;
constexpr int32_t kWordHigh = 4;
constexpr int32_t kWordArmed = 5;

// Forward pulse after the phase step; returns the level for amplitude 1. At the width
// point and at the wrap the sample is blended by where the crossing falls; the wrap
// latches the new width from w_in, limited so both parts last at least half a sample.
inline float pulseForward(float& x, float& w, float& high, float inc, float wIn) {
    if (high == 0.0f) {
        const float c = 2.0f * (w - x);
        if (c > inc) return w - 1.0f;
        high = 1.0f;
        return w - c * safeRecip(inc);
    }
    const float e = 2.0f * (1.0f - x);
    if (e > inc) return w + 1.0f;
    w = clampf(wIn, inc - 1.0f, 1.0f - inc);
    x -= 2.0f;
    high = 0.0f;
    return w + e * safeRecip(inc);
}

// Backward (negative increment): the width point is met from above, the wrap at -1
// adds 2. The width limit uses the signed increment.
inline float pulseBackward(float& x, float& w, float& high, float inc, float wIn) {
    const float a = -inc;
    if (high != 0.0f) {
        const float c = 2.0f * (x - w);
        if (c > a) return w + 1.0f;
        high = 0.0f;
        return w + c * safeRecip(a);
    }
    const float e = 2.0f * (x + 1.0f);
    if (e > a) return w - 1.0f;
    w = clampf(wIn, inc - 1.0f, 1.0f - inc);
    x += 2.0f;
    high = 1.0f;
    return w - e * safeRecip(a);
}

// Through zero; above half the sample rate (|inc| > 1) the voice is silent at phase 0.
inline float pulseThroughZero(float& x, float& w, float& high, float inc, float wIn) {
    if (inc > 1.0f || inc < -1.0f) {
        x = 0.0f;
        return 0.0f;
    }
    x += inc;
    return inc >= 0.0f ? pulseForward(x, w, high, inc, wIn) : pulseBackward(x, w, high, inc, wIn);
}

// Pulse: "A" 0, "W" 1.
void pulseVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    const float inc = r.out(v, kWordPitch);
    x += inc;
    r.out(v, kWordOut) =
        r.in(v, 0) * pulseForward(x, r.out(v, kWordWidth), r.out(v, kWordHigh), inc, r.in(v, 1));
}

// Several voices of pulseVoice: pulseForward's branches as masks.
struct PulseLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = loadWord<W>(r, kWordPitch, v);
        const F x = loadWord<W>(r, kWordPhase, v) + inc;
        const F w = loadWord<W>(r, kWordWidth, v);
        const F high = loadWord<W>(r, kWordHigh, v);
        const F recip = safeRecip(inc);
        const auto low = high == 0.0f;
        // In the low part: the width point; in the high part: the wrap.
        const F c = 2.0f * (w - x);
        const auto stays = low ? c > inc : 2.0f * (1.0f - x) > inc;
        const F e = 2.0f * (1.0f - x);
        const F latched = clampOf(input<W>(r, 1, v), inc - 1.0f, 1.0f - inc);
        const auto wraps = ~low & ~stays;
        const F level =
            low ? (stays ? w - 1.0f : w - c * recip) : (stays ? w + 1.0f : latched + e * recip);
        storeWord(r, kWordPhase, v, wraps ? x - 2.0f : x);
        storeWord(r, kWordWidth, v, wraps ? latched : w);
        storeWord(r, kWordHigh, v, stays ? high : (low ? splat<F>(1.0f) : F{}));
        storeWord(r, kWordOut, v, input<W>(r, 0, v) * level);
    }
};

// pulseThroughZero for a vector of voices: both directions and both parts computed,
// each lane keeping its own. Returns the level for amplitude 1; x, w and high as the
// one-voice form leaves them.
template <typename F> F pulseThroughZeroOf(F& x, F& w, F& high, F inc, F wIn) {
    using namespace lanes;
    const auto silent = (inc > 1.0f) | (inc < -1.0f);
    const auto forward = inc >= 0.0f;
    const auto inHigh = high != 0.0f;
    const F a = -inc;
    const F stepped = x + inc;
    const F recip = safeRecip(inc);
    const F recipBack = safeRecip(a);
    const F latched = clampOf(wIn, inc - 1.0f, 1.0f - inc);
    // Forward: the width point in the low part, the wrap at 1 in the high part.
    const F cF = 2.0f * (w - stepped);
    const F eF = 2.0f * (1.0f - stepped);
    const auto staysF = inHigh ? eF > inc : cF > inc;
    const F levelF =
        inHigh ? (staysF ? w + 1.0f : latched + eF * recip) : (staysF ? w - 1.0f : w - cF * recip);
    // Backward: the width point in the high part, the wrap at -1 in the low part.
    const F cB = 2.0f * (stepped - w);
    const F eB = 2.0f * (stepped + 1.0f);
    const auto staysB = inHigh ? cB > a : eB > a;
    const F levelB = inHigh ? (staysB ? w + 1.0f : w + cB * recipBack)
                            : (staysB ? w - 1.0f : latched - eB * recipBack);
    const auto stays = forward ? staysF : staysB;
    // The wrap ends the high part going forward and the low part going backward.
    const auto wraps = ~stays & (forward ? inHigh : ~inHigh);
    const F jumped = forward ? stepped - 2.0f : stepped + 2.0f;
    const F switched = inHigh ? F{} : splat<F>(1.0f);
    x = silent ? F{} : (wraps ? jumped : stepped);
    w = ~silent & wraps ? latched : w;
    high = ~silent & ~stays ? switched : high;
    return silent ? F{} : (forward ? levelF : levelB);
}

// Pulse FM: "A" 0, "W" 1, "F" 2.
void pulseFmVoice(KModRun& r, int32_t v) {
    const float inc = (r.out(v, kWordPitch) + r.in(v, 2)) * gConsts.twoPerSample;
    r.out(v, kWordOut) = r.in(v, 0) * pulseThroughZero(r.out(v, kWordPhase), r.out(v, kWordWidth),
                                                       r.out(v, kWordHigh), inc, r.in(v, 1));
}

// Pulse Sync: "A" 0, "W" 1, "F" 2, "Snc" 3, "Ph" 4. The sync runs after the output is
// formed and overwrites it with the level of the part the new phase lies in.
void pulseSyncVoice(KModRun& r, int32_t v) {
    const float inc = (r.out(v, kWordPitch) + r.in(v, 2)) * gConsts.twoPerSample;
    float& x = r.out(v, kWordPhase);
    float& w = r.out(v, kWordWidth);
    float& high = r.out(v, kWordHigh);
    const float a = r.in(v, 0);
    r.out(v, kWordOut) = a * pulseThroughZero(x, w, high, inc, r.in(v, 1));
    if (!syncFires(r.in(v, 3), r.out(v, kWordArmed))) return;
    x = clampf(r.in(v, 4), -1.0f, 1.0f);
    high = x > w ? 1.0f : 0.0f;
    r.out(v, kWordOut) = a * (x > w ? w + 1.0f : w - 1.0f);
}

// Several voices of pulseFmVoice and, with Sync, pulseSyncVoice.
template <bool Sync> struct PulseFmLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = (loadWord<W>(r, kWordPitch, v) + input<W>(r, 2, v)) * gConsts.twoPerSample;
        F x = loadWord<W>(r, kWordPhase, v);
        F w = loadWord<W>(r, kWordWidth, v);
        F high = loadWord<W>(r, kWordHigh, v);
        const F a = input<W>(r, 0, v);
        F out = a * pulseThroughZeroOf(x, w, high, inc, input<W>(r, 1, v));
        if constexpr (Sync) {
            F armed = loadWord<W>(r, kWordArmed, v);
            const auto fires = syncFiresOf(input<W>(r, 3, v), armed);
            const F start = clampOf(input<W>(r, 4, v), -1.0f, 1.0f);
            const auto above = start > w;
            x = fires ? start : x;
            high = fires ? (above ? splat<F>(1.0f) : F{}) : high;
            out = fires ? a * (above ? w + 1.0f : w - 1.0f) : out;
            storeWord(r, kWordArmed, v, armed);
        }
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordWidth, v, w);
        storeWord(r, kWordHigh, v, high);
        storeWord(r, kWordOut, v, out);
    }
};

// Phase step of the sloped pulses: wrap by +-2 and clamp when still beyond.
inline void rampPulseStep(float& x, float inc) {
    x += inc;
    if (x > 1.0f) {
        x -= 2.0f;
        if (x > 1.0f) x = 1.0f;
    } else if (x < -1.0f) {
        x += 2.0f;
        if (x < -1.0f) x = -1.0f;
    }
}

// rampPulseStep for a vector of voices.
template <typename F> F rampPulseStepOf(F x, F inc) {
    const F stepped = x + inc;
    const F down = stepped - 2.0f;
    const F up = stepped + 2.0f;
    return stepped > 1.0f ? (down > 1.0f ? 1.0f : down)
                          : (stepped < -1.0f ? (up < -1.0f ? -1.0f : up) : stepped);
}

// Pulse 1-Ramp: "F" 0, "A" 1, "W" 2, "Slp" 3. A steep line through the phase,
// shifted by W and clipped at +-1.
void pulse1RampVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    rampPulseStep(x, (r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.twoPerSample);
    r.out(v, kWordOut) = r.in(v, 1) * clampf((x + r.in(v, 2)) * r.in(v, 3), -1.0f, 1.0f);
}

// Several voices of pulse1RampVoice.
struct Pulse1RampLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = (loadWord<W>(r, kWordPitch, v) + input<W>(r, 0, v)) * gConsts.twoPerSample;
        const F x = rampPulseStepOf(loadWord<W>(r, kWordPhase, v), inc);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordOut, v,
                  input<W>(r, 1, v) *
                      clampOf((x + input<W>(r, 2, v)) * input<W>(r, 3, v), -1.0f, 1.0f));
    }
};

// Pulse 2-Ramp: "F" 0, "A" 1, "W" 2, "Up" 3, "Dn" 4. Above W the level jumps to +1
// and falls with slope Dn; at or below W it jumps to -1 and rises with slope Up.
void pulse2RampVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    float& direction = r.out(v, 2);
    float& level = r.out(v, 3);
    const float inc = (r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.twoPerSample;
    rampPulseStep(x, inc);
    if (x > r.in(v, 2)) {
        if (direction < 0.0f) {
            level = 1.0f;
            direction = 1.0f;
        } else if (level > -1.0f) {
            level -= inc * r.in(v, 4);
        }
    } else {
        if (direction > 0.0f) {
            level = -1.0f;
            direction = -1.0f;
        } else if (level < 1.0f) {
            level += inc * r.in(v, 3);
        }
    }
    r.out(v, 4) = r.in(v, 1) * level;
}

// Several voices of pulse2RampVoice.
struct Pulse2RampLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = (loadWord<W>(r, kWordPitch, v) + input<W>(r, 0, v)) * gConsts.twoPerSample;
        const F x = rampPulseStepOf(loadWord<W>(r, kWordPhase, v), inc);
        const F direction = loadWord<W>(r, 2, v);
        const F level = loadWord<W>(r, 3, v);
        const auto above = x > input<W>(r, 2, v);
        const auto toHigh = above & (direction < 0.0f);
        const auto toLow = ~above & (direction > 0.0f);
        const auto falls = above & ~toHigh & (level > -1.0f);
        const auto rises = ~above & ~toLow & (level < 1.0f);
        const F moved = falls ? level - inc * input<W>(r, 4, v)
                              : (rises ? level + inc * input<W>(r, 3, v) : level);
        const F newLevel = toHigh ? splat<F>(1.0f) : (toLow ? splat<F>(-1.0f) : moved);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, 2, v, toHigh ? splat<F>(1.0f) : (toLow ? splat<F>(-1.0f) : direction));
        storeWord(r, 3, v, newLevel);
        storeWord(r, 4, v, input<W>(r, 1, v) * newLevel);
    }
};

// Bi-Pulse: "A" 0, "W" 1. A negative pulse ending at the middle of the period and a
// positive one starting there, each (1 - W) of a half period long.
void biPulseVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    x += r.out(v, kWordPitch);
    if (x > 1.0f) x -= 2.0f;
    const float a = r.in(v, 0);
    const float w = r.in(v, 1);
    if (x < 0.0f)
        r.out(v, kWordOut) = x >= w - 1.0f ? -a : 0.0f;
    else
        r.out(v, kWordOut) = x <= 1.0f - w ? a : 0.0f;
}

// Several voices of biPulseVoice.
struct BiPulseLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        F x = loadWord<W>(r, kWordPhase, v) + loadWord<W>(r, kWordPitch, v);
        x = x > 1.0f ? x - 2.0f : x;
        const F a = input<W>(r, 0, v);
        const F w = input<W>(r, 1, v);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordOut, v,
                  x < 0.0f ? (x >= w - 1.0f ? -a : F{}) : (x <= 1.0f - w ? a : F{}));
    }
};

constexpr KRoutineBinding osc(int32_t type, TAudioChooser choose) {
    return {.group = 0, .type = type, .chooseAudio = choose};
}

const KRoutineBinding kBindings[] = {
    osc(94, chooseVoiceForm<pulseVoice, PulseLanes>),
    osc(19, chooseVoiceForm<pulseFmVoice, PulseFmLanes<false>>),
    osc(20, chooseVoiceForm<pulseSyncVoice, PulseFmLanes<true>>),
    osc(21, chooseVoiceForm<pulse1RampVoice, Pulse1RampLanes>),
    osc(22, chooseVoiceForm<pulse2RampVoice, Pulse2RampLanes>),
    osc(142, chooseVoiceForm<biPulseVoice, BiPulseLanes>),
};

} // namespace

const KRoutineFamily kPulseOscillatorFamily = {
    "pulse oscillators", kBindings, static_cast<int32_t>(std::size(kBindings)), nullptr, 0};
