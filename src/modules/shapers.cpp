// Waveshapers, clippers, mirrors, rectifier, chopper and relays (memoryless audio
// routines), the event-driven control shapers and the exponential and logarithmic
// converters.
//
// Where a test is made on the raw float pattern (floatbits.h) it is on purpose: the
// signed zeros and the order of positive patterns decide the branch, not a float
// compare. Input pointer numbers follow the catalogue: "In" is pointer 0 unless noted.
//
// The memoryless audio shapes are written once for a float and for a vector of voices
// (lanemaths.h); the same code makes their one-voice and several-voice forms.
#include <bit>
#include <cstdint>
#include <iterator>

#include "engine/eventsend.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/floatbits.h"
#include "modules/lanemaths.h"
#include "modules/maths.h"

namespace {

using namespace lanes;

// A memoryless shape S of N inputs (pointer k = input k) into word 0, written once for
// a float and for a vector of voices: S::of(in) with in[k] the value of input k.
template <class S> void shapeVoice(KModRun& r, int32_t v) {
    float in[S::kInputs];
    for (int32_t k = 0; k < S::kInputs; ++k)
        in[k] = r.in(v, k);
    r.out(v, 0) = S::of(in);
}
template <class S> struct ShapeLanes {
    template <class W> static void step(const Words& r, int32_t v) {
        typename W::F in[S::kInputs];
        for (int32_t k = 0; k < S::kInputs; ++k)
            in[k] = input<W>(r, k, v);
        storeWord(r, 0, v, S::of(in));
    }
};
template <class S>
constexpr TAudioChooser kShapeForms = chooseVoiceForm<shapeVoice<S>, ShapeLanes<S>>;

// --- Breakpoint and polynomial shapers ---------------------------------------------
// Inputs: 0 "In", 1 "Bp"/"Bp1", 2 "Sl"/"Sl1", 3 "Bp2", 4 "Sl2", 5 "Sl+", 6 "Sl-".

template <typename V> V oneBreakpoint(const V* in) {
    const V x = in[0];
    const V bp = in[1];
    return x > bp ? bp + (x - bp) * in[2] : x;
}
template <typename V> V twoBreakpoints(const V* in) {
    const V b = oneBreakpoint(in);
    const V bp2 = in[3];
    return b < bp2 ? bp2 + (b - bp2) * in[4] : b;
}

struct Shaper1 {
    static constexpr int32_t kInputs = 3;
    template <typename V> static V of(const V* in) { return oneBreakpoint(in); }
};
struct Shaper2 {
    static constexpr int32_t kInputs = 5;
    template <typename V> static V of(const V* in) { return twoBreakpoints(in); }
};
struct Shaper3 {
    static constexpr int32_t kInputs = 7;
    template <typename V> static V of(const V* in) {
        const V b = twoBreakpoints(in);
        return b > 0.0f ? b * in[5] : b * in[6];
    }
};

// Inputs: 0 "In", 1 "Lin", 2 "Par", 3 "Cub".
struct Parabolic {
    static constexpr int32_t kInputs = 3;
    template <typename V> static V of(const V* in) {
        const V x = in[0];
        return in[1] * x + in[2] * x * x;
    }
};
struct Cubic {
    static constexpr int32_t kInputs = 4;
    template <typename V> static V of(const V* in) {
        const V x = in[0];
        return in[1] * x + in[2] * x * x + in[3] * x * x * x;
    }
};

// Meets +-2 at +-4 with zero slope; -0.0 stays -0.0.
struct Saturator {
    static constexpr int32_t kInputs = 1;
    template <typename V> static V of(const V* in) {
        constexpr int32_t kFourBits = std::bit_cast<int32_t>(4.0f);
        const V x = in[0];
        return positiveBits(x) ? (bitsOf(x) >= kFourBits ? 2.0f : x * (1.0f - 0.125f * x))
                               : (x <= -4.0f ? -2.0f : x * (1.0f + 0.125f * x));
    }
};

// --- Clippers, mirrors, rectifier, chopper, relays -----------------------------------

// Inputs: 0 "In", 1 "Max", 2 "Min". Max is tested first.
struct Clipper {
    static constexpr int32_t kInputs = 3;
    template <typename V> static V of(const V* in) {
        const V x = in[0];
        const V hi = in[1];
        const V lo = in[2];
        return x > hi ? hi : (x < lo ? lo : x);
    }
};

// Inputs: 0 "M", 1 "In". A limit that is not positive clips the inverted input.
struct ModClipper {
    static constexpr int32_t kInputs = 2;
    template <typename V> static V of(const V* in) {
        const V m = in[0];
        const V x = in[1];
        return positiveBits(m) ? (x > m ? m : (x < -m ? -m : x)) : (x < m ? -m : (x > -m ? m : -x));
    }
};

// Inputs: 0 "In", 1 "Max", 2 "Min". One reflection only.
struct Mirror1 {
    static constexpr int32_t kInputs = 2;
    template <typename V> static V of(const V* in) {
        const V x = in[0];
        const V hi = in[1];
        return x > hi ? 2.0f * hi - x : x;
    }
};
struct Mirror2 {
    static constexpr int32_t kInputs = 3;
    template <typename V> static V of(const V* in) {
        const V x = in[0];
        const V hi = in[1];
        const V lo = in[2];
        return x > hi ? 2.0f * hi - x : (x < lo ? 2.0f * lo - x : x);
    }
};

// Words: 0 "Out", 1 "Sign".
template <typename V> void rectify(V x, V& out, V& sign) {
    const auto negative = negativeBits(x);
    out = negative ? -x : x;
    sign = negative ? filled<V>(-1.0f) : filled<V>(1.0f);
}
void rectifierVoice(KModRun& r, int32_t v) {
    rectify(r.in(v, 0), r.out(v, 0), r.out(v, 1));
}
struct RectifierLanes {
    template <class W> static void step(const Words& r, int32_t v) {
        typename W::F out, sign;
        rectify(input<W>(r, 0, v), out, sign);
        storeWord(r, 0, v, out);
        storeWord(r, 1, v, sign);
    }
};

// Inputs: 0 "M", 1 "In", 2 "X".
struct Chopper {
    static constexpr int32_t kInputs = 3;
    template <typename V> static V of(const V* in) {
        const V x = in[1];
        return positiveBits(in[0]) ? x * in[2] : x;
    }
};

// Inputs: 0 "Ctrl", 1 "In" / "In 1", 2 "In 2".
struct Relay1 {
    static constexpr int32_t kInputs = 2;
    template <typename V> static V of(const V* in) { return positiveBits(in[0]) ? in[1] : V{}; }
};
struct Relay2 {
    static constexpr int32_t kInputs = 3;
    template <typename V> static V of(const V* in) { return positiveBits(in[0]) ? in[1] : in[2]; }
};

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

// Input 0: a level in dB (to an amplitude) or a pitch (to Hz).
struct LevelToAmp {
    static constexpr int32_t kInputs = 1;
    template <typename V> static V of(const V* in) {
        return expLookupOf(9.96578428466f * in[0] + 1200.0f);
    }
};
struct PitchToHz {
    static constexpr int32_t kInputs = 1;
    template <typename V> static V of(const V* in) {
        return expLookupOf(5.0f * in[0] + 1381.88158f);
    }
};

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

constexpr KRoutineBinding shape(int32_t type, TAudioChooser choose) {
    return KRoutineBinding{.group = 0, .type = type, .chooseAudio = choose};
}

// The control shapers and the event converters work through their event routines
// only.
constexpr KRoutineBinding kBindings[] = {
    shape(62, kShapeForms<Shaper1>),
    shape(63, kShapeForms<Shaper2>),
    shape(64, kShapeForms<Shaper3>),
    shape(66, kShapeForms<Parabolic>),
    shape(67, kShapeForms<Cubic>),
    shape(61, kShapeForms<Saturator>),
    shape(57, kShapeForms<Clipper>),
    shape(58, kShapeForms<ModClipper>),
    shape(59, kShapeForms<Mirror1>),
    shape(60, kShapeForms<Mirror2>),
    shape(119, chooseVoiceForm<rectifierVoice, RectifierLanes>),
    shape(56, kShapeForms<Chopper>),
    shape(76, kShapeForms<Relay1>),
    shape(77, kShapeForms<Relay2>),
    shape(75, kShapeForms<LevelToAmp>),
    shape(103, kShapeForms<PitchToHz>),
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
