/*
 * Splits a renderer's interleaved 16-bit stereo into one double vector per channel and measures
 * the result. Times in seconds become sample indices by truncating seconds × kRenderRate.
 */
#include "stereorender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "audio/render.h"

double TStereo::rms(bool rightSide, double from, double to) const {
    const std::vector<double>& x = rightSide ? right : left;
    const auto a = static_cast<size_t>(from * kRenderRate);
    const auto b = static_cast<size_t>(to * kRenderRate);
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

double TStereo::peak() const {
    double p = 0;
    for (size_t i = 0; i < left.size(); ++i)
        p = std::max({p, std::abs(left[i]), std::abs(right[i])});
    return p;
}

TStereo renderStereo(TOfflineRenderer& renderer, double seconds) {
    const auto frames = static_cast<int32_t>(seconds * kRenderRate);
    // Frames are interleaved left, right, so the buffer holds two values per frame.
    std::vector<int16_t> buf(2 * static_cast<size_t>(frames));
    // The buffer starts zeroed, so frames that a short render leaves unwritten come out as
    // silence, while EXPECT_EQ flags the shortfall.
    EXPECT_EQ(renderer.render(buf.data(), frames), frames);
    TStereo s;
    s.left.reserve(static_cast<size_t>(frames));
    s.right.reserve(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        s.left.push_back(buf[2 * static_cast<size_t>(i)]);
        s.right.push_back(buf[2 * static_cast<size_t>(i) + 1]);
    }
    return s;
}
