/*
 * Holds two fixed tables that run() drains: one-shot slots that any thread may fill, and periodic
 * entries, each with its own due time. A slot's state goes 0 (free), 1 (being filled), 2 (ready)
 * and back to 0. Writers claim a slot by compare-exchange and publish it with a release store, and
 * readers touch its fields only after an acquire load sees 2. A shared counter stamps each post,
 * so run() calls the ready slots oldest first.
 */
#include "base/timerservice.h"

bool TTimerService::post(TCall call, void* context) {
    for (Slot& s : m_slots) {
        uint32_t free = 0;
        if (!s.state.compare_exchange_strong(free, 1, std::memory_order_acquire)) continue;
        s.call = call;
        s.context = context;
        s.order = m_order.fetch_add(1, std::memory_order_relaxed);
        s.state.store(2, std::memory_order_release);
        return true;
    }
    return false;
}

bool TTimerService::addPeriodic(int32_t periodMs, TCall call, void* context) {
    for (Periodic& p : m_periodic)
        if (!p.call) {
            p = {call, context, periodMs > 0 ? periodMs : 1, -1};
            return true;
        }
    return false;
}

void TTimerService::remove(void* context) {
    for (Periodic& p : m_periodic)
        if (p.context == context) p = {};
    for (Slot& s : m_slots) {
        uint32_t ready = 2;
        // A slot's fields are ours to read only once it is ready.
        if (s.state.load(std::memory_order_acquire) == 2 && s.context == context &&
            s.state.compare_exchange_strong(ready, 1)) {
            s.call = nullptr;
            s.state.store(0, std::memory_order_release);
        }
    }
}

void TTimerService::run(int64_t nowMs) {
    // Posted calls, oldest first; what they post waits for the next run.
    const uint64_t limit = m_order.load(std::memory_order_acquire);
    while (true) {
        Slot* oldest = nullptr;
        for (Slot& s : m_slots)
            if (s.state.load(std::memory_order_acquire) == 2 && s.order < limit &&
                (!oldest || s.order < oldest->order))
                oldest = &s;
        if (!oldest) break;
        const TCall call = oldest->call;
        void* context = oldest->context;
        oldest->state.store(0, std::memory_order_release);
        if (call) call(context);
    }
    for (Periodic& p : m_periodic) {
        if (!p.call) continue;
        // The first run after adding only sets the due time, so the first call comes one period
        // later.
        if (p.dueMs < 0) p.dueMs = nowMs + p.periodMs;
        if (nowMs < p.dueMs) continue;
        p.dueMs += p.periodMs;
        // With period 10, due 100 and now 135, due becomes 110, which is still past, so it is
        // reset to 145: one call instead of four.
        if (p.dueMs <= nowMs) p.dueMs = nowMs + p.periodMs; // fell behind: no burst
        p.call(p.context);
    }
}

TTimerService& timerService() {
    static TTimerService service;
    return service;
}
