// Observable shared values.
//
// A TShared has a name and a list of slots; each slot binds one observer to an
// operation taking no arguments. Changing a value calls the slots in subscription
// order, except the slot(s) of the observer that made the change, so an editor is
// not called back for its own edit while every other view of the value is.
// Observers are identified by the pointer they subscribed with; pass that same
// pointer as the exclusion and to detach(). Everything here runs on the
// user-interface thread and takes no lock; observers run inside the setter's call.
#pragma once

#include <cstdint>
#include <functional>

#include "base/tlist.h"

// The base of everything that sends notifications.
class TNotified : public TLink {
  public:
    // Removes and destroys the first slot of `observer`; nothing if it has none.
    virtual void detach(const void* observer) = 0;
};

class TSlot : public TLink {
  public:
    TSlot(const TStr& name, const void* observer, std::function<void()> operation)
        : m_name(name), m_observer(observer), m_operation(std::move(operation)) {}

    // The label under which this observer shows the value (used in range messages).
    const TStr& name() const noexcept { return m_name; }
    const void* observer() const noexcept { return m_observer; }
    void call() const {
        if (m_operation) m_operation();
    }

  private:
    TStr m_name;
    const void* m_observer;
    std::function<void()> m_operation;
};

class TShared : public TNotified {
  public:
    explicit TShared(const TStr& name = TStr());
    TShared(const TShared&) = delete;
    TShared& operator=(const TShared&) = delete;
    // Destroys the remaining slots.
    ~TShared() override;

    const TStr& name() const noexcept { return m_name; }
    const EList<TSlot>& slots() const noexcept { return m_slots; }
    // The slot being called during a notification, null otherwise.
    TSlot* currentSlot() const noexcept;
    // The first slot of `observer`, or null.
    TSlot* slotOf(const void* observer) const noexcept;

    void detach(const void* observer) override;
    // Calls one slot with currentSlot() set to it for the duration of the call.
    virtual void callSlot(TSlot* slot);
    // The range message for `observer`; the empty message for kinds without a range.
    virtual TParamStr& rangeMessage(const void* observer);

    // Appends a slot; with callNow the new slot alone is called at once, so the new
    // observer shows the present value. Returns the slot (owned by this value).
    TSlot* subscribe(const void* observer, std::function<void()> operation,
                     const TStr& slotName = TStr(), bool callNow = false);
    template <class T>
    TSlot* subscribe(T* observer, void (T::*operation)(), const TStr& slotName = TStr(),
                     bool callNow = false) {
        return subscribe(
            static_cast<const void*>(observer), [observer, operation] { (observer->*operation)(); },
            slotName, callNow);
    }

    // Calls every slot whose observer is not `excluded` (null calls all), oldest
    // first. Slots appended meanwhile are reached by the same walk; slots detached
    // meanwhile are skipped safely.
    void notifyAllExcept(const void* excluded = nullptr);

  protected:
    // Fills in msgRange with the asking observer's slot name (or this value's name)
    // and the bounds, and returns it.
    TParamStr& fillRangeMessage(const void* observer, double minimum, double maximum);

  private:
    // Active notifications and slot calls, innermost first, so that detach() during
    // a notification neither breaks the walk nor destroys a slot that is running.
    struct Walk;
    struct Call;
    friend struct Call;

    TStr m_name;
    EList<TSlot> m_slots;
    Walk* m_walks = nullptr;
    Call* m_calls = nullptr;
};

struct TPnt {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const TPnt&, const TPnt&) = default;
};

struct TArea {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const TArea&, const TArea&) = default;
};

// Read-only views: hold the value and notify. The TShared* kinds below add setting.

class TReadBoolean : public TShared {
  public:
    explicit TReadBoolean(const TStr& name = TStr(), bool value = false)
        : TShared(name), m_value(value ? 1 : 0) {}
    bool value() const noexcept { return m_value != 0; }

  protected:
    int32_t m_value; // 0 or 1
};

class TReadCnt : public TShared {
  public:
    explicit TReadCnt(const TStr& name = TStr(), int32_t value = 0)
        : TShared(name), m_value(value) {}
    int32_t value() const noexcept { return m_value; }

  protected:
    int32_t m_value;
};

class TReadReal : public TShared {
  public:
    explicit TReadReal(const TStr& name = TStr(), float value = 0.0f)
        : TShared(name), m_value(value) {}
    float value() const noexcept { return m_value; }

  protected:
    float m_value;
};

class TReadPnt : public TShared {
  public:
    explicit TReadPnt(const TStr& name = TStr(), TPnt value = {}) : TShared(name), m_value(value) {}
    const TPnt& value() const noexcept { return m_value; }

  protected:
    TPnt m_value;
};

class TReadArea : public TShared {
  public:
    explicit TReadArea(const TStr& name = TStr(), TArea value = {})
        : TShared(name), m_value(value) {}
    const TArea& value() const noexcept { return m_value; }

  protected:
    TArea m_value;
};

class TReadStr : public TShared {
  public:
    explicit TReadStr(const TStr& name = TStr(), const TStr& value = TStr())
        : TShared(name), m_value(value) {}
    const TStr& value() const noexcept { return m_value; }

  protected:
    TStr m_value;
};

// set() stores the value as given (no clamping, no range test; editors test with
// inRange() first) and then notifies every observer except `excluded`, even when
// the value did not change.

class TSharedBoolean : public TReadBoolean {
  public:
    using TReadBoolean::TReadBoolean;
    void set(bool value, const void* excluded = nullptr);
    void toggle(const void* excluded = nullptr);
    bool inRange(bool) const noexcept { return true; }
};

class TSharedCnt : public TReadCnt {
  public:
    explicit TSharedCnt(const TStr& name = TStr(), int32_t value = 0, int32_t minimum = INT32_MIN,
                        int32_t maximum = INT32_MAX)
        : TReadCnt(name, value), m_min(minimum), m_max(maximum) {}
    void set(int32_t value, const void* excluded = nullptr);
    void setRange(int32_t minimum, int32_t maximum) noexcept {
        m_min = minimum;
        m_max = maximum;
    }
    int32_t minimum() const noexcept { return m_min; }
    int32_t maximum() const noexcept { return m_max; }
    bool inRange(int32_t value) const noexcept { return m_min <= value && value <= m_max; }
    TParamStr& rangeMessage(const void* observer) override;

  private:
    int32_t m_min;
    int32_t m_max;
};

class TSharedReal : public TReadReal {
  public:
    explicit TSharedReal(const TStr& name = TStr(), float value = 0.0f,
                         float minimum = -3.402823466e38f, float maximum = 3.402823466e38f)
        : TReadReal(name, value), m_min(minimum), m_max(maximum) {}
    void set(float value, const void* excluded = nullptr);
    void setRange(float minimum, float maximum) noexcept {
        m_min = minimum;
        m_max = maximum;
    }
    float minimum() const noexcept { return m_min; }
    float maximum() const noexcept { return m_max; }
    // Inclusive; NaN is never in range.
    bool inRange(double value) const noexcept;
    TParamStr& rangeMessage(const void* observer) override;

  private:
    float m_min;
    float m_max;
};

class TSharedPnt : public TReadPnt {
  public:
    using TReadPnt::TReadPnt;
    void set(const TPnt& value, const void* excluded = nullptr);
    bool inRange(const TPnt&) const noexcept { return true; }
};

class TSharedArea : public TReadArea {
  public:
    using TReadArea::TReadArea;
    void set(const TArea& value, const void* excluded = nullptr);
    bool inRange(const TArea&) const noexcept { return true; }
};

class TSharedStr : public TReadStr {
  public:
    using TReadStr::TReadStr;
    void set(const TStr& value, const void* excluded = nullptr);
    bool inRange(const TStr&) const noexcept { return true; }
};

// Process-wide settings that several layers watch. The audio port sets the sample
// rate (Hz) when it is created or started; the sample-rate factor (0.5, 0.75, 1,
// 1.5, 2 or 3) multiplies it to give the ensemble's processing rate.
extern TSharedReal gSampleRate;
extern TSharedReal gSampleRateFactor;
