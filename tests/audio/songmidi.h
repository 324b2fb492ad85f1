// MIDI for the render tests: what a writer makes, as a Standard MIDI File read back,
// so that the file path is exercised too.
#pragma once

#include <functional>
#include <vector>

#include "midi/midifile.h"

std::vector<TMidiFileEvent> midiOf(const std::function<void(TMidiFileWriter&)>& add);
