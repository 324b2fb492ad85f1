/*
 * Keeps the voice-form and row-read switches that compiles read, finds AVX2 once per process, and
 * checks whether a record's inputs lie in rows.
 */
#include "modules/voicelanes.h"

namespace {
// Read by compiles only, which run under the engine lock.
TVoiceForms gForms = TVoiceForms::BestLanes;
bool gRowReads = true;
} // namespace

void setVoiceForms(TVoiceForms forms) {
    gForms = forms;
}

TVoiceForms voiceForms() {
    return gForms;
}

void setRowReads(bool on) {
    gRowReads = on;
}

bool rowReads() {
    return gRowReads;
}

bool bestLanesAvailable() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

bool inputsInRows(const KModRun& run) {
    // With fewer than two voices, or more than kMaxSharedInputs inputs, there are no rows.
    if (run.voiceCount < 2 || run.inputCount > kMaxSharedInputs) return false;
    for (int32_t k = 0; k < run.inputCount; ++k) {
        float* const* p = &run.inputs[k * run.voiceStride];
        const bool shared = (run.sharedInputs >> k & 1) != 0;
        // A shared input needs every voice on voice 0's word; any other input needs voice v at
        // p[0] + v, so voice 3 reads three words on.
        for (int32_t v = 1; v < run.voiceCount; ++v)
            if (p[v] != (shared ? p[0] : p[0] + v)) return false;
    }
    return true;
}
