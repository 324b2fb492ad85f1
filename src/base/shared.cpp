/*
 * Keeps each value's observers as a list of slots and calls them in turn when a setter stores a
 * new value. Walk records for running notifications and Call records for running slots live on the
 * caller's stack, so detach() may run inside any slot: walks are steered past the removed slot,
 * and a running slot is unlinked at once but destroyed only when its outermost call ends.
 */
#include "base/shared.h"

// Walk and Call records live on the stack of the notifying call and unlink
// themselves in their destructors; the compiler cannot see that and warns.
#pragma GCC diagnostic ignored "-Wdangling-pointer"

TSharedReal gSampleRate("SampleRate", 44100.0f, 1000.0f, 384000.0f);
TSharedReal gSampleRateFactor("SampleRateFactor", 0.75f, 0.5f, 3.0f);

// When detach() removes the slot being visited, current is cleared and resume names its successor,
// moved on again if that one is detached first.
struct TShared::Walk {
    TSlot* current = nullptr; // the slot being visited; null once it was detached
    TSlot* resume = nullptr;  // where the walk goes on after a detached slot
    Walk* outer = nullptr;
};

struct TShared::Call {
    TShared& owner;
    TSlot* slot;
    bool detached = false; // unlinked during the call; destroyed when the call ends
    Call* outer;

    Call(TShared& owner, TSlot* slot) : owner(owner), slot(slot), outer(owner.m_calls) {
        owner.m_calls = this;
    }
    ~Call() {
        owner.m_calls = outer;
        if (!detached) return;
        // When a slot is called again from a nested notification and detached there, the inner
        // record finds the outer one and leaves the slot alive.
        for (Call* c = outer; c; c = c->outer)
            if (c->slot == slot) return; // an outer call of the same slot destroys it
        delete slot;
    }
};

TShared::TShared(const TStr& name) : m_name(name) {}

TShared::~TShared() {
    m_slots.deleteAll();
}

TSlot* TShared::currentSlot() const noexcept {
    return m_calls ? m_calls->slot : nullptr;
}

TSlot* TShared::slotOf(const void* observer) const noexcept {
    for (TSlot* slot : m_slots)
        if (slot->observer() == observer) return slot;
    return nullptr;
}

void TShared::detach(const void* observer) {
    TSlot* slot = slotOf(observer);
    if (!slot) return;
    // Taken before unlinking, since the list no longer reaches the slot afterwards.
    TSlot* const after = EList<TSlot>::next(slot);
    for (Walk* w = m_walks; w; w = w->outer) {
        if (w->current == slot) {
            w->current = nullptr;
            w->resume = after;
        } else if (!w->current && w->resume == slot) {
            w->resume = after;
        }
    }
    m_slots.remove(slot);
    bool running = false;
    for (Call* c = m_calls; c; c = c->outer) {
        if (c->slot == slot) {
            c->detached = true;
            running = true;
        }
    }
    if (!running) delete slot;
}

void TShared::callSlot(TSlot* slot) {
    Call call(*this, slot);
    slot->call();
}

TParamStr& TShared::rangeMessage(const void*) {
    return msgEmpty;
}

TSlot* TShared::subscribe(const void* observer, std::function<void()> operation,
                          const TStr& slotName, bool callNow) {
    TSlot* slot = new TSlot(slotName, observer, std::move(operation));
    m_slots.append(slot);
    if (callNow) callSlot(slot);
    return slot;
}

void TShared::notifyAllExcept(const void* excluded) {
    struct Push {
        TShared& owner;
        Walk walk;
        explicit Push(TShared& o) : owner(o) {
            walk.outer = o.m_walks;
            o.m_walks = &walk;
        }
        ~Push() { owner.m_walks = walk.outer; }
    } push(*this);
    Walk& walk = push.walk;

    TSlot* slot = m_slots.first();
    // Example: slots A, B, C, and B detaches itself while running; resume becomes C, B is deleted
    // when its call ends, and the loop continues at C.
    while (slot) {
        walk.current = slot;
        if (slot->observer() != excluded) callSlot(slot);
        // The next slot is read after the call, so a slot appended meanwhile is reached.
        slot = walk.current ? EList<TSlot>::next(slot) : walk.resume;
    }
}

TParamStr& TShared::fillRangeMessage(const void* observer, double minimum, double maximum) {
    const TSlot* slot = slotOf(observer);
    const TStr& label = slot && !slot->name().isEmpty() ? slot->name() : m_name;
    msgRange.setParam(1, label).setParam(2, minimum).setParam(3, maximum);
    return msgRange;
}

void TSharedBoolean::set(bool value, const void* excluded) {
    m_value = value ? 1 : 0;
    notifyAllExcept(excluded);
}

void TSharedBoolean::toggle(const void* excluded) {
    set(m_value == 0, excluded);
}

void TSharedCnt::set(int32_t value, const void* excluded) {
    m_value = value;
    notifyAllExcept(excluded);
}

TParamStr& TSharedCnt::rangeMessage(const void* observer) {
    return fillRangeMessage(observer, m_min, m_max);
}

void TSharedReal::set(float value, const void* excluded) {
    m_value = value;
    notifyAllExcept(excluded);
}

// Compared as long double, so the double argument is never rounded to float; NaN fails both
// comparisons.
bool TSharedReal::inRange(double value) const noexcept {
    const long double v = value;
    return static_cast<long double>(m_min) <= v && v <= static_cast<long double>(m_max);
}

TParamStr& TSharedReal::rangeMessage(const void* observer) {
    return fillRangeMessage(observer, m_min, m_max);
}

void TSharedPnt::set(const TPnt& value, const void* excluded) {
    m_value = value;
    notifyAllExcept(excluded);
}

void TSharedArea::set(const TArea& value, const void* excluded) {
    m_value = value;
    notifyAllExcept(excluded);
}

void TSharedStr::set(const TStr& value, const void* excluded) {
    m_value = value;
    notifyAllExcept(excluded);
}
