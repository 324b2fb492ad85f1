// Entries of the four processing lists and the audio routine each entry runs.
#include "engine/engine.h"
#include "engine/enginelock.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/modtype.h"
#include "mod/smodul.h"

namespace {

// Compacts in place: entries of other records slide down over removed ones, so their order is
// kept. For example, removing A from A, B, A, C leaves B, C with count 2.
template <class List> void removeEntries(List& list, const KModRun* run) {
    int32_t n = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.run[i] == run) continue;
        list.run[n] = list.run[i];
        list.routine[n] = list.routine[i];
        ++n;
    }
    list.count = n;
}

template <int32_t Capacity>
void appendEntry(KTickList<Capacity>& list, TTickRoutine routine, KModRun* run) {
    // A null routine or a full list adds nothing, and the caller is not told.
    if (!routine || list.count >= Capacity) return;
    list.routine[list.count] = routine;
    list.run[list.count] = run;
    ++list.count;
}

// True when the audio list's last entry belongs to an Audio Out module; a last entry whose record
// has no module counts as not.
bool lastEntryIsAudioOut() {
    const KAudioList& a = gAudioList;
    return a.count > 0 && a.run[a.count - 1]->module && a.run[a.count - 1]->module->isAudioOut();
}

} // namespace

bool insertAudioEntry(KModRun* run, TAudioRoutine routine) {
    KAudioList& a = gAudioList;
    if (a.count >= kAudioListUsable) return false;
    const KSModul& m = *run->module;
    int32_t p = a.count;
    // Example: with entries In, X, Out (count 3), a plain module Y gets p = 2 and the list becomes
    // In, X, Y, Out. An Audio In goes to slot 0 and an Audio Out to the end.
    if (m.isAudioIn())
        p = 0;
    else if (!m.isAudioOut() && lastEntryIsAudioOut())
        p = a.count - 1;
    // Shifting from the top down moves each entry up one slot before its old slot is overwritten.
    // Index count stays within capacity because count is below kAudioListUsable here.
    for (int32_t i = a.count; i > p; --i) {
        a.routine[i] = a.routine[i - 1];
        a.run[i] = a.run[i - 1];
    }
    a.routine[p] = routine;
    a.run[p] = run;
    ++a.count;
    return true;
}

void appendTickEntries(KModRun* run) {
    const KRoutineBinding* b = run->routines;
    if (!b) return;
    appendEntry(gControlList, b->control, run);
    appendEntry(gClockList, b->clock, run);
    appendEntry(gRefreshList, b->refresh, run);
}

int32_t audioEntryOf(const KModRun* run) {
    if (!run) return -1;
    TEngineLock lock; // compile and remove move the entries
    for (int32_t i = 0; i < gAudioList.count; ++i)
        if (gAudioList.run[i] == run) return i;
    return -1;
}

void removeListEntries(const KModRun* run) {
    removeEntries(gAudioList, run);
    removeEntries(gControlList, run);
    removeEntries(gClockList, run);
    removeEntries(gRefreshList, run);
}

void setAudioRoutineOf(const KModRun* run, TAudioRoutine routine) {
    for (int32_t i = 0; i < gAudioList.count; ++i)
        if (gAudioList.run[i] == run) gAudioList.routine[i] = routine;
}

void noteSharedInputs(KModRun& run) {
    uint32_t shared = 0;
    // Bit k is set when every voice's pointer for input k equals voice 0's. A one-voice record
    // therefore marks every described input as shared.
    for (int32_t k = 0; k < run.inputCount && k < kMaxSharedInputs; ++k) {
        float* const* p = &run.inputs[k * run.voiceStride];
        bool one = true;
        for (int32_t v = 1; v < run.voiceCount && one; ++v)
            one = p[v] == p[0];
        if (one) shared |= 1u << k;
    }
    run.sharedInputs = shared;
}

void chooseAudioRoutineAgain(KModRun& run) {
    noteSharedInputs(run);
    const KSModul* m = run.module;
    // Only basic-group modules with a chooser get a new routine. Audio In and Audio Out keep their
    // port routines, and a null answer keeps the current routine.
    if (!run.routines || !run.routines->chooseAudio || !m || m->group != kGroupBasic ||
        m->isAudioIn() || m->isAudioOut())
        return;
    const TAudioRoutine routine = run.routines->chooseAudio(run);
    if (routine) setAudioRoutineOf(&run, routine);
}

void TEngine::replaceAudioRoutine(KSModul& module, TAudioRoutine routine) {
    if (!module.run || !routine) return;
    TEngineLock lock;
    setAudioRoutineOf(module.run, routine);
}

void TEngine::reinstallPortRoutines() {
    TEngineLock lock;
    for (int32_t i = 0; i < gAudioList.count; ++i) {
        KSModul* m = gAudioList.run[i]->module;
        if (!m) continue;
        // Only Audio In and Audio Out entries are rewritten, each with the routine the port
        // functions return now; every other entry is left as it is.
        if (m->isAudioIn())
            gAudioList.routine[i] = audioInRoutine();
        else if (m->isAudioOut())
            gAudioList.routine[i] = audioOutRoutine();
    }
}
