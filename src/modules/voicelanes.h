// Four voices per step: the per-sample routines of the busiest types have a second
// form that computes voices v .. v+3 together as one 4-wide vector of floats,
// reading the word-major state (word k of voice v at [k * voiceStride + v]) four
// words at a time. Which form runs is chosen when the module is compiled (a chooser
// in the routine table), never inside the per-sample loop.
//
// The vectors are the compiler's generic vector types: on x86-64 every operation is
// one SSE2 instruction; on other processors the compiler uses their vector unit or
// plain code, so the same source is the portable path.
//
// The four-voice forms do per voice exactly the operations of the one-voice forms,
// in the same order, in single precision, without fused multiply-adds (the module
// library is built with -ffp-contract=off), so both give the same bits. Conditions
// become masks: every branch is computed and each lane keeps the result of its own
// branch. The padding lanes of the last step (voiceStride is a multiple of 4) are
// computed too; their inputs address the zero source and nobody reads their words.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/lists.h"
#include "engine/modrun.h"
#include "modules/pervoice.h"

// Which forms compiles choose for records of several voices: the one-voice forms,
// the four-voice forms in the plain vector instructions every processor of the
// family has (SSE2 on x86-64), or the four-voice forms in the best instructions
// this processor has (on x86-64 with AVX2: three-operand forms and blends), found
// once at run time. Tests switch it to compare; it takes effect at the next
// compile. User-interface thread.
enum class TVoiceForms { OneVoice, Lanes, BestLanes };
void setVoiceForms(TVoiceForms forms);
TVoiceForms voiceForms();
// Whether this processor has the instructions of the best four-voice forms.
bool bestLanesAvailable();

namespace lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16))); // masks: all ones or all zeros

// The arrays of the record now running, copied out of it: the compiler then knows
// that stores to the state do not change them and keeps them in registers.
struct Words {
    TWord* state;
    float* const* inputs;
    int32_t stride;
    // inputsInRows holds: a constant of the loop, so each form is compiled once for
    // each answer.
    bool rows;
    uint32_t sharedInputs; // the record's, read once per sample
};

// Words `word` of voices v .. v+3.
inline float* at(const Words& r, int32_t word, int32_t v) {
    return &r.state[word * r.stride + v].f;
}
// Four words from memory (any alignment) and back: V is F4 or I4, T float or int32_t.
template <typename V = F4, typename T> inline V load(const T* p) {
    V x;
    std::memcpy(&x, p, sizeof x);
    return x;
}
template <typename V, typename T> inline void store(T* p, V x) {
    std::memcpy(p, &x, sizeof x);
}
inline F4 loadWord(const Words& r, int32_t word, int32_t v) {
    return load(at(r, word, v));
}
inline void storeWord(const Words& r, int32_t word, int32_t v, F4 x) {
    store(at(r, word, v), x);
}
inline F4 splat(float x) {
    return F4{x, x, x, x};
}
// Input k of voices v .. v+3: in rows, one load from the row of a wired source or the
// one word every voice reads; else each voice through its own pointer.
inline F4 input(const Words& r, int32_t k, int32_t v) {
    if (r.rows) {
        const float* first = r.inputs[k * r.stride];
        return (r.sharedInputs >> k & 1) ? splat(*first) : load(first + v);
    }
    float* const* p = &r.inputs[k * r.stride + v];
    return F4{*p[0], *p[1], *p[2], *p[3]};
}

inline I4 splatInt(int32_t x) {
    return I4{x, x, x, x};
}
// Per lane, the same results as std::min(a, b) and std::max(a, b), NaN included.
inline F4 minOf(F4 a, F4 b) {
    return b < a ? b : a;
}
inline F4 maxOf(F4 a, F4 b) {
    return a < b ? b : a;
}
// c != 0 ? 1/c : 0, per lane.
inline F4 safeRecip(F4 c) {
    return c != 0.0f ? 1.0f / c : splat(0.0f);
}

} // namespace lanes

// One sample of voices v .. v+3.
using TLanesStep = void (*)(const lanes::Words&, int32_t);

// Whether every audio input of the record (of two voices or more) either reads one
// word for all its voices (unwired, or a mono source: its bit in sharedInputs) or
// reads voice v at inputs[k * stride][v]: wired to a source of at least as many
// voices, whose output words lie in a row (the padding lanes then read the source's
// padding words). A source of fewer voices leaves the last voices on the zero source
// and breaks the row.
bool inputsInRows(const KModRun& run);

// The loop of the four-voice forms: Step(words, v) for v = 0, 4, 8 ... below the
// voice count.
template <TLanesStep Step> inline void lanesSteps(const lanes::Words& words, int32_t count) {
    for (int32_t v = 0; v < count; v += kVoiceLanes)
        Step(words, v);
}
template <TLanesStep Step, bool Rows> inline void lanesLoop() {
    const KModRun& run = *currentRun();
    const int32_t count = run.voiceCount;
    if (Rows && run.sharedInputs == 0) // every input a row: no test per input
        lanesSteps<Step>({run.state, run.inputs, run.voiceStride, true, 0}, count);
    else
        lanesSteps<Step>({run.state, run.inputs, run.voiceStride, Rows, run.sharedInputs}, count);
}

// Both loops have every call inside them inlined (flatten), the step included.
template <TLanesStep Step, bool Rows> [[gnu::flatten]] void perLanes() {
    lanesLoop<Step, Rows>();
}

// The same loop with the step compiled for AVX2: the same operations on the same
// four lanes, so the same bits, in fewer instructions.
#if defined(__x86_64__) && defined(__GNUC__)
template <TLanesStep Step, bool Rows> [[gnu::flatten, gnu::target("avx2")]] void perLanesBest() {
    lanesLoop<Step, Rows>();
}
#else
template <TLanesStep Step, bool Rows> [[gnu::flatten]] void perLanesBest() {
    lanesLoop<Step, Rows>();
}
#endif

// The four-voice form of Lanes for a record: plain or best instructions, inputs read
// in rows or voice by voice.
template <TLanesStep Lanes> TAudioRoutine lanesForm(bool best, const KModRun& run) {
    const bool rows = inputsInRows(run);
    if (best) return rows ? perLanesBest<Lanes, true> : perLanesBest<Lanes, false>;
    return rows ? perLanes<Lanes, true> : perLanes<Lanes, false>;
}

// The audio routine for a record, chosen at compile and again whenever its inputs
// are rewired: a one-voice record runs Step once without a loop; a record of several
// voices runs Lanes (when given and chosen) every four voices, else Step for every
// voice.
template <TVoiceStep Step, TLanesStep Lanes = nullptr>
TAudioRoutine chooseVoiceForm(const KModRun& run) {
    if (run.voiceCount == 1 && run.voiceStride == kVoiceLanes) return oneVoice<Step>;
    if constexpr (Lanes != nullptr) {
        switch (voiceForms()) {
        case TVoiceForms::BestLanes:
            return lanesForm<Lanes>(bestLanesAvailable(), run);
        case TVoiceForms::Lanes:
            return lanesForm<Lanes>(false, run);
        case TVoiceForms::OneVoice:
            break;
        }
    }
    return perVoice<Step>;
}
