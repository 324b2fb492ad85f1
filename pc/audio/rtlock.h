// Taking the engine lock from an audio thread without waiting long.
//
// The user-interface thread holds the engine lock while it compiles a structure,
// which can take longer than a device period. An audio thread that waited for it
// would miss its deadline and block the whole audio graph, so it waits at most a
// bounded time and otherwise renders silence for this block.
#pragma once

#include <cstdint>

class TBoundedEngineLock {
  public:
    // Tries for up to `maxWaitNs` nanoseconds.
    explicit TBoundedEngineLock(uint64_t maxWaitNs);
    ~TBoundedEngineLock();
    TBoundedEngineLock(const TBoundedEngineLock&) = delete;
    TBoundedEngineLock& operator=(const TBoundedEngineLock&) = delete;

    bool held() const { return m_held; }

  private:
    bool m_held;
};
