/*
 * Runs the engine on the caller's thread in chunks of whole conversion cycles, each at most
 * kBlockFrames long, and records the chunk being computed so that the silence hook can clear it in
 * place.
 */
#include "audio/offline.h"

#include <cstring>

#include "audio/sampleconv.h"
#include "base/shared.h"
#include "engine/denormals.h"

TOfflineAudio::TOfflineAudio(KEnsemble* ensemble) : TAudioInOut(ensemble) {
    gSampleRate.set(44100.0f);
}

void TOfflineAudio::openHook() {
    gSampleRate.set(44100.0f);
    resetStreamPhases();
}

int32_t TOfflineAudio::render(int16_t* out, int32_t frames) {
    if (!running() || isSuspended() || !out || frames <= 0) return 0;
    const int32_t fi = factorIndex(factor());
    const int32_t cycleFrames = kFramesPerCycle[fi];
    TFlushToZero ftz;
    int32_t done = 0;
    while (frames - done >= cycleFrames) {
        int32_t block = frames - done < kBlockFrames ? frames - done : kBlockFrames;
        // Trims the chunk to whole cycles: with 100 frames left and a 7-frame cycle, block becomes
        // 100 - 100 % 7 = 100 - 2 = 98.
        block -= block % cycleFrames;
        m_blockStart = out + 2 * done;
        m_blockFrames = block;
        {
            TEngineLock lock; // the stream belongs to whoever holds the lock
            computeStreamBlock(nullptr, 0, m_blockStart, block);
        }
        done += block;
    }
    // These are cleared after the loop so that a silence call outside render touches no memory.
    m_blockStart = nullptr;
    m_blockFrames = 0;
    return done;
}

void TOfflineAudio::silenceHook() {
    if (m_blockStart) std::memset(m_blockStart, 0, sizeof(int16_t) * 2 * m_blockFrames);
}
