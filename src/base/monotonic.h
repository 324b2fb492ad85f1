// The monotonic clock in nanoseconds: cycle timing and usage measurement. Any thread;
// never allocates or blocks.
#pragma once

#include <cstdint>

uint64_t monotonicNs();
