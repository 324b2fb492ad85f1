// The MIDI port over every MIDI backend this machine has (JACK MIDI when a server
// answers, the ALSA sequencer when it exists).
#pragma once

#include <memory>

#include "pc/midi/mmmidi.h"

class IAudioInOut;

std::unique_ptr<TMultiMediaMidi> createSystemMidiPort(KEnsemble* ensemble);

// How a program without a window plays an ensemble live: `port` (a TAudioInOut)
// becomes the ensemble's engine and audio port, the system MIDI port (returned, kept
// by the caller) its MIDI port, and the control rate 200 Hz.
std::unique_ptr<TMultiMediaMidi> connectLivePorts(KEnsemble& ensemble, IAudioInOut* port);
