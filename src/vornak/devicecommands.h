// The desktop program's live ports: which audio port and MIDI port it plays through,
// the Audio Port items of the System menu (1210-1213) that switch the port while the
// program runs, and the Audio Settings (1203) and MIDI Settings (1204) dialogs.
//
// The program switches the platform's ports on at start (useLivePorts()); tests that
// do not leave the application on the null port and a MIDI port without devices.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "vornak/cmdids.h"

class DCommandTable;
class DMainFrame;
class IAudioInOut;
class KEnsemble;
class QMenu;
class TMidiInOut;
class TVornak;

// With `on`, applications created from now on open the ALSA and JACK audio ports and
// the system's MIDI devices; without, the null port and no MIDI devices.
void useLivePorts(bool on);

// The MIDI port the application opens: the system's devices with live ports,
// otherwise one without devices.
std::unique_ptr<TMidiInOut> createAppMidiPort(KEnsemble* ensemble);
// Installs the stored MIDI devices (on the first start after installation, the
// settings value "Init" being present and then deleted: the first input and the
// program's own port) and shows what could not be opened. The devices are saved
// when the port is destroyed.
void openAppMidiPort(TMidiInOut& midi);

// Moves the ensemble from `current` to a new port of `kind`: the structure leaves the
// old engine, the old port is released (storing nothing new: the new port stores its
// kind when it goes), the structure compiles into the new one, which starts when
// `run` is set. Returns the new port, or `current` when the kind is the same or not
// available.
IAudioInOut* switchAudioPort(KEnsemble& ensemble, IAudioInOut* current, int kind, bool run);

// The Audio Port item of a port kind (1 to 4).
constexpr int32_t audioPortCommand(int kind) {
    return kCmdAudioPortFirst + kind - 1;
}

// Registers 1203, 1204 and 1210-1213 in the application's command table.
void registerDeviceCommands(DCommandTable& table, TVornak& app);
// The "Audio Port" submenu of the System menu: "&Audiowerk8" (1211), "&Soundcard" (1212).
void addAudioPortMenu(DMainFrame& frame, QMenu* system);
