// TMultiMediaMidi: the MIDI port over the system's devices. It lists the inputs and
// outputs of every backend (ALSA sequencer, JACK MIDI), installs (opens) the chosen
// ones, stores the installed names under "Midi1".. and "MidiOut1".., and hands each
// backend's input to the device-independent port (TMidiInOut). The program's virtual
// input, "Quarvel internal Midiport", is one entry that opens on every backend.
//
// User-interface thread, except what the devices do on their own threads.
#pragma once

#include <memory>
#include <vector>

#include "midi/midiio.h"
#include "pc/midi/midibackend.h"

class TMultiMediaMidi : public TMidiInOut {
  public:
    enum TInstallResult : int32_t {
        kInstalled = 0,
        kCouldNotOpen = 1,
        kAlreadyInstalled = 2,
        kNoSuchDevice = 255,
    };

    // Lists the devices of the backends (kept for the life of the port).
    TMultiMediaMidi(KEnsemble* ensemble, std::vector<std::unique_ptr<IMidiBackend>> backends);
    // Closes the devices; stores the installed names when open() installed them.
    ~TMultiMediaMidi() override;

    // Installs the stored devices ("Midi1".., then "MidiOut1"..); on the first start
    // the first available input and the internal port instead. A device that fails
    // to open is left out with its message (takeMessages()).
    void open() override;
    void close() override;
    void setFirstStart(bool first) { m_firstStart = first; }

    int32_t availableInputCount() const { return static_cast<int32_t>(m_inNames.size()); }
    const TStr& availableInput(int32_t i) const { return m_inNames[i]; }
    int32_t availableOutputCount() const { return static_cast<int32_t>(m_outNames.size()); }
    const TStr& availableOutput(int32_t i) const { return m_outNames[i]; }
    int32_t installedInputCount() const { return static_cast<int32_t>(m_inputs.size()); }
    const TStr& installedInput(int32_t i) const { return m_inputs[i]->name(); }
    int32_t installedOutputCount() const { return static_cast<int32_t>(m_outputs.size()); }
    const TStr& installedOutput(int32_t i) const { return m_outputs[i]->name(); }

    // kAlreadyInstalled for a device installed before, inputs as well as outputs.
    TInstallResult installInput(const TStr& name);
    TInstallResult installOutput(const TStr& name);
    void uninstallInput(int32_t position);
    void uninstallOutput(int32_t position);

    // Deletes "Midi1".."Midi64" and "MidiOut1".."MidiOut64", then writes the installed.
    void saveSettings() const;
    // Messages raised while installing, oldest first; clears them.
    std::vector<TStr> takeMessages();

  private:
    std::unique_ptr<IMidiInput> openInput(const TStr& name);
    void installStored();

    std::vector<std::unique_ptr<IMidiBackend>> m_backends;
    std::vector<TStr> m_inNames;
    std::vector<TStr> m_outNames;
    std::vector<std::unique_ptr<IMidiInput>> m_inputs;
    std::vector<std::unique_ptr<IMidiOutput>> m_outputs;
    std::vector<TStr> m_messages;
    bool m_firstStart = false;
    bool m_opened = false;
};

// "Could not open the MIDI port $1.\nIt is probably in use by another program."
TStr midiOpenFailedMessage(const TStr& device);
