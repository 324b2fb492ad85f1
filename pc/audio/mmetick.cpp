// TMultiMedia: starting the stream and the timer ticks.
#include <algorithm>
#include <cstring>

#include "audio/sampleconv.h"
#include "base/monotonic.h"
#include "pc/audio/jackbridge.h"
#include "pc/audio/mme.h"
#include "pc/audio/rtlock.h"
#include "pc/audio/wavedev.h"

void TMultiMedia::startStreaming() {
    m_written.store(static_cast<uint32_t>(m_outDelay));
    m_adjust.store(0);
    m_nextSmall = m_nextLarge = 0;
    resetStreamPhases();
    if (!m_outputOpen && !m_inputOpen) return; // "None": no timer runs
    // The engine reads record-ahead blocks behind the card.
    m_inSilence = m_inputOpen ? m_inDelay * m_largeFrames : 0;
    if (m_outputOpen) {
        if (bridgeOutput()) {
            for (int32_t i = 0; i < m_outDelay; ++i) {
                const TBridgeRegions r = m_bridge->lock(m_largeFrames);
                std::memset(r.first, 0, sizeof(int16_t) * 2 * r.firstFrames);
                if (r.second) std::memset(r.second, 0, sizeof(int16_t) * 2 * r.secondFrames);
                m_bridge->unlock();
            }
            m_bridge->start();
        } else {
            for (int32_t i = 0; i < m_outDelay; ++i) {
                int16_t* b = nextOutputBuffer(false);
                std::memset(b, 0, sizeof(int16_t) * 2 * m_largeFrames);
                m_waveOut->queue(b, m_largeFrames);
            }
            m_waveOut->start();
        }
    }
    if (m_inputOpen) m_waveIn->start();
    if (m_devices.timer) m_timer.start(m_resolution, &TMultiMedia::onTick, this);
}

void TMultiMedia::stopStreaming() {
    m_timer.stop(); // no tick runs while the devices stop
    if (m_waveOut) m_waveOut->stop();
    if (m_waveIn) m_waveIn->stop();
    if (m_bridge) m_bridge->stop();
}

void TMultiMedia::onTick(void* self) {
    static_cast<TMultiMedia*>(self)->tick();
}

int16_t* TMultiMedia::nextOutputBuffer(bool small) {
    int32_t& next = small ? m_nextSmall : m_nextLarge;
    const int32_t index = (small ? 0 : kBuffersPerClass) + next;
    next = (next + 1) % kBuffersPerClass;
    return m_buffers + static_cast<size_t>(index) * 2 * kMaxBlockFrames;
}

void TMultiMedia::computeInto(int16_t* out, int32_t frames, int32_t aheadBlocks) {
    // Input for the block: silence while record ahead runs down, then the card's.
    const int32_t silent = std::min(frames, m_inSilence);
    std::memset(m_inBlock, 0, sizeof(int16_t) * 2 * silent);
    if (m_inputOpen && frames > silent) m_waveIn->take(m_inBlock + 2 * silent, frames - silent);
    m_inSilence -= silent;
    if (m_inputOpen) {
        m_recordSum.fetch_add(static_cast<uint64_t>(m_waveIn->available() / m_largeFrames),
                              std::memory_order_relaxed);
        m_recordCount.fetch_add(1, std::memory_order_relaxed);
    }

    m_current = out;
    m_currentFrames = frames;
    // The queue plays on while we wait: wait as long as it holds, keeping two ticks
    // in hand, and half a tick when it is (nearly) empty.
    const uint64_t tickNs = static_cast<uint64_t>(m_resolution) * 1000000ull;
    const uint64_t wait = std::max<uint64_t>(tickNs / 2, tickNs * std::max(aheadBlocks - 2, 0));
    TBoundedEngineLock lock(wait);
    if (!lock.held()) {
        silenceHook();
        return;
    }
    const uint64_t start = monotonicNs();
    computeStreamBlock(m_inBlock, frames, out, frames);
    const uint64_t spent = monotonicNs() - start;
    const uint32_t share = static_cast<uint32_t>(spent * 1e-3 * m_rate / std::max(frames, 1));
    uint32_t worst = m_worstShareMicro.load(std::memory_order_relaxed);
    while (share > worst && !m_worstShareMicro.compare_exchange_weak(worst, share)) {
    }
}

int32_t TMultiMedia::blocksAhead() const {
    if (!m_outputOpen) return 0;
    if (bridgeOutput()) return m_bridge->framesAhead() / m_largeFrames;
    return static_cast<int32_t>(m_written.load() - m_waveOut->doneCount());
}

void TMultiMedia::tick() {
    bool mayRefill = true;
    while (tickOnce(mayRefill))
        mayRefill = false;
}

// One pass of the tick: true when it queued an extra silent block and must run again.
bool TMultiMedia::tickOnce(bool mayRefill) {
    const bool bridge = m_outputOpen && bridgeOutput();
    int32_t adjust = m_adjust.load();
    if (adjust > 0) {
        m_adjust.fetch_sub(1);
        return false;
    }
    const int32_t ahead = blocksAhead();
    if (adjust == 0) {
        // Ahead of target by far: skip this tick.
        if (ahead > m_outDelay + kQueueSlack) return false;
        // The bridge's ring far behind (it ran dry while the machine stalled): refill
        // it to the target with silence at once, then go on as usual. (A wave device
        // far behind catches up by large blocks: its queue is counted in blocks
        // written, which a refill would only push further from what plays.)
        if (mayRefill && bridge && ahead < m_outDelay - kQueueSlack) {
            adjust = ahead - m_outDelay;
            m_adjust.store(adjust);
        }
    }
    m_written.fetch_add(1);
    m_aheadSum.fetch_add(static_cast<uint64_t>(std::max(ahead, 0)), std::memory_order_relaxed);
    m_aheadCount.fetch_add(1, std::memory_order_relaxed);
    const bool small = ahead > m_outDelay;
    const int32_t frames = small ? m_smallFrames : m_largeFrames;
    const bool extraSilence = adjust < 0;
    if (extraSilence) m_adjust.fetch_add(1);

    if (bridge) {
        const TBridgeRegions r = m_bridge->lock(frames);
        int16_t* parts[2] = {r.first, r.second};
        const int32_t counts[2] = {r.firstFrames, r.secondFrames};
        for (int32_t p = 0; p < 2; ++p) {
            if (!parts[p] || counts[p] <= 0) continue;
            if (extraSilence)
                std::memset(parts[p], 0, sizeof(int16_t) * 2 * counts[p]);
            else
                computeInto(parts[p], counts[p], ahead);
        }
        m_bridge->unlock();
    } else {
        int16_t* out = nextOutputBuffer(small);
        if (extraSilence)
            std::memset(out, 0, sizeof(int16_t) * 2 * frames);
        else
            computeInto(out, frames, ahead);
        if (m_outputOpen) m_waveOut->queue(out, frames);
    }
    m_current = nullptr;
    return extraSilence;
}
