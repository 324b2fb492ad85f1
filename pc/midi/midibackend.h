// A family of system MIDI devices (the ALSA sequencer, JACK MIDI) as the MIDI port
// sees it: the names it lists and the devices it opens. Device names carry the
// family's prefix ("ALSA: ", "JACK: "); every family also offers the program's own
// virtual input, kInternalMidiPortName, that other programs can send to.
//
// User-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "base/tstr.h"
#include "midi/mididevice.h"

constexpr const char* kInternalMidiPortName = "Quarvel internal Midiport";

class IMidiBackend {
  public:
    virtual ~IMidiBackend() = default;
    // The devices that exist now, in the system's order, the virtual input last.
    virtual std::vector<TStr> inputNames() = 0;
    virtual std::vector<TStr> outputNames() = 0;
    // Null when the device is missing or could not be opened.
    virtual std::unique_ptr<IMidiInput> openInput(const TStr& name) = 0;
    virtual std::unique_ptr<IMidiOutput> openOutput(const TStr& name) = 0;
};
