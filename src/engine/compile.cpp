// Compile and remove: building runtime records and their list entries.
#include <cstddef>
#include <new>

#include "base/heap.h"

#include "base/message.h"
#include "engine/controlmoves.h"
#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/instr.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"

namespace {

KModRun* gFirstRun = nullptr; // every live record, for purging references at remove
KModRun* gLastRun = nullptr;

constexpr std::size_t kRunAlign = alignof(std::max_align_t);

std::size_t alignUp(std::size_t n, std::size_t a) {
    return (n + a - 1) / a * a;
}

// One block holds the record and all its arrays, so a remove is one free.
KModRun* allocateRun(int32_t voices, int32_t inputs, int32_t words, int32_t eventOuts) {
    const int32_t stride = (voices + kVoiceLanes - 1) / kVoiceLanes * kVoiceLanes;
    std::size_t off = alignUp(sizeof(KModRun), kRunAlign);
    const std::size_t inputsOff = off;
    off = alignUp(off + sizeof(float*) * inputs * stride, kRunAlign);
    const std::size_t stateOff = off;
    off = alignUp(off + sizeof(TWord) * words * stride, kRunAlign);
    const std::size_t countOff = off;
    off = alignUp(off + sizeof(int32_t) * eventOuts, alignof(void*));
    const std::size_t routineTabOff = off;
    off += sizeof(TEventRoutine*) * eventOuts;
    const std::size_t targetTabOff = off;
    off += sizeof(KModRun**) * eventOuts;
    const std::size_t routinesOff = off;
    off += sizeof(TEventRoutine) * kMaxEventTargets * eventOuts;
    const std::size_t targetsOff = off;
    off += sizeof(KModRun*) * kMaxEventTargets * eventOuts;

    // The engine heap hands out zeroed blocks aligned for any type; it raises the
    // memory message when it has none.
    char* base = static_cast<char*>(engineHeap().alloc(off));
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
    for (int32_t i = 0; i < inputs * stride; ++i)
        run->inputs[i] = &gConsts.zeroSource;
    for (int32_t i = 0; i < words * stride; ++i)
        run->state[i].f = 0.0f;
    auto* routineStore = reinterpret_cast<TEventRoutine*>(base + routinesOff);
    auto* targetStore = reinterpret_cast<KModRun**>(base + targetsOff);
    for (int32_t k = 0; k < eventOuts; ++k) {
        run->eventTargetCount[k] = 0;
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

bool pointsInto(const float* p, const KModRun* run) {
    const auto* w = reinterpret_cast<const TWord*>(p);
    return w >= run->state && w < run->state + run->stateCount * run->voiceStride;
}

// No other record may keep an input pointer into, or an event target on, a record
// that goes away (the audio thread would read freed memory).
void purgeReferencesTo(const KModRun* gone) {
    for (KModRun* r = gFirstRun; r; r = r->nextRun) {
        if (r == gone) continue;
        bool rewired = false;
        for (int32_t i = 0; i < r->inputCount * r->voiceStride; ++i)
            if (pointsInto(r->inputs[i], gone)) {
                r->inputs[i] = &gConsts.zeroSource;
                rewired = true;
            }
        if (rewired) chooseAudioRoutineAgain(*r);
        for (int32_t k = 0; k < r->eventOutputCount; ++k) {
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

template <class List, int32_t Capacity>
void appendEntry(List& list, TTickRoutine routine, KModRun* run) {
    if (!routine || list.count >= Capacity) return;
    list.routine[list.count] = routine;
    list.run[list.count] = run;
    ++list.count;
}

bool isSourceOrSwitch(const KSModul& m) {
    return m.group == kGroupSource || m.group == kGroupSwitch;
}

int32_t voicesOf(const KSModul& m) {
    if (m.mono || !m.instr()) return 1;
    return m.instr()->voices();
}

} // namespace

void TEngine::compileModule(KSModul& module) {
    if (module.run || !module.isProcessing()) return;
    const bool audioIn = module.isAudioIn();
    const bool audioOut = module.isAudioOut();
    if (audioOut) ++m_audioOutCount;
    if (audioIn) {
        suspendForAudioIn();
        ++m_audioInCount;
    }
    KModRun* run = nullptr;
    try {
        run = allocateRun(voicesOf(module), module.inputPointers, module.stateWords,
                          module.eventOutputs);
    } catch (...) {
        if (audioOut) --m_audioOutCount;
        if (audioIn) {
            --m_audioInCount;
            resumeForAudioIn();
        }
        throw;
    }
    {
        TEngineLock lock;
        run->module = &module;
        run->paramA = module.minValue;
        run->paramB = module.maxValue;
        run->paramC = module.paramC;
        run->paramD = module.paramD;
        run->routines = findRoutines(module.group, module.type);

        TAudioRoutine audio = nullptr;
        if (audioIn)
            audio = audioInRoutine();
        else if (audioOut)
            audio = audioOutRoutine();
        else if (run->routines && module.group == kGroupBasic) {
            noteSharedInputs(*run);
            audio = audioRoutineFor(*run->routines, *run);
        }

        bool compiled = true;
        if (audio) {
            KAudioList& a = gAudioList;
            if (a.count >= kAudioListUsable) {
                // No room: the module is muted instead of being computed.
                module.flags |= kModMute;
                compiled = false;
            } else {
                int32_t p = a.count;
                if (audioIn) {
                    p = 0;
                } else if (!audioOut && a.count > 0 && a.run[a.count - 1]->module &&
                           a.run[a.count - 1]->module->isAudioOut()) {
                    p = a.count - 1;
                }
                for (int32_t i = a.count; i > p; --i) {
                    a.routine[i] = a.routine[i - 1];
                    a.run[i] = a.run[i - 1];
                }
                a.routine[p] = audio;
                a.run[p] = run;
                ++a.count;
            }
        }
        if (!compiled) {
            freeRun(run);
            if (audioOut) --m_audioOutCount;
            if (audioIn) --m_audioInCount;
        } else {
            if (const KRoutineBinding* b = run->routines) {
                appendEntry<decltype(gControlList), kControlListCapacity>(gControlList, b->control,
                                                                          run);
                appendEntry<decltype(gClockList), kClockListCapacity>(gClockList, b->clock, run);
                appendEntry<decltype(gRefreshList), kRefreshListCapacity>(gRefreshList, b->refresh,
                                                                          run);
            }
            if (isSourceOrSwitch(module)) {
                run->position = module.currentPosition();
                run->snapPositions = module.snapshotTable();
                run->snapValues = module.valueTable();
                run->sourceFlag = 0;
            }
            if (audioOut && gConsts.sampleRate < kDeviceRate) {
                const int32_t channels = module.inCount() - 2;
                const int32_t limit = outputChannels() < channels ? outputChannels() : channels;
                for (int32_t c = 0; c < limit; ++c)
                    for (int32_t w = 3 * c + 1; w <= 3 * c + 3 && w < run->stateCount; ++w)
                        run->out(0, w) = audioOutStartValue(c);
            }
            linkRun(run);
            module.run = run;
            if (run->routines && run->routines->init) run->routines->init(*run);
            if (isSourceOrSwitch(module) && module.instr()) {
                // A full dispatch list leaves the module compiled but deaf to MIDI;
                // the rest of the structure still compiles.
                try {
                    registerDispatch(*module.instr(), *run);
                } catch (const TError&) {
                    showCurrentError();
                }
            }
        }
    }
    if (audioIn) resumeForAudioIn();
}

void TEngine::removeModule(KSModul& module) {
    KModRun* run = module.run;
    if (!run) return;
    const bool audioIn = module.isAudioIn();
    if (audioIn) suspendForAudioIn();
    {
        TEngineLock lock;
        removeEntries(gAudioList, run);
        removeEntries(gControlList, run);
        removeEntries(gClockList, run);
        removeEntries(gRefreshList, run);
        unregisterClockListener(run);
        if (run->routines && run->routines->leave) run->routines->leave(*run);
        purgeReferencesTo(run);
        unlinkRun(run);
        module.run = nullptr;
        module.minValue = run->paramA;
        module.maxValue = run->paramB;
        module.paramC = run->paramC;
        module.paramD = run->paramD;
        if (isSourceOrSwitch(module)) {
            forgetDeferredSwitchMove(module);
            module.storePosition(run->position);
            if (module.instr()) module.instr()->removeDispatch(run);
        }
        if (audioIn) --m_audioInCount;
        if (module.isAudioOut()) --m_audioOutCount;
        freeRun(run);
    }
    if (audioIn) resumeForAudioIn();
}

void TEngine::replaceAudioRoutine(KSModul& module, TAudioRoutine routine) {
    if (!module.run || !routine) return;
    TEngineLock lock;
    setAudioRoutineOf(module.run, routine);
}

void setAudioRoutineOf(const KModRun* run, TAudioRoutine routine) {
    for (int32_t i = 0; i < gAudioList.count; ++i)
        if (gAudioList.run[i] == run) gAudioList.routine[i] = routine;
}

void noteSharedInputs(KModRun& run) {
    uint32_t shared = 0;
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
    if (!run.routines || !run.routines->chooseAudio || !m || m->group != kGroupBasic ||
        m->isAudioIn() || m->isAudioOut())
        return;
    const TAudioRoutine routine = run.routines->chooseAudio(run);
    if (routine) setAudioRoutineOf(&run, routine);
}

void TEngine::reinstallPortRoutines() {
    TEngineLock lock;
    for (int32_t i = 0; i < gAudioList.count; ++i) {
        KSModul* m = gAudioList.run[i]->module;
        if (!m) continue;
        if (m->isAudioIn())
            gAudioList.routine[i] = audioInRoutine();
        else if (m->isAudioOut())
            gAudioList.routine[i] = audioOutRoutine();
    }
}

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
    for (KModRun* r = gFirstRun; r; r = r->nextRun)
        if (r->routines && r->routines->resend) r->routines->resend(*r);
}

void TEngine::rangeChanged(KSModul& module) {
    KModRun* run = module.run;
    if (!run) return;
    TEngineLock lock;
    run->paramA = module.minValue;
    run->paramB = module.maxValue;
    run->paramC = module.paramC;
    run->paramD = module.paramD;
    if (isSourceOrSwitch(module)) {
        run->snapPositions = module.snapshotTable();
        run->snapValues = module.valueTable();
    }
}

int32_t TEngine::runPosition(const KSModul& module) {
    return module.run ? module.run->position : 0;
}

void TEngine::setRunPosition(KSModul& module, int32_t position) {
    if (module.run) module.run->position = position;
}

void TEngine::recallSnapshot(KInstr& instrument, int32_t snapshot) {
    if (snapshot < 0 || snapshot >= kSnapshots) return;
    TEngineLock lock;
    const KDispatchList& list = instrument.dispatch[kDispatchSnapshot];
    for (int32_t i = 0; i < list.count; ++i) {
        KModRun* r = list.entries[i].run;
        if (!r || !r->snapPositions || (r->module && r->module->isSwitch())) continue;
        r->position = r->snapPositions[snapshot];
    }
}

void TEngine::voicesChanged(KInstr&) {
    // Nothing is kept per instrument: every record is rebuilt with the new count.
}
