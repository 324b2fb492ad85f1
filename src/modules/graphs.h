// Module graphs: what a graph view asks of a module type to draw its curve.
//
// The view owns a column buffer, one value per pixel column: the height in pixels
// above the bottom of the plot (0 .. height - 1), or kGraphNoData where nothing is
// drawn. It asks the type's graph routine to fill it from the module's current
// voice-0 state (filter coefficients, envelope times, the Scope's capture) when it
// repaints; the routines only read the record and the engine constants.
//
// Thread: user-interface thread (the record's words may change meanwhile on the
// audio thread; a graph drawn from a half-changed record is redrawn on the next
// change).
#pragma once

#include <cstdint>

struct KModRun;

// The largest 32-bit float: "no data" for a column.
constexpr float kGraphNoData = 3.4028235e38f;

struct TGraphColumns {
    float* values;  // width values
    int32_t width;  // columns
    int32_t height; // pixels
};

using TGraphRoutine = void (*)(const KModRun& run, TGraphColumns& columns);

// The graph routine of (group, type), or null for a type without a graph.
TGraphRoutine graphRoutine(int32_t group, int32_t type);

// The graphs of the filters, the envelopes and the Scope, listed in graphs.cpp.
void filterGraph(const KModRun& run, TGraphColumns& columns);
void envelopeGraph(const KModRun& run, TGraphColumns& columns);
void scopeGraph(const KModRun& run, TGraphColumns& columns);
// The Scope's vertical offset ("YP"): its zero line is drawn at (1 - YP) / 2 of the
// height from the top.
float scopeLevelOffset(const KModRun& run);
