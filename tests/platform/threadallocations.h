// Counts the heap calls one chosen thread makes: this test program replaces the
// global operator new/delete (every form) and, outside sanitizer builds, malloc,
// calloc, realloc and free. Every thread keeps its own count too; the watched
// thread's calls are also added to process-wide totals that another thread can read.
#pragma once

#include <cstdint>

struct TThreadAllocations {
    uint64_t news = 0;    // operator new and new[], any form
    uint64_t deletes = 0; // operator delete and delete[] of a non-null pointer
    uint64_t mallocs = 0; // malloc, calloc, realloc (replaced only outside sanitizers)
    uint64_t frees = 0;   // free of a non-null pointer
};

// Watches the thread with this pthread id (0: none) and zeroes the totals.
void watchThreadAllocations(unsigned long thread);
// The watched thread's calls since watchThreadAllocations().
TThreadAllocations watchedThreadAllocations();
// The calling thread's own calls since it started.
TThreadAllocations currentThreadAllocations();
// Whether malloc and free are replaced in this build (not under a sanitizer).
bool mallocIsCounted();
