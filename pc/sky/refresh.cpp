// Repainting what the engine marked.
#include "sky/refresh.h"

#include <algorithm>
#include <atomic>

#include "sky/timers.h"

// Runs a single DTimerSet entry for a vector of watches. add registers tick with the first watch,
// and compact removes it once the vector turns empty, so the entry exists exactly while the vector
// holds any watch, live or removed. Each tick calls poll, which repaints the live watches whose
// word changed. During a poll, unwatch only nulls owners, and the compact after the loop erases
// them, so indices stay valid through every repaint.
DRefreshSet::DRefreshSet(DTimerSet& timers) : m_timers(timers) {}

DRefreshSet::~DRefreshSet() {
    // The timer entry holds this pointer, so without this removal a later tick would call poll on
    // a destroyed set.
    if (!m_watches.empty()) m_timers.remove(&DRefreshSet::tick, this);
}

int32_t DRefreshSet::tick(void* self) {
    auto* set = static_cast<DRefreshSet*>(self);
    set->poll();
    return 1;
}

void DRefreshSet::add(Watch w) {
    if (m_watches.empty()) m_timers.add(DTimerSet::kTickMs, &DRefreshSet::tick, this);
    m_watches.push_back(std::move(w));
}

void DRefreshSet::watchFlag(const void* owner, int32_t& flag, int32_t due, int32_t idle,
                            Repaint repaint) {
    add({owner, &flag, due, idle, nullptr, 0, std::move(repaint)});
}

void DRefreshSet::watchCounter(const void* owner, uint32_t& counter, Repaint repaint) {
    // Starts from the current count, so the first poll repaints only if the counter moved after
    // registration.
    const uint32_t now = std::atomic_ref<uint32_t>(counter).load(std::memory_order_relaxed);
    add({owner, nullptr, 0, 0, &counter, now, std::move(repaint)});
}

void DRefreshSet::unwatch(const void* owner) {
    for (Watch& w : m_watches)
        if (w.owner == owner) w.owner = nullptr;
    if (!m_polling) compact(); // else the poll does when it is done
}

void DRefreshSet::compact() {
    const bool watching = !m_watches.empty();
    std::erase_if(m_watches, [](const Watch& w) { return !w.owner; });
    if (watching && m_watches.empty()) m_timers.remove(&DRefreshSet::tick, this);
}

int32_t DRefreshSet::count() const {
    return static_cast<int32_t>(
        std::count_if(m_watches.begin(), m_watches.end(), [](const Watch& w) { return w.owner; }));
}

void DRefreshSet::poll() {
    m_polling = true;
    // Watches added by a repaint are looked at from the next tick on.
    const size_t n = m_watches.size();
    for (size_t i = 0; i < n; ++i) {
        Watch& w = m_watches[i];
        if (!w.owner) continue;
        bool due = false;
        if (w.flag) {
            int32_t expected = w.due;
            // With due 1 and idle 0, a word holding 1 becomes 0 and repaints, while a word holding
            // 0 stays 0 and does not repaint.
            due = std::atomic_ref<int32_t>(*w.flag).compare_exchange_strong(
                expected, w.idle, std::memory_order_relaxed);
        } else {
            const uint32_t now =
                std::atomic_ref<uint32_t>(*w.counter).load(std::memory_order_relaxed);
            due = now != w.seen;
            w.seen = now;
        }
        // A copy: the repaint may unwatch (and so end) its own entry.
        if (due) Repaint(m_watches[i].repaint)();
    }
    m_polling = false;
    compact();
}
