/*
 * A ring of 1024 messages carries MIDI from push() on the real-time thread to run() on a thread of
 * its own, which hands each message to the port's lane. The semaphore counts the pushes, so the
 * thread sleeps only while the ring is empty. start() takes the lane before the thread begins;
 * stop() wakes the thread and joins it, and only then gives the lane back.
 */
#include "pc/midi/midirelay.h"

#include "midi/midiio.h"

TMidiRelay::TMidiRelay() {
    sem_init(&m_wake, 0, 0);
}

TMidiRelay::~TMidiRelay() {
    stop();
    sem_destroy(&m_wake);
}

bool TMidiRelay::start(TMidiInOut& port) {
    if (m_running.load()) return true;
    m_lane = port.acquireInputLane();
    if (!m_lane) return false;
    m_port = &port;
    m_stopping.store(false);
    m_thread = std::thread([this] { run(); });
    m_running.store(true);
    return true;
}

void TMidiRelay::stop() {
    if (!m_running.exchange(false)) return;
    m_stopping.store(true);
    sem_post(&m_wake);
    m_thread.join();
    m_port->releaseInputLane(m_lane);
    m_lane = nullptr;
    m_port = nullptr;
}

bool TMidiRelay::push(uint32_t message) {
    if (!m_running.load(std::memory_order_acquire)) return false;
    const uint32_t tail = m_tail.load(std::memory_order_relaxed);
    // Head and tail only count up. Their unsigned difference is the number queued even after they
    // overflow, and since kCapacity is a power of two, the mask picks the slot.
    if (tail - m_head.load(std::memory_order_acquire) >= kCapacity) return false;
    m_ring[tail & (kCapacity - 1)] = message;
    m_tail.store(tail + 1, std::memory_order_release);
    sem_post(&m_wake); // async-signal-safe: never waits
    return true;
}

void TMidiRelay::run() {
    for (;;) {
        while (sem_wait(&m_wake) != 0) {
        } // interrupted by a signal: wait again
        uint32_t head = m_head.load(std::memory_order_relaxed);
        while (head != m_tail.load(std::memory_order_acquire)) {
            m_port->receive(*m_lane, m_ring[head & (kCapacity - 1)]);
            m_head.store(++head, std::memory_order_release);
        }
        // Checked only after draining, so messages pushed before stop() are still passed on before
        // the thread ends.
        if (m_stopping.load()) return;
    }
}
