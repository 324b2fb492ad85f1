// Type lists and seams shared by the structure-file reader and writer (internal).
// Numbers are basic (group 0) type numbers.
#pragma once

#include <cstdint>

class ISampleRecords;
class KSModul;
struct KEngineFileSettings;

// Reader's marks on Audio In/Out nodes (KSModul::loadMark) for the merge after reading.
enum : int32_t { kLoadMarkNone = 0, kLoadMarkMerge = 1, kLoadMarkDelete = 2 };

// A panel control's MIDI binding in its record (version 120 on): the controller or
// note number in parameter C, and in parameter D bit 0 "Remote", bits 1 and 2 the
// message kind (0 controller, 1 polyphonic aftertouch, 2 note) and bit 3
// "Incremental". Records before 120 keep the learned flag and the aftertouch kind in
// words of their own (see the reader).
constexpr int32_t kBindingRemote = 1 << 0;
constexpr int32_t kBindingKindShift = 1;
constexpr int32_t kBindingKindMask = 3 << kBindingKindShift;
constexpr int32_t kBindingIncremental = 1 << 3;
constexpr int32_t kBindingBits = kBindingRemote | kBindingKindMask | kBindingIncremental;
// Further MIDI options of a panel control, kept in the same word beside the binding.
constexpr int32_t kBindingSoftTakeover = 1 << 4;
constexpr int32_t kBindingPanelToMidi = 1 << 5;
constexpr int32_t kBindingRemoteToMidi = 1 << 6;

// Sample players whose records hold a sample map.
inline bool isSamplePlayer(int32_t t) {
    return t == 130 || t == 131 || t == 135 || t == 136 || t == 170 || t == 173 || t == 174;
}
// Types whose records only exist from version 200 on.
inline bool isSamplePlayerOrGrainDelay(int32_t t) {
    return isSamplePlayer(t) || t == 169;
}
// Tapedecks and sample players.
inline bool isFileType(int32_t t) {
    return t == 80 || t == 81 || isSamplePlayer(t);
}
inline bool isEnvFilterGraph(int32_t t) {
    switch (t) {
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 42:
    case 43:
    case 47:
    case 95:
    case 97:
    case 111:
    case 132:
    case 137:
    case 144:
    case 146:
    case 171:
    case 172:
    case 183:
    case 184:
    case 185:
    case 191:
    case 192:
        return true;
    default:
        return false;
    }
}
inline bool isEqShaperGraph(int32_t t) {
    switch (t) {
    case 44:
    case 45:
    case 46:
    case 51:
    case 52:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 175:
    case 176:
    case 177:
        return true;
    default:
        return false;
    }
}
// Delays and the Scope: the record holds the delay length.
inline bool isDelayOrScopeType(int32_t t) {
    return t == 79 || t == 120 || t == 166 || t == 169 || t == 165;
}

// A button's snapshot table is stored while it takes part in snapshots.
bool buttonStoresSnapshots(const KSModul& node);

// The installed seams, or the built-in defaults.
ISampleRecords& sampleRecords();
// The built-in sample records: the maps the sample-player nodes own (samplerecords.cpp).
ISampleRecords& nodeSampleRecords();
KEngineFileSettings currentEngineFileSettings();
void applyEngineFileSettings(const KEngineFileSettings& settings);
