// Hands MIDI messages from a real-time thread (the JACK process callback) to a thread
// of normal priority that passes them to the MIDI port. The port may have to take the
// engine lock to apply a message (no audio running, or its lane full), and the
// user-interface thread can hold that lock for a whole compile: a real-time thread
// must never wait for it. push() neither waits nor allocates; a full ring drops.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <thread>

class TMidiInOut;
class TEventLane;

class TMidiRelay {
  public:
    TMidiRelay();
    ~TMidiRelay();
    TMidiRelay(const TMidiRelay&) = delete;
    TMidiRelay& operator=(const TMidiRelay&) = delete;

    // Takes an input lane of `port` and starts the passing thread; false when the
    // port has no lane left. Not on the real-time thread.
    bool start(TMidiInOut& port);
    // Passes what is still queued, ends the thread and gives the lane back.
    void stop();

    // Real-time side, one producer: false when stopped or the ring is full.
    bool push(uint32_t message);

  private:
    void run();

    static constexpr uint32_t kCapacity = 1024;
    uint32_t m_ring[kCapacity] = {};
    std::atomic<uint32_t> m_head{0};
    std::atomic<uint32_t> m_tail{0};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    sem_t m_wake;
    TMidiInOut* m_port = nullptr;
    TEventLane* m_lane = nullptr;
    std::thread m_thread;
};
