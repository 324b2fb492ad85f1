// DTimerSet: every timer of the program on one 50 ms system timer.
//
// An entry for a period of p milliseconds fires every ceil(p / 50) ticks; a callback
// that returns 0 removes its own entry (so returning 0 at once makes a one-shot call).
// The system timer runs only while entries exist. A tick that arrives while the
// previous one still runs (a callback that opened a modal dialog) is skipped.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QTimer;

// Returns 0 to be removed, anything else to keep running.
using DTimerCallback = int32_t (*)(void* arg);

class DTimerSet {
  public:
    static constexpr int32_t kTickMs = 50;
    // Ticks between two calls for a period in ms: (p + 49) / 50, at least 1.
    static int32_t ticksFor(int32_t periodMs);

    DTimerSet();
    ~DTimerSet();
    DTimerSet(const DTimerSet&) = delete;
    DTimerSet& operator=(const DTimerSet&) = delete;

    void add(int32_t periodMs, DTimerCallback callback, void* arg);
    // Removes the entry of (callback, arg); safe from inside a callback.
    void remove(DTimerCallback callback, void* arg);
    int32_t count() const;
    // Whether the system timer runs.
    bool running() const;

    // One tick of the system timer (the timer calls it; tests call it directly).
    void tick();

  private:
    struct Entry {
        int32_t countdown;
        int32_t reload;
        DTimerCallback callback; // null: removed during a tick
        void* arg;
    };
    void compact();
    void updateSystemTimer();

    std::unique_ptr<QTimer> m_timer;
    std::vector<Entry> m_entries;
    bool m_inTick = false;
};
