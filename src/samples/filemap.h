// TAudioFileMap: the sample map of one sampler module.
//
// Up to 128 entries, each a shared sample (TAudioFileBuf) with its keyboard zone,
// root key, tuning, gain, pan and loop settings. The entries stay sorted by left
// split; a 128-slot key table tells for every MIDI key which entry plays it. The
// same record serves the stand-alone MAP file and the map inside an ensemble file.
//
// Thread: user-interface thread. The sampler routines read the key table and the
// entries on the audio thread; every edit runs with the engine suspended or inside
// a change bracket, as every structural edit does.
#pragma once

#include <cstdint>

#include "samples/audiofilebuf.h"

class TAudioFileMap;

extern TParamStr msgMapNewer;          // "File Version is more recent than Program Version.\n..."
extern TParamStr msgMapDiscardChanges; // "Are you sure you want to discard changes made to $1?"
extern TParamStr msgMapBackupQuestion; // "Would you like to save a Backup-Copy of your Audio ..."

// What a map asks of the sampler module that owns it.
class IAudioFileMapOwner {
  public:
    // 0: no key plays; 1: every key plays the first entry; other: by zones.
    virtual int keyTableMode() const = 0;
    virtual double engineRate() const = 0;     // Hz
    virtual double referenceValue() const = 0; // the sampler's reference for the block factor
    // Whether embedded samples without analysis are analysed as they are read.
    virtual bool wantsAnalysis() const = 0;

  protected:
    ~IAudioFileMapOwner() = default;
};

// The sixteen stored fields of an entry, in their stored order.
struct TMapEntryValues {
    int32_t leftSplit = 0; // lowest key of the zone
    int32_t rootKey = 60;  // key that plays the sample at its own pitch
    int32_t tune = 0;      // semitones
    int32_t fineTune = 0;  // hundredths of a semitone
    int32_t gain = 0;      // dB
    float pan = 0.0f;      // -1 .. 1
    int32_t setting7 = 0;
    int32_t setting8 = 0;
    int32_t reverse = 0;
    int32_t loopOn = 0;
    int32_t alternating = 0;
    int32_t loopInRelease = 1;
    int32_t setting13 = 0;
    int32_t setting14 = 0;
    int32_t informed = 0; // informed re-synthesis: follow the sample's period marks
    int32_t setting16 = 85;
};

class TAudioFileMapEntry : public TLink, public IAudioFileBufUser {
  public:
    // Attaches to the sample.
    TAudioFileMapEntry(TAudioFileMap& map, TAudioFileBuf& sample);
    // Detaches; the last user of a sample destroys it.
    ~TAudioFileMapEntry() override;
    TAudioFileMapEntry(const TAudioFileMapEntry&) = delete;
    TAudioFileMapEntry& operator=(const TAudioFileMapEntry&) = delete;

    // The stored fields. After changing the root key or the tuning call recompute().
    TMapEntryValues values;
    TAudioFileBuf& sample() const { return *m_sample; }

    // Frames the sample advances per engine sample for a note of 1 Hz:
    // rate x 2^((69 - root + tune + fine / 100) / 12) / engine rate / 440.
    double pitchFactor() const { return m_pitchFactor; }
    // 4 x the smallest power of two d with 60000 / reference > length in ms / d.
    int32_t blockFactor() const { return m_blockFactor; }
    // The same for a length in ms and a reference: with the tempo in beats per minute
    // as the reference, the length in 16th notes of the power of two of beats that
    // holds it. No allocation (the audio thread uses it).
    static int32_t blockFactorFor(double lengthMs, double reference);
    void recompute();
    void sampleChanged(TAudioFileBuf&) override { recompute(); }

  private:
    TAudioFileMap& m_map;
    TAudioFileBuf* m_sample;
    double m_pitchFactor = 0.0;
    int32_t m_blockFactor = 4;
};

class TAudioFileMap : public TBase {
  public:
    enum { kMaxEntries = 128, kKeys = 128, kVersion = 200 };

    // Without an owner the table is built by zones, at 44100 Hz, reference 1.
    explicit TAudioFileMap(IAudioFileMapOwner* owner = nullptr);
    ~TAudioFileMap() override;
    TAudioFileMap(const TAudioFileMap&) = delete;
    TAudioFileMap& operator=(const TAudioFileMap&) = delete;

    IAudioFileMapOwner* owner() const { return m_owner; }
    const EList<TAudioFileMapEntry>& entries() const { return m_entries; }
    int count() const { return m_entries.count(); }
    // The entry that plays key (0..127), or null.
    TAudioFileMapEntry* entryForKey(int key) const {
        return key >= 0 && key < kKeys ? m_keys[key] : nullptr;
    }

    // The map's two switches, stored in its record. Oscillator mode (non-zero: on)
    // fixes the root key and detune on the property page; the players do not read
    // it. No stereo (non-zero: on) makes the players play a stereo map's left
    // channel only.
    int32_t oscilMode = 0;
    int32_t noStereo = 0;
    const TStr& mapFile() const { return m_mapFile; }
    // The MAP file's name, else the single sample's name, else "untitled Map" (more
    // than one entry) or "empty".
    TStr displayName() const;
    bool changed() const { return m_changed; }
    void setChanged() { m_changed = true; }
    bool anyStereo() const;

    // --- Editing -------------------------------------------------------------------------
    // Adds the sound file as a new entry. Refused with "Sorry - map cannot hold more
    // than 128 samples" when full; a file that cannot be loaded raises its message.
    // The map is unchanged when it raises.
    TAudioFileMapEntry* addSample(const TStr& path);
    void deleteEntry(TAudioFileMapEntry* entry);
    void clear();
    // Stable sort by left split, then the table is rebuilt.
    void sort();
    // Copies reverse, loop on, loop in release and alternating loop to every entry.
    void applyToAll(const TAudioFileMapEntry& selected);
    // Dragging an entry's left split: a key held by another entry is exchanged with
    // it for as long as the drag stays there.
    void beginDrag(TAudioFileMapEntry* entry);
    void dragLeftSplit(TAudioFileMapEntry* entry, int32_t key);
    void endDrag();
    // Rebuilds the key table (after any change of the entries or the owner's mode).
    void rebuildKeyTable();
    // Recomputes every entry's derived values (after the engine rate changed).
    void recomputeAll();

    // --- Files -------------------------------------------------------------------------
    // Loads a MAP file, or a WAV or AIFF file as a single sample. Asks before
    // discarding a changed map of two or more entries (stops on No). The map is only
    // replaced when the file was read completely; a refusal raises and keeps it.
    void load(const TStr& path);
    // load() in two halves, so that an editor reads the file and asks its questions
    // before it records a step and takes the engine lock: readFile fills `into` (an
    // empty map) and returns false when the user keeps this map; adopt then replaces
    // this map by `into`, which is left empty.
    bool readFile(const TStr& path, TAudioFileMap& into) const;
    void adopt(TAudioFileMap& loaded);
    // Asks whether to embed the audio data, then writes the MAP file safely.
    void save(const TStr& path);
    // The map record (see mapfile.cpp). read replaces the map; on a refusal it raises
    // and the map is left empty. The stream's byte order is kept.
    void read(TInOut& in);
    // Embeds each sample's data when backup is set (once per shared sample and save:
    // call TAudioFileBuf::beginSave() before a save).
    void write(TInOut& out, bool backup) const;
    // The single-sample form of old ensembles; replaces the map.
    void readSingleSample(TInOut& in);

    // The folder of the last MAP file read (where sample dialogs start).
    static const TStr& lastSampleFolder();

  private:
    friend class TAudioFileMapEntry;
    TAudioFileMapEntry* readEntry(TInOut& in, int32_t version);

    IAudioFileMapOwner* m_owner;
    EList<TAudioFileMapEntry> m_entries;
    TAudioFileMapEntry* m_keys[kKeys] = {};
    TStr m_mapFile;
    bool m_changed = false;
    TAudioFileMapEntry* m_dragged = nullptr;
    int32_t m_dragStart = 0;
    TAudioFileMapEntry* m_displaced = nullptr;
    int32_t m_displacedKey = 0;
};
