// Tests made on the raw 32-bit pattern of a float read as a signed integer. They
// differ from float comparisons at the signed zeros: +0.0 and -0.0 are both "not
// positive", and for positive values a pattern compare orders like the values.
#pragma once

#include <cstdint>
#include <cstring>

inline int32_t floatBits(float x) {
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    return i;
}

// Pattern > 0: every value above +0.0 (and the positive NaNs).
inline bool isPositiveBits(float x) {
    return floatBits(x) > 0;
}
// +0.0 or -0.0.
inline bool isZeroBits(float x) {
    return (floatBits(x) & 0x7FFFFFFF) == 0;
}
// Sign bit set and some other bit set: -0.0 is not negative.
inline bool isNegativeBits(float x) {
    const int32_t i = floatBits(x);
    return i < 0 && i != INT32_MIN;
}
