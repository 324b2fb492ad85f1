// Compile and remove: a module's runtime record into and out of the processing lists.
#include "base/message.h"
#include "engine/controlmoves.h"
#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "engine/runrecords.h"
#include "mod/instr.h"
#include "mod/modtype.h"
#include "mod/smodul.h"

namespace {

int32_t voicesOf(const KSModul& m) {
    if (m.mono || !m.instr()) return 1;
    return m.instr()->voices();
}

// The record of a module, filled from it but in no list yet: private to the caller, so
// it needs no lock. Raises the memory message when the engine heap has no room.
KModRun* buildRun(KSModul& module) {
    KModRun* run =
        allocateRun(voicesOf(module), module.inputPointers, module.stateWords, module.eventOutputs);
    run->module = &module;
    run->paramA = module.minValue;
    run->paramB = module.maxValue;
    run->paramC = module.paramC;
    run->paramD = module.paramD;
    run->routines = findRoutines(module.group, module.type);
    if (holdsPosition(module)) {
        run->position = module.currentPosition();
        run->snapPositions = module.snapshotTable();
        run->snapValues = module.valueTable();
        run->sourceFlag = 0;
    }
    return run;
}

// A source or switch joins its instrument's dispatch lists. A full list leaves the
// module compiled but deaf to MIDI; the rest of the structure still compiles.
void registerWithInstrument(KSModul& module, KModRun& run) {
    if (!holdsPosition(module) || !module.instr()) return;
    try {
        registerDispatch(*module.instr(), run);
    } catch (const TError&) {
        showCurrentError();
    }
}

// The source or switch leaves its instrument's dispatch lists and keeps its position.
void unregisterFromInstrument(KSModul& module, KModRun& run) {
    if (!holdsPosition(module)) return;
    forgetDeferredSwitchMove(module);
    module.storePosition(run.position);
    if (module.instr()) module.instr()->removeDispatch(&run);
}

} // namespace

// The port stands still while an Audio In enters or leaves the lists.
class TEngine::TAudioInSuspension {
  public:
    TAudioInSuspension(TEngine& engine, const KSModul& module)
        : m_engine(module.isAudioIn() ? &engine : nullptr) {
        if (m_engine) m_engine->suspendForAudioIn();
    }
    ~TAudioInSuspension() {
        if (m_engine) m_engine->resumeForAudioIn();
    }
    TAudioInSuspension(const TAudioInSuspension&) = delete;
    TAudioInSuspension& operator=(const TAudioInSuspension&) = delete;

  private:
    TEngine* m_engine;
};

void TEngine::compileModule(KSModul& module) {
    if (module.run || !module.isProcessing()) return;
    const TAudioInSuspension suspension(*this, module);
    KModRun* run = buildRun(module);
    TEngineLock lock;
    const TAudioRoutine audio = firstAudioRoutine(*run);
    if (audio && !insertAudioEntry(run, audio)) {
        // No room: the module is muted instead of being computed.
        module.flags |= kModMute;
        freeRun(run);
        return;
    }
    countPortModule(module, 1);
    appendTickEntries(run);
    setAudioOutStartValues(*run);
    linkRun(run);
    module.run = run;
    if (run->routines && run->routines->init) run->routines->init(*run);
    registerWithInstrument(module, *run);
}

void TEngine::removeModule(KSModul& module) {
    KModRun* run = module.run;
    if (!run) return;
    const TAudioInSuspension suspension(*this, module);
    TEngineLock lock;
    removeListEntries(run);
    unregisterClockListener(run);
    if (run->routines && run->routines->leave) run->routines->leave(*run);
    purgeReferencesTo(run);
    unlinkRun(run);
    module.run = nullptr;
    module.minValue = run->paramA;
    module.maxValue = run->paramB;
    module.paramC = run->paramC;
    module.paramD = run->paramD;
    unregisterFromInstrument(module, *run);
    countPortModule(module, -1);
    freeRun(run);
}

TAudioRoutine TEngine::firstAudioRoutine(KModRun& run) {
    const KSModul& m = *run.module;
    if (m.isAudioIn()) return audioInRoutine();
    if (m.isAudioOut()) return audioOutRoutine();
    if (!run.routines || m.group != kGroupBasic) return nullptr;
    noteSharedInputs(run);
    return audioRoutineFor(*run.routines, run);
}

void TEngine::countPortModule(const KSModul& module, int32_t step) {
    if (module.isAudioIn()) m_audioInCount += step;
    if (module.isAudioOut()) m_audioOutCount += step;
}

void TEngine::setAudioOutStartValues(KModRun& run) {
    const KSModul& m = *run.module;
    if (!m.isAudioOut() || gConsts.sampleRate >= kDeviceRate) return;
    const int32_t channels = m.inCount() - 2;
    const int32_t limit = outputChannels() < channels ? outputChannels() : channels;
    for (int32_t c = 0; c < limit; ++c)
        for (int32_t w = 3 * c + 1; w <= 3 * c + 3 && w < run.stateCount; ++w)
            run.out(0, w) = audioOutStartValue(c);
}
