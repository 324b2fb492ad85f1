// Sequencer events and the MIDI port's short messages (status | data1 << 8 |
// data2 << 16), both ways. Channel messages and the clock's real-time messages
// cross; system exclusive and the rest do not.
#pragma once

#include <cstdint>

#include "pc/midi/alsaseq.h"

// The short messages an event stands for: 0 (not one the port takes), 1, or 2 (a
// 14-bit controller below 32 is its MSB controller, then its LSB controller).
int32_t seqEventToShort(const TSeqEvent& event, uint32_t (&messages)[2]);
// The event for a short message (its port left 0); false for what has none.
bool shortToSeqEvent(uint32_t message, TSeqEvent& event);
