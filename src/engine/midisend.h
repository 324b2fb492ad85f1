// The engine's seam to the MIDI port's output: the channel messages routines send.
//
// The MIDI port lives above the engine and implements this; whoever assembles the
// program installs it with TEngine::setMidiSender(). Routines (the MIDI output
// modules) send on whichever thread delivers their event, with the engine lock held;
// the sends neither allocate nor wait.
#pragma once

#include <cstdint>

class IMidiSender {
  public:
    // Port 0 sends to every installed output device, port n >= 1 to the n-th only.
    // Channels are 0..15, data bytes 0..127.
    virtual void sendControlChange(int32_t port, int32_t channel, int32_t controller,
                                   int32_t value) = 0;
    virtual void sendProgramChange(int32_t port, int32_t channel, int32_t program) = 0;
    virtual void sendPitchBend(int32_t port, int32_t channel, int32_t first, int32_t second) = 0;
    virtual void sendNoteOn(int32_t port, int32_t channel, int32_t note, int32_t velocity) = 0;
    virtual void sendNoteOff(int32_t port, int32_t channel, int32_t note, int32_t velocity) = 0;
    virtual void sendPolyPressure(int32_t port, int32_t channel, int32_t note,
                                  int32_t pressure) = 0;
    virtual void sendChannelPressure(int32_t port, int32_t channel, int32_t pressure) = 0;

  protected:
    ~IMidiSender() = default;
};
