// The sound-card port's timer: a thread that calls its tick every period, on
// absolute deadlines (clock_nanosleep), at real-time priority when the system
// permits it and silently at normal priority when not.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class TTickTimer {
  public:
    using TTick = void (*)(void* context);

    ~TTickTimer() { stop(); }

    // Starts ticking every `periodMs` milliseconds; the first tick comes at once.
    void start(int32_t periodMs, TTick tick, void* context);
    // Returns when no tick runs any more.
    void stop();
    bool running() const { return m_thread.joinable(); }
    // The timer thread (0 before the first tick).
    unsigned long threadId() const { return m_threadId.load(); }

  private:
    void loop(int32_t periodMs, TTick tick, void* context);

    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<unsigned long> m_threadId{0};
};
