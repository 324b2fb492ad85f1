// The instrument's dispatch lists: which compiled source modules and panel controls
// receive which MIDI channel messages, and the handling of one message by one
// instrument (note handling, pedals, controller, program, pressure, pitch bend).
//
// Registration runs on the user-interface thread under the engine lock (compile,
// remove, MIDI learn re-registration); message handling runs on the engine side of
// the event hand-over (engine lock held). Nothing here allocates.
//
// The routines a list entry calls belong to the module families: a family hands its
// table of KSourceRoutines to addSourceRoutines() once, before audio starts. An entry
// whose type has no routine for its list is still entered (it counts towards the
// 400 and keeps the order) and is skipped when the list is called.
#pragma once

#include <cstdint>

struct KModRun;
class KSModul;
class KInstr;
enum KDispatchKind : int32_t;

// Note-on, note-off and polyphonic aftertouch: (record, note, velocity or pressure,
// voice, unison rank). Controller: (record, controller number, value, 0, 0).
using TNoteRoutine = void (*)(KModRun* run, int32_t data1, int32_t data2, int32_t voice,
                              int32_t rank);
using TBendHandler = void (*)(KModRun* run, int32_t lsb, int32_t msb);
// Channel aftertouch (pressure) and program change (program).
using TValueHandler = void (*)(KModRun* run, int32_t value);

struct KSourceRoutines {
    int32_t group;
    int32_t type;
    TNoteRoutine noteOn;
    TNoteRoutine noteOff;
    TNoteRoutine polyAftertouch;
    TNoteRoutine controller;
    TBendHandler pitchbend;
    TValueHandler channelAftertouch;
    TValueHandler program;
};

// User-interface thread, before audio starts. Later tables win for the same type.
void addSourceRoutines(const KSourceRoutines* table, int32_t count);
const KSourceRoutines* findSourceRoutines(int32_t group, int32_t type);

// --- MIDI control of panel controls ------------------------------------------------------

// What a fader, button or switch follows when it is under MIDI control.
enum KMidiSourceKind : int32_t { kMidiByController = 0, kMidiByAftertouch = 1, kMidiByNote = 2 };
struct KMidiBinding {
    bool remote = false; // the control follows MIDI
    int32_t kind = kMidiByController;
    int32_t number = 0; // controller or note number
    bool incremental = false;
};

// Where the bindings and the panel selection are kept. By default (and after
// setControlBindings(nullptr)) in the control's own module (engine/controlbindings.h);
// another keeper may be installed in its place.
class IControlBindings {
  public:
    virtual KMidiBinding binding(const KSModul& control) const = 0;
    virtual void setBinding(KSModul& control, const KMidiBinding& binding) = 0;
    virtual bool isSelected(const KSModul& control) const = 0;

  protected:
    ~IControlBindings() = default;
};
void setControlBindings(IControlBindings* bindings);
IControlBindings* controlBindings(); // never null

// Faders (and knobs), buttons and switches.
bool isPanelControl(const KSModul& module);

// --- Registration (user-interface thread, engine lock held) ---------------------------

// Enters the compiled module's record into the lists its type (or a panel control's
// binding) calls for, "NotePitch", "Spread" and type 1.25 at the front of the note-on
// list, all others at the end; "Start" sources become clock listeners of the current
// engine. When any list it needs is full, raises "Sorry - too many modules in this
// ensemble" and enters it nowhere.
void registerDispatch(KInstr& instr, KModRun& run);
// The same without raising: false, and nothing entered, when a list is full.
bool tryRegisterDispatch(KInstr& instr, KModRun& run) noexcept;
// Removes the record from all eight lists, keeping the order of the rest.
void unregisterDispatch(KInstr& instr, KModRun& run);

// MIDI learn as the instrument sees it: every selected panel control of the
// instrument (not of nested ones) is put under MIDI control by `controller`, and
// every other control bound to that controller is released; compiled controls are
// entered again by their new binding. A control that no longer fits its lists keeps
// its old binding and entries. Engine lock held.
void teachController(KInstr& instr, int32_t controller, bool incremental);

// --- Messages (engine side) ---------------------------------------------------------------

// Channel message kinds: the high nibble of the status byte minus 8.
enum KMidiKind : int32_t {
    kMidiNoteOff = 0,
    kMidiNoteOn = 1,
    kMidiPolyPressure = 2,
    kMidiControlChange = 3,
    kMidiProgramChange = 4,
    kMidiChannelPressure = 5,
    kMidiPitchBend = 6,
};

// One channel message for one instrument: key range and transpose, voices, pedals
// and the dispatch lists. Data bytes are 0..127. A program change calls the program
// entries only; recalling a snapshot is the caller's (it is not a real-time task).
void handleMessage(KInstr& instr, int32_t kind, int32_t data1, int32_t data2);

// Calls every entry of a note-on, note-off, aftertouch or controller list.
void callNoteEntries(KInstr& instr, KDispatchKind list, int32_t data1, int32_t data2, int32_t voice,
                     int32_t rank);
