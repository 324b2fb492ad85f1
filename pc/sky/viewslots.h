// View slots: a view observes a shared value (a Boolean, a count or a text) through a
// slot that calls the view's operation with the new value whenever the value is set,
// so that windows follow values instead of polling them.
//
// The slot subscribes when it is made (showing the present value at once unless told
// otherwise) and detaches when it goes. An editor that sets the value passes the slot
// as the exclusion (`value.set(v, &slot)`) and is not called back for its own change.
// Either side may go first: a value that is destroyed takes its slots with it, and a
// view slot left behind then simply sees no more changes.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/shared.h"

class TViewSlot {
  public:
    TViewSlot(const TViewSlot&) = delete;
    TViewSlot& operator=(const TViewSlot&) = delete;
    virtual ~TViewSlot();
    // Whether the value is still there.
    bool attached() const { return m_shared != nullptr; }

  protected:
    // Subscribes `changed` under `slotName` (the label in range messages).
    TViewSlot(TShared& shared, std::function<void()> changed, const TStr& slotName, bool callNow);

  private:
    struct Tie;
    TShared* m_shared;
};

class TBooleanViewSlot : public TViewSlot {
  public:
    TBooleanViewSlot(TReadBoolean& value, std::function<void(bool)> show, bool callNow = true,
                     const TStr& slotName = TStr());
};

class TCntViewSlot : public TViewSlot {
  public:
    TCntViewSlot(TReadCnt& value, std::function<void(int32_t)> show, bool callNow = true,
                 const TStr& slotName = TStr());
};

class TStrViewSlot : public TViewSlot {
  public:
    TStrViewSlot(TReadStr& value, std::function<void(const TStr&)> show, bool callNow = true,
                 const TStr& slotName = TStr());
};
