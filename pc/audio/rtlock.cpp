#include "pc/audio/rtlock.h"

#include <ctime>
#include <sched.h>

#include "base/critsec.h"

uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

TBoundedEngineLock::TBoundedEngineLock(uint64_t maxWaitNs) {
    m_held = engineLock().tryEnter();
    if (m_held) return;
    const uint64_t deadline = monotonicNs() + maxWaitNs;
    while (!m_held && monotonicNs() < deadline) {
        sched_yield();
        m_held = engineLock().tryEnter();
    }
}

TBoundedEngineLock::~TBoundedEngineLock() {
    if (m_held) engineLock().leave();
}
