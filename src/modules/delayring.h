// The delay ring of a grain delay voice: the largest power of two of frames (at least
// 4) that fits the voice's delay memory, followed by copies of its first three frames
// so that a fetch reads on past the last index (grainplayhead.h). The write index is
// absolute: it counts up from the ring size without wrapping and is masked when it
// addresses the ring, and the grains read at absolute frames of the same count.
//
// Audio thread, except that the structure side points a ring at new memory.
#pragma once

#include <cstdint>

#include "modules/grainplayhead.h"

struct TDelayRing {
    float* frames = nullptr; // frame 0; null without memory
    uint32_t size = 0;
    int32_t write = 0; // the frame the next input goes to
};

// The ring size for a memory of `frames` frames; 0 when fewer than 4.
uint32_t delayRingSize(int32_t frames);

// The write index goes back by whole rings, with the grains, when it reaches this, so
// that it and the grain frames stay far from the 32-bit limit however long it runs.
constexpr int32_t kRingRebaseAt = 1 << 30;

// Writes x at the write index (and into the copies) and moves the index on; a rebase
// moves the grains' frames back with it, so that every frame still addresses the same
// slot and lies as far behind the write index as before. Needs frames.
void writeDelayRing(TDelayRing& ring, TGrainPair& grains, float x);
