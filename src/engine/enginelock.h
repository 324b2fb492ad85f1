// The engine lock (base/critsec.h): one process-wide lock that serialises block computation (audio
// thread, held for a whole block) against structure changes, compile, remove and
// measurement switches (user-interface thread). Nested per thread: only a thread's
// outermost lock takes the underlying mutex and only its outermost unlock releases it.
#pragma once

void lockEngine();
void unlockEngine();
// True when the calling thread holds the lock.
bool engineLockedHere();

class TEngineLock {
  public:
    TEngineLock() { lockEngine(); }
    ~TEngineLock() { unlockEngine(); }
    TEngineLock(const TEngineLock&) = delete;
    TEngineLock& operator=(const TEngineLock&) = delete;
};
