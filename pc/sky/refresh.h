// Repainting what the engine marked: the audio thread never touches a view. It writes a
// flag word or advances a counter (lamps, meters, graphs, the Scope, usage figures) and
// this set looks at every watched word once per 50 ms tick of the user-interface timer,
// calling the repaint of each one that changed.
//
// A flag is repainted when it holds its "due" value and is then set back to "idle" by
// compare-exchange, so a mark the engine makes meanwhile is kept for the next tick. A
// counter is repainted when it differs from the count seen last. Words are read
// through std::atomic_ref; the engine writes them the same way.
//
// Watches are keyed by their owner (normally the view): a view unwatches when it goes,
// also from inside a repaint. The set runs its timer entry only while it watches.
//
// Thread: user-interface thread only (the words themselves are written by any thread).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class DTimerSet;

class DRefreshSet {
  public:
    explicit DRefreshSet(DTimerSet& timers);
    ~DRefreshSet();
    DRefreshSet(const DRefreshSet&) = delete;
    DRefreshSet& operator=(const DRefreshSet&) = delete;

    using Repaint = std::function<void()>;
    void watchFlag(const void* owner, int32_t& flag, int32_t due, int32_t idle, Repaint repaint);
    void watchCounter(const void* owner, uint32_t& counter, Repaint repaint);
    // Removes every watch of the owner.
    void unwatch(const void* owner);
    int32_t count() const;

    // One look at every watched word (the timer calls it; tests call it directly).
    void poll();

  private:
    struct Watch {
        const void* owner; // null: removed during a poll
        int32_t* flag;
        int32_t due, idle;
        uint32_t* counter;
        uint32_t seen;
        Repaint repaint;
    };
    static int32_t tick(void* self);
    void add(Watch w);
    void compact();

    DTimerSet& m_timers;
    std::vector<Watch> m_watches;
    bool m_polling = false;
};
