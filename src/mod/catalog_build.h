// Builders for the catalogue data files (catalog_*.cpp); not for other layers.
//
// Every record, block and slot is a compile-time constant: no code runs at start-up
// to build or complete the catalogue, and nothing writes into it.
#pragma once

#include <initializer_list>

#include "mod/modtype.h"

namespace catalog {

// Control range, resolution, initial value and style of an input.
struct Range {
    float min;
    float max;
    float step;
    float def;
    int32_t style;
};

// Units: pitch in semitones (69 = 440 Hz), levels in dB, times in log units
// (0 = 1 ms, 20 = 10 ms, 40 = 100 ms, 60 = 1 s, 80 = 10 s), frequencies in Hz.
inline constexpr Range kPitch{0.0f, 127.0f, 1.0f, 60.0f, kCtrlKnob};
inline constexpr Range kCutoff{20.0f, 120.0f, 1.0f, 70.0f, kCtrlKnob};
inline constexpr Range kFmHz{-1000.0f, 1000.0f, 10.0f, 0.0f, kCtrlKnob};
inline constexpr Range kAmp{0.0f, 1.0f, 0.01f, 1.0f, kCtrlFader};
inline constexpr Range kLevelDb{-60.0f, 10.0f, 0.5f, 0.0f, kCtrlFader};
inline constexpr Range kBoostDb{-20.0f, 20.0f, 0.5f, 0.0f, kCtrlKnob};
inline constexpr Range kReson{0.0f, 0.98f, 0.01f, 0.0f, kCtrlKnob};
inline constexpr Range kTime{0.0f, 80.0f, 0.5f, 40.0f, kCtrlKnob};
inline constexpr Range kUnit{0.0f, 1.0f, 0.01f, 0.5f, kCtrlKnob};
inline constexpr Range kBipolar{-1.0f, 1.0f, 0.02f, 0.0f, kCtrlKnob};
inline constexpr Range kSignal{-1.0f, 1.0f, 0.02f, 0.0f, kCtrlFader};
inline constexpr Range kFactor{-1.0f, 1.0f, 0.02f, 1.0f, kCtrlFader};
inline constexpr Range kPan{-1.0f, 1.0f, 0.02f, 0.0f, kCtrlKnob};
inline constexpr Range kGate{0.0f, 1.0f, 1.0f, 0.0f, kCtrlGate};
inline constexpr Range kTrigger{0.0f, 1.0f, 1.0f, 0.0f, kCtrlTrigger};
inline constexpr Range kToggle{0.0f, 1.0f, 1.0f, 0.0f, kCtrlToggle};
inline constexpr Range kMs{0.0f, 1000.0f, 1.0f, 100.0f, kCtrlKnob};

constexpr KInSlot in(const char* label, int32_t kind, int32_t index, const char* longLabel, Range r,
                     const char* desc) {
    return KInSlot{label, 0,      kind,  index,   0.0f, longLabel, r.min,
                   r.max, r.step, r.def, r.style, 0,    desc};
}

// Audio poly / audio mono input at input pointer position ptr.
constexpr KInSlot ap(const char* label, int32_t ptr, const char* longLabel, Range r,
                     const char* desc) {
    return in(label, kPortAudioPoly, ptr, longLabel, r, desc);
}
constexpr KInSlot am(const char* label, int32_t ptr, const char* longLabel, Range r,
                     const char* desc) {
    return in(label, kPortAudioMono, ptr, longLabel, r, desc);
}

// Event poly / event mono input handled by event routine `routine`.
constexpr KInSlot ep(const char* label, int32_t routine, const char* longLabel, Range r,
                     const char* desc) {
    return in(label, kPortEventPoly, routine, longLabel, r, desc);
}
constexpr KInSlot em(const char* label, int32_t routine, const char* longLabel, Range r,
                     const char* desc) {
    return in(label, kPortEventMono, routine, longLabel, r, desc);
}

constexpr KOutSlot out(const char* label, int32_t kind, int32_t word, const char* desc) {
    return KOutSlot{label, 0, kind, word, 0, desc};
}

// Outputs by kind, holding their value in state word `word`.
constexpr KOutSlot oap(const char* label, int32_t word, const char* desc) {
    return out(label, kPortAudioPoly, word, desc);
}
constexpr KOutSlot oam(const char* label, int32_t word, const char* desc) {
    return out(label, kPortAudioMono, word, desc);
}
constexpr KOutSlot oep(const char* label, int32_t word, const char* desc) {
    return out(label, kPortEventPoly, word, desc);
}
constexpr KOutSlot oem(const char* label, int32_t word, const char* desc) {
    return out(label, kPortEventMono, word, desc);
}

// The engine index of one slot (by position in its block). Players and delay lines lay
// out their input pointers and output words in their own order, not the order of
// the slots: their blocks are written with the slots as the user sees them and get
// their indices from a list of these.
struct SlotIndex {
    int32_t slot;
    int32_t index;
};
constexpr KInBlock withIndices(KInBlock block, std::initializer_list<SlotIndex> indices) {
    for (const SlotIndex& s : indices)
        block.slots[s.slot].index = s.index;
    return block;
}
constexpr KOutBlock withIndices(KOutBlock block, std::initializer_list<SlotIndex> indices) {
    for (const SlotIndex& s : indices)
        block.slots[s.slot].index = s.index;
    return block;
}

// Voice behaviour of a record: always mono, poly with a user switch, or poly fixed.
enum class Voices { Mono, Selectable, PolyFixed };

struct Counts {
    int32_t panel;
    int32_t eventOutputs;
    int32_t inputPointers;
    int32_t stateWords;
};

constexpr KModType type(const char* name, int32_t help, const KInBlock& inputs,
                        const KOutBlock& outputs, Counts c, Voices voices, int32_t descEditable,
                        const char* desc) {
    return KModType{name,
                    1,
                    help,
                    &inputs,
                    &outputs,
                    c.panel,
                    c.eventOutputs,
                    c.inputPointers,
                    c.stateWords,
                    voices == Voices::Mono ? 1 : 0,
                    voices == Voices::Selectable ? 1 : 0,
                    1,
                    descEditable,
                    desc};
}

inline constexpr KInBlock kNoInputs{};
inline constexpr KOutBlock kNoOutputs{};

// One data file's share of the catalogue.
struct Family {
    const KModTypeEntry* entries;
    int32_t count;
};

template <int32_t N> constexpr Family family(const KModTypeEntry (&entries)[N]) {
    return Family{entries, N};
}

Family arithmeticTypes();
Family mixerTypes();
Family oscillatorTypes();
Family filterTypes();
Family envelopeTypes();
Family eventTypes();
Family modifierTypes();
Family delayTypes();
Family sequencerTypes();
Family samplerTypes();
Family displayTypes();
Family midiTypes();
Family sourceTypes();
Family containerTypes();

// The macro and instrument records, answered for every number of their groups.
const KModType& macroType();
const KModType& instrumentType();

} // namespace catalog
