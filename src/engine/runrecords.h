// Runtime records as memory: one heap block per compiled module, and the chain of every
// live record. Engine-internal; user-interface thread, under the engine lock (the
// allocation itself needs no lock: a record is private until it enters the lists).
#pragma once

#include <cstdint>

struct KModRun;
class KSModul;

// A record for `voices` voices with zeroed state and every input on the zero source;
// the record and all its arrays are one block, so freeing it is one call. Raises the
// memory message when the engine heap has no room.
KModRun* allocateRun(int32_t voices, int32_t inputs, int32_t words, int32_t eventOuts);
void freeRun(KModRun* run);

// The chain of live records, in compile order.
void linkRun(KModRun* run);
void unlinkRun(KModRun* run);
KModRun* firstRun();

// No other record may keep an input pointer into, or an event target on, a record
// that goes away (the audio thread would read freed memory): those inputs go back to
// the zero source (their module's audio routine is chosen again) and those targets
// are dropped.
void purgeReferencesTo(const KModRun* gone);

// Source and switch modules keep their position and snapshot tables in the record.
bool holdsPosition(const KSModul& module);
