// The user-interface thread's timer service: one-shot calls posted from any thread
// (the audio thread included) and periodic calls, all run on the user-interface
// thread when it calls run(). The desktop program drives run() from its window
// timer; headless programs from their main loop.
//
// post() takes no lock and allocates nothing: a fixed table of slots, claimed by
// compare-exchange. Calls run in the order their slots were filled, at most once per
// post.
#pragma once

#include <atomic>
#include <cstdint>

class TTimerService {
  public:
    using TCall = void (*)(void* context);
    static constexpr int32_t kSlots = 64;
    static constexpr int32_t kPeriodic = 16;

    // Any thread: runs `call(context)` on the next run(). False when every slot is
    // taken (the call is then not scheduled).
    bool post(TCall call, void* context);

    // User-interface thread: runs `call` every `periodMs` milliseconds from run();
    // false when the table is full. remove() forgets every entry with that context.
    bool addPeriodic(int32_t periodMs, TCall call, void* context);
    void remove(void* context);

    // User-interface thread: runs the posted calls, then the periodic ones that are
    // due at `nowMs` (a monotonic clock in milliseconds).
    void run(int64_t nowMs);

  private:
    struct Slot {
        std::atomic<uint32_t> state{0}; // 0 free, 1 being filled, 2 ready
        uint64_t order = 0;
        TCall call = nullptr;
        void* context = nullptr;
    };
    struct Periodic {
        TCall call = nullptr;
        void* context = nullptr;
        int32_t periodMs = 0;
        int64_t dueMs = -1;
    };
    Slot m_slots[kSlots];
    std::atomic<uint64_t> m_order{0};
    Periodic m_periodic[kPeriodic];
};

// The program's service.
TTimerService& timerService();
