/*
 * Implements the helpers the sample-playing families share. Per-run data is kept as an address
 * split over two state words of voice 0. Input values become keys, and the module's sample map and
 * its entries are looked up. After a map change, wanted analyses are built first, then the routine
 * is swapped and the per-run data notified under the engine lock.
 */
#include "modules/playerrun.h"

#include "engine/enginelock.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/nodemap.h"
#include "mod/smodul.h"
#include "modules/delays.h"

void setSampleRun(KModRun& run, TSampleRun* data) {
    // The low half goes to word 4 and the high half to word 5; sampleRunOf joins them in this
    // layout.
    const uint64_t a = reinterpret_cast<uintptr_t>(data);
    run.state[4 * run.voiceStride].u = static_cast<uint32_t>(a);
    run.state[5 * run.voiceStride].u = static_cast<uint32_t>(a >> 32);
}

void deleteSampleRun(KModRun& run) {
    // Clearing the words after the delete leaves null, so a second call deletes nothing.
    delete sampleRunOf(run);
    setSampleRun(run, nullptr);
}

int32_t keyOf(float value) {
    // The negated test sends NaN and every value up to 0 to key 0; 63.9 truncates to 63.
    if (!(value > 0.0f)) return 0;
    if (value >= 127.0f) return 127;
    return static_cast<int32_t>(value);
}

const TAudioFileMap* mapOf(const KModRun& run) {
    const KNodeSampleMap* owned = run.module ? run.module->sampleMap() : nullptr;
    return owned ? &owned->map : nullptr;
}

const TAudioFileMapEntry* entryForKey(const KModRun& run, int32_t key) {
    const TAudioFileMap* map = mapOf(run);
    return map ? map->entryForKey(key) : nullptr;
}

int32_t qualityOf(const KModRun& run) {
    const int32_t q = run.module ? interpolationQuality(*run.module) : 0;
    // Capping at 2 keeps the result a valid index into the three-entry routine tables of the
    // choosers.
    return q > 2 ? 2 : q;
}

bool stereoMapOf(const KModRun& run) {
    const TAudioFileMap* map = mapOf(run);
    return map && map->noStereo == 0 && map->anyStereo();
}

void buildWantedAnalyses(const KSModul& module) {
    const KNodeSampleMap* owned = module.sampleMap();
    if (!owned || !owned->wantsAnalysis()) return;
    for (TAudioFileMapEntry* e : owned->map.entries())
        if (e->values.informed) e->sample().analysisWanted();
}

void samplePlayerMapChanged(KSModul& module) {
    // Also for a module that is not compiled now: the analysed-file question comes
    // when the map changes, not later under the engine lock.
    buildWantedAnalyses(module);
    KModRun* run = module.run;
    if (!run || !run->routines) return;
    TEngineLock lock;
    // When audioRoutineFor gives no routine, the current one stays.
    if (const TAudioRoutine routine = audioRoutineFor(*run->routines, *run))
        setAudioRoutineOf(run, routine);
    if (TSampleRun* data = sampleRunOf(*run)) data->mapChanged(*run);
}
