// The few ALSA sequencer calls the MIDI backend makes, behind an interface of our
// own so that the backend can be driven without a sequencer (machines without sound
// hardware have no /dev/snd/seq). createAlsaSeq() is the real one over libasound.
//
// Threads: open, ports, createPort, deletePort and the connections on the
// user-interface thread; readEvent on the backend's input thread; writeEvent on the
// sender's thread (the audio thread too: it must not allocate or wait).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One sequencer event as the backend sees it: the channel events of MIDI and the
// clock's real-time messages. Everything else reads as kOther.
struct TSeqEvent {
    enum TKind : uint8_t {
        kOther,
        kNoteOn,
        kNoteOff,
        kKeyPressure,
        kController,
        kController14, // a 14-bit controller: param < 32 carries MSB and LSB in value
        kProgram,
        kChannelPressure,
        kPitchBend, // value -8192 .. 8191
        kClock,
        kStart,
        kContinue,
        kStop,
    };
    TKind kind = kOther;
    uint8_t channel = 0;
    int32_t param = 0; // note or controller number
    int32_t value = 0; // velocity, controller value, program, pressure or bend
    int32_t port = 0;  // our port it arrived at, or leaves from
};

// A port of another client.
struct TSeqPort {
    int32_t client = 0;
    int32_t port = 0;
    std::string clientName;
    std::string portName;
    bool readable = false; // others can subscribe to read from it: a source
    bool writable = false; // others can subscribe to write to it: a destination
};

class IAlsaSeq {
  public:
    virtual ~IAlsaSeq() = default;
    // Opens a client named `clientName`; false with a readable reason when it cannot.
    virtual bool open(const char* clientName, std::string& error) = 0;
    // The ports of the other clients, in client then port order, without the
    // system's own client and ports that do not want to be seen.
    virtual std::vector<TSeqPort> ports() = 0;
    // A port of ours: an input others write to, or an output others read from.
    // The port number, or -1.
    virtual int32_t createPort(const char* name, bool input) = 0;
    virtual void deletePort(int32_t port) = 0;
    // Subscriptions: from another client's port to our input, or from our output
    // to another client's port.
    virtual bool connectFrom(int32_t ourPort, int32_t client, int32_t port) = 0;
    virtual bool connectTo(int32_t ourPort, int32_t client, int32_t port) = 0;
    // Waits up to `timeoutMs` for the next event at one of our ports: 1 with it in
    // `event`, 0 when none came.
    virtual int32_t readEvent(TSeqEvent& event, int32_t timeoutMs) = 0;
    // Sends to the subscribers of our port event.port at once, without waiting;
    // false when the sequencer refused it.
    virtual bool writeEvent(const TSeqEvent& event) = 0;
};

std::unique_ptr<IAlsaSeq> createAlsaSeq();
