#include "base/critsec.h"

DCriticalSection::DCriticalSection() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Priority inheritance where the system offers it; a plain mutex otherwise.
    if (pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT) != 0 ||
        pthread_mutex_init(&m_mutex, &attr) != 0) {
        pthread_mutex_init(&m_mutex, nullptr);
    }
    pthread_mutexattr_destroy(&attr);
}

DCriticalSection::~DCriticalSection() {
    pthread_mutex_destroy(&m_mutex);
}

bool DCriticalSection::isHeldByCurrentThread() const {
    // Only the owner itself can see m_owned true together with its own id, so a
    // relaxed view from another thread can never claim ownership falsely.
    return m_owned.load(std::memory_order_acquire) &&
           pthread_equal(m_owner.load(std::memory_order_relaxed), pthread_self());
}

void DCriticalSection::enter() {
    if (isHeldByCurrentThread()) {
        ++m_depth;
        return;
    }
    pthread_mutex_lock(&m_mutex);
    m_owner.store(pthread_self(), std::memory_order_relaxed);
    m_owned.store(true, std::memory_order_release);
    m_depth = 1;
}

bool DCriticalSection::tryEnter() {
    if (isHeldByCurrentThread()) {
        ++m_depth;
        return true;
    }
    if (pthread_mutex_trylock(&m_mutex) != 0) return false;
    m_owner.store(pthread_self(), std::memory_order_relaxed);
    m_owned.store(true, std::memory_order_release);
    m_depth = 1;
    return true;
}

void DCriticalSection::leave() {
    if (!isHeldByCurrentThread()) {
        QV_ASSERT_MSG(false, "critical section left by a thread that does not hold it");
        return;
    }
    if (--m_depth > 0) return;
    m_owned.store(false, std::memory_order_release);
    pthread_mutex_unlock(&m_mutex);
}

namespace {
// Built before main and never rebuilt, so that its first use inside a test or a
// real-time callback neither allocates nor shows up as a new live object.
DCriticalSection gEngineLock;
} // namespace

ICriticalSection& engineLock() {
    return gEngineLock;
}
