/*
 * Gathers the family constants that each family file defines and registers every one of them into
 * the engine's routine registry. registerModuleFamilies walks kBuiltInFamilies inside the
 * initializer of a function-local static, so the loop runs on the first call only.
 */
#include "modules/families.h"

#include "engine/routines.h"

// Each declaration names a constant defined with external linkage in its own family file; a family
// listed here but defined nowhere fails at link time, not at run time.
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
extern const KRoutineFamily kTapedeckFamily;
extern const KRoutineFamily kResynthFamily;
extern const KRoutineFamily kBeatLoopFamily;
extern const KRoutineFamily kGrainDelayFamily;

namespace {

// One line per family file, in any order. Each family file defines its
// KRoutineFamily and declares it here.
const KRoutineFamily* const kBuiltInFamilies[] = {
    &kFilterFamily,       &kOscillatorFamily,    &kPulseOscillatorFamily, &kPatternOscillatorFamily,
    &kEnvelopeFamily,     &kControlSourceFamily, &kMixingFamily,          &kShaperFamily,
    &kFollowerFamily,     &kDelayFamily,         &kMidiSourceFamily,      &kEventLogicFamily,
    &kEventTimingFamily,  &kMidiOutFamily,       &kSequencerFamily,       &kClockFamily,
    &kSamplePlayerFamily, &kPanelControlFamily,  &kDisplayFamily,         &kTapedeckFamily,
    &kResynthFamily,      &kBeatLoopFamily,      &kGrainDelayFamily,
};

} // namespace

void registerModuleFamilies() {
    // C++ initializes a function-local static exactly once, even when first calls race, so the
    // registry never receives a family twice.
    static const bool registered = [] {
        for (const KRoutineFamily* f : kBuiltInFamilies)
            registerRoutineFamily(f);
        // The value is never read; it only gives the static something to hold.
        return true;
    }();
    (void)registered;
}
