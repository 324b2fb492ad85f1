// The fields of the module, instrument and port property dialogs: control ids as named
// constants, and the field table of each dialog (which fields, on which page, under
// which label). What a field shows and what OK does with it is the dialogs' business
// (modprp.cpp, instrprp.cpp, portprp.cpp); here is only what the dialogs look like.
#pragma once

#include <cstdint>
#include <vector>

#include "sky/dlgdesc.h"

// Controls of the module dialogs.
enum TModField : int32_t {
    kFieldLabel = 3620,
    kFieldInfo = 3621,
    kFieldInstrument = 3622,
    kFieldFile = 3623,
    kFieldVoices = 3624,
    kFieldMax = 3625,
    kFieldMin = 3626,
    kFieldStep = 3627,
    kFieldUpperLimit = 3628,
    kFieldLowerLimit = 3629,
    kFieldNumber = 3630, // controller or note number
    kFieldPixelX = 3631,
    kFieldPixelY = 3632,
    kFieldMono = 3660,
    kFieldMute = 3661,
    kFieldRemote = 3662,
    kFieldSoftTakeover = 3663,
    kFieldSnapIsolate = 3664,
    kFieldBackupSound = 3667,
    kFieldValueShown = 3668,
    kFieldLabelShown = 3669,
    kFieldPanelToMidi = 3670,
    kFieldRemoteToMidi = 3671,
    kFieldIncremental = 3672,
    kFieldInInstrument = 3673,
    kFieldSmallDesign = 3674,
    kFieldInEnsemble = 3680,
    kFieldButtonMode = 3700, // "Trigger", "Gate", "Toggle": style 3 + index
    kFieldSourceKind = 3703, // "Controller", "Poly Aftertouch", "Note On/Off"
    kFieldFaderStyle = 3706, // "Fader", "Knob": style 1 + index
    kFieldQuality = 3708,    // "Poor", "Good", "Excellent"
    kFieldLampColour = 3714, // "Red", "Green", "Blue", "Yellow": style 300 + index
    kFieldSyncRate = 3740,   // note values in clock ticks
    kFieldSyncDuration = 3741,
};

// Controls of the sample-map pages.
enum TMapField : int32_t {
    kMapDetune = 3500,
    kMapRootKey = 3501,
    kMapLeftSplit = 3502,
    kMapGain = 3503,
    kMapPan = 3504,
    kMapLoad = 3580,
    kMapAdd = 3581,
    kMapSort = 3582,
    kMapSave = 3583,
    kMapReplace = 3584,
    kMapDelete = 3585,
    kMapEdit = 3586,
    kMapReload = 3587,
    kMapApplyToAll = 3598,
    kMapLoop = 3665,
    kMapOscilMode = 3675, // the map's switches
    kMapNoStereo = 3678,
    kMapLoopInRelease = 3676,
    kMapInformed = 3677,
    kMapAlternating = 3679,
    kMapDirection = 3711, // "Forward", "Backward"
    kMapList = 3780,
};

// Controls of the instrument dialog.
enum TInstrField : int32_t {
    kInstrLabel = 3620,
    kInstrFile = 3621,
    kInstrInfo = 3622,
    kInstrVoices = 3623,
    kInstrUpperNote = 3624,
    kInstrLowerNote = 3625,
    kInstrSustain = 3626,
    kInstrHold = 3627,
    kInstrNoteShift = 3628,
    kInstrMaxUnison = 3629,
    kInstrMinUnison = 3630,
    kInstrTune = 3631,
    kInstrSpread = 3632,
    kInstrChannel = 3633,
    kInstrMute = 3660,
    kInstrRecallByMidi = 3662,
    kInstrAutoReduction = 3667,
};

// Controls of the port dialog.
enum TPortField : int32_t {
    kPortLabel = 3620,
    kPortInfo = 3621,
    kPortType = 3622,
    kPortMute = 3660,
    kPortMono = 3661,
};

// Dialog numbers of the module types.
enum TPrpDialog : int32_t {
    kDlgMacro = 7300,
    kDlgFader = 7301,
    kDlgButton = 7302,
    kDlgSwitch = 7303,
    kDlgComment = 7304,
    kDlgLamp = 7305,
    kDlgMeter = 7306,
    kDlgMidiPoly = 7308,
    kDlgMidiChannel = 7309,
    kDlgSelGate = 7310,
    kDlgPitchbend = 7311,
    kDlgController = 7312,
    kDlgSync = 7314,
    kDlgClock = 7315,
    kDlgMidiOutNote = 7316,
    kDlgMidiOutController = 7317,
    kDlgMidiOutPolyAT = 7318,
    kDlgConstant = 7319,
    kDlgProcessing = 7320,
    kDlgMonoModule = 7321,
    kDlgGraph = 7322,
    kDlgSampler = 7323,
    kDlgSamplerLoop = 7324,
    kDlgResynth = 7325,
    kDlgPitchFormer = 7326,
    kDlgBeatLoop = 7327,
    kDlgLookup = 7328,
    kDlgStaticDelay = 7329,
    kDlgDelay = 7330,
    kDlgTapedeck = 7331,
    kDlgSmoother = 7332,
    kDlgScope = 7333,
};

// The dialog of a module type (group, type); groups 9 (instruments) have their own.
int32_t moduleDialogOf(int32_t group, int32_t type);
// Whether the dialog edits a sample map (a "Done" button instead of OK and Cancel).
bool isSampleMapDialog(int32_t dialog);
// The fields of a module dialog, in dialog order.
const std::vector<DField>& moduleDialogFields(int32_t dialog);
const std::vector<DField>& instrumentDialogFields();
const std::vector<DField>& instrumentInfoFields();
const std::vector<DField>& portDialogFields();

// Clock ticks of the note values of the "Sync" source's lists, in list order.
const std::vector<int32_t>& syncNoteTicks();
