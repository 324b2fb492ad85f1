// Changes to compiled records from the structure side: initial values, resent sources,
// ranges, positions and snapshots.
#include "engine/engine.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "engine/runrecords.h"
#include "mod/instr.h"
#include "mod/ports.h"
#include "mod/smodul.h"

// Delivers 0.0 to each voice of every event input whose number has a routine. This runs inside the
// initial-value scope so routines can drop it. The caller holds the engine lock, and the record
// must have a module.
void TEngine::sendInitial(KModRun& run) {
    TInitialValuesScope initial; // routines that ignore initialisation drop these
    KSModul* m = run.module;
    for (int32_t i = 0; i < m->inCount(); ++i) {
        const KInPort* in = m->in(i);
        if (!in->isEvent()) continue;
        const TEventRoutine routine = eventRoutine(in->index);
        if (!routine) continue;
        for (int32_t v = 0; v < run.voiceCount; ++v)
            routine(&run, v, 0.0f);
    }
}

void TEngine::sendInitialValues(KSModul& module) {
    if (!module.run) return;
    TEngineLock lock;
    sendInitial(*module.run);
}

void TEngine::resendSources(KEnsemble&) {
    TEngineLock lock;
    for (KModRun* r = firstRun(); r; r = r->nextRun) {
        const KRoutineBinding* b = r->routines;
        if (!b) continue;
        // For each record, followChange runs before resend, so a resent value is sent after the
        // record has followed the engine's rate and its settings.
        if (b->followChange) b->followChange(*r);
        if (b->resend) b->resend(*r);
    }
}

void TEngine::rangeChanged(KSModul& module) {
    KModRun* run = module.run;
    if (!run) return;
    TEngineLock lock;
    // Copies the module's range and integer parameters into the record. Source and switch records
    // also take fresh pointers to the module's snapshot and value tables.
    run->paramA = module.minValue;
    run->paramB = module.maxValue;
    run->paramC = module.paramC;
    run->paramD = module.paramD;
    if (holdsPosition(module)) {
        run->snapPositions = module.snapshotTable();
        run->snapValues = module.valueTable();
    }
}

int32_t TEngine::runPosition(const KSModul& module) {
    // A module without a compiled record reads position 0 and ignores a set.
    return module.run ? module.run->position : 0;
}

void TEngine::setRunPosition(KSModul& module, int32_t position) {
    if (module.run) module.run->position = position;
}

void TEngine::recallSnapshot(KInstr& instrument, int32_t snapshot) {
    // Snapshot numbers outside 0..kSnapshots-1 change nothing.
    if (snapshot < 0 || snapshot >= kSnapshots) return;
    TEngineLock lock;
    const KDispatchList& list = instrument.dispatch[kDispatchSnapshot];
    for (int32_t i = 0; i < list.count; ++i) {
        KModRun* r = list.entries[i].run;
        // Records without snapshot tables and switch modules keep their position. Every other
        // dispatch entry jumps to the position its table stores for the snapshot.
        if (!r || !r->snapPositions || (r->module && r->module->isSwitch())) continue;
        r->position = r->snapPositions[snapshot];
    }
}

void TEngine::voicesChanged(KInstr&) {
    // Nothing is kept per instrument: every record is rebuilt with the new count.
}
