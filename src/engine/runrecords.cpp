/*
 * Allocates runtime records as single heap blocks, keeps every live record on a doubly linked
 * chain in compile order, and strips other records' references to one that is going away.
 * allocateRun lays out the record, its input pointers, state words and event-target tables in one
 * block, which freeRun releases with one call. linkRun and unlinkRun maintain the chain that
 * firstRun exposes, through the file-level head and tail. purgeReferencesTo walks that chain, so
 * it reaches only linked records.
 */
#include "engine/runrecords.h"

#include <cstddef>
#include <new>

#include "base/heap.h"
#include "engine/lists.h"
#include "mod/modtype.h"
#include "mod/smodul.h"

namespace {

KModRun* gFirstRun = nullptr;
KModRun* gLastRun = nullptr;

constexpr std::size_t kRunAlign = alignof(std::max_align_t);

// Rounds n up to a multiple of a: alignUp(13, 8) = 16, and alignUp(16, 8) = 16.
std::size_t alignUp(std::size_t n, std::size_t a) {
    return (n + a - 1) / a * a;
}

// True when p addresses one of run's state words, that is, lies within its stateCount times
// voiceStride words.
bool pointsInto(const float* p, const KModRun* run) {
    const auto* w = reinterpret_cast<const TWord*>(p);
    return w >= run->state && w < run->state + run->stateCount * run->voiceStride;
}

} // namespace

KModRun* allocateRun(int32_t voices, int32_t inputs, int32_t words, int32_t eventOuts) {
    // Voice count rounded up to a multiple of kVoiceLanes: 5 voices give stride 8, and 4 give 4.
    const int32_t stride = (voices + kVoiceLanes - 1) / kVoiceLanes * kVoiceLanes;
    std::size_t off = alignUp(sizeof(KModRun), kRunAlign);
    const std::size_t inputsOff = off;
    off = alignUp(off + sizeof(float*) * inputs * stride, kRunAlign);
    const std::size_t stateOff = off;
    off = alignUp(off + sizeof(TWord) * words * stride, kRunAlign);
    const std::size_t countOff = off;
    // The tables that follow hold pointers, so the count array's end is padded to pointer
    // alignment. The routine and target stores then follow without more padding.
    off = alignUp(off + sizeof(int32_t) * eventOuts, alignof(void*));
    const std::size_t routineTabOff = off;
    off += sizeof(TEventRoutine*) * eventOuts;
    const std::size_t targetTabOff = off;
    off += sizeof(KModRun**) * eventOuts;
    const std::size_t routinesOff = off;
    // Each event output owns a fixed run of kMaxEventTargets routine slots and target slots. The
    // per-output tables set up below point into these runs.
    off += sizeof(TEventRoutine) * kMaxEventTargets * eventOuts;
    const std::size_t targetsOff = off;
    off += sizeof(KModRun*) * kMaxEventTargets * eventOuts;

    // The engine heap hands out zeroed blocks aligned for any type; it raises the
    // memory message when it has none.
    char* base = static_cast<char*>(engineHeap().alloc(off));
    // Placement new on the block, which is why freeRun calls the destructor and frees the block
    // instead of using delete.
    KModRun* run = new (base) KModRun{};
    run->voiceCount = voices;
    run->voiceStride = stride;
    run->inputCount = inputs;
    run->stateCount = words;
    run->eventOutputCount = eventOuts;
    run->inputs = reinterpret_cast<float**>(base + inputsOff);
    run->state = reinterpret_cast<TWord*>(base + stateOff);
    run->eventTargetCount = reinterpret_cast<int32_t*>(base + countOff);
    run->eventTargetRoutines = reinterpret_cast<TEventRoutine**>(base + routineTabOff);
    run->eventTargets = reinterpret_cast<KModRun***>(base + targetTabOff);
    // Every input pointer starts on the shared zero source, so an unwired input reads zero without
    // any check.
    for (int32_t i = 0; i < inputs * stride; ++i)
        run->inputs[i] = &gConsts.zeroSource;
    for (int32_t i = 0; i < words * stride; ++i)
        run->state[i].f = 0.0f;
    auto* routineStore = reinterpret_cast<TEventRoutine*>(base + routinesOff);
    auto* targetStore = reinterpret_cast<KModRun**>(base + targetsOff);
    for (int32_t k = 0; k < eventOuts; ++k) {
        run->eventTargetCount[k] = 0;
        // Output k's slots start at k times kMaxEventTargets within each store.
        run->eventTargetRoutines[k] = routineStore + k * kMaxEventTargets;
        run->eventTargets[k] = targetStore + k * kMaxEventTargets;
    }
    return run;
}

void freeRun(KModRun* run) {
    run->~KModRun();
    engineHeap().free(run);
}

void linkRun(KModRun* run) {
    run->prevRun = gLastRun;
    run->nextRun = nullptr;
    (gLastRun ? gLastRun->nextRun : gFirstRun) = run;
    gLastRun = run;
}

void unlinkRun(KModRun* run) {
    (run->prevRun ? run->prevRun->nextRun : gFirstRun) = run->nextRun;
    (run->nextRun ? run->nextRun->prevRun : gLastRun) = run->prevRun;
    run->prevRun = run->nextRun = nullptr;
}

KModRun* firstRun() {
    return gFirstRun;
}

void purgeReferencesTo(const KModRun* gone) {
    for (KModRun* r = gFirstRun; r; r = r->nextRun) {
        if (r == gone) continue;
        bool rewired = false;
        // Input pointers into the gone record's state go back to the zero source. The record's
        // audio routine is then chosen again, since its inputs changed.
        for (int32_t i = 0; i < r->inputCount * r->voiceStride; ++i)
            if (pointsInto(r->inputs[i], gone)) {
                r->inputs[i] = &gConsts.zeroSource;
                rewired = true;
            }
        if (rewired) chooseAudioRoutineAgain(*r);
        for (int32_t k = 0; k < r->eventOutputCount; ++k) {
            // Targets naming the gone record are compacted out of each event output's list; the
            // other targets keep their order.
            int32_t n = 0;
            for (int32_t i = 0; i < r->eventTargetCount[k]; ++i) {
                if (r->eventTargets[k][i] == gone) continue;
                r->eventTargets[k][n] = r->eventTargets[k][i];
                r->eventTargetRoutines[k][n] = r->eventTargetRoutines[k][i];
                ++n;
            }
            r->eventTargetCount[k] = n;
        }
    }
}

bool holdsPosition(const KSModul& module) {
    return module.group == kGroupSource || module.group == kGroupSwitch;
}
