// Flush-to-zero for threads that run routines. Saves the previous mode so that a
// thread borrowed for offline rendering gets its own mode back.
#pragma once

#include <cstdint>

class TFlushToZero {
  public:
    TFlushToZero();
    ~TFlushToZero();
    TFlushToZero(const TFlushToZero&) = delete;
    TFlushToZero& operator=(const TFlushToZero&) = delete;

  private:
    uint64_t m_saved;
};

// Sets flush-to-zero and denormals-are-zero for the rest of the calling thread's life.
void enableFlushToZero();
