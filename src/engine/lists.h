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

// List entries of a compiled record; user-interface thread, under the engine lock.
// The audio entry goes where the record's module belongs: an Audio In first, an Audio
// Out last, any other module at the end but before a last Audio Out. False (and no
// entry) when the list holds kAudioListUsable entries.
bool insertAudioEntry(KModRun* run, TAudioRoutine routine);
// The record's control, clock and refresh routines, each appended to its list; a full
// list leaves the record out without a word.
void appendTickEntries(KModRun* run);
// Every entry of the record leaves the four lists; the others keep their order.
void removeListEntries(const KModRun* run);

// The first audio-list entry of the record, -1 for a null record or one without an
// entry. User-interface thread; takes the engine lock.
int32_t audioEntryOf(const KModRun* run);

// Asks the record's chooser again for its audio routine and puts the answer into its
// audio-list entries, after noting its shared inputs. A chooser may look at where the
// inputs point, so this follows every change of them. User-interface thread, under
// the engine lock.
void chooseAudioRoutineAgain(KModRun& run);
void noteSharedInputs(KModRun& run);
// Puts `routine` into every audio-list entry of `run`. Under the engine lock.
void setAudioRoutineOf(const KModRun* run, TAudioRoutine routine);

// The record of the audio routine now running (audio thread only).
inline KModRun* currentRun() {
    return gAudioList.run[gConsts.currentEntry];
}
