// Structure files: ensembles (*.ens), instruments (*.ism), macros (*.mdl), and the
// undo, crash-restore and clipboard files that share their format.
//
// A file is a 5-byte preamble, then tagged records in depth-first order: the ensemble
// record (ensemble files only), then per node its record, one record per input port,
// one per output port, then its children. Every version from before 100 up to 200 is
// read (older layouts are converted while reading); the writer always writes 200.
//
// Safety. A load first reads the whole file into memory and parses it into a scratch
// document with no engine; only when that succeeds is the real document touched, so
// a corrupt, truncated or hostile file is refused with its message and the document
// keeps what it held. Counts are checked against the model's limits before anything
// is allocated, nesting is bounded, and every read stops at the end of the data.
// Saving goes through a safe file (temporary file, fsync, rename), so a failed save
// never destroys the previous file.
//
// Thread: user-interface thread only. Loads run inside one change bracket, so the
// engine sees the old structure or the new one, never a half-read one.
#pragma once

#include <cstdint>
#include <functional>

#include "base/message.h"
#include "base/shared.h"

class TInOut;
class KEnsemble;
class KSModul;

constexpr int32_t kStructFileVersion = 200;

// Messages of the reader. A refusal is raised as the heading ("Error while reading
// file $1:" or, for temporary files, "Error while reading temporary file $1:"),
// a line break and the specific message.
extern TParamStr msgStructReadHeading;     // "Error while reading file $1:"
extern TParamStr msgStructReadTempHeading; // "Error while reading temporary file $1:"
extern TParamStr msgStructNotValid;        // "Not a valid $1 file."        ($1 = application)
extern TParamStr msgStructNotValidModule;  // "Not a valid $1 Module file." ($1 = application)
extern TParamStr msgStructNewer; // "This file was created by a newer version of $2 ($1).\n..."
extern TParamStr msgTooManyModulesPerMacro; // "Too many modules. Maximum per Macro: $1."
extern TParamStr msgAudioInOutInMacros;     // flag 1 of the Audio In/Out merge
extern TParamStr msgAudioInOutTooWide;      // flag 2 of the Audio In/Out merge
extern TParamStr msgOldTapedeckRange;       // old full scale, ensemble with a tapedeck
extern TParamStr msgOldNoLevelFader;        // old full scale, no Audio Out level fader

// "2.0.3" for 200, else "v/100.(v/10)%10.v%10".
TStr structVersionText(int32_t version);

// --- Seams to the layers that own data stored inside structure files -------------------

// Engine-wide settings an ensemble file carries (kept by the engine). Without an
// installed access the values live here, so that files still round-trip.
struct KEngineFileSettings {
    int32_t controlRate = 200; // Hz
    int32_t externalSync = 0;
    float tempo = 120.0f; // beats per minute
};
class IEngineFileSettings {
  public:
    virtual KEngineFileSettings get() const = 0;
    virtual void set(const KEngineFileSettings& settings) = 0; // applied at once

  protected:
    ~IEngineFileSettings() = default;
};
void setEngineFileSettings(IEngineFileSettings* access); // nullptr: the built-in store

// Records of sample players and tapedecks that belong to the sample layer. The
// stream is positioned at the record; each call reads or writes exactly the record.
// `version` is the version of the node record that holds it. Without an installed
// handler the maps the sample-player nodes own are read and written (embedding the
// samples of a node with KNodeSampleMap::backupSound set), and a tapedeck's recording
// keeps the stored length (0).
class ISampleRecords {
  public:
    virtual void readMap(KSModul& node, TInOut& in, int32_t version) = 0;
    virtual void writeMap(const KSModul& node, TInOut& out) = 0;
    // Length in seconds of the tapedeck's recording file (a stored length of 0.0
    // means "take it from the file"); node.fileName is set.
    virtual float recordingLength(KSModul& node) = 0;

  protected:
    ~ISampleRecords() = default;
};
void setSampleRecords(ISampleRecords* handler); // nullptr: the nodes' own maps

// --- Reading -------------------------------------------------------------------------

// Where a stream comes from: its name in messages, and whether it is one of the
// program's temporary files (undo, restore, clipboard).
struct KStructSource {
    TStr name;
    bool temporary = false;
};

// Replaces the document's structure with the ensemble file, merges the read Audio In
// and Audio Out nodes into fresh ones (showing the merge messages) and converts the
// full scale of old ensembles, then (unless the document is restoring) runs the
// missing-sample pass (TAudioFileBuf::loadMissingSamples). Refusals raise (see above); the document
// is then as it was. The path form reads the file; the stream form reads the stream to its end.
void loadEnsemble(KEnsemble& doc, const TStr& path);
void loadEnsemble(KEnsemble& doc, TInOut& in, const KStructSource& source);

// Empties the document as a new one is: every node leaves the engine and goes (its
// windows close), and the top instrument is reset (label, windows' places, voices,
// channel, snapshots) inside one change bracket.
void clearEnsemble(KEnsemble& doc);

// Reads an instrument or macro file as a new last child of `container` and returns it.
// `announce` runs once the file has been checked and before the container changes:
// an editor records its undo step there, so a refused file records nothing.
using KAnnounce = std::function<void()>;
KSModul* loadModule(KSModul& container, const TStr& path, const KAnnounce& announce = {});
KSModul* loadModule(KSModul& container, TInOut& in, const KStructSource& source,
                    const KAnnounce& announce = {});

// Pastes a node subtree: its children are moved into `container` (wires renumbered,
// terminals create container ports), placed with their top-left corner at
// `pastePos`, which then moves 16 pixels right and down. Refused with "Too many
// modules. Maximum per Macro: 100." when the container would hold more than 100.
// `announce` as for loadModule.
void mergeModuleFile(KSModul& container, TPnt& pastePos, TInOut& in, const KStructSource& source,
                     const KAnnounce& announce = {});

// --- Writing -------------------------------------------------------------------------

// Version-200 streams: the ensemble file, and the file of one node subtree.
void writeEnsemble(const KEnsemble& doc, TInOut& out);
void writeModule(const KSModul& node, TInOut& out);

// Saves through a safe file: the previous file stays intact until the new one is
// complete on disk. With doc.createBackups set, an existing file is first kept as
// "Backup of <name>" in the same folder. Failures raise the file messages.
void saveEnsemble(const KEnsemble& doc, const TStr& path);
void saveModule(const KSModul& node, const TStr& path);
