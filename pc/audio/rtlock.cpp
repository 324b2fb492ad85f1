/*
 * Takes the engine lock for a scope by polling tryEnter with yields until a monotonic deadline,
 * and on destruction releases it only if it was taken.
 */
#include "pc/audio/rtlock.h"

#include <sched.h>

#include "base/critsec.h"
#include "base/monotonic.h"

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
