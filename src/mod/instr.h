// KInstr: the state of one instrument (a group-9 node) shared by every node below it
// down to the next nested instrument: voices and unison, MIDI channel, key range,
// transpose, tuning, snapshots, the voice tables and the dispatch lists.
//
// Settings change on the user-interface thread inside the change bracket where they
// restructure the engine (the voice count). The voice tables and dispatch lists are
// the note handling's: it reads them on the MIDI thread; they never allocate.
#pragma once

#include <array>
#include <cstdint>

#include "base/shared.h"
#include "base/tstr.h"

struct KModRun;
class KSModul;
class KEnsemble;
class IMidiRegistry;

constexpr int32_t kMaxVoices = 64;
constexpr int32_t kSnapshots = 128;
constexpr int32_t kDispatchCapacity = 400;
constexpr int32_t kFreeKey = -300; // key of a free voice

// The eight dispatch lists of an instrument.
enum KDispatchKind : int32_t {
    kDispatchNoteOn = 0,
    kDispatchNoteOff,
    kDispatchPolyAT,
    kDispatchPitchbend,
    kDispatchController,
    kDispatchChannelAT,
    kDispatchProgram,
    kDispatchSnapshot,
    kDispatchKinds
};

// A dispatch entry: a compiled source module and the routine the note handling calls
// for it. The routine is stored type-erased; its real signature depends on the list
// and is known only to the note handling, which casts it back.
using KDispatchFn = void (*)();
struct KDispatchEntry {
    KModRun* run = nullptr;
    KDispatchFn routine = nullptr;
};

struct KDispatchList {
    int32_t count = 0;
    std::array<KDispatchEntry, kDispatchCapacity> entries{};
};

struct KSnapshot {
    TStr name;
    bool stored = false;
    int32_t unison = 1;
    int32_t guaranteed = 1;
    float spread = 0.05f;
};

class KInstr {
  public:
    // `topLevel` gives the top instrument's defaults (1 voice) instead of 6 voices.
    // Registers with the ensemble's MIDI port on channel 0 when one is installed.
    KInstr(KSModul* node, KEnsemble* ensemble, bool topLevel);
    // Unregisters from the MIDI port.
    ~KInstr();
    KInstr(const KInstr&) = delete;
    KInstr& operator=(const KInstr&) = delete;

    KSModul* const node;
    KEnsemble* const ensemble;

    // --- Voices --------------------------------------------------------------------
    int32_t voices() const { return m_voices; }
    int32_t unison() const { return m_unison; }
    int32_t guaranteed() const { return m_guaranteed; }
    // A negative argument keeps that value. Voices are clamped to 1..64 (0 gives 1),
    // unison to 1..voices, guaranteed to 1..unison. A new voice count removes every
    // module of the ensemble from the engine and compiles it again, inside a change
    // bracket, and resets the voice tables.
    void setVoices(int32_t voices, int32_t unison = -1, int32_t guaranteed = -1);

    // --- MIDI ----------------------------------------------------------------------
    int32_t midiChannel() const { return m_channel; } // 0..15
    // Channel as shown, 1..16 (clamped); moves the registration to the new channel.
    void setMidiChannel(int32_t channel1to16);
    // (Re-)registers with the ensemble's MIDI port on the current channel; the
    // ensemble calls these when the port changes.
    void registerMidi();
    void unregisterMidi();

    int32_t lowKey = 0;
    int32_t highKey = 127;
    int32_t transpose = 0;
    int32_t sustainCtrl = 64;
    int32_t sostenutoCtrl = 66;
    bool programRecallsSnapshot = false;
    bool programMapPresent = false;
    std::array<int32_t, 128> programMap;
    bool sendsProgram = false; // recalls are passed on to the MIDI output
    TSharedBoolean midiLearn;

    // --- Tuning ----------------------------------------------------------------------
    float tune() const { return m_tune; }
    float effectiveTune() const { return m_effectiveTune; }
    // Stores the tune (semitones) and recomputes the effective tunes downwards.
    void setTune(float semitones);
    // Effective tune = parent instrument's effective tune + own tune, for this
    // instrument and every nested one.
    void updateEffectiveTunes();
    float unisonSpread = 0.05f; // semitones between unison voices

    // --- Snapshots -------------------------------------------------------------------
    std::array<KSnapshot, kSnapshots> snapshots;
    int32_t currentSnapshot = 0;
    // Marks snapshot n (0..127) stored, keeps `name` unless null, captures the unison
    // settings and the current position of every snapshot control of the instrument.
    // Numbers outside 0..127 are refused (false).
    bool storeSnapshot(int32_t n, const char* name = nullptr);
    // With byProgram the number goes through the program map first (a negative result
    // does nothing). A stored snapshot restores the controls and the unison settings;
    // the number becomes current in any case. Nested instruments follow, each through
    // its own program map.
    void recallSnapshot(int32_t n, bool byProgram);

    // --- Voice tables (note handling) ------------------------------------------------
    std::array<int32_t, kMaxVoices> key;
    std::array<int32_t, kMaxVoices> rank;
    std::array<uint8_t, kMaxVoices> heldBySustain;
    std::array<uint8_t, kMaxVoices> heldBySostenuto;
    std::array<int32_t, kMaxVoices> nextVoice;
    std::array<int32_t, kMaxVoices> prevVoice;
    int32_t freeEnd = 0;
    int32_t freeStart = 0;
    bool sustainDown = false;
    // Every voice free, ring 0 -> 1 -> ... -> n-1 -> 0, pedal up, holds cleared.
    void resetVoices();

    // --- Dispatch lists --------------------------------------------------------------
    std::array<KDispatchList, kDispatchKinds> dispatch;
    // Adds an entry at the front or the back. A 401st entry raises "Sorry - too many
    // modules in this ensemble" and is not added.
    void addDispatch(KDispatchKind list, KModRun* run, KDispatchFn routine, bool atFront);
    // Removes every entry of `run` from all eight lists, keeping the order.
    void removeDispatch(const KModRun* run);

    // The instrument that contains this one (nullptr for the top instrument).
    KInstr* parentInstr() const;

  private:
    void clampUnison();

    int32_t m_voices;
    int32_t m_unison = 1;
    int32_t m_guaranteed = 1;
    int32_t m_channel = 0;
    IMidiRegistry* m_midi = nullptr; // port registered with, nullptr when none
    int32_t m_registeredChannel = -1;
    float m_tune = 0.0f;
    float m_effectiveTune = 0.0f;
};
