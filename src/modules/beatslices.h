// The slice arithmetic of "Beat Loop": the loop region in 16th notes, where the next
// slice lies in it, and the frame a slice starts at.
//
// A sample of total16 16ths is cut into slices of framesPer16 frames; the slice
// position counts 16ths from the start of the sample. Pure functions, audio thread.
#pragma once

#include <cstdint>

// trunc(x) of an input value (16ths, frames), limited to +-2^30 so that sums of two stay
// 32-bit integers; NaN gives 0.
int32_t truncLimited(float x);

// The loop region [start, start + length) in 16ths. length 0 holds the slice
// position at start.
struct TSliceRegion {
    int32_t start = 0;
    int32_t length = 0;
};

// The region for "LS" and "LL" (16ths, truncated): the start at least 0, the length
// clamped to 0 .. total16 (the whole sample when "LL" is unwired), the start moved
// back so that the region ends inside the sample.
TSliceRegion sliceRegion(float loopStart, float loopLength, bool lengthWired, int32_t total16);

// The slice position brought into the region keeping its phase in units of the
// region's length: (position mod length) + length x (start div length), plus length
// when that lies below the start.
int32_t slicePositionIn(const TSliceRegion& region, int32_t position);

// The first frame of a slice at 16th `at` (slice position plus offset, may be
// fractional) in a sample of `length` frames, starting `early` frames before the
// slice boundary: trunc(at x framesPer16) - trunc(early). A start before frame 0
// adds length - 1 (at least 0), one at or beyond the end wraps modulo the length.
// Needs length > 0.
int32_t sliceStartFrame(float at, float framesPer16, float early, int32_t length);
