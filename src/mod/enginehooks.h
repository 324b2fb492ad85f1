// The seams between the structure model and the layers built on it.
//
// The structure model sits below the engine, the audio port and the MIDI port: those
// link to it, never the other way round. Wherever the model has to ask one of them for
// something (compile a module, re-attach wiring, register an instrument on a MIDI
// channel, count the audio channels), it calls one of the small interfaces below. The
// engine installs its implementation with KEnsemble::setEngine(), the MIDI port with
// KEnsemble::setMidiPort(), the audio port with KEnsemble::setAudioPort(). With nothing
// installed the model still works: every call below is simply skipped, which is what
// the model's own tests rely on.
//
// Every operation runs on the user-interface thread. The ones marked "under the lock"
// are only called while the change bracket holds the engine lock.
#pragma once

#include <cstdint>

class KSModul;
class KInPort;
class KInstr;
class KEnsemble;

class IEngineHooks {
  public:
    // The engine lock. The outermost begin-change takes it and the outermost
    // end-change releases it; compile and remove take it again themselves, so it must
    // be re-entrant on the owning thread.
    virtual void lockEngine() = 0;
    virtual void unlockEngine() = 0;

    // Builds the module's runtime record and list entries and stores it in
    // KSModul::run; remove does the reverse and clears KSModul::run (copying the
    // parameters and the current position back into the module first). Called for
    // modules of a processing group that are neither muted nor inactive.
    virtual void compileModule(KSModul& module) = 0;
    virtual void removeModule(KSModul& module) = 0;

    // Sends 0.0 once for every voice to each event input of a compiled module that
    // has a routine (after a module is compiled again on unmute, read or
    // re-activation).
    virtual void sendInitialValues(KSModul& module) = 0;

    // Wiring of one input port. Detach runs for every input of the ensemble at the
    // outermost begin-change; attach runs at the outermost end-change, after tracing
    // and the activity analysis, for every input of a node that is not a container,
    // out-terminal or switch and is not disabled. Under the lock.
    virtual void detachInput(KInPort& input) = 0;
    virtual void attachInput(KInPort& input) = 0;
    // Follows the attach of every input of one module in that pass: the engine
    // chooses the module's audio routine once, by where its inputs now point. Under
    // the lock.
    virtual void inputsAttached(KSModul& module) = 0;

    // Marks the reachable modules and compiles or removes modules whose activity
    // changed (sets or clears the node's inactive flag). Runs after every input has
    // been traced again and before the inputs are attached. Under the lock.
    virtual void analyseActivity(KEnsemble& ensemble) = 0;

    // Lets every compiled source module send its current value again (last step of
    // the outermost end-change, and after a file has been read). Under the lock.
    virtual void resendSources(KEnsemble& ensemble) = 0;

    // The range, value table or parameters of a compiled module changed: the engine
    // copies them into the running record.
    virtual void rangeChanged(KSModul& module) = 0;

    // While a source or switch module is compiled its current position lives in the
    // runtime record: these read and write that copy.
    virtual int32_t runPosition(const KSModul& module) = 0;
    virtual void setRunPosition(KSModul& module, int32_t position) = 0;

    // Moves a compiled fader, knob, button or source to a position (KSModul::moveFrom)
    // and sends what the move sends, under the engine lock.
    virtual void moveControl(KSModul& module, int32_t position) = 0;

    // Sets every module of the instrument's snapshot-recall list (compiled faders,
    // buttons and controller sources; switches are moved by the model, since a move
    // changes the wiring) to its position stored for `snapshot`. The caller's change
    // bracket sends the recalled values when it ends.
    virtual void recallSnapshot(KInstr& instrument, int32_t snapshot) = 0;

    // The instrument's voice count changed; every module was removed before and will
    // be compiled again after this call. The engine resets anything it keeps per
    // voice for the instrument (the voice tables in KInstr are already reset).
    virtual void voicesChanged(KInstr& instrument) = 0;

  protected:
    ~IEngineHooks() = default;
};

// What an instrument needs from the MIDI port: registration on one of the 16 channels
// (0..15) and sending a program change when a snapshot is recalled. A 32nd
// registration on one channel is ignored by the port.
class IMidiRegistry {
  public:
    virtual void registerInstrument(KInstr* instrument, int32_t channel) = 0;
    virtual void unregisterInstrument(KInstr* instrument, int32_t channel) = 0;
    // Port 0 sends to every installed output device.
    virtual void sendProgramChange(int32_t port, int32_t channel, int32_t program) = 0;

  protected:
    ~IMidiRegistry() = default;
};

// What the model needs from the audio port: how many channels it has, which decides
// the channels an Audio In or Audio Out node offers and whether a file's Audio In
// survives loading.
class IAudioChannels {
  public:
    virtual int inputChannelCount() const = 0;
    virtual int outputChannelCount() const = 0;

  protected:
    ~IAudioChannels() = default;
};
