/*
 * Binds grain playheads to a sample or a power-of-two ring, starts them with pan gains, silences
 * them, and applies the end rule that advanceGrain calls when a grain's frame leaves first ..
 * length - 1.
 */
#include "modules/grainplayhead.h"

const float kSilentFrames[4] = {0.0f, 0.0f, 0.0f, 0.0f};

void setGrainSample(TGrainPlayhead& g, const TPlayhead& sample) {
    // A sample without a left channel leaves the grain silent.
    if (!sample.left) {
        silenceGrain(g);
        return;
    }
    g.left = sample.left;
    g.right = sample.right;
    g.mask = 0xFFFFFFFFu;
    g.length = sample.length;
}

void setGrainRing(TGrainPlayhead& g, const float* left, const float* right, uint32_t size) {
    g.left = left;
    g.right = right ? right : left;
    g.mask = size - 1;
}

void setGrainGains(TGrainPlayhead& g, float a, float pan) {
    float p = (pan + 1.0f) * 0.5f;
    if (!(p > 0.0f)) p = 0.0f; // NaN too
    if (p > 1.0f) p = 1.0f;
    const float q = 1.0f - p;
    g.gainL = a * (1.0f - p * p);
    g.gainR = a * (1.0f - q * q);
}

void startGrain(TGrainPlayhead& g, int32_t start, float fraction, float increment, float a,
                float pan) {
    g.start = start;
    g.offset = 0;
    g.fraction = fraction;
    g.increment = increment;
    setGrainGains(g, a, pan);
}

void silenceGrain(TGrainPlayhead& g) {
    g = TGrainPlayhead{};
}

void grainLeftSource(TGrainPlayhead& g) {
    const int32_t at = g.frame();
    const int32_t last = g.length > 0 ? g.length - 1 : 0;
    switch (g.end) {
    case TGrainPlayhead::kWrap:
        if (g.length > 0) {
            // The remainder is made non-negative: at = -3, length 10 gives 7.
            int32_t d = at % g.length;
            if (d < 0) d += g.length;
            g.offset = d - g.start;
            return;
        }
        break;
    case TGrainPlayhead::kBounce:
        // A grain reaching the write index reverses there; one below first is put back at first
        // and keeps its direction.
        if (at >= g.length) {
            g.offset = g.length - g.start;
            g.fraction = 0.0f;
            g.increment = -g.increment;
        } else {
            g.offset = g.first - g.start;
            g.fraction = 0.0f;
        }
        return;
    case TGrainPlayhead::kHold:
        break;
    }
    // Hold, and wrap over an empty source: parked at frame 0 or the last frame, then stopped.
    g.offset = (at < 0 ? 0 : last) - g.start;
    g.fraction = 0.0f;
    g.increment = 0.0f;
}
