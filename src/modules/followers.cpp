// Signal followers: slew limiter, peak detector, sample and hold, quantizer and
// frequency divider. Each keeps a little state per voice in its words; the peak
// detector's release factor is computed by its "Rel" event routine, not per sample.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/floatbits.h"
#include "modules/lanemaths.h"

namespace {

using namespace lanes;

// Inputs: 0 "In", 1 "Up", 2 "Dn" (units per second). Word 0 "Out". A limit that is
// not positive holds the output where the input runs away from it in that direction.
template <typename V> V slewLimited(V y, V x, V up, V down) {
    const V rise = up * gConsts.samplePeriod;
    const V fall = down * gConsts.samplePeriod;
    const V d = x - y;
    return d > rise ? (rise > 0.0f ? y + rise : y) : (d < -fall ? (fall > 0.0f ? y - fall : y) : x);
}
void slewLimiterVoice(KModRun& r, int32_t v) {
    float& y = r.out(v, 0);
    y = slewLimited(y, r.in(v, 0), r.in(v, 1), r.in(v, 2));
}
struct SlewLimiterLanes {
    template <class W> static void step(const Words& r, int32_t v) {
        storeWord(r, 0, v,
                  slewLimited(loadWord<W>(r, 0, v), input<W>(r, 0, v), input<W>(r, 1, v),
                              input<W>(r, 2, v)));
    }
};

// Input 0 "In". Words: 0 envelope (= "Out"), 1 release factor per sample.
template <typename V> V peakFollowed(V e, V release, V x) {
    const V decayed = (e + 1e-12f) * release;
    const V a = absOf(x);
    return decayed < a ? a : decayed;
}
void peakDetectVoice(KModRun& r, int32_t v) {
    float& e = r.out(v, 0);
    e = peakFollowed(e, r.out(v, 1), r.in(v, 0));
}
struct PeakDetectLanes {
    template <class W> static void step(const Words& r, int32_t v) {
        storeWord(r, 0, v,
                  peakFollowed(loadWord<W>(r, 0, v), loadWord<W>(r, 1, v), input<W>(r, 0, v)));
    }
};

// Inputs: 0 "C", 1 "In". Words: 0 previous "C", 1 "Out". Takes "In" when "C" turns
// positive (bit test).
void sampleHoldVoice(KModRun& r, int32_t v) {
    const float c = r.in(v, 0);
    if (isPositiveBits(c) && !isPositiveBits(r.out(v, 0))) r.out(v, 1) = r.in(v, 1);
    r.out(v, 0) = c;
}
struct SampleHoldLanes {
    template <class W> static void step(const Words& r, int32_t v) {
        const typename W::F c = input<W>(r, 0, v);
        const auto rises = positiveBits(c) & ~positiveBits(loadWord<W>(r, 0, v));
        storeWord(r, 1, v, rises ? input<W>(r, 1, v) : loadWord<W>(r, 1, v));
        storeWord(r, 0, v, c);
    }
};

// Inputs: 0 "In", 1 "St". Words: 0 "Out", 1 "Err". Ties go away from zero; a step
// of zero passes the input.
template <typename V> void quantized(V x, V step, V& out, V& error) {
    const auto pass = zeroBits(step);
    const V h = x / step;
    const V q = step * truncOf(h > 0.0f ? h + 0.5f : h - 0.5f);
    out = pass ? x : q;
    error = pass ? V{} : q - x;
}
void quantizerVoice(KModRun& r, int32_t v) {
    quantized(r.in(v, 0), r.in(v, 1), r.out(v, 0), r.out(v, 1));
}
struct QuantizerLanes {
    template <class W> static void step(const Words& r, int32_t v) {
        typename W::F out, error;
        quantized(input<W>(r, 0, v), input<W>(r, 1, v), out, error);
        storeWord(r, 0, v, out);
        storeWord(r, 1, v, error);
    }
};

// "Freq. Divider" words.
enum : int32_t {
    kDivSign = 0, // sign of the previous input: 1.0, -1.0, or 0 after compile
    kDivOut = 1,
    kDivPolarity = 2, // -1.0, 1.0, or 0 until the first flip
    kDivCountPos = 3, // crossings counted in the positive half
    kDivCountNeg = 4,
};

// The divider's words of one voice or of a vector of voices.
template <typename V> struct TDivider { V sign, polarity, countPos, countNeg; };

// Inputs: 0 "In", 1 "C+", 2 "C-", 3 "A". At every crossing of zero the count of the
// half now running grows; past its limit the polarity flips and the count restarts.
// Returns "Out".
template <typename V> V divided(TDivider<V>& d, V in, V limitPos, V limitNeg, V amplitude) {
    const auto positive = positiveBits(in);
    const auto crossing = positive ? d.sign != 1.0f : d.sign == 1.0f;
    const auto negativeHalf = !(d.polarity > 0.0f);
    const auto flipsNeg = crossing & negativeHalf & (limitNeg < d.countNeg);
    const auto flipsPos = crossing & !negativeHalf & (limitPos < d.countPos);
    const auto growsNeg = crossing & negativeHalf & !flipsNeg;
    const auto growsPos = crossing & !negativeHalf & !flipsPos;
    d.sign = crossing ? (positive ? filled<V>(1.0f) : filled<V>(-1.0f)) : d.sign;
    d.countNeg = flipsNeg ? filled<V>(2.0f) : (growsNeg ? d.countNeg + 1.0f : d.countNeg);
    d.countPos = flipsPos ? filled<V>(2.0f) : (growsPos ? d.countPos + 1.0f : d.countPos);
    d.polarity = flipsNeg ? filled<V>(1.0f) : (flipsPos ? filled<V>(-1.0f) : d.polarity);
    return d.polarity * amplitude;
}
void freqDividerVoice(KModRun& r, int32_t v) {
    TDivider<float> d{r.out(v, kDivSign), r.out(v, kDivPolarity), r.out(v, kDivCountPos),
                      r.out(v, kDivCountNeg)};
    r.out(v, kDivOut) = divided(d, r.in(v, 0), r.in(v, 1), r.in(v, 2), r.in(v, 3));
    r.out(v, kDivSign) = d.sign;
    r.out(v, kDivPolarity) = d.polarity;
    r.out(v, kDivCountPos) = d.countPos;
    r.out(v, kDivCountNeg) = d.countNeg;
}
struct FreqDividerLanes {
    template <class W> static void step(const Words& r, int32_t v) {
        TDivider<typename W::F> d{loadWord<W>(r, kDivSign, v), loadWord<W>(r, kDivPolarity, v),
                                  loadWord<W>(r, kDivCountPos, v), loadWord<W>(r, kDivCountNeg, v)};
        storeWord(
            r, kDivOut, v,
            divided(d, input<W>(r, 0, v), input<W>(r, 1, v), input<W>(r, 2, v), input<W>(r, 3, v)));
        storeWord(r, kDivSign, v, d.sign);
        storeWord(r, kDivPolarity, v, d.polarity);
        storeWord(r, kDivCountPos, v, d.countPos);
        storeWord(r, kDivCountNeg, v, d.countNeg);
    }
};

// One-voice and several-voice forms, chosen at compile.
template <TVoiceStep Step, class Lanes> constexpr KRoutineBinding voices(int32_t type) {
    return KRoutineBinding{.group = 0, .type = type, .chooseAudio = chooseVoiceForm<Step, Lanes>};
}

constexpr KRoutineBinding kBindings[] = {
    voices<slewLimiterVoice, SlewLimiterLanes>(54), voices<peakDetectVoice, PeakDetectLanes>(133),
    voices<sampleHoldVoice, SampleHoldLanes>(109),  voices<quantizerVoice, QuantizerLanes>(50),
    voices<freqDividerVoice, FreqDividerLanes>(55),
};

} // namespace

// Listed in the registry (routines.cpp).
// The peak detector's "Rel" (routine 68) is the exponential decay-time routine it
// shares with the envelopes: f = 1 - rate/fs, or 0 when rate/fs > 1, into word 1.
extern const KRoutineFamily kFollowerFamily = {
    "signal followers", kBindings, static_cast<int32_t>(std::size(kBindings)), nullptr, 0};
