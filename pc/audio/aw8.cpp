/*
 * Runs the ensemble's audio inside a JACK process callback, with 2 inputs and 8 outputs. The
 * constructor reads the dialog settings, allocates the int16 chunk buffers and starts the watchdog
 * thread. openHook() acquires the session, registers the ports, arms the watchdog and attaches the
 * callback; closeHook() undoes these steps in reverse. process() decides each cycle whether to
 * compute or to output silence, converting float JACK buffers to and from interleaved int16 in
 * pieces of kChunkFrames. The destructor closes the port, stops the watchdog thread and writes the
 * settings back.
 */
#include "pc/audio/aw8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/sampleconv.h"
#include "base/settings.h"
#include "base/shared.h"
#include "pc/audio/rtlock.h"
#include "pc/jack/jacklib.h"

namespace {

// The watchdog thread sets the count to 100, and each callback counts down by one. At 30 the
// callback asks for a refill; if no refill arrives within 30 more cycles, the count reaches 0 and
// process() outputs silence.
constexpr int32_t kWatchdogRefill = 100;
constexpr int32_t kWatchdogAsk = 30;

// Rounds to the nearest step and clamps, so 1.0 gives 32768, clamped to 32767, and -1.0 gives
// -32768.
int16_t toCard(float v) {
    const float s = std::nearbyint(v * 32768.0f);
    return static_cast<int16_t>(s > 32767.0f ? 32767.0f : (s < -32768.0f ? -32768.0f : s));
}

IAudioInOut* createWerk(KEnsemble* ensemble) {
    return new TAudioWerk(ensemble);
}

} // namespace

bool TAudioWerk::supported() {
    // Asked once, so a server that starts later is not seen in this process.
    static const bool answers = TJackSession::serverAnswers();
    return answers;
}

void TAudioWerk::registerKind() {
    registerAudioPortKind(
        {kAudioPortWerk, "AudioWerk", &TAudioWerk::supported, &createWerk, kOutputs});
}

TAudioWerk::TAudioWerk(KEnsemble* ensemble) : TAudioInOut(ensemble) {
    m_bufferLength = std::min<int32_t>(TSettings::readNumber("AWBufSize", 256), kMaxBufferLength);
    m_inputAnalog = TSettings::readNumber("AWInAnalog", 1) != 0;
    m_driverMode = TSettings::readNumber("AWMode", 1);
    if (m_driverMode == 0) { // Fast never comes back at start-up
        m_driverMode = 1;
        m_bufferLength = 256;
    }
    gSampleRate.set(44100.0f);
    // The trailing () zero-fills both buffers.
    m_inBuffer = new int16_t[kChunkFrames * kInputs]();
    m_outBuffer = new int16_t[kChunkFrames * kOutputs]();
    sem_init(&m_watchdogRequest, 0, 0);
    m_watchdogThread = std::thread([this] { watchdogLoop(); });
}

TAudioWerk::~TAudioWerk() {
    // The callback is detached before the thread is told to quit, so no more watchdogStep() posts
    // arrive after the join.
    if (running()) stop();
    closeHook();
    m_watchdogQuit.store(true);
    sem_post(&m_watchdogRequest);
    m_watchdogThread.join();
    sem_destroy(&m_watchdogRequest);
    delete[] m_inBuffer;
    delete[] m_outBuffer;
    TSettings::writeNumber("AWBufSize", m_bufferLength);
    TSettings::writeNumber("AWInAnalog", m_inputAnalog ? 1 : 0);
    TSettings::writeNumber("AWMode", m_driverMode);
}

void TAudioWerk::watchdogLoop() {
    while (true) {
        // Retries when the wait returns early, for example on a signal.
        while (sem_wait(&m_watchdogRequest) != 0) {
        }
        if (m_watchdogQuit.load()) return;
        m_watchdog.store(kWatchdogRefill);
    }
}

void TAudioWerk::watchdogStep() {
    const int32_t count = m_watchdog.load(std::memory_order_relaxed);
    // While the count is 0, every cycle asks again until the thread answers.
    if (count == 0) {
        sem_post(&m_watchdogRequest);
        return;
    }
    m_watchdog.store(count - 1, std::memory_order_relaxed);
    // Asks twice per countdown: at the threshold, and again when the count runs out.
    if (count - 1 == kWatchdogAsk || count - 1 == 0) sem_post(&m_watchdogRequest);
}

void TAudioWerk::openHook() {
    if (m_session) return;
    m_session = TJackSession::acquire();
    if (!m_session) return; // no server: the port stays silent, start returns normally
    char name[16];
    for (int32_t i = 0; i < kInputs; ++i) {
        std::snprintf(name, sizeof name, "in_%d", i + 1);
        m_inPorts[i] = m_session->registerPort(name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    }
    for (int32_t i = 0; i < kOutputs; ++i) {
        std::snprintf(name, sizeof name, "out_%d", i + 1);
        m_outPorts[i] = m_session->registerPort(name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    }
    m_rate = static_cast<int32_t>(m_session->sampleRate());
    gSampleRate.set(static_cast<float>(m_rate));
    // The engine runs at the server rate times the port's factor.
    applySampleRate(static_cast<float>(m_rate) * factor());
    resetStreamPhases();
    // The count starts where it asks for a refill: ask now, so that the thread has
    // until the count runs out, not one cycle, to answer.
    m_watchdog.store(kWatchdogAsk);
    sem_post(&m_watchdogRequest);
    m_paused.store(false);
    // Attached only after the count and the pause flag are set, so the first callback already
    // finds them.
    m_session->attach(kJackStageAudio, this);
    for (int32_t i = 0; i < kOutputs; ++i)
        m_session->connectPhysical(m_outPorts[i], true, i);
    // Capture ports are wired only when the ensemble has Audio In modules.
    if (audioInModuleCount() > 0)
        for (int32_t i = 0; i < kInputs; ++i)
            m_session->connectPhysical(m_inPorts[i], false, i);
}

void TAudioWerk::closeHook() {
    if (!m_session) return;
    // Detaches first, so that process() never uses a port after it is unregistered.
    m_session->detach(this);
    for (jack_port_t*& p : m_inPorts) {
        m_session->unregisterPort(p);
        p = nullptr;
    }
    for (jack_port_t*& p : m_outPorts) {
        m_session->unregisterPort(p);
        p = nullptr;
    }
    TJackSession::release(m_session);
    m_session = nullptr;
}

void TAudioWerk::waitForBlockEnd() {
    // A block in progress holds the engine lock; once we had it, none runs.
    TEngineLock lock;
}

void TAudioWerk::pauseHook() {
    m_paused.store(true);
    // Once the lock has been taken, any block in progress has finished, and later blocks see the
    // flag.
    waitForBlockEnd();
}

void TAudioWerk::resumeHook() {
    m_paused.store(false);
}

int32_t TAudioWerk::bufferLength() const {
    return m_session ? static_cast<int32_t>(m_session->bufferSize()) : m_bufferLength;
}

void TAudioWerk::setBufferLength(int32_t frames) {
    // While open, the server's period is what bufferLength() reports, whether or not the request
    // is granted.
    m_bufferLength = std::clamp<int32_t>(frames, 16, kMaxBufferLength);
    if (m_session)
        m_session->lib().set_buffer_size(m_session->client(),
                                         static_cast<jack_nframes_t>(m_bufferLength));
}

void TAudioWerk::silenceHook() {
    std::memset(m_outBuffer, 0, sizeof(int16_t) * kChunkFrames * kOutputs);
}

uint32_t TAudioWerk::xruns() const {
    return m_session ? m_session->xruns() : 0;
}

float TAudioWerk::takeWorstBlockShare() {
    if (!m_session) return 0.0f;
    // At 256 frames and 48000 Hz the period is 5.33 ms, so a worst cycle of 2.67 ms gives 0.5.
    const double period = static_cast<double>(m_session->bufferSize()) / m_rate;
    return static_cast<float>(m_session->takeWorstCycleNs() * 1e-9 / period);
}

int32_t TAudioWerk::blockFrames() const {
    return m_session ? static_cast<int32_t>(m_session->bufferSize()) : 0;
}

unsigned long TAudioWerk::audioThread() const {
    return m_session ? m_session->processThread() : 0;
}

void TAudioWerk::process(uint32_t frames) {
    const TJackLib& j = m_session->lib();
    float* in[kInputs];
    float* out[kOutputs];
    for (int32_t i = 0; i < kInputs; ++i)
        in[i] = static_cast<float*>(j.port_get_buffer(m_inPorts[i], frames));
    for (int32_t i = 0; i < kOutputs; ++i)
        out[i] = static_cast<float*>(j.port_get_buffer(m_outPorts[i], frames));
    // The watchdog counts the cycle after it: a count the thread has kept above 0
    // computes this one.
    const bool compute = m_watchdog.load(std::memory_order_relaxed) > 0 && !m_paused.load();
    const int32_t n = static_cast<int32_t>(frames);
    bool computed = false;
    if (compute) {
        // A quarter period at most: past that the block is better silent than late.
        const uint64_t quarter = static_cast<uint64_t>(n) * 250000000ull / m_rate;
        TBoundedEngineLock lock(quarter);
        // The flag is checked again because pauseHook() may have set it while this callback waited
        // for the lock.
        if (lock.held() && !m_paused.load()) {
            // A period of 1500 frames is computed as 1024 frames and then 476.
            for (int32_t done = 0; done < n; done += kChunkFrames)
                computeChunk(done, std::min(kChunkFrames, n - done), in, out);
            computed = true;
        }
    }
    if (!computed)
        for (int32_t i = 0; i < kOutputs; ++i)
            if (out[i]) std::memset(out[i], 0, sizeof(float) * n);
    // Runs after the compute decision, so the count it leaves applies to the next cycle.
    watchdogStep();
}

void TAudioWerk::computeChunk(int32_t offset, int32_t frames, float* const* in, float* const* out) {
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < kInputs; ++c)
            m_inBuffer[kInputs * f + c] = in[c] ? toCard(in[c][offset + f]) : 0;
    // Clears only the interleaved frames this chunk uses.
    std::memset(m_outBuffer, 0, sizeof(int16_t) * kOutputs * frames);
    computeStreamBlock(m_inBuffer, frames, m_outBuffer, frames, kOutputs);
    // Channels no Audio Out input feeds stay as cleared above: silent.
    constexpr float kScale = 1.0f / 32768.0f;
    for (int32_t c = 0; c < kOutputs; ++c) {
        float* o = out[c];
        if (!o) continue;
        o += offset;
        for (int32_t f = 0; f < frames; ++f)
            o[f] = m_outBuffer[kOutputs * f + c] * kScale;
    }
}
