// Records what one of our JACK client's ports carries, in the stage after the
// engine's and the bridge's, so each cycle it holds what that cycle played.
#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

#include "pc/jack/jacklib.h"
#include "pc/jack/jacksession.h"

class TJackRecorder final : public IJackProcess {
  public:
    TJackRecorder(TJackSession& session, jack_port_t* port, size_t capacity = 4 * 48000)
        : m_session(session), m_port(port) {
        m_frames.resize(capacity);
    }
    void process(uint32_t frames) override {
        const auto* in = static_cast<const float*>(m_session.lib().port_get_buffer(m_port, frames));
        const size_t at = m_count.load(std::memory_order_relaxed);
        const size_t n = std::min<size_t>(frames, m_frames.size() - at);
        std::copy(in, in + n, m_frames.begin() + static_cast<long>(at));
        m_count.store(at + n, std::memory_order_release);
    }
    std::vector<float> played() const {
        return {m_frames.begin(), m_frames.begin() + static_cast<long>(m_count.load())};
    }
    size_t count() const { return m_count.load(); }

  private:
    TJackSession& m_session;
    jack_port_t* m_port;
    std::vector<float> m_frames;
    std::atomic<size_t> m_count{0};
};
