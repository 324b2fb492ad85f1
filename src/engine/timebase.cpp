// Compute buffer, the countdowns and the tempo clock.
#include <algorithm>

#include "base/monotonic.h"
#include "engine/engine.h"
#include "engine/engineof.h"
#include "engine/eventsend.h"
#include "engine/handover.h"
#include "engine/lists.h"
#include "mod/ensemble.h"
#include "mod/smodul.h"

// The four lists are zero-initialised globals, so every count starts at 0.
KAudioList gAudioList = {};
KTickList<kControlListCapacity> gControlList = {};
KTickList<kClockListCapacity> gClockList = {};
KTickList<kRefreshListCapacity> gRefreshList = {};

namespace {
TEngine* gCurrentEngine = nullptr;
} // namespace

TEngine::TEngine() {
    buildEngineTables();
    // The newest engine becomes the current one; destroying a different engine leaves it current.
    gCurrentEngine = this;
    gConsts.clockRunning = false; // the clock is stopped at start
    // Two back-to-back clock reads measure the cost of one read, which is later subtracted from
    // each measured span.
    const uint64_t a = monotonicNs();
    const uint64_t b = monotonicNs();
    m_readCost = b - a;
}

TEngine::~TEngine() {
    if (gCurrentEngine == this) gCurrentEngine = nullptr;
    delete[] m_entryTime;
}

TEngine* TEngine::current() {
    return gCurrentEngine;
}

TEngine* engineOf(const KSModul& module) {
    return module.ensemble ? engineOf(*module.ensemble) : nullptr;
}

TEngine* engineOf(const KEnsemble& ensemble) {
    // Null when the ensemble's engine is not a TEngine.
    return dynamic_cast<TEngine*>(ensemble.engine());
}

void TEngine::lockEngine() {
    ::lockEngine();
}
void TEngine::unlockEngine() {
    ::unlockEngine();
}

void TEngine::runTickList(int32_t count, TTickRoutine const* routines, KModRun* const* runs) {
    for (int32_t i = 0; i < count; ++i)
        routines[i](runs[i]);
}

void TEngine::computeBuffer(int32_t length) {
    TEngineLock lock;
    if (m_measuring) {
        computeMeasured(length);
    } else {
        computeNormal(length);
    }
    // Once more than 100000 samples have been counted, every block ends with an overload check.
    if (m_sampleCount > 100000) overloadCheck();
}

void TEngine::computeNormal(int32_t length) {
    KEngineConsts& c = gConsts;
    const uint64_t start = monotonicNs();
    TEventInbox& inbox = engineInbox();
    int32_t due = inbox.beginBlock(length);
    // Unless externally synced, the phase gains clockIncrement per sample, and each rise above 1.0
    // gives one tick. After clockStart sets phase 1.0, an increment of 0.3 makes the first sample
    // reach 1.3, tick, and leave 0.3.
    const auto advanceClock = [this, &c] {
        if (m_externalSync) return;
        c.clockPhase += c.clockIncrement;
        if (c.clockPhase > 1.0f) {
            c.clockPhase -= 1.0f;
            ++c.clockTicks;
            clockTick();
        }
    };
    const auto runAudioList = [&c] {
        // The count is read afresh after every entry.
        for (int32_t e = 0; e < gAudioList.count; ++e) {
            // Routines find their entry only through currentEntry, so it must be set before each
            // call.
            c.currentEntry = e;
            gAudioList.routine[e]();
        }
    };
    for (int32_t s = 0; s < length;) {
        // Events due at this sample are applied before the clock and the lists run. applyAt
        // returns the next due sample.
        if (s == due) due = inbox.applyAt(s);
        advanceClock();
        // A countdown of n lets n samples pass, so a list with reload r runs every r + 1 samples.
        if (m_controlCountdown != 0) {
            --m_controlCountdown;
        } else {
            m_controlCountdown = c.controlReload;
            runTickList(gControlList.count, gControlList.routine, gControlList.run);
        }
        if (m_refreshCountdown != 0) {
            --m_refreshCountdown;
        } else {
            m_refreshCountdown = c.refreshReload;
            runTickList(gRefreshList.count, gRefreshList.routine, gRefreshList.run);
        }
        runAudioList();
        ++s;
        // The samples before the next event and the next tick of either list (a
        // countdown of n lets n samples pass untouched) run without those tests.
        // Nothing else changes the countdowns or the next event's sample.
        const int32_t quietEnd =
            std::min({due, length, s + m_controlCountdown, s + m_refreshCountdown});
        // When an event or a tick falls on the next sample, quietEnd equals s and the full loop
        // handles it. Example: at s = 5 with countdowns 10 and 30 and no event due, quietEnd is
        // 15. Samples 5..14 run quietly, the countdowns drop to 0 and 20, and sample 15 runs the
        // control list.
        if (quietEnd <= s) continue;
        m_controlCountdown -= quietEnd - s;
        m_refreshCountdown -= quietEnd - s;
        for (; s < quietEnd; ++s) {
            advanceClock();
            runAudioList();
        }
    }
    inbox.endBlock();
    const uint64_t end = monotonicNs();
    // Time is added to the usage sums only when there is at least one Audio Out; otherwise the
    // output is silenced. A count of 0 restarts the time sum.
    if (m_audioOutCount > 0) {
        if (m_sampleCount == 0) m_measuredTime = 0;
        m_sampleCount += static_cast<uint32_t>(length);
        const uint64_t spent = end - start;
        // The read cost is subtracted, clamped at 0.
        m_measuredTime += spent > m_readCost ? spent - m_readCost : 0;
    } else {
        silenceOutput();
    }
}

void TEngine::computeMeasured(int32_t length) {
    // Events are not sample-accurate here: the block runs module by module.
    TEventInbox& inbox = engineInbox();
    // When any event falls inside the block, the inbox is applied once at the last sample, before
    // any routine runs.
    if (inbox.beginBlock(length) < length) inbox.applyAt(length - 1);
    inbox.endBlock();
    // During an overload the block only silences the output, after the inbox has been drained.
    if (m_overload) {
        silenceOutput();
        return;
    }
    KEngineConsts& c = gConsts;
    const uint64_t start = monotonicNs();
    // Each entry runs the whole block alone, so its own time can be measured; m_entryTime[e]
    // accumulates that time minus the read cost.
    for (int32_t e = 0; e < gAudioList.count; ++e) {
        c.currentEntry = e;
        const TAudioRoutine routine = gAudioList.routine[e];
        const uint64_t t0 = monotonicNs();
        for (int32_t s = 0; s < length; ++s)
            routine();
        const uint64_t spent = monotonicNs() - t0;
        if (m_entryTime) m_entryTime[e] += spent > m_readCost ? spent - m_readCost : 0;
    }
    const uint64_t end = monotonicNs();
    // The output is silenced after every measured block.
    silenceOutput();
    if (m_audioOutCount > 0) {
        if (m_sampleCount == 0) m_measuredTime = 0;
        m_sampleCount += static_cast<uint32_t>(length);
        m_measuredTime += end - start;
    }
}

void TEngine::overloadCheck() {
    // Overload needs real-time running, counted samples, and usage above m_maxUsage. The check
    // then switches to measured mode, saving the previous mode for clearUsageOverload, and
    // restarts the count before calling the handler.
    if (!runsInRealTime() || m_sampleCount == 0 || !(usageTotal() > static_cast<float>(m_maxUsage)))
        return;
    m_overload = true;
    m_savedMeasuring = m_measuring;
    m_measuring = true;
    m_sampleCount = 0;
    if (m_overloadHandler) m_overloadHandler(m_overloadContext);
}

void TEngine::setOverloadHandler(void (*handler)(void*), void* context) {
    TEngineLock lock;
    m_overloadHandler = handler;
    m_overloadContext = context;
}

void TEngine::resetUsage() {
    TEngineLock lock; // the audio thread adds to the counts inside its blocks
    if (m_sampleCount > 15000) overloadCheck();
    m_sampleCount = 0;
    if (m_entryTime)
        for (int32_t i = 0; i < kAudioListCapacity; ++i)
            m_entryTime[i] = 0;
}

bool TEngine::usageOverloaded() {
    TEngineLock lock;
    return m_sampleCount > 0 && usageTotal() > static_cast<float>(m_maxUsage);
}

float TEngine::usageTotal() const {
    TEngineLock lock; // the audio thread adds to the counts inside its blocks
    if (m_sampleCount == 0) return 0.0f;
    const double seconds = static_cast<double>(m_measuredTime) * 1e-9;
    // Usage is compute time as a percentage of the audio time the counted samples represent. For
    // example, 0.5 ms spent on 48 samples at 48000 Hz (1 ms of audio) gives 50.
    return static_cast<float>(seconds / (m_sampleCount / gConsts.sampleRate) * 100.0);
}

float TEngine::usageOfEntry(int32_t entry) const {
    TEngineLock lock;
    if (!m_measuring || m_sampleCount == 0 || !m_entryTime || entry < 0 ||
        entry >= kAudioListCapacity)
        return 0.0f;
    const double seconds = static_cast<double>(m_entryTime[entry]) * 1e-9;
    return static_cast<float>(seconds / (m_sampleCount / gConsts.sampleRate) * 100.0);
}

void TEngine::setUsageMeasuring(bool on) {
    TEngineLock lock;
    if (on) {
        // The per-entry times are allocated on first use and zeroed, and they are freed when
        // measuring stops.
        if (!m_entryTime) m_entryTime = new uint64_t[kAudioListCapacity]();
        resetUsage();
        m_measuring = true;
    } else {
        m_measuring = false;
        delete[] m_entryTime;
        m_entryTime = nullptr;
        resetUsage();
    }
}

void TEngine::clearUsageOverload() {
    TEngineLock lock;
    m_sampleCount = 0;
    if (m_overload) {
        m_measuring = m_savedMeasuring;
        m_overload = false;
    }
}

void TEngine::setControlRate(float cr) {
    TEngineLock lock;
    setEngineControlRate(cr);
}

float TEngine::controlRate() const {
    return gConsts.controlRate;
}

void TEngine::setTempo(float bpm) {
    TEngineLock lock;
    setEngineTempo(bpm);
}

void TEngine::applySampleRate(float fs) {
    TEngineLock lock;
    setEngineSampleRate(fs);
}

bool TEngine::clockRunning() const {
    return gConsts.clockRunning;
}

void TEngine::clockTick() {
    if (!gConsts.clockRunning) return;
    ++gConsts.clockTickCount;
    runTickList(gClockList.count, gClockList.routine, gClockList.run);
}

void TEngine::clockStart() {
    if (gConsts.clockRunning) return;
    for (int32_t i = 0; i < m_listenerCount; ++i) {
        KModRun* r = m_listeners[i];
        // Before the clock starts, each listener with an event output sends its paramA; clockStop
        // sends 0 instead.
        if (r->eventOutputCount > 0) storeAndSend(r, 0, 0, 0, r->paramA);
    }
    KEngineConsts& c = gConsts;
    // Phase 1.0 and ticks -1 make the first advanced sample produce the first tick, counted as
    // tick 0.
    c.clockPhase = 1.0f;
    c.clockTicks = -1;
    setEngineTempo(c.tempo);
    c.clockRunning = true;
    ++c.clockStartCount;
    clockStateChanged();
}

void TEngine::clockStop() {
    if (!gConsts.clockRunning) return;
    for (int32_t i = 0; i < m_listenerCount; ++i)
        if (m_listeners[i]->eventOutputCount > 0) storeAndSend(m_listeners[i], 0, 0, 0, 0.0f);
    gConsts.clockRunning = false;
    clockStateChanged();
    for (int32_t i = 0; i < gClockList.count; ++i) {
        KModRun* r = gClockList.run[i];
        // Clock-list records whose first output is nonzero send 0, and any second state word is
        // reset to 0.
        if (r->eventOutputCount > 0 && r->out(0, 0) != 0.0f) storeAndSend(r, 0, 0, 0, 0.0f);
        if (r->stateCount > 1) r->word(0, 1).i = 0;
    }
    // Zeroing the increment stops the phase from advancing.
    gConsts.clockIncrement = 0.0f;
}

void TEngine::registerClockListener(KModRun* run) {
    // Listeners beyond kMaxClockListeners are dropped without notice.
    if (!run || m_listenerCount >= kMaxClockListeners) return;
    m_listeners[m_listenerCount++] = run;
}

void TEngine::unregisterClockListener(KModRun* run) {
    for (int32_t i = 0; i < m_listenerCount; ++i) {
        if (m_listeners[i] != run) continue;
        // Later listeners shift down so order is kept; only the first match is removed.
        for (int32_t j = i + 1; j < m_listenerCount; ++j)
            m_listeners[j - 1] = m_listeners[j];
        --m_listenerCount;
        return;
    }
}
