// Module type records: the constant, compiled-in description of every module type.
//
// A module type is named by the pair (group, type number) that structure files store
// in every module record. That pair is permanent: numbers are never renumbered or
// reused. Everything else about a type (name, ports, ranges, engine state sizes)
// comes from its KModType record, found with findModType().
//
// The records are compile-time constants: they may be read from any thread, at any
// time, without a lock.
//
// The Audio In and Audio Out types have no fixed record: the current audio port
// registers itself through setModTypePort() and answers with one of the records
// returned by audioInModType() / audioOutModType().
#pragma once

#include <cstdint>

// Port kind, shared by type slots, ports and terminals.
enum : int32_t {
    kPortAudioMono = 0,
    kPortAudioPoly = 1,
    kPortEventMono = 2,
    kPortEventPoly = 3,
};

inline bool isAudioKind(int32_t kind) {
    return kind == kPortAudioMono || kind == kPortAudioPoly;
}
inline bool isEventKind(int32_t kind) {
    return kind == kPortEventMono || kind == kPortEventPoly;
}
inline bool isPolyKind(int32_t kind) {
    return kind == kPortAudioPoly || kind == kPortEventPoly;
}
inline bool isPortKind(int32_t n) {
    return n >= kPortAudioMono && n <= kPortEventPoly;
}
// The kind that carries the same signal to one voice or to all.
inline int32_t monoKind(int32_t kind) {
    return kind == kPortAudioPoly ? kPortAudioMono : kind == kPortEventPoly ? kPortEventMono : kind;
}
inline int32_t polyKind(int32_t kind) {
    return kind == kPortAudioMono ? kPortAudioPoly : kind == kPortEventMono ? kPortEventPoly : kind;
}

// Module groups. Groups 2, 3 and 8 hold no types.
enum : int32_t {
    kGroupBasic = 0,
    kGroupSource = 1,
    kGroupMacro = 4,
    kGroupInTerminal = 5,
    kGroupOutTerminal = 6,
    kGroupSwitch = 7,
    kGroupInstrument = 9,
};

// Panel control kind of a type (KModType::panelKind): decides the panel view class.
enum : int32_t {
    kPanelNone = 0,
    kPanelFader = 1,
    kPanelButton = 2,
    kPanelSwitch = 3,
    kPanelLamp = 4,
    kPanelMeter = 5,
    kPanelGraph = 6,
    kPanelFile = 7,
    kPanelMacro = 8,
    kPanelInstrument = 9,
};

// Control style of an input slot (KInSlot::ctrlStyle): the panel control created for
// the input. Styles 3 to 5 are buttons; the number becomes the button's style.
enum : int32_t {
    kCtrlNone = 0,
    kCtrlFader = 1,
    kCtrlKnob = 2,
    kCtrlTrigger = 3,
    kCtrlGate = 4,
    kCtrlToggle = 5,
};

// Source type numbers (group 1) of the controls created for an input.
enum : int32_t {
    kSourceFader = 1,
    kSourceButton = 17,
};

// Event routine ids run from 0 to this value; -1 marks an input without a routine.
constexpr int32_t kMaxEventRoutine = 145;
constexpr int32_t kNoIndex = -1;

// A type has at most this many inputs and this many outputs.
constexpr int32_t kMaxSlots = 20;

// One input of a type. The texts are never null (empty texts are "").
struct KInSlot {
    const char* label;     // short label drawn at the port (may be empty)
    int32_t labelEditable; // 1: a port keeps a label stored in a file
    int32_t kind;          // port kind 0..3
    int32_t index;         // audio: input pointer position; event: routine id or -1
    float reserved;        // 0 except the Scope's "TS" and "YS" inputs (1)
    const char* longLabel; // name of a control created for the input
    float min;             // control range, resolution and initial value
    float max;
    float step;
    float def;
    int32_t ctrlStyle;    // kCtrl...
    int32_t descEditable; // 1: a port keeps a description stored in a file
    const char* desc;     // property page text and tool tip
};

// One output of a type.
struct KOutSlot {
    const char* label;
    int32_t labelEditable;
    int32_t kind;  // port kind 0..3
    int32_t index; // state word holding the output value; -1 on terminals and switches
    int32_t descEditable;
    const char* desc;
};

// Slot blocks: a count (0..20) followed by exactly 20 slots; slots past the count are
// zero.
struct KInBlock {
    int32_t count;
    KInSlot slots[kMaxSlots];
};

struct KOutBlock {
    int32_t count;
    KOutSlot slots[kMaxSlots];
};

// The record of one module type.
struct KModType {
    const char* name;         // default module label
    int32_t nameEditable;     // 1: a module keeps the label stored in its file
    int32_t helpContext;      // help context and icon number (0 = none, else 8000..8112)
    const KInBlock* inputs;   // never null
    const KOutBlock* outputs; // never null
    int32_t panelKind;        // kPanel...
    int32_t eventOutputs;     // number of outputs that send events
    int32_t inputPointers;    // input pointers per voice of the runtime record
    int32_t stateWords;       // 32-bit state words per voice; outputs live here
    int32_t mono;             // 1: always runs one voice
    int32_t voiceSelectable;  // 1: the user may switch mono/poly
    int32_t valid;            // 1 in every catalogue record
    int32_t descEditable;     // 1: a module keeps a description stored in its file
    const char* desc;         // module description (may be empty)
};

// The record of (group, type number), or nullptr when the pair has none. Rules, in
// order: an unlisted source number (group 1) is looked up as a basic number (group 0);
// basic numbers 113 (Audio In) and 114, 82, 83, 85 (Audio Out) are answered by the
// current audio port; any other unlisted basic number, and every switch number (group
// 7) outside 0..14, gives the Macro record; groups 4 and 9 give the Macro and
// Instrument records for every number; groups 5 and 6 have numbers 0..3 only; groups
// 2, 3, 8 and all others have none.
const KModType* findModType(int32_t group, int32_t type);

// The same lookup restricted to the fixed records: no port is asked, and the
// port-dependent numbers give nullptr.
const KModType* findFixedModType(int32_t group, int32_t type);

// One listed (group, type) pair of the fixed catalogue, with its record.
struct KModTypeEntry {
    int32_t group;
    int32_t type;
    const KModType* record;
};

// Every (group, type) pair listed in the catalogue, ordered by group then type. Shared
// records appear under each of their numbers; group 4 and 9 appear as number 0 and
// the port-dependent numbers are absent.
const KModTypeEntry* modTypeEntries(int32_t* count);

// Number of distinct fixed records (each shared record counted once).
int32_t fixedModTypeCount();

// The port-dependent records. audioOutModType() takes the largest output channel
// count among the available audio ports and gives nullptr unless it is 1, 2 or 8.
const KModType* audioInModType();
const KModType* audioOutModType(int32_t maxOutputChannels);

// What the current audio port answers for the Audio In and Audio Out types.
class IModTypePort {
  public:
    virtual const KModType* inputModType() const = 0;
    virtual const KModType* outputModType() const = 0;

  protected:
    ~IModTypePort() = default;
};

// Registers the current audio port (nullptr when none); the port must stay alive until
// it is replaced. Until one is registered the port-dependent numbers have no record.
void setModTypePort(const IModTypePort* port);

// Slot at a port position, or nullptr past the type's count.
const KInSlot* inSlotAt(const KModType& type, int32_t pos);
const KOutSlot* outSlotAt(const KModType& type, int32_t pos);

// Source type number (kSourceFader or kSourceButton) of the control created for an
// input of this slot, or -1 when its control style creates none.
int32_t controlSourceType(const KInSlot& slot);
