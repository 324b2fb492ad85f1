// The engine's initial-value phase, as event routines see it.
//
// While the engine resets modules or distributes initial values (0.0 to every event
// input after a compile, a detach or a voice reset), some event routines must drop
// what they receive: a divider must not count, a timer must not measure, a voice
// selector must not take a gate-off for real. The engine brackets those deliveries
// with a TInitialValuesScope; the routines ask initialValuesPhase().
//
// Thread: set and read under the engine lock only, so a plain counter suffices.
#pragma once

#include <cstdint>

#include "engine/routinetypes.h"

extern int32_t gInitialValuesDepth;

inline bool initialValuesPhase() {
    return gInitialValuesDepth > 0;
}

// Marks the initial-value phase for its lifetime (nests).
class TInitialValuesScope {
  public:
    TInitialValuesScope() { ++gInitialValuesDepth; }
    ~TInitialValuesScope() { --gInitialValuesDepth; }
    TInitialValuesScope(const TInitialValuesScope&) = delete;
    TInitialValuesScope& operator=(const TInitialValuesScope&) = delete;
};

// Whether an output that feeds the target's module delivers to `routine` of the target
// now. The engine takes an input off every such target list before it hands the input
// its own 0.0, so during the initial-value phase a true answer means that what arrives
// is an upstream module's result. Engine lock held; walks the module's traced sources,
// so it is meant for the phase, not for every event.
bool deliveredByWire(const KModRun* target, TEventRoutine routine);
