/*
 * Holds the initial-value depth and answers, for a target record and routine, whether any event
 * output that feeds the target's module still lists that exact pair among its targets.
 */
#include "engine/initialvalues.h"

#include "engine/modrun.h"
#include "mod/ports.h"
#include "mod/smodul.h"

int32_t gInitialValuesDepth = 0;

bool deliveredByWire(const KModRun* target, TEventRoutine routine) {
    const KSModul* m = target->module;
    if (!m) return false;
    for (int32_t i = 0; i < m->inCount(); ++i) {
        const KInPort& in = *m->in(i);
        if (!in.isEvent()) continue;
        for (int32_t s = 0; s < in.sourceCount(); ++s) {
            const KOutPort* out = in.source(s);
            const KModRun* src = out ? out->owner->run : nullptr;
            // Outputs without a compiled owner, or with an index outside the owner's event
            // outputs, are skipped because they have no target list to search.
            if (!src || out->index < 0 || out->index >= src->eventOutputCount) continue;
            const int32_t k = out->index;
            for (int32_t t = 0; t < src->eventTargetCount[k]; ++t)
                if (src->eventTargets[k][t] == target && src->eventTargetRoutines[k][t] == routine)
                    return true;
        }
    }
    return false;
}
