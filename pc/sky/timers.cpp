// The shared 50 ms timer and its entries.
#include "sky/timers.h"

#include <algorithm>

#include <QTimer>

#include "sky/guard.h"

// Drives every entry from one QTimer of kTickMs. add turns a period into a tick count and starts
// the timer; tick counts each entry down and calls it at zero; compact erases nulled entries and
// stops the timer when none remain. Removal never erases during a tick, so the loop's indices
// hold.
int32_t DTimerSet::ticksFor(int32_t periodMs) {
    // Rounds up to whole ticks; a negative period such as -100 gives -51 / 50 = -1 by truncation,
    // which is raised to 1.
    return std::max<int32_t>(1, (periodMs + kTickMs - 1) / kTickMs);
}

DTimerSet::DTimerSet() : m_timer(std::make_unique<QTimer>()) {
    m_timer->setInterval(kTickMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { tick(); });
}

DTimerSet::~DTimerSet() = default;

void DTimerSet::add(int32_t periodMs, DTimerCallback callback, void* arg) {
    const int32_t ticks = ticksFor(periodMs);
    m_entries.push_back({ticks, ticks, callback, arg});
    updateSystemTimer();
}

void DTimerSet::remove(DTimerCallback callback, void* arg) {
    for (Entry& e : m_entries)
        if (e.callback == callback && e.arg == arg) e.callback = nullptr;
    // Inside a tick this only nulls the entry, and the compact at the end of tick erases it.
    if (!m_inTick) compact();
}

int32_t DTimerSet::count() const {
    return static_cast<int32_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                              [](const Entry& e) { return e.callback; }));
}

bool DTimerSet::running() const {
    return m_timer->isActive();
}

void DTimerSet::tick() {
    if (m_inTick) return;
    m_inTick = true;
    // Entries added by a callback join after this tick (indices stay valid: the
    // vector may grow, so it is indexed, never iterated by reference).
    const size_t n = m_entries.size();
    for (size_t i = 0; i < n; ++i) {
        if (!m_entries[i].callback || --m_entries[i].countdown > 0) continue;
        // Reloaded before the call, so an entry that keeps running waits its full period again:
        // with reload 3 it fires on every third tick.
        m_entries[i].countdown = m_entries[i].reload;
        const DTimerCallback callback = m_entries[i].callback;
        int32_t again = 0; // a callback that raised runs no more
        runGuarded([&] { again = callback(m_entries[i].arg); });
        if (again == 0 && m_entries[i].callback == callback) m_entries[i].callback = nullptr;
    }
    m_inTick = false;
    compact();
}

void DTimerSet::compact() {
    std::erase_if(m_entries, [](const Entry& e) { return !e.callback; });
    updateSystemTimer();
}

void DTimerSet::updateSystemTimer() {
    if (m_entries.empty())
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start();
}
