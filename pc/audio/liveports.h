// How a program without a window plays an ensemble live.
#pragma once

#include <memory>

#include "pc/midi/mmmidi.h"

class IAudioInOut;
class KEnsemble;

// `port` (a TAudioInOut) becomes the ensemble's engine and audio port, the system
// MIDI port (returned, kept by the caller) its MIDI port, and the control rate 200 Hz.
std::unique_ptr<TMultiMediaMidi> connectLivePorts(KEnsemble& ensemble, IAudioInOut* port);
