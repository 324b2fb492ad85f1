// The envelopes' graph: the shape of their stages, drawn into the graph's columns.
#include <algorithm>
#include <cmath>

#include "engine/engineconsts.h"
#include "modules/envelopeshape.h"
#include "modules/graphs.h"
#include "modules/maths.h"

// Logarithmic in time: 1 s gives 0.05429 × 6.9078 ≈ 0.375, and 1 ms or less gives the minimum;
// zero, negative or NaN also gives the minimum.
float stageWidth(double seconds) {
    if (!(seconds > 0.0)) return kMinStageWidth;
    return float(std::clamp(0.05429 * (std::log(seconds) + 6.9078), double(kMinStageWidth), 1.0));
}

// A per-sample increment reaches 1 after samplePeriod / increment seconds; a non-positive
// increment never ends, so it takes full width.
float linearWidth(float increment) {
    return increment > 0.0f ? stageWidth(gConsts.samplePeriod / increment) : 1.0f;
}

// Factor f decays with time constant -samplePeriod / ln f; at 1 or above it never decays.
float exponentialWidth(float f) {
    if (f <= 0.9f) return kMinStageWidth;
    if (f >= 1.0f) return 1.0f;
    return stageWidth(-gConsts.samplePeriod / std::log(f));
}

// A falling segment leaves the cursor in place, so the next segment starts where it did and
// overrides it in levelAt.
void TEnvelopeShape::add(TCurve curve, float width, float to) {
    if (m_count == kMaxSegments) return;
    m_segments[m_count++] = {m_cursor, width, m_level, to, curve};
    if (curve != TCurve::Falling) m_cursor += width;
    m_level = curve == TCurve::Level ? m_level : to;
}

void TEnvelopeShape::release(TCurve curve, float width) {
    // The release starts no earlier than 0.5, the cursor, or 1 - 2 × width.
    const float start = std::max({1.0f - 2.0f * width, 0.5f, m_cursor});
    const float from = levelAt(start);
    if (m_count == kMaxSegments) return;
    m_segments[m_count++] = {start, width, from, 0.0f, curve};
}

float TEnvelopeShape::levelAt(float x) const {
    const TSegment* s = nullptr;
    // Takes the last segment that starts at or before x; the segments are in start order.
    for (int32_t i = 0; i < m_count && m_segments[i].start <= x; ++i)
        s = &m_segments[i];
    if (!s) return m_count ? m_segments[0].from : m_level;
    const float dx = x - s->start;
    switch (s->curve) {
    case TCurve::Linear:
        return dx >= s->width ? s->to : s->from + (s->to - s->from) * dx / s->width;
    case TCurve::Falling:
        return s->to + (s->from - s->to) * expLookup(1200.0f - 86.56170245334f * dx / s->width);
    case TCurve::Level:
        return s->from;
    }
    return 0.0f;
}

void envelopeGraph(const KModRun& run, TGraphColumns& columns) {
    TEnvelopeShape shape;
    if (!envelopeShape(run, shape)) return;
    const float top = float(columns.height - 1);
    for (int32_t i = 0; i < columns.width; ++i)
        columns.values[i] = top * shape.levelAt(float(i) / float(columns.width));
}
