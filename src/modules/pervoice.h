// The loop shared by the per-sample routines: one member's step for every voice of
// the audio-list entry now running.
#pragma once

#include <cstdint>

#include "engine/lists.h"

template <void (*Step)(KModRun&, int32_t)> void perVoice() {
    KModRun& r = *currentRun();
    for (int32_t v = 0; v < r.voiceCount; ++v)
        Step(r, v);
}
