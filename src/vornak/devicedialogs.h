// The device dialogs of the System menu: the sound-card port's (devices, resolution,
// play ahead, record ahead), the 8-output port's (inputs, buffer size, driver mode)
// and the MIDI Port dialog (install and remove inputs and outputs). Each is a table
// of fields built by the framework's one builder (sky/dlgdesc.h); what a dialog
// changes applies to the running port, without restarting the program.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

class IAudioInOut;
class QWidget;
class TMidiInOut;
class TPrpSheet;

constexpr const char* kSoundCardTitle = "Soundcard Properties";
constexpr const char* kMidiPortTitle = "MIDI Port";
constexpr const char* kMidiNotAvailable = "Not Available, already in use by an other Application !";

// Control ids of the dialogs' fields.
enum TDeviceFieldId : int32_t {
    kFieldOutput = 5510,
    kFieldInput = 5511,
    kFieldResolution = 5512,
    kFieldPlayAhead = 5513,
    kFieldRecordAhead = 5514,
    kFieldAveragePlay = 5515,
    kFieldAverageRecord = 5516,
    kFieldAw8Inputs = 5520,
    kFieldAw8Buffer = 5521,
    kFieldAw8BufferLabel = 5522,
    kFieldAw8Mode = 5523,
    kFieldMidiInAvailable = 6001,
    kFieldMidiInInsert = 6002,
    kFieldMidiInInstalled = 6003,
    kFieldMidiInDelete = 6004,
    kFieldMidiOutAvailable = 6005,
    kFieldMidiOutInsert = 6006,
    kFieldMidiOutInstalled = 6007,
    kFieldMidiOutDelete = 6008,
};

// Whether the port or the MIDI port has a dialog here.
bool hasAudioSettings(const IAudioInOut& port);
bool hasMidiSettings(const TMidiInOut& midi);

// Builds the dialog (not shown); null when there is none. The sound-card and 8-output
// dialogs apply on OK; the MIDI Port dialog installs and removes devices at once.
std::unique_ptr<TPrpSheet> buildAudioSettings(IAudioInOut& port, QWidget* parent);
std::unique_ptr<TPrpSheet> buildMidiSettings(TMidiInOut& midi, QWidget* parent);

// Builds and runs the dialog modally.
void showAudioSettings(IAudioInOut& port, QWidget* parent);
void showMidiSettings(TMidiInOut& midi, QWidget* parent);
