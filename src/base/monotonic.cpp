/*
 * Reads CLOCK_MONOTONIC and folds seconds and nanoseconds into one nanosecond count.
 */
#include "base/monotonic.h"

#include <ctime>

uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}
