/*
 * Sets the calling thread's floating-point control register so that denormals are flushed to zero:
 * MXCSR on x86, FPCR on AArch64, and nothing on other targets. TFlushToZero puts the saved
 * register back when it goes out of scope, while enableFlushToZero leaves the mode set.
 */
#include "engine/denormals.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
namespace {
constexpr unsigned kFtzDaz = 0x8040; // flush-to-zero (bit 15) and denormals-are-zero (bit 6)
uint64_t readMode() {
    return _mm_getcsr();
}
void writeMode(uint64_t m) {
    _mm_setcsr(static_cast<unsigned>(m));
}
uint64_t flushMode(uint64_t m) {
    return m | kFtzDaz;
}
} // namespace
#elif defined(__aarch64__)
namespace {
uint64_t readMode() {
    uint64_t m;
    asm volatile("mrs %0, fpcr" : "=r"(m));
    return m;
}
void writeMode(uint64_t m) {
    asm volatile("msr fpcr, %0" : : "r"(m));
}
uint64_t flushMode(uint64_t m) {
    return m | (1ull << 24);
}
} // namespace
#else
namespace {
uint64_t readMode() {
    return 0;
}
void writeMode(uint64_t) {}
uint64_t flushMode(uint64_t m) {
    return m;
}
} // namespace
#endif

// The old mode is read in the initialiser, before the write, so the destructor restores exactly
// what the thread had.
TFlushToZero::TFlushToZero() : m_saved(readMode()) {
    writeMode(flushMode(m_saved));
}
TFlushToZero::~TFlushToZero() {
    writeMode(m_saved);
}

void enableFlushToZero() {
    writeMode(flushMode(readMode()));
}
