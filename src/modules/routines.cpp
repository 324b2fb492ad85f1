/*
 * Indexes routine bindings by group and type number, and event routines by id, gathered from the
 * routine families. The first call to index() fills the tables from kBuiltInFamilies, and
 * addRoutineFamily adds more afterwards. A later binding for the same group and type, or a later
 * routine for the same event id, replaces the earlier one. Lookups out of range, or of numbers no
 * family registered, return null.
 */
#include "modules/routines.h"

#include <cstddef>
#include <vector>

extern const KRoutineFamily kFilterFamily;
extern const KRoutineFamily kOscillatorFamily;
extern const KRoutineFamily kPulseOscillatorFamily;
extern const KRoutineFamily kPatternOscillatorFamily;
extern const KRoutineFamily kEnvelopeFamily;
extern const KRoutineFamily kControlSourceFamily;
extern const KRoutineFamily kMixingFamily;
extern const KRoutineFamily kShaperFamily;
extern const KRoutineFamily kFollowerFamily;
extern const KRoutineFamily kDelayFamily;
extern const KRoutineFamily kMidiSourceFamily;
extern const KRoutineFamily kEventLogicFamily;
extern const KRoutineFamily kMidiOutFamily;
extern const KRoutineFamily kEventTimingFamily;
extern const KRoutineFamily kSequencerFamily;
extern const KRoutineFamily kClockFamily;
extern const KRoutineFamily kSamplePlayerFamily;
extern const KRoutineFamily kPanelControlFamily;
extern const KRoutineFamily kDisplayFamily;

namespace {

// One line per family file, in any order. Each family file defines its
// KRoutineFamily and declares it here.
const KRoutineFamily* const kBuiltInFamilies[] = {
    &kFilterFamily,       &kOscillatorFamily,    &kPulseOscillatorFamily, &kPatternOscillatorFamily,
    &kEnvelopeFamily,     &kControlSourceFamily, &kMixingFamily,          &kShaperFamily,
    &kFollowerFamily,     &kDelayFamily,         &kMidiSourceFamily,      &kEventLogicFamily,
    &kEventTimingFamily,  &kMidiOutFamily,       &kSequencerFamily,       &kClockFamily,
    &kSamplePlayerFamily, &kPanelControlFamily,  &kDisplayFamily,
};

// Put at event id 0 by build, so that id always resolves to a routine that ignores its call.
void doNothing(KModRun*, int32_t, float) {}

struct TRoutineIndex {
    // Dense per group: index = type number.
    std::vector<const KRoutineBinding*> byType[10];
    TEventRoutine events[kEventRoutineCount] = {};
    bool built = false;

    void add(const KRoutineFamily& f) {
        for (int32_t i = 0; i < f.bindingCount; ++i) {
            const KRoutineBinding& b = f.bindings[i];
            if (b.group < 0 || b.group >= 10 || b.type < 0) continue;
            std::vector<const KRoutineBinding*>& v = byType[b.group];
            // Grows the group's vector with null gaps: a lone type 197 makes 198 slots, and slots
            // 0 to 196 stay null.
            if (static_cast<std::size_t>(b.type) >= v.size()) v.resize(b.type + 1, nullptr);
            v[b.type] = &b;
        }
        for (int32_t i = 0; i < f.eventCount; ++i) {
            const KEventBinding& e = f.events[i];
            // Ids below 3 are never set by a family: id 0 keeps doNothing, and ids 1 and 2 stay
            // null.
            if (e.id >= 3 && e.id < kEventRoutineCount) events[e.id] = e.routine;
        }
    }

    void build() {
        if (built) return;
        // Set before the families are added, so any later call returns at once.
        built = true;
        events[0] = doNothing;
        for (const KRoutineFamily* f : kBuiltInFamilies)
            if (f) add(*f);
    }
};

TRoutineIndex& index() {
    // Built on the first call, so the built-in families go in before any lookup or
    // addRoutineFamily runs.
    static TRoutineIndex idx;
    idx.build();
    return idx;
}

} // namespace

const KRoutineBinding* findRoutines(int32_t group, int32_t type) {
    // Same bounds as add, so no stored binding can fall outside this check.
    if (group < 0 || group >= 10 || type < 0) return nullptr;
    const std::vector<const KRoutineBinding*>& v = index().byType[group];
    return static_cast<std::size_t>(type) < v.size() ? v[type] : nullptr;
}

TEventRoutine eventRoutine(int32_t id) {
    if (id < 0 || id >= kEventRoutineCount) return nullptr;
    return index().events[id];
}

TAudioRoutine audioRoutineFor(const KRoutineBinding& binding, const KModRun& run) {
    // A chooser, when present, decides per run and overrides the fixed audio routine.
    return binding.chooseAudio ? binding.chooseAudio(run) : binding.audio;
}

void addRoutineFamily(const KRoutineFamily* family) {
    // Applied after the built-ins, so its duplicates win.
    if (family) index().add(*family);
}
