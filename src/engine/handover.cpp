// The lock-free lanes and the engine's inbox.
#include "engine/handover.h"

#include <algorithm>
#include <climits>

#include "engine/enginelock.h"

// --- Lane ------------------------------------------------------------------------------

// The producer publishes an item with a release store of the tail; the consumer frees
// a slot with a release store of the head. Tail stores and the running flag are
// sequentially consistent so that a producer that sees the audio stopped after
// queueing can be sure the stopping thread either applied its event or left it for
// the producer to apply (see post()).
bool TEventLane::push(const TEngineEvent& event) {
    const uint32_t tail = m_tail.load(std::memory_order_relaxed);
    const uint32_t head = m_head.load(std::memory_order_acquire);
    if (tail - head >= kCapacity) return false;
    m_items[tail & (kCapacity - 1)] = event;
    m_tail.store(tail + 1, std::memory_order_seq_cst);
    return true;
}

TEngineEvent* TEventLane::front() {
    const uint32_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_seq_cst)) return nullptr;
    return &m_items[head & (kCapacity - 1)];
}

void TEventLane::pop() {
    m_head.store(m_head.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

bool TEventLane::empty() const {
    return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire);
}

// --- Inbox -----------------------------------------------------------------------------

TEventLane* TEventInbox::acquireLane() {
    for (int32_t i = 1; i < kLanes; ++i) {
        bool expected = false;
        if (m_lanes[i].m_inUse.compare_exchange_strong(expected, true)) return &m_lanes[i];
    }
    return nullptr;
}

void TEventInbox::releaseLane(TEventLane* lane) {
    if (lane && lane != &m_lanes[0]) lane->m_inUse.store(false);
}

void TEventInbox::post(TEventLane& lane, const TEngineEvent& event) {
    if (m_running.load() && lane.push(event)) {
        // The port may have stopped between the check and the push, after it applied
        // the queues: then this event is ours to apply.
        if (!m_running.load()) {
            TEngineLock lock;
            applyLane(lane);
        }
        return;
    }
    // No audio, or the lane is full: apply in order, at once.
    TEngineLock lock;
    applyLane(lane);
    if (event.apply) event.apply(event.target, event);
}

bool TEventInbox::postAt(TEventLane& lane, const TEngineEvent& event) {
    return lane.push(event);
}

void TEventInbox::setAudioRunning(bool running) {
    m_running.store(running);
    if (!running) {
        TEngineLock lock;
        applyAll();
    }
}

void TEventInbox::applyLane(TEventLane& lane) {
    while (TEngineEvent* e = lane.front()) {
        const TEngineEvent event = *e;
        lane.pop();
        if (event.apply) event.apply(event.target, event);
    }
}

int64_t TEventInbox::nextTime() {
    int64_t best = INT64_MAX;
    for (TEventLane& lane : m_lanes)
        if (const TEngineEvent* e = lane.front(); e && e->time < best) best = e->time;
    return best;
}

void TEventInbox::applyDue(int64_t time) {
    for (;;) {
        // The lane whose front is earliest; equal times go in lane order.
        TEventLane* pick = nullptr;
        int64_t best = INT64_MAX;
        for (TEventLane& lane : m_lanes) {
            const TEngineEvent* e = lane.front();
            if (e && e->time <= time && e->time < best) {
                best = e->time;
                pick = &lane;
            }
        }
        if (!pick) return;
        const TEngineEvent event = *pick->front();
        pick->pop();
        // Delivery may post again from this thread (a routine sending MIDI to the
        // internal port); such events are picked up by this same loop when due.
        if (event.apply) event.apply(event.target, event);
    }
}

int32_t TEventInbox::nextOffset() {
    const int64_t start = m_now.load(std::memory_order_relaxed);
    const int64_t next = nextTime();
    if (next == INT64_MAX || next >= start + m_blockLength) return m_blockLength;
    return next <= start ? 0 : static_cast<int32_t>(next - start);
}

int32_t TEventInbox::beginBlock(int32_t length) {
    m_blockLength = length < 0 ? 0 : length;
    applyDue(m_now.load(std::memory_order_relaxed));
    return nextOffset();
}

int32_t TEventInbox::applyAt(int32_t offset) {
    applyDue(m_now.load(std::memory_order_relaxed) + offset);
    // An event posted meanwhile for an earlier time waits for the next call, which
    // the sample loop makes at a later sample.
    return std::max(nextOffset(), offset + 1);
}

void TEventInbox::endBlock() {
    m_now.store(m_now.load(std::memory_order_relaxed) + m_blockLength, std::memory_order_release);
    m_blockLength = 0;
}

void TEventInbox::applyAll() {
    applyDue(INT64_MAX);
}

void TEventInbox::discard(const void* target) {
    for (TEventLane& lane : m_lanes) {
        const uint32_t tail = lane.m_tail.load(std::memory_order_seq_cst);
        for (uint32_t i = lane.m_head.load(std::memory_order_relaxed); i != tail; ++i) {
            TEngineEvent& e = lane.m_items[i & (TEventLane::kCapacity - 1)];
            if (e.target == target) e.apply = nullptr;
        }
    }
}

TEventInbox& engineInbox() {
    static TEventInbox inbox;
    return inbox;
}
