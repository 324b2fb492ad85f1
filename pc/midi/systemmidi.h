// The MIDI port over every MIDI backend this machine has (JACK MIDI when a server
// answers, the ALSA sequencer when it exists).
#pragma once

#include <memory>

#include "pc/midi/mmmidi.h"

std::unique_ptr<TMultiMediaMidi> createSystemMidiPort(KEnsemble* ensemble);
