// The MIDI port over every MIDI backend this machine has: the ALSA sequencer when it
// exists, JACK MIDI when a server answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pc/midi/mmmidi.h"

// `problems`, when given, receives why a backend that should be there is not (the
// ALSA sequencer cannot be opened). A missing JACK server is normal and not one.
std::unique_ptr<TMultiMediaMidi> createSystemMidiPort(KEnsemble* ensemble,
                                                      std::vector<std::string>* problems = nullptr);
