// What the sample-playing families (sample players, grain players, tapedecks) share
// about their compiled modules: per-run data kept outside the state words, the
// module's sample map and keys, wired inputs, and the routine choice by quality.
//
// The per-run data (per-voice playheads, grains, buffers) is made by the family's
// compile hook and deleted by its remove hook, both on the user-interface thread
// under the engine lock. Its address sits in words 4 and 5 of voice 0, which none of
// these types uses for a port, so a routine finds it from its record alone.
#pragma once

#include <cstdint>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "modules/playhead.h"

class TAudioFileMap;
class TAudioFileMapEntry;
class KSModul;

class TSampleRun {
  public:
    virtual ~TSampleRun() = default;
    // The module's sample map changed (entries, their settings or their data): the
    // voices take their entries again. User-interface thread, under the engine lock.
    virtual void mapChanged(KModRun& run) = 0;
};

// Stores the data's address in the record (the record owns it from now on).
void setSampleRun(KModRun& run, TSampleRun* data);
inline TSampleRun* sampleRunOf(const KModRun& run) {
    const uint64_t a =
        (uint64_t(run.state[5 * run.voiceStride].u) << 32) | run.state[4 * run.voiceStride].u;
    return reinterpret_cast<TSampleRun*>(static_cast<uintptr_t>(a));
}
// Remove hook of every family that uses setSampleRun.
void deleteSampleRun(KModRun& run);

// True when the audio input of that voice is wired (not the zero source).
inline bool inputWired(const KModRun& run, int32_t voice, int32_t input) {
    return run.inputs[input * run.voiceStride + voice] != &gConsts.zeroSource;
}
// The input's value, or `unwired` when it is not wired.
inline float inputOr(const KModRun& run, int32_t voice, int32_t input, float unwired) {
    return inputWired(run, voice, input) ? run.in(voice, input) : unwired;
}
// The loop inputs of a voice, each only when wired.
inline TLoopInputs loopInputs(const KModRun& run, int32_t voice, int32_t ls, int32_t ll) {
    TLoopInputs in;
    if (inputWired(run, voice, ls)) in.startMs = run.inputs[ls * run.voiceStride + voice];
    if (inputWired(run, voice, ll)) in.lengthMs = run.inputs[ll * run.voiceStride + voice];
    return in;
}

// A key from an input or event value: truncated and clamped to 0..127 (NaN gives 0).
int32_t keyOf(float value);
// The module's sample map, or null.
const TAudioFileMap* mapOf(const KModRun& run);
// The entry that plays key in the module's map, or null.
const TAudioFileMapEntry* entryForKey(const KModRun& run, int32_t key);

// The module's interpolation quality (0..2) and whether its map holds a stereo
// sample: the compile chooses the routine by them.
int32_t qualityOf(const KModRun& run);
bool stereoMapOf(const KModRun& run);

// The analyses of the entries whose players follow period marks, built where missing.
// That takes a while and may ask whether to save the analysed file: call it before
// taking the engine lock. User-interface thread.
void buildWantedAnalyses(const KSModul& module);

// After the module's sample map or interpolation quality changed: the engine takes
// the routine the module would be compiled with now and the voices reload their
// entries. User-interface thread; takes the engine lock.
void samplePlayerMapChanged(KSModul& module);
