// The shared maths of the routines (maths.h, floatbits.h) for a float and for a
// vector of voices alike, so that a routine's step can be written once and serve
// both its one-voice and its several-voice form.
//
// On a float a test gives a bool, on a vector a mask (all ones or all zeros per
// lane), and `c ? a : b` then takes per lane the value the one-voice form takes.
// Every lane does the operations of the float form in the same order, so both give
// the same bits (the module library is built with -ffp-contract=off).
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "modules/floatbits.h"
#include "modules/maths.h"
#include "modules/voicelanes.h"

namespace lanes {

template <typename V> constexpr bool kIsFloat = std::is_same_v<V, float>;

// The integer vector of the same lanes (int32_t for a float).
template <typename V> using IntOf = std::conditional_t<kIsFloat<V>, int32_t, decltype(V{} < V{})>;

// x as a float or in every lane.
template <typename V> inline V filled(float x) {
    if constexpr (kIsFloat<V>)
        return x;
    else
        return splat<V>(x);
}

// The raw 32-bit patterns, read as signed integers.
template <typename V> inline IntOf<V> bitsOf(V x) {
    if constexpr (kIsFloat<V>)
        return floatBits(x);
    else
        return reinterpret_cast<IntOf<V>>(x);
}

// The tests of floatbits.h: +0.0 and -0.0 are neither positive nor negative.
template <typename V> inline auto positiveBits(V x) {
    return bitsOf(x) > 0;
}
template <typename V> inline auto zeroBits(V x) {
    return (bitsOf(x) & 0x7FFFFFFF) == 0;
}
template <typename V> inline auto negativeBits(V x) {
    const IntOf<V> i = bitsOf(x);
    if constexpr (kIsFloat<V>)
        return i < 0 && i != INT32_MIN;
    else
        return (i < 0) & (i != INT32_MIN);
}

// |x|: clears the sign bit only, as std::fabs does.
template <typename V> inline V absOf(V x) {
    if constexpr (kIsFloat<V>)
        return std::fabs(x);
    else
        return reinterpret_cast<V>(bitsOf(x) & 0x7FFFFFFF);
}

// x clamped to lo .. hi, lo tested first (NaN passes).
template <typename V, typename L, typename H> inline V clampOf(V x, L lo, H hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// table[idx] for every lane.
template <typename V> inline V gather(const float* table, IntOf<V> idx) {
    if constexpr (kIsFloat<V>) {
        return table[idx];
    } else {
        V out;
        for (int32_t i = 0; i < static_cast<int32_t>(sizeof(V) / sizeof(float)); ++i)
            out[i] = table[idx[i]];
        return out;
    }
}

template <typename V> inline IntOf<V> truncated(V x) {
    if constexpr (kIsFloat<V>)
        return static_cast<int32_t>(x);
    else
        return __builtin_convertvector(x, IntOf<V>);
}
template <typename V> inline V toFloat(IntOf<V> i) {
    if constexpr (kIsFloat<V>)
        return static_cast<float>(i);
    else
        return __builtin_convertvector(i, V);
}

// std::trunc for every lane: integers from 2^23 up (and NaN) are themselves; below,
// the integer part keeps the sign of x, so -0.5 gives -0.0.
template <typename V> inline V truncOf(V x) {
    if constexpr (kIsFloat<V>) {
        return std::trunc(x);
    } else {
        const V whole = toFloat<V>(truncated(x));
        const V signed_ = reinterpret_cast<V>(bitsOf(whole) | (bitsOf(x) & INT32_MIN));
        return absOf(x) < 8388608.0f ? signed_ : x;
    }
}

// expLookup for every lane; a lane outside the table reads index 0 and is replaced.
template <typename V> inline V expLookupOf(V x) {
    if constexpr (kIsFloat<V>) {
        return expLookup(x);
    } else {
        const KEngineConsts& c = gConsts;
        const auto inside = (x > -1.0f) & (x < 2400.0f); // NaN is outside
        const IntOf<V> idx = truncated(inside ? x : V{});
        const V y = gather<V>(c.expTable, idx) + (x - toFloat<V>(idx)) * gather<V>(c.expSlope, idx);
        return inside ? y : (x >= 2400.0f ? splat<V>(c.expTable[2400]) : V{});
    }
}

// sineLookup for every lane. A lane off the table (only a NaN phase gets there, where
// the float form reads outside too) reads entry 0 instead.
template <typename V> inline V sineLookupOf(V p) {
    if constexpr (kIsFloat<V>) {
        return sineLookup(p);
    } else {
        const KEngineConsts& c = gConsts;
        IntOf<V> i = truncated(p);
        i = (i < 0) | (i > 256) ? 0 : i;
        return gather<V>(c.sineTable, i) + (p - toFloat<V>(i)) * gather<V>(c.sineSlope, i);
    }
}

} // namespace lanes
