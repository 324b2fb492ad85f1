// View slots on shared values.
#include "sky/viewslots.h"

// Lives inside the slot's operation: when the value destroys the slot (the value goes,
// or the view slot detaches), the view slot learns that it has no value any more.
struct TViewSlot::Tie {
    TViewSlot* self;
    ~Tie() { self->m_shared = nullptr; }
};

TViewSlot::TViewSlot(TShared& shared, std::function<void()> changed, const TStr& slotName,
                     bool callNow)
    : m_shared(&shared) {
    // Made in place: a temporary Tie would clear m_shared as it goes.
    std::shared_ptr<Tie> tie(new Tie{this});
    shared.subscribe(
        this, [tie = std::move(tie), changed = std::move(changed)] { changed(); }, slotName,
        callNow);
}

TViewSlot::~TViewSlot() {
    if (m_shared) m_shared->detach(this);
}

TBooleanViewSlot::TBooleanViewSlot(TReadBoolean& value, std::function<void(bool)> show,
                                   bool callNow, const TStr& slotName)
    : TViewSlot(
          value, [&value, show = std::move(show)] { show(value.value()); }, slotName, callNow) {}

TCntViewSlot::TCntViewSlot(TReadCnt& value, std::function<void(int32_t)> show, bool callNow,
                           const TStr& slotName)
    : TViewSlot(
          value, [&value, show = std::move(show)] { show(value.value()); }, slotName, callNow) {}

TStrViewSlot::TStrViewSlot(TReadStr& value, std::function<void(const TStr&)> show, bool callNow,
                           const TStr& slotName)
    : TViewSlot(
          value, [&value, show = std::move(show)] { show(value.value()); }, slotName, callNow) {}
