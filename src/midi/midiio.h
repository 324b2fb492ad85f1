// The MIDI port: the device-independent part (TMidiInOut).
//
// One port per ensemble. It keeps the instruments registered on each of the 16 MIDI
// channels, turns incoming short messages into calls of the instruments' note and
// controller handling (engine/dispatch.h), follows MIDI clock while external sync is
// on, performs MIDI learn, and formats outgoing channel messages for the installed
// output devices. The devices themselves are behind mididevice.h.
//
// Threads:
// - Input threads (one per backend) call receive()/receiveAt() with their own lane of
//   the engine's event hand-over (engine/handover.h). They never touch an instrument.
// - The engine side applies each message with dispatch(): at the start of the next
//   audio block (or at the message's sample when it carries a time), or at once under
//   the engine lock when no audio runs. So dispatch() always runs with the engine lock
//   held and never concurrently with a block or a structure change.
// - The user-interface thread registers instruments, installs outputs (both under the
//   engine lock), plays notes from the panel (through its own lane), reads the
//   activity flags, and calls processDeferred() from its periodic timer: turning a
//   learn switch off (it notifies windows), recalling a snapshot by program change
//   (it walks the structure) and moving a switch under MIDI control (it re-routes
//   the wiring) are not real-time work, so dispatch() leaves them there.
// - Sending runs on the caller's thread; the device calls take no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/midisend.h"
#include "mod/enginehooks.h"

class KEnsemble;
class KInstr;
class TEventInbox;
class TEventLane;
class IMidiOutput;
struct TEngineEvent;

constexpr int32_t kMidiChannelCount = 16;
constexpr int32_t kMaxInstrPerChannel = 31;
constexpr int32_t kMaxMidiOutputs = 64;

// The tempo clock as the MIDI input drives it (the engine implements it).
class IMidiClock {
  public:
    virtual bool externalSync() const = 0;
    virtual void clockTick() = 0;
    virtual void clockStart() = 0;
    virtual void clockStop() = 0;

  protected:
    ~IMidiClock() = default;
};

// The port as the rest of the program sees it: the model registers instruments
// through IMidiRegistry, the engine's routines send through IMidiSender.
class IMidiInOut : public IMidiRegistry, public IMidiSender {
  public:
    virtual ~IMidiInOut() = default; // release
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void playNote(int32_t note, int32_t velocity) = 0;
    virtual bool midiReceived() = 0;
    virtual bool selectedInstrumentReceivedMidi() = 0;
    virtual bool hasProperties() const = 0;
    virtual void showProperties() = 0;
};

class TEnsembleMidiClock;

// Without `clock`, the port drives the tempo clock of the engine its ensemble runs on.
class TMidiInOut : public IMidiInOut {
  public:
    explicit TMidiInOut(KEnsemble* ensemble, IMidiClock* clock = nullptr,
                        TEventInbox* inbox = nullptr);
    ~TMidiInOut() override;
    TMidiInOut(const TMidiInOut&) = delete;
    TMidiInOut& operator=(const TMidiInOut&) = delete;

    KEnsemble* ensemble() const { return m_ensemble; }

    // Devices are the derived port's; the base has none to open.
    void open() override {}
    void close() override {}
    bool hasProperties() const override { return true; }
    void showProperties() override {}

    // --- Instruments (user-interface thread) -----------------------------------------
    // Appends to the channel's list; ignored for a channel outside 0..15, when 31 are
    // registered, or when the instrument is already on that channel.
    void registerInstrument(KInstr* instrument, int32_t channel) override;
    // Removes it, keeping the order of the rest.
    void unregisterInstrument(KInstr* instrument, int32_t channel) override;
    int32_t instrumentCount(int32_t channel) const;
    KInstr* instrument(int32_t channel, int32_t i) const;
    // The instrument shown in the instrument toolbar (may be null).
    void setSelectedInstrument(KInstr* instrument) { m_selected.store(instrument); }

    // --- Input ---------------------------------------------------------------------
    // A lane for a backend's input thread (null when none is left).
    TEventLane* acquireInputLane();
    void releaseInputLane(TEventLane* lane);
    // Input thread: one complete short message, applied at the start of the next block.
    void receive(TEventLane& lane, uint32_t message);
    // The same at engine sample `time` (TEventInbox::now() based); false when the lane
    // is full (nothing queued).
    bool receiveAt(TEventLane& lane, uint32_t message, int64_t time);
    // Engine side (engine lock held): applies one short message.
    void dispatch(uint32_t message);

    // Panel: a note-on as if received, on the selected instrument's channel.
    void playNote(int32_t note, int32_t velocity) override;
    bool midiReceived() override { return m_received.exchange(false); }
    bool selectedInstrumentReceivedMidi() override { return m_selectedReceived.exchange(false); }
    // User-interface thread: finishes what dispatch() left for it. It takes the engine
    // lock, so an idle loop calls it only when deferredPending().
    void processDeferred();
    // Whether processDeferred() has anything to do (any thread, no lock): a learn
    // switch, a snapshot recall or a switch move waits.
    bool deferredPending() const;

    // --- Output ----------------------------------------------------------------------
    // User-interface thread, under the engine lock. Installing beyond 64 is ignored.
    bool installOutput(IMidiOutput* output);
    void uninstallOutput(int32_t position);
    int32_t outputCount() const { return m_outputCount; }

    // Port 0 sends to every installed output in order, port n >= 1 to the n-th only.
    void sendControlChange(int32_t port, int32_t channel, int32_t controller,
                           int32_t value) override;
    void sendProgramChange(int32_t port, int32_t channel, int32_t program) override;
    void sendPitchBend(int32_t port, int32_t channel, int32_t first, int32_t second) override;
    void sendNoteOn(int32_t port, int32_t channel, int32_t note, int32_t velocity) override;
    void sendNoteOff(int32_t port, int32_t channel, int32_t note, int32_t velocity) override;
    void sendPolyPressure(int32_t port, int32_t channel, int32_t note, int32_t pressure) override;
    void sendChannelPressure(int32_t port, int32_t channel, int32_t pressure) override;

    // status | (first & 0x7F) << 8 | (second & 0x7F) << 16, channel & 0x0F in the status.
    static uint32_t packShort(int32_t statusBase, int32_t channel, int32_t first, int32_t second);

  private:
    static void applyMessage(void* port, const TEngineEvent& event);
    void sendShort(int32_t port, uint32_t message);
    void dispatchSystem(int32_t status);
    void learn(KInstr& instr, int32_t channel, int32_t controller, int32_t value);
    bool learnPending(const KInstr* instr) const;
    void deferRecall(KInstr* instr, int32_t program);
    void forgetDeferred(const KInstr* instr);

    KEnsemble* const m_ensemble;
    std::unique_ptr<TEnsembleMidiClock> m_ownClock; // the clock of m_ensemble's engine
    IMidiClock& m_clock;
    TEventInbox& m_inbox;

    // Changed on the user-interface thread and read by dispatch(), both under the lock.
    KInstr* m_channels[kMidiChannelCount][kMaxInstrPerChannel] = {};
    int32_t m_channelCount[kMidiChannelCount] = {};
    IMidiOutput* m_outputs[kMaxMidiOutputs] = {};
    int32_t m_outputCount = 0;

    std::atomic<KInstr*> m_selected{nullptr};
    std::atomic<bool> m_received{false};
    std::atomic<bool> m_selectedReceived{false};
    // The last channel message: kind | channel << 8 | data1 << 16 | data2 << 24, or
    // all ones before the first.
    std::atomic<uint32_t> m_previous{~0u};

    // Left for processDeferred(), guarded by the engine lock. Every registered
    // instrument fits, so nothing is ever dropped.
    static constexpr int32_t kMaxDeferred = kMidiChannelCount * kMaxInstrPerChannel;
    KInstr* m_learned[kMaxDeferred] = {};
    int32_t m_learnedCount = 0;
    struct Recall {
        KInstr* instr;
        int32_t program;
    };
    Recall m_recalls[kMaxDeferred] = {};
    int32_t m_recallCount = 0;
    // m_learnedCount + m_recallCount > 0, for readers without the lock.
    std::atomic<bool> m_deferredWaiting{false};
};
