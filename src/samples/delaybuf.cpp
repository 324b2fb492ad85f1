/*
 * Keeps one mono float TAudioBuf per voice and rebuilds all of them in allocate(). That rebuild
 * runs from the constructor and from each setter that changes the voice count, time or rate.
 * allocate() calls the host's suspend and resume around the rebuild, and tells the host the memory
 * changed before it resumes. On a size or memory failure, every voice is left without frames and
 * the time is set to 0 before the error is raised.
 */
#include "samples/delaybuf.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "samples/audiobuf.h"
#include "samples/audiomsg.h"

namespace {

// Keeps m_voices inside 1..kMaxDelayVoices so it always indexes inside m_bufs; for example, 0
// gives 1 and 100 gives 64.
int32_t clampVoices(int32_t n) {
    return n < 1 ? 1 : n > kMaxDelayVoices ? kMaxDelayVoices : n;
}

} // namespace

TDelayBuffer::TDelayBuffer(IDelayBufferHost* host, int32_t voices, int32_t timeMs, float rate)
    : m_host(host), m_voices(clampVoices(voices)), m_timeMs(timeMs < 0 ? 0 : timeMs), m_rate(rate) {
    allocate();
}

TDelayBuffer::~TDelayBuffer() = default;

int64_t TDelayBuffer::framesFor(float rate, int32_t ms) {
    // The negated test also catches a NaN rate, since NaN compares false with everything.
    if (!(rate > 0.0f) || ms <= 0) return 0;
    // Whole rates and times: the quotient is exact, so the truncation is too.
    const double frames = std::trunc(static_cast<double>(rate) * ms / 1000.0);
    // One buffer holds its frames and both margins, counted in 32 bits.
    if (frames > double(INT32_MAX - 2 * kDelayMargin)) return -1;
    // For example, 44100 Hz and 250 ms give 44100 x 250 / 1000 = 11025 frames.
    return static_cast<int64_t>(frames);
}

int32_t TDelayBuffer::framesPerVoice() const {
    // Every voice is built with the same frame count, so voice 0 stands for all of them; it is
    // null after a failed allocation.
    return m_bufs[0] && m_bufs[0]->hasData() ? m_bufs[0]->frames() : 0;
}

float* TDelayBuffer::voiceFrames(int32_t voice) {
    if (voice < 0 || voice >= m_voices || !m_bufs[voice]) return nullptr;
    return m_bufs[voice]->floatData(0);
}

void TDelayBuffer::setVoices(int32_t voices) {
    voices = clampVoices(voices);
    // The same count keeps the existing frames and their contents.
    if (voices == m_voices) return;
    m_voices = voices;
    allocate();
}

void TDelayBuffer::setTime(int32_t ms) {
    m_timeMs = ms < 0 ? 0 : ms;
    allocate();
}

void TDelayBuffer::setRate(float rate) {
    if (rate == m_rate) return;
    m_rate = rate;
    allocate();
}

void TDelayBuffer::freeAll() {
    for (std::unique_ptr<TAudioBuf>& b : m_bufs)
        b.reset();
}

// The host is suspended before the old frames go, so that nothing still reads them.
void TDelayBuffer::allocate() {
    if (m_host) m_host->suspendForDelay();
    freeAll();
    bool ok = true;
    // A negative count means one buffer would go beyond 32-bit frame counts, so nothing is built.
    const int64_t frames = framesFor(m_rate, m_timeMs);
    if (frames < 0) {
        ok = false;
    } else {
        try {
            for (int32_t v = 0; v < m_voices; ++v) {
                m_bufs[v] = std::make_unique<TAudioBuf>();
                m_bufs[v]->setFormat(1, static_cast<int>(m_rate), 32, true, false, kDelayMargin);
                m_bufs[v]->allocate(static_cast<int32_t>(frames));
            }
        } catch (const TError&) {
            ok = false;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // A partly built set is freed as well, so no voice keeps frames while another has none.
    if (!ok) {
        freeAll();
        m_timeMs = 0;
    }
    if (m_host) {
        // The host hears of the change on failure too, so it can let go of the freed frames before
        // it resumes.
        m_host->delayMemoryChanged();
        m_host->resumeForDelay();
    }
    // Raised only after the resume, so the host is never left suspended.
    if (!ok) raiseError(msgAudioMemoryLow);
}
