// The shape an envelope's graph shows, between the envelopes (which know their stages
// and the words that hold their times, envelopes.cpp) and the drawing (envelopegraph.cpp).
//
// Every stage gets a width on a unit time axis from its time (logarithmic: 1 ms is 0,
// 1 s 0.375, 10 s 0.5); linear stages are straight, exponential ones fall as
// exp(-dx / width), levels are horizontal; the release of a gate envelope starts at
// max(1 - 2 width, 0.5, the end of the straight stages before it). The level is drawn
// for a peak of 1.
//
// Thread: user-interface thread.
#pragma once

#include <cstdint>

struct KModRun;

enum class TCurve { Linear, Falling, Level };

constexpr float kMinStageWidth = 1e-5f;

// The width of a stage lasting `seconds`.
float stageWidth(double seconds);
// A linear stage of `increment` per sample; none at all never ends.
float linearWidth(float increment);
// An exponential stage of factor f per sample; 0.9 or less counts as instant.
float exponentialWidth(float f);

class TEnvelopeShape {
  public:
    // A stage that starts where the straight ones before it end.
    void add(TCurve curve, float width, float to);
    // The release: from the level reached at its start.
    void release(TCurve curve, float width);
    void startAt(float level) { m_level = level; }
    // The level at x (0 .. 1 across the graph).
    float levelAt(float x) const;

  private:
    struct TSegment {
        float start, width, from, to;
        TCurve curve;
    };
    static constexpr int32_t kMaxSegments = 12;
    TSegment m_segments[kMaxSegments]{};
    int32_t m_count = 0;
    float m_cursor = 0.0f;
    float m_level = 0.0f;
};

// The stages of an envelope record, from its voice-0 words; false for a record that
// is no envelope of ours.
bool envelopeShape(const KModRun& run, TEnvelopeShape& shape);
