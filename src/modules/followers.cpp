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

// Inputs: 0 "In", 1 "St". Words: 0 "Out", 1 "Err". Ties go away from zero.
void quantizerAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const float x = r->in(v, 0);
        const float step = r->in(v, 1);
        if (isZeroBits(step)) {
            r->out(v, 0) = x;
            r->out(v, 1) = 0.0f;
            continue;
        }
        const float h = x / step;
        const float q = step * std::trunc(h > 0.0f ? h + 0.5f : h - 0.5f);
        r->out(v, 0) = q;
        r->out(v, 1) = q - x;
    }
}

// "Freq. Divider" words.
enum : int32_t {
    kDivSign = 0, // sign of the previous input: 1.0, -1.0, or 0 after compile
    kDivOut = 1,
    kDivPolarity = 2, // -1.0, 1.0, or 0 until the first flip
    kDivCountPos = 3, // crossings counted in the positive half
    kDivCountNeg = 4,
};

// Inputs: 0 "In", 1 "C+", 2 "C-", 3 "A".
void freqDividerAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const bool positive = isPositiveBits(r->in(v, 0));
        float& sign = r->out(v, kDivSign);
        const bool crossing = positive ? sign != 1.0f : sign == 1.0f;
        if (crossing) {
            sign = positive ? 1.0f : -1.0f;
            float& polarity = r->out(v, kDivPolarity);
            if (!(polarity > 0.0f)) {
                float& count = r->out(v, kDivCountNeg);
                if (r->in(v, 2) < count) {
                    count = 2.0f;
                    polarity = 1.0f;
                } else {
                    count += 1.0f;
                }
            } else {
                float& count = r->out(v, kDivCountPos);
                if (r->in(v, 1) < count) {
                    count = 2.0f;
                    polarity = -1.0f;
                } else {
                    count += 1.0f;
                }
            }
        }
        r->out(v, kDivOut) = r->out(v, kDivPolarity) * r->in(v, 3);
    }
}

constexpr KRoutineBinding audio(int32_t type, TAudioRoutine routine) {
    return KRoutineBinding{.group = 0, .type = type, .audio = routine};
}

// One-voice and several-voice forms, chosen at compile.
template <TVoiceStep Step, class Lanes> constexpr KRoutineBinding voices(int32_t type) {
    return KRoutineBinding{.group = 0, .type = type, .chooseAudio = chooseVoiceForm<Step, Lanes>};
}

constexpr KRoutineBinding kBindings[] = {
    voices<slewLimiterVoice, SlewLimiterLanes>(54),
    voices<peakDetectVoice, PeakDetectLanes>(133),
    voices<sampleHoldVoice, SampleHoldLanes>(109),
    audio(50, quantizerAudio),
    audio(55, freqDividerAudio),
};

} // namespace

// Listed in the registry (routines.cpp).
// The peak detector's "Rel" (routine 68) is the exponential decay-time routine it
// shares with the envelopes: f = 1 - rate/fs, or 0 when rate/fs > 1, into word 1.
extern const KRoutineFamily kFollowerFamily = {
    "signal followers", kBindings, static_cast<int32_t>(std::size(kBindings)), nullptr, 0};
