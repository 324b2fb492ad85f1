// The engine lock (base/critsec.h): one process-wide lock that serialises block computation (audio
// thread, held for a whole block) against structure changes, compile, remove and
// measurement switches (user-interface thread). Nested per thread: only a thread's
// outermost lock takes the underlying mutex and only its outermost unlock releases it.
#pragma once

#include <cstdint>

void lockEngine();
void unlockEngine();
// True when the calling thread holds the lock.
bool engineLockedHere();

// For benchmarks: called on the releasing thread, at every outermost release made
// through unlockEngine, with the nanoseconds that thread held the lock. Null (the
// default) costs one test per lock and release. Set it while no other thread edits.
using TEngineHoldObserver = void (*)(int64_t heldNs);
void setEngineHoldObserver(TEngineHoldObserver observer);

class TEngineLock {
  public:
    TEngineLock() { lockEngine(); }
    ~TEngineLock() { unlockEngine(); }
    TEngineLock(const TEngineLock&) = delete;
    TEngineLock& operator=(const TEngineLock&) = delete;
};
