// Voice allocation of an instrument: which voices play a note, with unison, stealing
// by rank and age, and the sustain and sostenuto pedals.
//
// The tables live in KInstr (key, rank, held flags, the voice ring, free start and
// free end). The ring, read forward from the free start, holds the free voices in
// the order they were released (oldest release first) up to the free end, then the
// playing voices in the order they started (oldest first). A free end of -1 means
// no voice is free; the free start is then the oldest playing voice.
//
// Thread: the engine side of the event hand-over (engine lock held). Nothing here
// allocates; every call into a source module goes through the instrument's
// dispatch lists.
#pragma once

#include <cstdint>

class KInstr;

// Starts note `key` (0..127, already transposed) with `velocity` on up to `unison`
// voices and calls the note-on entries for each voice taken.
void voicesNoteOn(KInstr& instr, int32_t key, int32_t velocity);
// Ends every voice playing `key` unless a pedal holds it; `velocity` is passed to the
// note-off entries as given (the release velocity negated).
void voicesNoteOff(KInstr& instr, int32_t key, int32_t velocity);

// A voice for unison voice `unisonIndex` of a note, placed just before `hint` in the
// ring; -1 when that unison voice may not steal and none is free.
int32_t allocateVoice(KInstr& instr, int32_t unisonIndex, int32_t hint);
// Returns a voice to the free part of the ring (it becomes the free end).
void releaseVoice(KInstr& instr, int32_t voice);

void setSustain(KInstr& instr, bool down);
void setSostenuto(KInstr& instr, bool engaged);
