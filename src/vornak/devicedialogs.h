// The device dialogs of the System menu: the sound-card port's (devices, resolution,
// play ahead, record ahead), the 8-output port's (inputs, buffer size, driver mode)
// and the MIDI Port dialog (install and remove inputs and outputs). Each is a table
// of fields built into a dialog by one builder; what a dialog changes applies to the
// running port at once, without restarting the program.
//
// User-interface thread only.
#pragma once

#include <cstdint>

class IAudioInOut;
class QDialog;
class QWidget;
class TMidiInOut;

// The kinds of field a device dialog is made of.
enum class TDeviceFieldKind : int32_t {
    kChoice,  // a drop-down list of texts
    kNumber,  // an integer with limits
    kSlider,  // positions with a label that names the value
    kRadio,   // one of a few texts
    kList,    // a list of entries, with buttons beside it
    kButton,  // acts at once
    kReadout, // a figure the port reports, refreshed while the dialog is open
};

struct TDeviceField {
    TDeviceFieldKind kind;
    int32_t id;        // control id, also the object name of its widget ("field<id>")
    const char* label; // shown in front of (or on) the control
    const char* group; // fields of one group share a frame; empty: none
};

constexpr const char* kSoundCardTitle = "Soundcard Properties";
constexpr const char* kMidiPortTitle = "MIDI Port";
constexpr const char* kMidiNotAvailable = "Not Available, already in use by an other Application !";

// Whether the port or the MIDI port has a dialog here.
bool hasAudioSettings(const IAudioInOut& port);
bool hasMidiSettings(const TMidiInOut& midi);

// Builds the port's dialog (not shown); null when it has none. The dialog applies
// what changes to `port` while it is open or when it is confirmed.
QDialog* buildAudioSettings(IAudioInOut& port, QWidget* parent);
QDialog* buildMidiSettings(TMidiInOut& midi, QWidget* parent);

// Builds and runs the dialog modally.
void showAudioSettings(IAudioInOut& port, QWidget* parent);
void showMidiSettings(TMidiInOut& midi, QWidget* parent);
