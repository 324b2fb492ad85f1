/*
 * Implements the JACK bridge as a single-producer, single-consumer ring. The tick thread claims
 * space with lock and publishes it with unlock, which advances m_write. JACK's process callback
 * converts frames to float, advances m_read and fills any shortfall with silence. Both positions
 * are free-running 32-bit counters masked into the ring, so their difference is the fill even
 * after they wrap. The order is open, start, then lock/unlock; stop discards what is unplayed, and
 * close unregisters the ports and releases the session.
 */
#include "pc/audio/jackbridge.h"

#include <algorithm>
#include <cstring>

#include "pc/jack/jacklib.h"

// The trailing () zeroes the ring, so frames read before the first unlock are silent.
TJackBridge::TJackBridge() : m_ring(new int16_t[2 * kRingFrames]()) {}

TJackBridge::~TJackBridge() {
    // close runs before the delete so the process callback is detached and no longer reads the
    // ring.
    close();
    delete[] m_ring;
}

int32_t TJackBridge::deviceCount() {
    return TJackSession::serverAnswers() ? 1 : 0;
}

std::string TJackBridge::deviceName(int32_t index) {
    return index == 0 ? TJackSession::serverName() : std::string();
}

bool TJackBridge::open(int32_t index) {
    // A second open is a no-op, and the index is not checked again.
    if (m_session) return true;
    if (index != 0) return false;
    m_session = TJackSession::acquire();
    if (!m_session) return false;
    m_ports[0] = m_session->registerPort("out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    m_ports[1] = m_session->registerPort("out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    if (!m_ports[0] || !m_ports[1]) {
        // Releases the session and any port that did register, so a failed open leaves the bridge
        // closed.
        close();
        return false;
    }
    // Positions and the pending lock restart at zero on each open.
    m_read.store(0);
    m_write.store(0);
    m_locked = 0;
    return true;
}

void TJackBridge::close() {
    if (!m_session) return;
    stop();
    for (jack_port_t*& p : m_ports) {
        m_session->unregisterPort(p);
        p = nullptr;
    }
    TJackSession::release(m_session);
    m_session = nullptr;
}

bool TJackBridge::start() {
    // Ports are connected only after the callback is attached, so they drain as soon as they are
    // linked to playback channels 0 and 1.
    if (!m_session || !m_session->attach(kJackStageBridge, this)) return false;
    m_session->connectPhysical(m_ports[0], true, 0);
    m_session->connectPhysical(m_ports[1], true, 1);
    return true;
}

void TJackBridge::stop() {
    if (!m_session) return;
    m_session->detach(this);
    // Moving the read position to the write position drops unplayed frames, so the next start
    // begins from an empty ring.
    m_read.store(m_write.load());
}

TBridgeRegions TJackBridge::lock(int32_t frames) {
    const uint32_t write = m_write.load(std::memory_order_relaxed);
    // Unsigned subtraction gives the fill across counter wrap. With a fill of 1000, room is 131072
    // - 1000 = 130072.
    const uint32_t room = kRingFrames - (write - m_read.load(std::memory_order_acquire));
    const int32_t n = std::min<int32_t>(frames, static_cast<int32_t>(room));
    const uint32_t at = write & (kRingFrames - 1);
    // Example: at = 131000 and n = 200 give 72 frames at the end and 128 at the ring's start.
    const int32_t first = std::min<int32_t>(n, kRingFrames - static_cast<int32_t>(at));
    m_locked = static_cast<uint32_t>(n);
    return {m_ring + 2 * at, first, n > first ? m_ring : nullptr, n - first};
}

void TJackBridge::unlock() {
    // The release store makes the written samples visible to process before it sees the new
    // position.
    m_write.store(m_write.load(std::memory_order_relaxed) + m_locked, std::memory_order_release);
    m_locked = 0;
}

int32_t TJackBridge::framesAhead() const {
    return static_cast<int32_t>(m_write.load(std::memory_order_acquire) -
                                m_read.load(std::memory_order_acquire));
}

void TJackBridge::process(uint32_t frames) {
    const TJackLib& j = m_session->lib();
    float* out[2] = {static_cast<float*>(j.port_get_buffer(m_ports[0], frames)),
                     static_cast<float*>(j.port_get_buffer(m_ports[1], frames))};
    const uint32_t read = m_read.load(std::memory_order_relaxed);
    const uint32_t there = m_write.load(std::memory_order_acquire) - read;
    const uint32_t n = std::min(there, frames);
    constexpr float kScale = 1.0f / 32768.0f;
    for (uint32_t f = 0; f < n; ++f) {
        const uint32_t i = (read + f) & (kRingFrames - 1);
        out[0][f] = m_ring[2 * i] * kScale;
        out[1][f] = m_ring[2 * i + 1] * kScale;
    }
    if (n < frames) {
        std::memset(out[0] + n, 0, sizeof(float) * (frames - n));
        std::memset(out[1] + n, 0, sizeof(float) * (frames - n));
        // Shortfalls before any frame has been written or read are start-up silence and are not
        // counted.
        if (there > 0 || read > 0) m_underruns.fetch_add(1, std::memory_order_relaxed);
    }
    m_read.store(read + n, std::memory_order_release);
}
