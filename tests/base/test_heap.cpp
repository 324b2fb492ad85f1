#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/heap.h"
#include "base/msgscript.h"

TEST(THeap, BlocksAreZeroedAlignedAndCounted) {
    THeap heap;
    EXPECT_EQ(heap.maximum(), 0u);
    uint8_t* a = static_cast<uint8_t*>(heap.alloc(1000));
    double* b = static_cast<double*>(heap.alloc(3 * sizeof(double)));
    void* empty1 = heap.alloc(0);
    void* empty2 = heap.alloc(0);
    EXPECT_NE(empty1, empty2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a[i], 0) << i;
    EXPECT_EQ(b[0] + b[1] + b[2], 0.0);
    std::memset(a, 0xab, 1000); // the whole block is the caller's
    EXPECT_EQ(heap.used(), 1000 + 3 * sizeof(double));
    heap.free(a);
    EXPECT_EQ(heap.used(), 3 * sizeof(double));
    heap.free(nullptr);
    heap.free(b);
    heap.free(empty1);
    EXPECT_EQ(heap.used(), 0u);
    // empty2 is still out: destroying the heap takes it back.
}

// The system-limit case asks for 2^62 bytes; under AddressSanitizer such a request
// must fail like any refused allocation rather than stop the program.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

TEST(THeap, TheMaximumAndTheSystemLimitRaiseTheirMessages) {
    THeap small(1000);
    void* a = small.alloc(600);
    EXPECT_THROW(small.alloc(401), TError);
    EXPECT_EQ(currentError().expand(), "Not enough address space available to reserve 401 bytes.");
    EXPECT_EQ(small.used(), 600u);
    void* b = small.alloc(400); // exactly up to the maximum
    small.free(a);
    small.free(b);

    THeap growable;
    const size_t huge = SIZE_MAX / 4; // no machine has that much memory
    EXPECT_THROW(growable.alloc(huge), TError);
    EXPECT_EQ(currentError().expand(),
              TStr::format("Not enough memory available to allocate %zu bytes.", huge));
    EXPECT_THROW(growable.alloc(SIZE_MAX), TError); // the size itself would overflow
    EXPECT_EQ(growable.used(), 0u);
}

TEST(THeap, ABlockReturnedToTheWrongHeapIsReportedAndKept) {
    THeap one, two;
    void* block = one.alloc(64);
    TScriptedMessageBox box;
    two.free(block);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].caption, "Assertion");
    EXPECT_EQ(one.used(), 64u);
    one.free(block);
    EXPECT_EQ(one.used(), 0u);
}

TEST(THeap, TheProcessHeapsAreGrowableAndDistinct) {
    EXPECT_EQ(sampleHeap().maximum(), 0u);
    EXPECT_EQ(engineHeap().maximum(), 0u);
    EXPECT_NE(&sampleHeap(), &engineHeap());
}
