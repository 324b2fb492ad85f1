// Audio oscillators: the pitch event routines shared by the whole family, sawtooth,
// triangle and parabola forms, sines and impulse trains.
//
// Word layout per voice (0 pitch value, 1 phase, 2 output unless noted):
//   Sawtooth, Saw FM, Bi-Saw, Sine, Sine FM, Impulse, Impulse FM   nothing more
//   Saw Sync, Tri Sync, Par Sync, Sine Sync, Impulse Sync          3 sync-armed flag
//   Saw Pulse                   3 hold flag, 4 held level h
//   Triangle, Parabol, Tri FM, Par FM   3 sign of the half period (0 until the first wrap)
//   Tri/Par Symm                2 "Tri", 3 "Par", 4 h, 5 1/h, 6 1/(1 + h), 7 last "W"
//   Par PWM                     3 d, 4 3/(d - 1), 5 3/(d + 1), 6 d(d + 2)/3, 7 d(d - 2)/3
#include <atomic>
#include <cmath>
#include <iterator>

#include "engine/routines.h"
#include "mod/smodul.h"
#include "modules/displayflag.h"
#include "modules/lanemaths.h"
#include "modules/maths.h"
#include "modules/oscillators.h"
#include "modules/voicelanes.h"

using namespace osc;

namespace {

constexpr int32_t kWordSign = 3;
constexpr int32_t kWordArmed = 3;

// --- Pitch event routines ("P", the event value is the pitch in semitones) ---------

// Frequency kind: Hz, the increment is formed every sample with the "F" input.
void pitchFrequency(KModRun* t, int32_t v, float pitch) {
    t->out(v, kWordPitch) = pitchToHz(pitch);
    markDisplayChanged(t);
}

void pitchSawIncrement(KModRun* t, int32_t v, float pitch) {
    t->out(v, kWordPitch) = std::fmin(pitchToHz(pitch) * gConsts.twoPerSample, 1.0f);
}

void pitchTriangleIncrement(KModRun* t, int32_t v, float pitch) {
    t->out(v, kWordPitch) = std::fmin(pitchToHz(pitch) * gConsts.fourPerSample, 1.99f);
}

void pitchSineIncrement(KModRun* t, int32_t v, float pitch) {
    t->out(v, kWordPitch) = std::fmin(pitchToHz(pitch) * gConsts.sineStepPerHz, 255.0f);
}

// --- Sawtooth forms -----------------------------------------------------------------

// Inputs: Sawtooth "A" 0; Saw FM and Saw Sync "F" 0, "A" 1, "Snc" 2, "Ph" 3.
void sawtoothVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    const float inc = r.out(v, kWordPitch);
    x += inc;
    r.out(v, kWordOut) = r.in(v, 0) * sawShape(x, inc);
}

// Several voices of sawtoothVoice: sawShape with both of its branches as masks.
struct SawtoothLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        using I = typename W::I;
        const F inc = loadWord<W>(r, kWordPitch, v);
        const F x = loadWord<W>(r, kWordPhase, v) + inc;
        const F a = input<W>(r, 0, v);
        const I plain = inc * 0.5f < 1.0f - x;
        const F wrapped = (1.0f - x) * (2.0f * safeRecip(inc) - 1.0f);
        storeWord(r, kWordPhase, v, plain ? x : x - 2.0f);
        storeWord(r, kWordOut, v, a * (plain ? x : wrapped));
    }
};

void sawFmVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    const float inc = (r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.twoPerSample;
    x += inc;
    r.out(v, kWordOut) = r.in(v, 1) * sawShapeThroughZero(x, inc);
}

// sawShapeThroughZero for a vector of voices, its branches as masks.
template <typename F> F sawShapeThroughZeroOf(F& x, F inc) {
    const auto up = inc > 0.0f;
    const auto plain = up ? inc * 0.5f < 1.0f - x : -inc * 0.5f < 1.0f + x;
    const auto silent = up ? inc > 1.0f : inc < -1.0f;
    const F recip = lanes::safeRecip(inc);
    const F wrapped = up ? (1.0f - x) * (2.0f * recip - 1.0f) : (1.0f + x) * (2.0f * recip + 1.0f);
    const F jumped = up ? x - 2.0f : x + 2.0f;
    const F out = plain ? x : (silent ? F{} : wrapped);
    x = plain ? x : (silent ? F{} : jumped);
    return out;
}

// Several voices of sawFmVoice.
struct SawFmLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = (loadWord<W>(r, kWordPitch, v) + input<W>(r, 0, v)) * gConsts.twoPerSample;
        F x = loadWord<W>(r, kWordPhase, v) + inc;
        const F out = sawShapeThroughZeroOf(x, inc);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordOut, v, input<W>(r, 1, v) * out);
    }
};

void sawSyncVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    const float inc = (r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.twoPerSample;
    x += inc;
    if (syncFires(r.in(v, 2), r.out(v, kWordArmed))) x = clampf(r.in(v, 3), -1.0f, 1.0f);
    r.out(v, kWordOut) = r.in(v, 1) * sawShapeThroughZero(x, inc);
}

// Several voices of sawSyncVoice.
struct SawSyncLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = (loadWord<W>(r, kWordPitch, v) + input<W>(r, 0, v)) * gConsts.twoPerSample;
        F armed = loadWord<W>(r, kWordArmed, v);
        const auto fires = syncFiresOf(input<W>(r, 2, v), armed);
        F x = loadWord<W>(r, kWordPhase, v) + inc;
        x = fires ? clampOf(input<W>(r, 3, v), -1.0f, 1.0f) : x;
        const F out = sawShapeThroughZeroOf(x, inc);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordArmed, v, armed);
        storeWord(r, kWordOut, v, input<W>(r, 1, v) * out);
    }
};

// Needle pulse: phase over (0, 2]; the steep ramp (1 + Slp) x - 2 + h runs until it
// turns positive, then the level h = x/2 of that moment is held to the period's end.
// Inputs "A" 0, "Slp" 1.
void sawPulseVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    float& held = r.out(v, 3);
    float& h = r.out(v, 4);
    x += r.out(v, kWordPitch);
    if (x > 2.0f) {
        x -= 2.0f;
        held = 0.0f;
    }
    const float a = r.in(v, 0);
    if (held != 0.0f) {
        r.out(v, kWordOut) = a * h;
        return;
    }
    const float ramp = (1.0f + r.in(v, 1)) * x - 2.0f;
    if (ramp > 0.0f) {
        h = x * 0.5f;
        held = 1.0f;
        r.out(v, kWordOut) = a * h;
    } else {
        r.out(v, kWordOut) = a * (ramp + h);
    }
}

// Several voices of sawPulseVoice.
struct SawPulseLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F stepped = loadWord<W>(r, kWordPhase, v) + loadWord<W>(r, kWordPitch, v);
        const auto wraps = stepped > 2.0f;
        const F x = wraps ? stepped - 2.0f : stepped;
        const F held = wraps ? F{} : loadWord<W>(r, 3, v);
        const F h = loadWord<W>(r, 4, v);
        const F a = input<W>(r, 0, v);
        const auto holding = held != 0.0f;
        const F ramp = (1.0f + input<W>(r, 1, v)) * x - 2.0f;
        const auto turns = ~holding & (ramp > 0.0f);
        const F newH = turns ? x * 0.5f : h;
        storeWord(r, kWordPhase, v, x);
        storeWord(r, 3, v, turns ? splat<F>(1.0f) : held);
        storeWord(r, 4, v, newH);
        storeWord(r, kWordOut, v, (holding | turns) ? a * newH : a * (ramp + h));
    }
};

// Ramp steepened by (1 + W); silent where it leaves -1 .. 1. Inputs "A" 0, "W" 1.
void biSawVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    x += r.out(v, kWordPitch);
    if (x > 1.0f) x -= 2.0f;
    const float f = (1.0f + r.in(v, 1)) * x;
    r.out(v, kWordOut) = (f >= -1.0f && f <= 1.0f) ? r.in(v, 0) * f : 0.0f;
}

// Several voices of biSawVoice.
struct BiSawLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        F x = loadWord<W>(r, kWordPhase, v) + loadWord<W>(r, kWordPitch, v);
        x = x > 1.0f ? x - 2.0f : x;
        const F f = (1.0f + input<W>(r, 1, v)) * x;
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordOut, v, (f >= -1.0f) & (f <= 1.0f) ? input<W>(r, 0, v) * f : F{});
    }
};

// --- Triangle and parabola by half periods ------------------------------------------

inline void flipSign(float& sign) {
    sign = sign > 0.0f ? -1.0f : 1.0f;
}

// The sign after a half period where `flips` holds, else as it was.
template <typename V, typename M> inline V flippedSign(V sign, M flips) {
    const V flipped = sign > 0.0f ? lanes::splat<V>(-1.0f) : lanes::splat<V>(1.0f);
    return flips ? flipped : sign;
}

template <bool Parabola, typename V> inline V halfPeriodShape(V x) {
    if constexpr (Parabola)
        return x * x - 1.0f;
    else
        return x;
}

// Triangle and Parabol: forward only. Input "A" 0.
template <bool Parabola> void halfPeriodVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    float& sign = r.out(v, kWordSign);
    x += r.out(v, kWordPitch);
    if (x > 1.0f) {
        x -= 2.0f;
        flipSign(sign);
    }
    r.out(v, kWordOut) = sign * r.in(v, 0) * halfPeriodShape<Parabola>(x);
}

// Several voices of halfPeriodVoice<Parabola>.
template <bool Parabola> struct HalfPeriodLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F stepped = loadWord<W>(r, kWordPhase, v) + loadWord<W>(r, kWordPitch, v);
        const auto wraps = stepped > 1.0f;
        const F x = wraps ? stepped - 2.0f : stepped;
        const F sign = flippedSign(loadWord<W>(r, kWordSign, v), wraps);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordSign, v, sign);
        storeWord(r, kWordOut, v, sign * input<W>(r, 0, v) * halfPeriodShape<Parabola>(x));
    }
};

// Tri FM and Par FM: wrap both ways; a step of more than one half period is pulled
// back to the middle (triangle) or the edge (parabola). Inputs "F" 0, "A" 1.
template <bool Parabola> void halfPeriodFmVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    float& sign = r.out(v, kWordSign);
    x += (r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.fourPerSample;
    if (x > 1.0f) {
        x -= 2.0f;
        flipSign(sign);
        if (Parabola) {
            if (x > 1.0f) x = 1.0f;
        } else if (x > 0.0f) {
            x = 0.0f;
        }
    } else if (x < -1.0f) {
        x += 2.0f;
        flipSign(sign);
        if (Parabola) {
            if (x < -1.0f) x = -1.0f;
        } else if (x < 0.0f) {
            x = 0.0f;
        }
    }
    r.out(v, kWordOut) = sign * r.in(v, 1) * halfPeriodShape<Parabola>(x);
}

// Several voices of halfPeriodFmVoice<Parabola>.
template <bool Parabola> struct HalfPeriodFmLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F stepped =
            loadWord<W>(r, kWordPhase, v) +
            (loadWord<W>(r, kWordPitch, v) + input<W>(r, 0, v)) * gConsts.fourPerSample;
        const auto over = stepped > 1.0f;
        const auto under = stepped < -1.0f;
        const F down = stepped - 2.0f;
        const F up = stepped + 2.0f;
        // Pulled back to the edge (parabola) or the middle (triangle).
        const F downLimited = Parabola ? (down > 1.0f ? 1.0f : down) : (down > 0.0f ? F{} : down);
        const F upLimited = Parabola ? (up < -1.0f ? -1.0f : up) : (up < 0.0f ? F{} : up);
        const F x = over ? downLimited : (under ? upLimited : stepped);
        const F sign = flippedSign(loadWord<W>(r, kWordSign, v), over | under);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordSign, v, sign);
        storeWord(r, kWordOut, v, sign * input<W>(r, 1, v) * halfPeriodShape<Parabola>(x));
    }
};

// Tri Sync: phase over [-2, 2]. Inputs "F" 0, "A" 1, "Snc" 2, "Ph" 3.
void triSyncVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    x += clampf((r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.fourPerSample, -2.0f, 2.0f);
    if (x > 2.0f)
        x -= 4.0f;
    else if (x < -2.0f)
        x += 4.0f;
    if (syncFires(r.in(v, 2), r.out(v, kWordArmed)))
        x = clampf(2.0f * r.in(v, 3), -1.0f, 3.0f) - 1.0f;
    r.out(v, kWordOut) = r.in(v, 1) * (1.0f - std::fabs(x));
}

// Several voices of triSyncVoice.
struct TriSyncLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = (loadWord<W>(r, kWordPitch, v) + input<W>(r, 0, v)) * gConsts.fourPerSample;
        F x = loadWord<W>(r, kWordPhase, v) + clampOf(inc, -2.0f, 2.0f);
        x = x > 2.0f ? x - 4.0f : (x < -2.0f ? x + 4.0f : x);
        F armed = loadWord<W>(r, kWordArmed, v);
        const auto fires = syncFiresOf(input<W>(r, 2, v), armed);
        x = fires ? clampOf(2.0f * input<W>(r, 3, v), -1.0f, 3.0f) - 1.0f : x;
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordArmed, v, armed);
        storeWord(r, kWordOut, v, input<W>(r, 1, v) * (1.0f - absOf(x)));
    }
};

// Par Sync: phase over [-2, 2], a parabolic lobe per half. Inputs as Tri Sync.
void parSyncVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    x += (r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.fourPerSample;
    if (x > 2.0f) {
        x -= 4.0f;
        if (x > 2.0f) x = 2.0f;
    } else if (x < -2.0f) {
        x += 4.0f;
        if (x < -2.0f) x = -2.0f;
    }
    if (syncFires(r.in(v, 2), r.out(v, kWordArmed))) x = clampf(2.0f * r.in(v, 3), -2.0f, 2.0f);
    const float a = r.in(v, 1);
    r.out(v, kWordOut) = x < 0.0f ? a * (2.0f + x) * x : a * x * (2.0f - x);
}

// Several voices of parSyncVoice.
struct ParSyncLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F stepped =
            loadWord<W>(r, kWordPhase, v) +
            (loadWord<W>(r, kWordPitch, v) + input<W>(r, 0, v)) * gConsts.fourPerSample;
        const F down = stepped - 4.0f;
        const F up = stepped + 4.0f;
        F x = stepped > 2.0f ? (down > 2.0f ? 2.0f : down)
                             : (stepped < -2.0f ? (up < -2.0f ? -2.0f : up) : stepped);
        F armed = loadWord<W>(r, kWordArmed, v);
        const auto fires = syncFiresOf(input<W>(r, 2, v), armed);
        x = fires ? clampOf(2.0f * input<W>(r, 3, v), -2.0f, 2.0f) : x;
        const F a = input<W>(r, 1, v);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordArmed, v, armed);
        storeWord(r, kWordOut, v, x < 0.0f ? a * (2.0f + x) * x : a * x * (2.0f - x));
    }
};

// --- Tri/Par Symm -------------------------------------------------------------------

constexpr int32_t kWordSymmPar = 3;
constexpr int32_t kWordSymmH = 4;
constexpr int32_t kWordSymmInvH = 5;
constexpr int32_t kWordSymmInvRise = 6;
constexpr int32_t kWordSymmW = 7;

// Peak at x = h, trough at x = -h, with -1 <= h <= 0 (W = 0 gives h = -0.5).
void symmetryUpdate(KModRun* t, int32_t v) {
    const float inc = t->out(v, kWordPitch);
    const float w = clampf(t->out(v, kWordSymmW), inc - 1.0f, 1.0f - inc);
    const float h = 0.5f * w - 0.5f;
    t->out(v, kWordSymmH) = h;
    t->out(v, kWordSymmInvH) = safeRecip(h);
    t->out(v, kWordSymmInvRise) = safeRecip(1.0f + h);
}

void pitchSymmetryIncrement(KModRun* t, int32_t v, float pitch) {
    t->out(v, kWordPitch) = std::fmin(pitchToHz(pitch) * gConsts.twoPerSample, 1.0f);
    symmetryUpdate(t, v);
}

void symmetryWidth(KModRun* t, int32_t v, float w) {
    t->out(v, kWordSymmW) = w;
    symmetryUpdate(t, v);
}

// Input "A" 0; outputs "Tri" word 2, "Par" word 3.
void triParSymmVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    x += r.out(v, kWordPitch);
    if (x > 1.0f) x -= 2.0f;
    const float h = r.out(v, kWordSymmH);
    const float a = r.in(v, 0);
    float y;
    if (x < 0.0f) {
        y = x < h ? (x + 1.0f) * r.out(v, kWordSymmInvRise) : x * r.out(v, kWordSymmInvH);
        r.out(v, kWordSymmPar) = a * y * (2.0f - y);
    } else {
        y = x < -h ? x * r.out(v, kWordSymmInvH) : (x - 1.0f) * r.out(v, kWordSymmInvRise);
        r.out(v, kWordSymmPar) = a * y * (y + 2.0f);
    }
    r.out(v, kWordOut) = a * y;
}

// Several voices of triParSymmVoice.
struct TriParSymmLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        F x = loadWord<W>(r, kWordPhase, v) + loadWord<W>(r, kWordPitch, v);
        x = x > 1.0f ? x - 2.0f : x;
        const F h = loadWord<W>(r, kWordSymmH, v);
        const F invH = loadWord<W>(r, kWordSymmInvH, v);
        const F invRise = loadWord<W>(r, kWordSymmInvRise, v);
        const F a = input<W>(r, 0, v);
        const auto falling = x < 0.0f;
        const F y = falling ? (x < h ? (x + 1.0f) * invRise : x * invH)
                            : (x < -h ? x * invH : (x - 1.0f) * invRise);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordSymmPar, v, falling ? a * y * (2.0f - y) : a * y * (y + 2.0f));
        storeWord(r, kWordOut, v, a * y);
    }
};

// --- Par PWM ------------------------------------------------------------------------

// Two parabolic lobes meeting at level d at x = d and x = +-1, so the wave is
// continuous for every d.
void parPwmWidth(KModRun* t, int32_t v, float w) {
    const float d = clampf(w, -0.999f, 0.999f);
    t->out(v, 3) = d;
    t->out(v, 4) = 3.0f / (d - 1.0f);
    t->out(v, 5) = 3.0f / (d + 1.0f);
    t->out(v, 6) = d * (d + 2.0f) / 3.0f;
    t->out(v, 7) = d * (d - 2.0f) / 3.0f;
}

// Input "A" 0.
void parPwmVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    x += r.out(v, kWordPitch);
    if (x > 1.0f) x -= 2.0f;
    const float d = r.out(v, 3);
    const float a = r.in(v, 0);
    r.out(v, kWordOut) = x > d ? a * r.out(v, 4) * (r.out(v, 6) + x * (x - (1.0f + d)))
                               : a * r.out(v, 5) * (r.out(v, 7) + x * (x + (1.0f - d)));
}

// Several voices of parPwmVoice.
struct ParPwmLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        F x = loadWord<W>(r, kWordPhase, v) + loadWord<W>(r, kWordPitch, v);
        x = x > 1.0f ? x - 2.0f : x;
        const F d = loadWord<W>(r, 3, v);
        const F a = input<W>(r, 0, v);
        const F above = a * loadWord<W>(r, 4, v) * (loadWord<W>(r, 6, v) + x * (x - (1.0f + d)));
        const F below = a * loadWord<W>(r, 5, v) * (loadWord<W>(r, 7, v) + x * (x + (1.0f - d)));
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordOut, v, x > d ? above : below);
    }
};

// --- Sines --------------------------------------------------------------------------

// Sine: position over [0, 256) in sine-table steps. Input "A" 0.
void sineVoice(KModRun& r, int32_t v) {
    float& p = r.out(v, kWordPhase);
    p += r.out(v, kWordPitch);
    if (p > 256.0f) p -= 256.0f;
    r.out(v, kWordOut) = r.in(v, 0) * sineLookup(p);
}

// Several voices of sineVoice.
struct SineLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        F p = loadWord<W>(r, kWordPhase, v) + loadWord<W>(r, kWordPitch, v);
        p = p > 256.0f ? p - 256.0f : p;
        storeWord(r, kWordPhase, v, p);
        storeWord(r, kWordOut, v, input<W>(r, 0, v) * sineLookupOf(p));
    }
};

// Through zero, the increment limited to half a table per sample.
inline void sineStepThroughZero(KModRun& r, int32_t v, float& p) {
    p += clampf((r.out(v, kWordPitch) + r.in(v, 1)) * gConsts.sineStepPerHz, -128.0f, 128.0f);
    if (p > 256.0f)
        p -= 256.0f;
    else if (p < 0.0f)
        p += 256.0f;
}

// Sine FM: "A" 0, "F" 1.
void sineFmVoice(KModRun& r, int32_t v) {
    float& p = r.out(v, kWordPhase);
    sineStepThroughZero(r, v, p);
    r.out(v, kWordOut) = r.in(v, 0) * sineLookup(p);
}

// sineStepThroughZero for voices v, v+1 ...: the new position.
template <class W> typename W::F sineStepThroughZeroOf(const lanes::Words& r, int32_t v) {
    using namespace lanes;
    using F = typename W::F;
    const F inc = (loadWord<W>(r, kWordPitch, v) + input<W>(r, 1, v)) * gConsts.sineStepPerHz;
    const F p = loadWord<W>(r, kWordPhase, v) + clampOf(inc, -128.0f, 128.0f);
    return p > 256.0f ? p - 256.0f : (p < 0.0f ? p + 256.0f : p);
}

// Several voices of sineFmVoice.
struct SineFmLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        const typename W::F p = sineStepThroughZeroOf<W>(r, v);
        storeWord(r, kWordPhase, v, p);
        storeWord(r, kWordOut, v, input<W>(r, 0, v) * sineLookupOf(p));
    }
};

// Sine Sync: "A" 0, "F" 1, "Snc" 2, "Ph" 3. "Ph" 0.5 restarts at the positive peak.
void sineSyncVoice(KModRun& r, int32_t v) {
    float& p = r.out(v, kWordPhase);
    sineStepThroughZero(r, v, p);
    if (syncFires(r.in(v, 2), r.out(v, kWordArmed))) {
        const float ph = r.in(v, 3);
        p = 128.0f * (ph <= 0.0f ? std::fmax(ph + 2.0f, 0.0f) : std::fmin(ph, 2.0f));
    }
    r.out(v, kWordOut) = r.in(v, 0) * sineLookup(p);
}

// Several voices of sineSyncVoice. For "Ph" the std::fmax and std::fmin of the one-voice
// form: their arguments are never both zero, and a NaN "Ph" gives the other argument.
struct SineSyncLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        F p = sineStepThroughZeroOf<W>(r, v);
        F armed = loadWord<W>(r, kWordArmed, v);
        const auto fires = syncFiresOf(input<W>(r, 2, v), armed);
        const F ph = input<W>(r, 3, v);
        const F wrapped = ph + 2.0f;
        const F start = ph <= 0.0f ? (wrapped >= 0.0f ? wrapped : F{}) : (ph <= 2.0f ? ph : 2.0f);
        p = fires ? 128.0f * start : p;
        storeWord(r, kWordPhase, v, p);
        storeWord(r, kWordArmed, v, armed);
        storeWord(r, kWordOut, v, input<W>(r, 0, v) * sineLookupOf(p));
    }
};

// --- Impulse trains -----------------------------------------------------------------

// One impulse of height 2K (K = fs x 0.0001, so its area is 0.2 ms) per period,
// split over the two samples around the wrap, on a small negative level -K inc that
// cancels its DC. Returns the output for amplitude 1 after the phase step.
inline float impulseForward(float& x, float inc, float k) {
    const float diff = 1.0f - x;
    if (inc < diff) return -k * inc;
    if (diff <= 0.0f) {
        x -= 2.0f;
        return k * (2.0f - inc + 2.0f * diff * safeRecip(inc));
    }
    return k * (2.0f - inc - 2.0f * diff * safeRecip(inc));
}

// Running backwards the sawtooth jumps up at its wrap, so the impulse and its DC
// level change sign: the mirror keeps the train free of DC.
inline float impulseBackward(float& x, float inc, float k) {
    const float a = -inc;
    const float diff = 1.0f + x;
    if (a < diff) return k * a;
    if (diff <= 0.0f) {
        x += 2.0f;
        return -k * (2.0f - a + 2.0f * diff * safeRecip(a));
    }
    return -k * (2.0f - a - 2.0f * diff * safeRecip(a));
}

inline float impulseThroughZero(float& x, float inc, float k) {
    if (inc > 1.0f || inc < -1.0f) {
        x = 0.0f;
        return 0.0f;
    }
    return inc >= 0.0f ? impulseForward(x, inc, k) : impulseBackward(x, inc, k);
}

// impulseForward and impulseBackward for a vector of voices, both computed: the
// output for amplitude 1, x after its wrap.
template <typename F> F impulseForwardOf(F& x, F inc, float k) {
    const F diff = 1.0f - x;
    const auto plain = inc < diff;
    const auto wraps = ~plain & (diff <= 0.0f);
    const F part = 2.0f * diff * lanes::safeRecip(inc);
    const F out = plain ? -k * inc : (wraps ? k * (2.0f - inc + part) : k * (2.0f - inc - part));
    x = wraps ? x - 2.0f : x;
    return out;
}
template <typename F> F impulseBackwardOf(F& x, F inc, float k) {
    const F a = -inc;
    const F diff = 1.0f + x;
    const auto plain = a < diff;
    const auto wraps = ~plain & (diff <= 0.0f);
    const F part = 2.0f * diff * lanes::safeRecip(a);
    const F out = plain ? k * a : (wraps ? -k * (2.0f - a + part) : -k * (2.0f - a - part));
    x = wraps ? x + 2.0f : x;
    return out;
}
template <typename F> F impulseThroughZeroOf(F& x, F inc, float k) {
    const auto silent = (inc > 1.0f) | (inc < -1.0f);
    const auto forward = inc >= 0.0f;
    F xf = x, xb = x;
    const F outF = impulseForwardOf(xf, inc, k);
    const F outB = impulseBackwardOf(xb, inc, k);
    x = silent ? F{} : (forward ? xf : xb);
    return silent ? F{} : (forward ? outF : outB);
}

// Impulse: "A" 0.
void impulseVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    const float inc = r.out(v, kWordPitch);
    x += inc;
    r.out(v, kWordOut) = r.in(v, 0) * impulseForward(x, inc, gConsts.samplesPer100us);
}

// Impulse FM: "F" 0, "A" 1.
void impulseFmVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    const float inc = (r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.twoPerSample;
    if (inc <= 1.0f && inc >= -1.0f) x += inc;
    r.out(v, kWordOut) = r.in(v, 1) * impulseThroughZero(x, inc, gConsts.samplesPer100us);
}

// Impulse Sync: "F" 0, "A" 1, "Snc" 2, "Ph" 3.
void impulseSyncVoice(KModRun& r, int32_t v) {
    float& x = r.out(v, kWordPhase);
    const float inc = (r.out(v, kWordPitch) + r.in(v, 0)) * gConsts.twoPerSample;
    if (inc <= 1.0f && inc >= -1.0f) x += inc;
    if (syncFires(r.in(v, 2), r.out(v, kWordArmed))) {
        const float ph = r.in(v, 3);
        if (ph > 0.0f)
            x = ph > 2.0f ? -1.0f : ph - 1.0f;
        else
            x = ph < -2.0f ? 1.0f : ph + 1.0f;
    }
    r.out(v, kWordOut) = r.in(v, 1) * impulseThroughZero(x, inc, gConsts.samplesPer100us);
}

// Several voices of impulseVoice.
struct ImpulseLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = loadWord<W>(r, kWordPitch, v);
        F x = loadWord<W>(r, kWordPhase, v) + inc;
        const F out = impulseForwardOf(x, inc, gConsts.samplesPer100us);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordOut, v, input<W>(r, 0, v) * out);
    }
};

// Several voices of impulseFmVoice and, with Sync, impulseSyncVoice.
template <bool Sync> struct ImpulseFmLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F inc = (loadWord<W>(r, kWordPitch, v) + input<W>(r, 0, v)) * gConsts.twoPerSample;
        F x = loadWord<W>(r, kWordPhase, v);
        x = (inc <= 1.0f) & (inc >= -1.0f) ? x + inc : x;
        if constexpr (Sync) {
            F armed = loadWord<W>(r, kWordArmed, v);
            const auto fires = syncFiresOf(input<W>(r, 2, v), armed);
            const F ph = input<W>(r, 3, v);
            const F start = ph > 0.0f ? (ph > 2.0f ? splat<F>(-1.0f) : ph - 1.0f)
                                      : (ph < -2.0f ? splat<F>(1.0f) : ph + 1.0f);
            x = fires ? start : x;
            storeWord(r, kWordArmed, v, armed);
        }
        const F out = impulseThroughZeroOf(x, inc, gConsts.samplesPer100us);
        storeWord(r, kWordPhase, v, x);
        storeWord(r, kWordOut, v, input<W>(r, 1, v) * out);
    }
};

// --- Routine table ------------------------------------------------------------------

constexpr KRoutineBinding osc(int32_t type, TAudioChooser choose) {
    return {.group = 0, .type = type, .chooseAudio = choose};
}

const KRoutineBinding kBindings[] = {
    osc(88, chooseVoiceForm<sawtoothVoice, SawtoothLanes>),
    osc(15, chooseVoiceForm<sawFmVoice, SawFmLanes>),
    osc(16, chooseVoiceForm<sawSyncVoice, SawSyncLanes>),
    osc(89, chooseVoiceForm<sawPulseVoice, SawPulseLanes>),
    osc(143, chooseVoiceForm<biSawVoice, BiSawLanes>),
    osc(90, chooseVoiceForm<halfPeriodVoice<false>, HalfPeriodLanes<false>>),
    osc(17, chooseVoiceForm<halfPeriodFmVoice<false>, HalfPeriodFmLanes<false>>),
    osc(91, chooseVoiceForm<triSyncVoice, TriSyncLanes>),
    osc(110, chooseVoiceForm<triParSymmVoice, TriParSymmLanes>),
    osc(92, chooseVoiceForm<halfPeriodVoice<true>, HalfPeriodLanes<true>>),
    osc(18, chooseVoiceForm<halfPeriodFmVoice<true>, HalfPeriodFmLanes<true>>),
    osc(93, chooseVoiceForm<parSyncVoice, ParSyncLanes>),
    osc(141, chooseVoiceForm<parPwmVoice, ParPwmLanes>),
    osc(140, chooseVoiceForm<sineVoice, SineLanes>),
    osc(49, chooseVoiceForm<sineFmVoice, SineFmLanes>),
    osc(145, chooseVoiceForm<sineSyncVoice, SineSyncLanes>),
    osc(126, chooseVoiceForm<impulseVoice, ImpulseLanes>),
    osc(127, chooseVoiceForm<impulseFmVoice, ImpulseFmLanes<false>>),
    osc(128, chooseVoiceForm<impulseSyncVoice, ImpulseFmLanes<true>>),
};

const KEventBinding kEvents[] = {
    {18, symmetryWidth},          {19, parPwmWidth},
    {34, pitchFrequency},         {35, pitchSawIncrement},
    {36, pitchSymmetryIncrement}, {37, pitchTriangleIncrement},
    {38, pitchSineIncrement},
};

} // namespace

const KRoutineFamily kOscillatorFamily = {"oscillators", kBindings,
                                          static_cast<int32_t>(std::size(kBindings)), kEvents,
                                          static_cast<int32_t>(std::size(kEvents))};
