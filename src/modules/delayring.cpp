/*
 * delayRingSize only ever returns 0 or a power of two, so writeDelayRing can address the ring by
 * masking with size - 1.
 */
#include "modules/delayring.h"

namespace {
constexpr uint32_t kSmallestRing = 4;
} // namespace

uint32_t delayRingSize(int32_t frames) {
    if (frames < static_cast<int32_t>(kSmallestRing)) return 0;
    uint32_t size = kSmallestRing;
    while (size * 2 <= static_cast<uint32_t>(frames))
        size *= 2;
    return size;
}

void writeDelayRing(TDelayRing& ring, TGrainPair& grains, float x) {
    const uint32_t i = static_cast<uint32_t>(ring.write) & (ring.size - 1);
    ring.frames[i] = x;
    if (i < 3) ring.frames[ring.size + i] = x;
    if (++ring.write < kRingRebaseAt) return;
    const int32_t size = static_cast<int32_t>(ring.size);
    // Example: size 4 and write 2^30 give by = 2^30 - 4, so write drops to 4 and never falls below
    // the ring size.
    const int32_t by = (ring.write / size - 1) * size;
    ring.write -= by;
    grains.current.start -= by;
    grains.fading.start -= by;
}
