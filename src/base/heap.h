// Private memory heaps: the sample heap that holds every sample buffer and the engine
// heap that holds the per-voice arrays of compiled modules.
//
// A heap has a maximum (0 = it may grow without limit) and keeps count of what it has
// handed out. Blocks come back zeroed. Destroying a heap frees what is still allocated
// from it, as a private heap does.
//
// Thread: any, but never the audio thread (allocation may wait for the system).
#pragma once

#include <cstddef>
#include <mutex>

#include "base/tlist.h"

// Memory messages; $1 = the number of bytes asked for.
extern TParamStr msgNoAddressSpace; // "Not enough address space available to reserve $1 bytes."
extern TParamStr msgNoMemory;       // "Not enough memory available to allocate $1 bytes."

class IHeap {
  public:
    virtual ~IHeap() = default;
    // A zeroed block of `bytes` bytes (0 gives a valid, distinct block), aligned for any
    // type. Raises msgNoAddressSpace when the heap's maximum would be passed and
    // msgNoMemory when the system has no memory left.
    virtual void* alloc(size_t bytes) = 0;
    // Returns a block from alloc of this heap; null does nothing.
    virtual void free(void* block) = 0;
    // Bytes handed out and not yet returned.
    virtual size_t used() const = 0;
    // The maximum given at creation; 0 = growable.
    virtual size_t maximum() const = 0;
};

class THeap : public TBase, public IHeap {
  public:
    explicit THeap(size_t maximum = 0);
    ~THeap() override;
    THeap(const THeap&) = delete;
    THeap& operator=(const THeap&) = delete;

    void* alloc(size_t bytes) override;
    void free(void* block) override;
    size_t used() const override;
    size_t maximum() const override { return m_maximum; }

  private:
    struct Block;

    mutable std::mutex m_mutex;
    Block* m_blocks = nullptr; // every live block, most recent first
    size_t m_used = 0;
    const size_t m_maximum;
};

// The growable heap of the sample buffers.
IHeap& sampleHeap();
// The growable heap of the engine's per-module arrays.
IHeap& engineHeap();
