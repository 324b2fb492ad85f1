// The Preferences sheet (System - Preferences...): four pages of program-wide settings,
// applied in page order on OK, each written to the settings at once so that it holds
// after a restart:
// - "Ensembles": backups before saving, reloading the last ensemble, undo on or off
//   and the number of undo steps (a change of either empties the undo list);
// - "Processor Usage": the usage above which voices are reduced, handed to the engine;
// - "Appearance": the structure background (Change, Reset); the open structure
//   windows repaint, their wires in the inverted colour;
// - "Directories": the macro and instrument libraries (a change rebuilds the library
//   menus and reports a folder that does not exist), the folder for temporary files
//   and the sample editor.
// The folder for temporary files must be an existing folder the user can write, or
// empty for the default; another text keeps the sheet open with its message. The
// program's private temporary folder holds the undo snapshots and the crash-restore
// file of the running session, so a new folder is used from the next start on.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

class QWidget;
class TPrpSheet;
class TParamStr;
class TVornak;

constexpr const char* kPreferencesTitle = "Preferences";

// "Invalid path for temporary files..."
extern TParamStr msgInvalidTempFolder;

enum TPrefFieldId : int32_t {
    kPrefBackups = 3660,
    kPrefReloadLast = 3661,
    kPrefUndoEnabled = 3662,
    kPrefUndoCount = 3620,
    kPrefUsageText = 7471,
    kPrefMaxUsage = 7472,
    kPrefBackground = 3580, // Change
    kPrefBackgroundReset = 3581,
    kPrefMacroDir = 3621,
    kPrefInstrDir = 7491,
    kPrefTmpDir = 3622,
    kPrefEditor = 3623,
    kPrefTmpNote = 7492,
};

// Builds the sheet on the present settings (not shown).
std::unique_ptr<TPrpSheet> buildPreferences(TVornak& app, QWidget* parent);
// Builds and runs it modally.
void showPreferences(TVornak& app);
