// Several voices per step: the per-sample routines of the busiest types have a second
// form that computes voices v .. v+3 (or v .. v+7 with AVX2) together as one vector
// of floats, reading the word-major state (word k of voice v at
// [k * voiceStride + v]) four or eight words at a time. Which form runs is chosen when
// the module is compiled or rewired (a chooser in the routine table), never inside
// the per-sample loop.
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
// computed too; their inputs address the zero source or a source's padding words,
// and nobody reads their words.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/lists.h"
#include "engine/modrun.h"
#include "modules/pervoice.h"

// Which forms compiles choose for records of several voices: the one-voice forms,
// the four-voice forms in the plain vector instructions every processor of the
// family has (SSE2 on x86-64), or the four-voice forms in the best instructions
// this processor has (on x86-64 with AVX2: eight voices per step), found
// once at run time. Tests switch it to compare; it takes effect at the next
// compile. User-interface thread.
enum class TVoiceForms { OneVoice, Lanes, BestLanes };
void setVoiceForms(TVoiceForms forms);
TVoiceForms voiceForms();
// Whether this processor has the instructions of the best four-voice forms.
bool bestLanesAvailable();
// Whether the several-voice forms may read inputs that lie in rows with one load
// (see inputsInRows); off, they read every voice through its own pointer, as they
// must for inputs from an instrument of fewer voices. On unless a test switches it;
// takes effect at the next compile. User-interface thread.
void setRowReads(bool on);
bool rowReads();

namespace lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16))); // masks: all ones or all zeros
using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));

// The width of one step: four voices, or eight in the best instructions (AVX2).
struct Four {
    using F = F4;
    using I = I4;
    static constexpr int32_t n = 4;
};
struct Eight {
    using F = F8;
    using I = I8;
    static constexpr int32_t n = 8;
};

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

// Words `word` of voices v, v+1 ...
inline float* at(const Words& r, int32_t word, int32_t v) {
    return &r.state[word * r.stride + v].f;
}
// A vector of words from memory (any alignment) and back: V is a float or int32_t
// vector, T float or int32_t.
template <typename V = F4, typename T> inline V load(const T* p) {
    V x;
    std::memcpy(&x, p, sizeof x);
    return x;
}
template <typename V, typename T> inline void store(T* p, V x) {
    std::memcpy(p, &x, sizeof x);
}
template <class W = Four> inline typename W::F loadWord(const Words& r, int32_t word, int32_t v) {
    return load<typename W::F>(at(r, word, v));
}
template <typename V> inline void storeWord(const Words& r, int32_t word, int32_t v, V x) {
    store(at(r, word, v), x);
}
// x in every lane (bit for bit, -0.0 and NaN included). Lane 0 copied to the others:
// one broadcast instruction, where the compiler builds an initialiser list of eight
// lanes one insert at a time.
template <typename V> inline V splat(float x) {
    const V first{x};
    if constexpr (sizeof(V) == sizeof(F4))
        return __builtin_shufflevector(first, first, 0, 0, 0, 0);
    else
        return __builtin_shufflevector(first, first, 0, 0, 0, 0, 0, 0, 0, 0);
}
template <typename V> inline V splatInt(int32_t x) {
    return V{} + x;
}
// Input k of voices v, v+1 ...: in rows, one load from the row of a wired source or
// the one word every voice reads; else each voice through its own pointer.
template <class W = Four> inline typename W::F input(const Words& r, int32_t k, int32_t v) {
    using F = typename W::F;
    if (r.rows) {
        const float* first = r.inputs[k * r.stride];
        return (r.sharedInputs >> k & 1) ? splat<F>(*first) : load<F>(first + v);
    }
    float* const* p = &r.inputs[k * r.stride + v];
    if constexpr (W::n == 4)
        return F{*p[0], *p[1], *p[2], *p[3]};
    else
        return F{*p[0], *p[1], *p[2], *p[3], *p[4], *p[5], *p[6], *p[7]};
}

// Per lane, the same results as std::min(a, b) and std::max(a, b), NaN included.
template <typename V> inline V minOf(V a, V b) {
    return b < a ? b : a;
}
template <typename V> inline V maxOf(V a, V b) {
    return a < b ? b : a;
}
// c != 0 ? 1/c : 0, per lane.
template <typename V> inline V safeRecip(V c) {
    return c != 0.0f ? 1.0f / c : V{};
}

} // namespace lanes

// Whether every audio input of the record (of two voices or more) either reads one
// word for all its voices (unwired, or a mono source: its bit in sharedInputs) or
// reads voice v at inputs[k * stride][v]: wired to a source of at least as many
// voices, whose output words lie in a row (the padding lanes then read the source's
// padding words). A source of fewer voices leaves the last voices on the zero source
// and breaks the row.
bool inputsInRows(const KModRun& run);

// A several-voice form is a type L with a member template
//   template <class W> static void step(const lanes::Words&, int32_t v)
// computing voices v .. v + W::n - 1 of one sample, W being lanes::Four or lanes::Eight.

// The loop of the several-voice forms over the voices below the count: eight at a
// time while a step stays inside the stride (Wide), then four at a time.
template <class L, bool Wide> inline void lanesSteps(const lanes::Words& words, int32_t count) {
    int32_t v = 0;
    if constexpr (Wide)
        for (; v < count && v + lanes::Eight::n <= words.stride; v += lanes::Eight::n)
            L::template step<lanes::Eight>(words, v);
    for (; v < count; v += lanes::Four::n)
        L::template step<lanes::Four>(words, v);
}
// Stride is the record's voice stride when known at compile (0: read from the record).
// A known stride makes every state word a fixed offset from one pointer and bounds
// the steps, which removes most of the set-up a call spends before its first step
// (at 16 voices, as much as the two steps themselves).
template <class L, bool Rows, bool Wide, int32_t Stride> inline void lanesLoop() {
    const KModRun& run = *currentRun();
    const int32_t stride = Stride ? Stride : run.voiceStride;
    const int32_t count = run.voiceCount;
    if (Stride && count > Stride) __builtin_unreachable(); // the count fits the stride
    // Every input a row: no test per input.
    if (Rows && run.sharedInputs == 0)
        lanesSteps<L, Wide>({run.state, run.inputs, stride, true, 0}, count);
    else
        lanesSteps<L, Wide>({run.state, run.inputs, stride, Rows, run.sharedInputs}, count);
}

// Both loops have every call inside them inlined (flatten), the step included.
template <class L, bool Rows, int32_t Stride> [[gnu::flatten]] void perLanes() {
    lanesLoop<L, Rows, false, Stride>();
}

// The same loop compiled for AVX2, eight voices per step: the same operations on
// every lane, so the same bits, in fewer instructions.
#if defined(__x86_64__) && defined(__GNUC__)
template <class L, bool Rows, int32_t Stride>
[[gnu::flatten, gnu::target("avx2")]] void perLanesBest() {
    lanesLoop<L, Rows, true, Stride>();
}
#else
template <class L, bool Rows, int32_t Stride> [[gnu::flatten]] void perLanesBest() {
    lanesLoop<L, Rows, false, Stride>();
}
#endif

// The form of L for inputs read in rows or not, of a stride known at compile or not.
template <class L, bool Rows, int32_t Stride> TAudioRoutine lanesRoutine(bool best) {
    return best ? perLanesBest<L, Rows, Stride> : perLanes<L, Rows, Stride>;
}
template <class L, bool Rows> TAudioRoutine lanesRoutine(bool best, int32_t stride) {
    switch (stride) {
    case 8:
        return lanesRoutine<L, Rows, 8>(best);
    case 16:
        return lanesRoutine<L, Rows, 16>(best);
    default:
        return lanesRoutine<L, Rows, 0>(best);
    }
}

// The several-voice form of L for a record: plain or best instructions, inputs read
// in rows or voice by voice, the common strides of 8 and 16 voices known at compile.
template <class L> TAudioRoutine lanesForm(bool best, const KModRun& run) {
    if (rowReads() && inputsInRows(run)) return lanesRoutine<L, true>(best, run.voiceStride);
    return lanesRoutine<L, false>(best, run.voiceStride);
}

// The audio routine for a record, chosen at compile and again whenever its inputs
// are rewired: a one-voice record runs Step once without a loop; a record of several
// voices runs Lanes (when given and chosen) several voices per step, else Step for
// every voice.
template <TVoiceStep Step, class Lanes = void> TAudioRoutine chooseVoiceForm(const KModRun& run) {
    if (run.voiceCount == 1 && run.voiceStride == kVoiceLanes) return oneVoice<Step>;
    if constexpr (!std::is_void_v<Lanes>) {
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
