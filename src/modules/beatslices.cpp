/*
 * Clamps raw input values to ±2^30 and works out where a slice plays: sliceRegion gives the loop
 * region in 16ths, slicePositionIn wraps a slice position into it, and sliceStartFrame turns a
 * 16th position into a frame inside the sample.
 */
#include "modules/beatslices.h"

int32_t truncLimited(float x) {
    constexpr float kLimit = 1073741824.0f;
    // NaN fails both comparisons and gives 0; anything at or below -2^30 gives -2^30.
    if (!(x > -kLimit)) return x < 0.0f ? -static_cast<int32_t>(kLimit) : 0;
    if (x > kLimit) return static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(x);
}

TSliceRegion sliceRegion(float loopStart, float loopLength, bool lengthWired, int32_t total16) {
    TSliceRegion r;
    r.start = truncLimited(loopStart);
    if (r.start < 0) r.start = 0;
    r.length = lengthWired ? truncLimited(loopLength) : total16;
    if (r.length < 0) r.length = 0;
    if (r.length > total16) r.length = total16;
    if (r.start > total16 - r.length) r.start = total16 - r.length;
    return r;
}

int32_t slicePositionIn(const TSliceRegion& region, int32_t position) {
    const int32_t d = region.length;
    if (d <= 0) return region.start;
    int32_t phase = position % d;
    if (phase < 0) phase += d;
    // Example: start 5, length 4, position 9 gives phase 1 and p = 1 + 4 = 5; position 8 gives p =
    // 4, which lies below the start and becomes 8.
    int32_t p = phase + d * (region.start / d);
    if (p < region.start) p += d;
    return p;
}

int32_t sliceStartFrame(float at, float framesPer16, float early, int32_t length) {
    int32_t s = truncLimited(at * framesPer16) - truncLimited(early);
    if (s < 0) {
        // Example: length 100 and s = -3 give 96.
        s += length - 1;
        if (s < 0) s = 0;
    } else if (s >= length) {
        s %= length;
    }
    return s;
}
