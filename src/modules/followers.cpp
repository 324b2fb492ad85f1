// Signal followers: slew limiter, peak detector, sample and hold, quantizer and
// frequency divider. Each keeps a little state per voice in its words; the peak
// detector's release factor is computed by its "Rel" event routine, not per sample.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/floatbits.h"

namespace {

// Inputs: 0 "In", 1 "Up", 2 "Dn" (units per second). Word 0 "Out".
void slewLimiterAudio() {
    KModRun* r = currentRun();
    const float period = gConsts.samplePeriod;
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const float x = r->in(v, 0);
        const float rise = r->in(v, 1) * period;
        const float fall = r->in(v, 2) * period;
        float& y = r->out(v, 0);
        const float d = x - y;
        if (d > rise) {
            if (rise > 0.0f) y += rise;
        } else if (d < -fall) {
            if (fall > 0.0f) y -= fall;
        } else {
            y = x;
        }
    }
}

// Input 0 "In". Words: 0 envelope (= "Out"), 1 release factor per sample.
void peakDetectAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        float& e = r->out(v, 0);
        e = (e + 1e-12f) * r->out(v, 1);
        const float a = std::fabs(r->in(v, 0)); // clears the sign bit only
        if (e < a) e = a;
    }
}

// Inputs: 0 "C", 1 "In". Words: 0 previous "C", 1 "Out".
void sampleHoldAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const float c = r->in(v, 0);
        if (isPositiveBits(c) && !isPositiveBits(r->out(v, 0))) r->out(v, 1) = r->in(v, 1);
        r->out(v, 0) = c;
    }
}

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
    return KRoutineBinding{0,       type,    routine, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr};
}

constexpr KRoutineBinding kBindings[] = {
    audio(54, slewLimiterAudio), audio(133, peakDetectAudio), audio(109, sampleHoldAudio),
    audio(50, quantizerAudio),   audio(55, freqDividerAudio),
};

} // namespace

// Listed in the registry (routines.cpp).
// The peak detector's "Rel" (routine 68) is the exponential decay-time routine it
// shares with the envelopes: f = 1 - rate/fs, or 0 when rate/fs > 1, into word 1.
extern const KRoutineFamily kFollowerFamily = {
    "signal followers", kBindings, static_cast<int32_t>(std::size(kBindings)), nullptr, 0};
