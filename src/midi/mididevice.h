// The seam between the device-independent MIDI port (TMidiInOut) and the system's
// MIDI devices. A backend (ALSA sequencer, JACK MIDI, or a test double) implements
// these; the port never sees a device handle.
//
// A short message is packed as status | data1 << 8 | data2 << 16 (running status
// already resolved). Long (system exclusive) messages do not cross this seam.
#pragma once

#include <cstdint>

class TStr;
class TMidiInOut;
class TEventLane;

// One opened output device. sendShort() runs on the caller's thread (the audio thread
// for the MIDI output modules); it must not allocate or wait. False when the device
// refused the message; the port ignores that.
class IMidiOutput {
  public:
    virtual ~IMidiOutput() = default;
    virtual const TStr& name() const = 0;
    virtual bool sendShort(uint32_t message) = 0;
};

// One opened input device. start() begins delivering complete short messages to the
// port from the backend's input thread, each through
// port.receive(lane, message) or port.receiveAt(lane, message, time), where `lane` is
// the backend thread's own lane (TMidiInOut::acquireInputLane()). stop() returns only
// when no delivery is running any more.
class IMidiInput {
  public:
    virtual ~IMidiInput() = default;
    virtual const TStr& name() const = 0;
    virtual bool start(TMidiInOut& port) = 0;
    virtual void stop() = 0;
};
