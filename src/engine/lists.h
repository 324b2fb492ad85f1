// The four processing lists. Fixed capacities, allocated once with the program (so
// nothing is ever allocated while audio runs). Written only under the engine lock;
// read by the audio thread inside compute buffer.
#pragma once

#include <cstdint>

#include "engine/engineconsts.h"
#include "engine/modrun.h"

constexpr int32_t kAudioListCapacity = 800;
constexpr int32_t kAudioListUsable = 799; // a compile finding this many entries mutes the module
constexpr int32_t kControlListCapacity = 200;
constexpr int32_t kClockListCapacity = 200;
constexpr int32_t kRefreshListCapacity = 400;

// Audio list with parallel tables: an audio routine finds its entry's data by the
// current entry index alone.
struct KAudioList {
    int32_t count;
    TAudioRoutine routine[kAudioListCapacity];
    KModRun* run[kAudioListCapacity];
};

template <int32_t Capacity> struct KTickList {
    int32_t count;
    TTickRoutine routine[Capacity];
    KModRun* run[Capacity];
};

extern KAudioList gAudioList;
extern KTickList<kControlListCapacity> gControlList;
extern KTickList<kClockListCapacity> gClockList;
extern KTickList<kRefreshListCapacity> gRefreshList;

// The record of the audio routine now running (audio thread only).
inline KModRun* currentRun() {
    return gAudioList.run[gConsts.currentEntry];
}
