// Signatures of the routines the engine runs. Kept apart so that headers which
// only pass routines around (the audio port interface, the structure model) need
// nothing else from the engine.
#pragma once

#include <cstdint>

struct KModRun;

// Audio routine: no arguments. It reads the current entry index from the engine
// constants and finds the entry's voices, inputs and states in the audio list.
// Runs on the audio thread, once per sample.
using TAudioRoutine = void (*)();

// Event routine: (target record, voice index, value). Runs synchronously on the
// thread that delivers the event.
using TEventRoutine = void (*)(KModRun* target, int32_t voice, float value);

// Control-rate, clock and refresh routines: run on the audio thread once per tick.
using TTickRoutine = void (*)(KModRun* run);
