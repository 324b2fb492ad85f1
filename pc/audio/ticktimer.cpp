/*
 * Calls a tick function every period on a thread of its own, sleeping to absolute monotonic
 * deadlines so that a late tick does not shift the ones after it; stop sets the quit flag and
 * joins the thread.
 */
#include "pc/audio/ticktimer.h"

#include <ctime>
#include <pthread.h>
#include <sched.h>

#include "engine/denormals.h"

void TTickTimer::start(int32_t periodMs, TTick tick, void* context) {
    // Restarting ends the old thread first, because assigning to a joinable std::thread would
    // terminate the program.
    stop();
    m_quit.store(false);
    m_thread = std::thread([=, this] { loop(periodMs, tick, context); });
}

void TTickTimer::stop() {
    if (!m_thread.joinable()) return;
    m_quit.store(true);
    m_thread.join();
}

void TTickTimer::loop(int32_t periodMs, TTick tick, void* context) {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); // refused without rights
    enableFlushToZero();
    m_threadId.store(static_cast<unsigned long>(pthread_self()));
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    const long periodNs = static_cast<long>(periodMs) * 1000000L;
    while (!m_quit.load(std::memory_order_relaxed)) {
        tick(context);
        next.tv_nsec += periodNs;
        // Keeps tv_nsec below one second; for example, 900 ms plus a 200 ms period becomes the
        // next second and 100 ms.
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Far behind (the machine stalled): start counting afresh instead of bursting.
        if (now.tv_sec > next.tv_sec + 1) next = now;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0 &&
               !m_quit.load()) {
        }
    }
}
