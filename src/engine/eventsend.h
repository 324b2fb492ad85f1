// Event delivery: how a routine hands a value on along its event wires.
//
// Event routines run synchronously on the thread that delivers the event (the audio
// thread inside a block, otherwise whichever thread holds the engine lock), so
// delivery is depth-first: a target's own sends finish before the next target of the
// same output is called. Nothing here allocates.
#pragma once

#include <cstdint>

#include "engine/modrun.h"

// Delivers value from event output `output` of src: a mono source reaches every
// voice of each target, a poly source the same voice. Synchronous, depth-first,
// targets in wiring order.
inline void sendEvent(KModRun* src, int32_t output, int32_t voice, float value) {
    const int32_t n = src->eventTargetCount[output];
    TEventRoutine* const routines = src->eventTargetRoutines[output];
    KModRun** const targets = src->eventTargets[output];
    if (src->voiceCount == 1) {
        for (int32_t i = 0; i < n; ++i) {
            KModRun* t = targets[i];
            for (int32_t j = 0; j < t->voiceCount; ++j)
                routines[i](t, j, value);
        }
    } else {
        for (int32_t i = 0; i < n; ++i)
            routines[i](targets[i], voice, value);
    }
}

// Stores value in the output's state word of that voice, then sends it.
inline void storeAndSend(KModRun* src, int32_t output, int32_t word, int32_t voice, float value) {
    src->out(voice, word) = value;
    sendEvent(src, output, voice, value);
}
