// The loops shared by the per-sample routines: one member's step for every voice of
// the audio-list entry now running.
#pragma once

#include <cstdint>

#include "engine/lists.h"

// One sample of one voice (or, for the four-voice forms, of voices v .. v+3).
using TVoiceStep = void (*)(KModRun&, int32_t);

template <TVoiceStep Step> void perVoice() {
    KModRun& r = *currentRun();
    for (int32_t v = 0; v < r.voiceCount; ++v)
        Step(r, v);
}

// A record of one voice (chosen for it at compile): no loop, and the word offsets
// are constants because such a record's stride is always one group of lanes.
template <TVoiceStep Step> void oneVoice() {
    KModRun& r = *currentRun();
    if (r.voiceStride != kVoiceLanes) __builtin_unreachable();
    Step(r, 0);
}
