/*
 * Wraps the process-wide engine lock with per-thread nesting: only a thread's outermost lock
 * stamps the time for the hold observer, and only its outermost release reports the held
 * nanoseconds and shows messages kept back while the lock was held.
 */
#include "engine/enginelock.h"

#include <atomic>

#include "base/critsec.h"
#include "base/message.h"
#include "base/monotonic.h"

namespace {
std::atomic<TEngineHoldObserver> gHoldObserver{nullptr};
thread_local uint64_t tLockedAtNs = 0; // when this thread's outermost lock was taken
} // namespace

void setEngineHoldObserver(TEngineHoldObserver observer) {
    gHoldObserver.store(observer, std::memory_order_relaxed);
}

void lockEngine() {
    // Checked before entering, because afterwards the thread holds the lock either way.
    const bool outermost = !engineLock().isHeldByCurrentThread();
    engineLock().enter();
    if (outermost && gHoldObserver.load(std::memory_order_relaxed)) tLockedAtNs = monotonicNs();
}
void unlockEngine() {
    engineLock().leave();
    // Still held here means an inner release, so nothing is reported yet.
    if (engineLock().isHeldByCurrentThread()) return;
    if (const TEngineHoldObserver observe = gHoldObserver.load(std::memory_order_relaxed))
        observe(static_cast<int64_t>(monotonicNs() - tLockedAtNs));
    showPendingMessages(); // after the outermost release only
}
bool engineLockedHere() {
    return engineLock().isHeldByCurrentThread();
}
