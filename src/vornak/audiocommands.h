// The audio commands of the sample players and tapedecks: Load Audio, Reload Audio,
// Export Audio and Overwrite Audio, as the File menu (on the window's first selected
// child) and the module menus (on their module) run them, and the saving of the
// tapedecks' recordings into their bound files when the ensemble is saved.
//
// A sample player's map changes as its property page changes it (changeSampleMap):
// files are read and questions asked first, without the engine lock and before the
// undo step is recorded, so that a refused file records nothing; then the map
// changes inside a change bracket and the players are told.
//
// Thread: user-interface thread.
#pragma once

#include <functional>

class KEnsemble;
class KSModul;
class TAudioFileMap;
class TParamStr;
class TStr;

extern TParamStr msgOverwriteRecording; // "Write the tapedeck's recording over\n$1 ?"

bool isSamplePlayer(const KSModul& m);
bool isTapedeck(const KSModul& m);
// The first selected child of the container (null: none).
KSModul* firstSelectedChild(const KSModul& container);

// An immediate change of a sample player's map (see the head of this file). `read`
// may be empty; when it returns false nothing happens. "Change Properties" is
// recorded unless `recorded` is set, which it then is (a page records once for all
// its changes). Errors are shown. True when the map was changed.
bool changeSampleMap(KSModul& module, bool& recorded, const std::function<bool()>& read,
                     const std::function<void(TAudioFileMap&)>& edit);

// --- The commands ----------------------------------------------------------------------
// Each is enabled for a module as its enabler says; each shows its own errors.
bool mayLoadAudio(const KSModul& m);      // a sample player or a tapedeck
bool mayReloadAudio(const KSModul& m);    // ... that has a file
bool mayExportAudio(const KSModul& m);    // a tapedeck holding a recording
bool mayOverwriteAudio(const KSModul& m); // ... that is bound to a file
// Asks for a file ("Open Map-File or Audio-File" for a sample player), its dialog
// starting in `folder`, and loads it.
void loadAudio(KSModul& m, const TStr& folder);
void reloadAudio(KSModul& m);
// Asks for a new file and writes the recording there; the tapedeck is bound to it.
void exportAudio(KSModul& m, const TStr& folder);
// Writes the recording over its bound file, after asking (see saveRecording).
void overwriteAudio(KSModul& m);

// Writes a tapedeck's recording into its bound file after asking "Write the
// tapedeck's recording over $1 ?"; a path that holds something other than a WAV or
// AIFF file is refused with its message. A refusal or No leaves the file and the
// recording as they were. True when written.
bool saveRecording(KSModul& tapedeck);
// At an ensemble save: saveRecording for every tapedeck bound to a file that has
// recorded since it was loaded or saved.
void saveUnsavedRecordings(const KEnsemble& doc);
// Whether a tapedeck has recorded since it was loaded or saved.
bool hasUnsavedRecordings(const KEnsemble& doc);
