// Hand-over of events from the MIDI input threads and the user-interface thread to
// the engine.
//
// Event routines change engine state that the audio thread computes, so no other
// thread may run them while a block is computed. Each producer thread owns one
// TEventLane: a single-producer/single-consumer ring of fixed capacity that it fills
// without locks or allocation. The engine is the one consumer: it applies what the
// lanes hold at the start of every block, and at the sample given by an event's time
// stamp where the source has one (offline rendering, JACK MIDI). Applying an event
// calls its apply function, which then delivers synchronously and depth-first like
// any event inside the engine.
//
// Consumer rule: whoever consumes a lane holds the engine lock. That is the audio
// thread inside its block, a producer that falls back to applying at once, and the
// port when it stops; the lock orders them, so each lane has one consumer at a time.
//
// When no audio runs (the port is stopped or there is none), post() applies the
// event at once under the engine lock. A lane that is full also makes post() take
// the lock and apply what is queued plus the new event: no event is lost and a
// producer's events stay in order.
//
// Times are engine samples counted from the first block; kEventAsap means "at the
// start of the next block". Within a lane, time stamps must not decrease.
#pragma once

#include <atomic>
#include <cstdint>

struct TEngineEvent;

// Applies one event on the engine side (engine lock held).
using TEventApply = void (*)(void* target, const TEngineEvent& event);

constexpr int64_t kEventAsap = -1;

struct TEngineEvent {
    TEventApply apply = nullptr; // null: discarded, skipped when applied
    void* target = nullptr;
    int64_t time = kEventAsap;
    uint32_t data = 0; // e.g. a packed MIDI short message
    int32_t index = 0;
    float value = 0.0f;
};

class TEventLane {
  public:
    static constexpr uint32_t kCapacity = 1024; // a power of two

    // Producer: false when the lane is full.
    bool push(const TEngineEvent& event);
    // Consumer (engine lock held): the oldest event, or null when empty.
    TEngineEvent* front();
    void pop();
    bool empty() const;

  private:
    friend class TEventInbox;
    alignas(64) std::atomic<uint32_t> m_head{0}; // next to read, written by the consumer
    alignas(64) std::atomic<uint32_t> m_tail{0}; // next to write, written by the producer
    alignas(64) std::atomic<bool> m_inUse{false};
    TEngineEvent m_items[kCapacity];
};

class TEventInbox {
  public:
    static constexpr int32_t kLanes = 8; // lane 0 is the user-interface thread's

    TEventInbox() = default;
    TEventInbox(const TEventInbox&) = delete;
    TEventInbox& operator=(const TEventInbox&) = delete;

    // The user-interface thread's lane (panel moves, played notes).
    TEventLane& uiLane() { return m_lanes[0]; }
    // A lane for a new producer thread (a MIDI input backend), or null when all are
    // taken. Release it after the producer has stopped; what it still holds is
    // applied with the other lanes.
    TEventLane* acquireLane();
    void releaseLane(TEventLane* lane);

    // --- Producer side (the lane's own thread) -------------------------------------
    // Queues the event while audio runs, else applies it at once under the engine
    // lock. Never fails and never drops.
    void post(TEventLane& lane, const TEngineEvent& event);
    // Queues a timed event; false (nothing queued) when the lane is full. Never
    // waits. A time already past is applied at the start of the next block.
    bool postAt(TEventLane& lane, const TEngineEvent& event);
    // Sample time of the start of the next block (any thread).
    int64_t now() const { return m_now.load(std::memory_order_acquire); }

    // --- Audio port (user-interface thread) ----------------------------------------
    // Stopping applies everything still queued, under the engine lock.
    void setAudioRunning(bool running);
    bool audioRunning() const { return m_running.load(); }

    // --- Consumer side (engine lock held) ------------------------------------------
    // At the start of a block of `length` samples: applies the events due at its
    // first sample and returns the offset of the next event due inside the block,
    // or `length` when none is.
    int32_t beginBlock(int32_t length);
    // Applies the events due at `offset` (0 <= offset < length) and returns the next
    // offset as above, always a later one. Call it when the sample loop reaches the
    // returned offset. The block loop, with the lock held:
    //     int32_t due = inbox.beginBlock(length);
    //     for (int32_t s = 0; s < length; ++s) {
    //         if (s == due) due = inbox.applyAt(s);
    //         ... compute sample s ...
    //     }
    //     inbox.endBlock();
    int32_t applyAt(int32_t offset);
    // After the block: the clock moves on by its length.
    void endBlock();
    // Applies every queued event now, in time order, whatever its time.
    void applyAll();
    // Events for a target that goes away are dropped (before it is deleted).
    void discard(const void* target);

  private:
    // Applies, across lanes in time order, every event due at or before `time`.
    void applyDue(int64_t time);
    // The earliest time stamp at the lanes' fronts, or INT64_MAX.
    int64_t nextTime();
    void applyLane(TEventLane& lane);
    int32_t nextOffset();

    TEventLane m_lanes[kLanes];
    std::atomic<bool> m_running{false};
    std::atomic<int64_t> m_now{0};
    int32_t m_blockLength = 0; // consumer only
};

// The program's inbox, used by the MIDI port and the panels.
TEventInbox& engineInbox();
