#include "base/heap.h"

#include <cstdint>
#include <cstdlib>

TParamStr msgNoAddressSpace("Not enough address space available to reserve $1 bytes.");
TParamStr msgNoMemory("Not enough memory available to allocate $1 bytes.");

// Every block starts with this record; the caller's memory follows it. Its size is a
// multiple of 16, so the caller's memory keeps the system allocator's alignment.
struct alignas(16) THeap::Block {
    THeap* owner;
    Block* prev;
    Block* next;
    size_t bytes;
};

THeap::THeap(size_t maximum) : m_maximum(maximum) {}

THeap::~THeap() {
    for (Block* b = m_blocks; b;) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
}

void* THeap::alloc(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bytes > SIZE_MAX - sizeof(Block) ||
        (m_maximum != 0 && (bytes > m_maximum || m_used > m_maximum - bytes)))
        raiseError(msgNoAddressSpace.setParam(1, TStr::format("%zu", bytes)));
    Block* b = static_cast<Block*>(std::calloc(1, sizeof(Block) + bytes));
    if (!b) raiseError(msgNoMemory.setParam(1, TStr::format("%zu", bytes)));
    b->owner = this;
    b->prev = nullptr;
    b->next = m_blocks;
    b->bytes = bytes;
    if (m_blocks) m_blocks->prev = b;
    m_blocks = b;
    m_used += bytes;
    return b + 1;
}

void THeap::free(void* block) {
    if (!block) return;
    Block* b = static_cast<Block*>(block) - 1;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (b->owner != this) {
        QV_ASSERT_MSG(false, "block returned to a heap it does not come from");
        return;
    }
    if (b->prev)
        b->prev->next = b->next;
    else
        m_blocks = b->next;
    if (b->next) b->next->prev = b->prev;
    m_used -= b->bytes;
    b->owner = nullptr;
    std::free(b);
}

size_t THeap::used() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

namespace {
// Built before main, so that their first use does not show up as new live objects.
THeap gSampleHeap;
THeap gEngineHeap;
} // namespace

IHeap& sampleHeap() {
    return gSampleHeap;
}
IHeap& engineHeap() {
    return gEngineHeap;
}
