// The critical section that serialises the audio thread's block computation against
// structure changes made by the user-interface thread (the engine lock).
//
// Entering is recursive per thread: a thread that holds the section may enter again
// and must leave as often as it entered; the section is released when the count
// returns to 0. Another thread waits meanwhile. The mutex inherits priority where the
// system allows, so that a real-time audio thread waiting for the editing thread lends
// it its priority instead of being held up by threads in between.
//
// Thread: any. Entering never allocates, so the audio thread may use it.
#pragma once

#include <atomic>
#include <pthread.h>

#include "base/tlist.h"

class ICriticalSection {
  public:
    virtual ~ICriticalSection() = default;
    virtual void enter() = 0;
    // Enters only when that needs no waiting; true when entered.
    virtual bool tryEnter() = 0;
    // Leaving a section the calling thread does not hold is reported as an assertion
    // and otherwise ignored.
    virtual void leave() = 0;
    virtual bool isHeldByCurrentThread() const = 0;
};

class DCriticalSection : public TBase, public ICriticalSection {
  public:
    DCriticalSection();
    ~DCriticalSection() override;
    DCriticalSection(const DCriticalSection&) = delete;
    DCriticalSection& operator=(const DCriticalSection&) = delete;

    void enter() override;
    bool tryEnter() override;
    void leave() override;
    bool isHeldByCurrentThread() const override;

  private:
    pthread_mutex_t m_mutex;
    std::atomic<pthread_t> m_owner{};
    std::atomic<bool> m_owned{false};
    int m_depth = 0; // changed only by the owning thread
};

// Holds a section for the life of the object.
class TCriticalSectionGuard {
  public:
    explicit TCriticalSectionGuard(ICriticalSection& section) : m_section(section) {
        m_section.enter();
    }
    ~TCriticalSectionGuard() { m_section.leave(); }
    TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
    TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

  private:
    ICriticalSection& m_section;
};

// The one process-wide engine lock.
ICriticalSection& engineLock();
