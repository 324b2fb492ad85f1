// JACK MIDI devices: each installed input is a MIDI input port of the program's
// JACK client connected from the chosen source port ("JACK: client:port"); the
// virtual input is a port of ours that others connect to. Outputs likewise.
//
// Input runs in the input stage of the JACK process cycle: the messages of all
// installed inputs, ordered by frame, go to the MIDI port's lane with their frame
// offset when the engine runs in the same cycle (the 8-output port), so that they
// start on their own frame; otherwise at the start of the engine's next block.
// Output: sendShort() queues into a ring per device (the callers are serialised by
// the engine lock); the output stage writes what is queued at the cycle's start.
#pragma once

#include "pc/midi/midibackend.h"

class TJackSession;

// Null when no JACK server answers.
std::unique_ptr<IMidiBackend> createJackMidiBackend();
