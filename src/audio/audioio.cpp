#include "audio/audioio.h"

#include "audio/sampleconv.h"
#include "base/settings.h"
#include "base/shared.h"
#include "engine/handover.h"
#include "engine/lists.h"
#include "mod/ensemble.h"
#include "mod/nodemap.h"
#include "mod/smodul.h"
#include "modules/families.h"
#include "modules/playerrun.h"

namespace {
IAudioInOut* gCurrentPort = nullptr;
} // namespace

IAudioInOut* currentAudioPort() {
    return gCurrentPort;
}

TAudioInOut::TAudioInOut(KEnsemble* ensemble) : m_ensemble(ensemble) {
    setMaxUsage(TSettings::readNumber("MaxUsage", 95));
    gCurrentPort = this;
    setModTypePort(this);
    clearLastOutput(); // the stream is shared by every port; this one wrote nothing yet
    registerModuleFamilies();
    // Tables are built by TEngine; the clock starts stopped at 120 beats per minute.
    setTempo(120.0f);
    applySampleRate(gSampleRate.value() > 0.0f ? gSampleRate.value() * factor()
                                               : 44100.0f * factor());
    // Slot without a name, not called now.
    gSampleRateFactor.subscribe(this, &TAudioInOut::factorChanged);
}

TAudioInOut::~TAudioInOut() {
    gSampleRateFactor.detach(this);
    TSettings::writeNumber("MaxUsage", maxUsage());
    if (gCurrentPort == this) {
        gCurrentPort = nullptr;
        setModTypePort(nullptr);
    }
}

int TAudioInOut::audioListIndexOf(const KSModul& module) const {
    return audioEntryOf(module.run);
}

float TAudioInOut::factor() const {
    const float f = gSampleRateFactor.value();
    return f > 0.0f ? f : 1.0f;
}

void TAudioInOut::start() {
    // The level accumulators are process-wide and reading them takes their peaks:
    // a port starts from none, whatever an earlier port left behind.
    for (int32_t c = 0; c < 2; ++c) {
        inputPeak(c);
        outputPeak(c);
    }
    // The engine's own state first: once openHook() returns, the device's thread may
    // already be computing blocks.
    m_measuringAtStart = measuringFlag();
    setSampleCount(0);
    openHook();
    m_running = true;
    if (m_suspendCount > 0) pauseHook();
    engineInbox().setAudioRunning(runsBlocks());
    gSampleRate.notifyAllExcept();
}

void TAudioInOut::stop() {
    if (m_suspendCount > 0) resumeHook();
    m_running = false;
    closeHook();
    engineInbox().setAudioRunning(false);
    setMeasuringFlag(m_measuringAtStart);
    clearOverloadFlag();
}

void TAudioInOut::suspend() {
    if (m_suspendCount == 0 && m_running) pauseHook();
    ++m_suspendCount;
}

void TAudioInOut::resume() {
    if (m_suspendCount == 0) return; // an unmatched resume changes nothing
    if (--m_suspendCount == 0 && m_running) {
        clearUsageOverload();
        resumeHook();
    }
}

const KModType* TAudioInOut::inputModuleType() const {
    return audioInModType();
}

const KModType* TAudioInOut::outputModuleType() const {
    return audioOutModType(maxAvailableOutputChannels());
}

void TAudioInOut::setModuleRoutine(KSModul* module, TAudioRoutine routine) {
    if (module) replaceAudioRoutine(*module, routine);
}

void TAudioInOut::compileModule(KSModul* module) {
    if (module) TEngine::compileModule(*module);
}

void TAudioInOut::removeModule(KSModul* module) {
    if (module) TEngine::removeModule(*module);
}

void TAudioInOut::release() {
    const char* text = kindText();
    if (text && *text) TSettings::writeText("AudioPort", text);
    gSampleRateFactor.detach(this);
    delete this;
}

float TAudioInOut::inputPeak(int32_t channel) {
    return takeInputPeak(channel);
}

float TAudioInOut::outputPeak(int32_t channel) {
    return takeOutputPeak(channel);
}

void TAudioInOut::computeStreamBlock(const int16_t* in, int32_t inFrames, int16_t* out,
                                     int32_t outFrames, int32_t outStride) {
    const int32_t fi = factorIndex(factor());
    setStreamBlock(in, inFrames, out, outFrames, outStride);
    computeBuffer(outFrames / kFramesPerCycle[fi] * kSamplesPerCycle[fi]);
    finishStreamBlock();
}

TAudioRoutine TAudioInOut::audioInRoutine() const {
    return cardInRoutine(factorIndex(factor()));
}

TAudioRoutine TAudioInOut::audioOutRoutine() const {
    return cardOutRoutine(factorIndex(factor()));
}

void TAudioInOut::outputChannelUsed(int32_t channel, bool used) {
    if (used)
        setOutputUsed(channel);
    else
        clearOutputUsed(channel);
}

float TAudioInOut::audioOutStartValue(int32_t channel) const {
    return lastOutputValue(channel);
}

void TAudioInOut::factorChanged() {
    // The ensemble's Audio In and Out leave the engine while the device reopens for
    // the new rate and come back compiled for it (those muted by the user stay so).
    KSModul* parked[2] = {};
    if (m_ensemble) {
        int32_t n = 0;
        for (KSModul* node : {m_ensemble->audioIn, m_ensemble->audioOut})
            if (node && !node->isMuted()) parked[n++] = node;
        for (KSModul* node : parked)
            if (node) node->setMuted(true);
    }
    suspend();
    factorHook();
    const float rate = gSampleRate.value() > 0.0f ? gSampleRate.value() : 44100.0f;
    applySampleRate(rate * factor());
    {
        TEngineLock lock;
        resetStreamPhases();
        reinstallPortRoutines();
    }
    resume();
    for (KSModul* node : parked)
        if (node) node->setMuted(false);
    if (m_ensemble) {
        // Missing analyses are built first: the bracket below holds the engine lock.
        m_ensemble->forEachNode([](KSModul* m) { buildWantedAnalyses(*m); });
        // Restart the processing state: detach, re-attach and let the sources resend;
        // the sample players take the new rate (under the bracket's engine lock, since
        // the audio thread reads their pitch factors).
        KChangeBracket bracket(m_ensemble);
        m_ensemble->forEachNode([](KSModul* m) {
            if (KNodeSampleMap* owned = m->sampleMap()) {
                owned->map.recomputeAll();
                samplePlayerMapChanged(*m); // the playheads keep their own copies
            }
        });
    }
    resetUsage();
}
