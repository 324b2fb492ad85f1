// KModRun: the runtime record of one compiled module.
//
// Built by compile on the user-interface thread under the engine lock, read and
// written by the routines on the audio thread (and by event routines on whichever
// thread delivers the event), deleted by remove under the engine lock.
//
// Per-voice data is stored word-major: word k of voice v sits at
// [k * voiceStride + v], voiceStride being the voice count rounded up to a multiple
// of kVoiceLanes. The words of all voices for one slot are thus side by side, so a
// routine can compute several voices at once; padding lanes exist but are never run.
// Inputs use the same layout.
#pragma once

#include <cstdint>

#include "engine/routinetypes.h"

class KSModul;
struct KRoutineBinding;

// One 32-bit state word: a float unless a routine keeps an integer there.
union TWord {
    float f;
    int32_t i;
    uint32_t u;
};

constexpr int32_t kVoiceLanes = 4;
constexpr int32_t kMaxEventTargets = 20;
constexpr int32_t kMaxSharedInputs = 32;

struct KModRun {
    float** inputs;      // inputCount x voiceStride pointers; unwired ones address the zero source
    TWord* state;        // stateCount x voiceStride words, zero at compile
    int32_t voiceCount;  // 1 for a mono module, else its instrument's voice count
    int32_t voiceStride; // voiceCount rounded up to kVoiceLanes
    int32_t inputCount;
    int32_t stateCount;
    int32_t eventOutputCount;
    int32_t* eventTargetCount;           // per event output
    TEventRoutine** eventTargetRoutines; // per event output, kMaxEventTargets each
    KModRun*** eventTargets;             // per event output, kMaxEventTargets each
    KSModul* module;
    float paramA; // copied from the module at compile, back at remove
    float paramB;
    int32_t paramC;
    int32_t paramD;
    int32_t position;       // source and switch modules: current snapshot position
    int32_t* snapPositions; // source and switch modules: the module's 128-entry tables
    float* snapValues;
    int32_t sourceFlag; // source and switch modules: 0 after compile
    // Bit k: every voice of audio input k reads one word (unwired, or a mono source).
    // Kept by the engine whenever the input pointers change, before the audio routine
    // is chosen again; inputs from kMaxSharedInputs on are not described.
    uint32_t sharedInputs;

    // Engine bookkeeping (user-interface thread, under the lock).
    const KRoutineBinding* routines; // the type's routines, or null
    KModRun* prevRun;                // every live record, in compile order
    KModRun* nextRun;

    float& out(int32_t voice, int32_t word) { return state[word * voiceStride + voice].f; }
    float out(int32_t voice, int32_t word) const { return state[word * voiceStride + voice].f; }
    TWord& word(int32_t voice, int32_t word) { return state[word * voiceStride + voice]; }
    TWord word(int32_t voice, int32_t word) const { return state[word * voiceStride + voice]; }
    float in(int32_t voice, int32_t input) const { return *inputs[input * voiceStride + voice]; }
    float*& inputPtr(int32_t voice, int32_t input) { return inputs[input * voiceStride + voice]; }
};
