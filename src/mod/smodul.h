// KSModul: one node of a structure (a module, terminal, switch, macro or instrument).
//
// A node is an instance of a module type (modtype.h). It owns its ports and, when it
// is a container, its children; it is created and destroyed by its parent (the top
// instrument by the ensemble). Every structural edit here runs inside the ensemble's
// change bracket, so the engine sees the tree only before or after an edit.
// User-interface thread only, except for the fields the engine copies at compile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/shared.h"
#include "base/tstr.h"

struct KModType;
struct KModRun;
class KEnsemble;
class KInstr;
class KInPort;
class KOutPort;
class IModView;
class IStructWnd;
class IPanelWnd;
class KNodeSampleMap;
class KNodeRecording;

constexpr int32_t kMaxPorts = 20;
constexpr int32_t kMaxTerminals = 19;  // terminals of one direction per container
constexpr int32_t kMaxChildren = 100;  // children per container
constexpr int32_t kMaxInsertable = 99; // children reached by inserting one at a time
constexpr int32_t kPositions = 128;    // panel positions and snapshots

// Node flags: four bytes, stored in files in this order (byte 0 lowest).
enum : uint32_t {
    kModMute = 1u << 0,
    kModLabelFollows = 1u << 1, // label comes from the type, not stored
    kModDescFollows = 1u << 2,  // description comes from the type, not stored
    kModInactive = 1u << 3,     // not computed
    kModUnreached = 1u << 4,    // mark of the activity analysis
    kModForcedSink = 1u << 5,   // set while the node's outputs are monitored
    kModAutoVoiceReduction = 1u << (8 + 4),
    kModShowInInstr = 1u << (8 + 5),    // shown on the instrument's own panel
    kModShowInEnsemble = 1u << (8 + 6), // shown on the ensemble panel
    kModLabelHidden = 1u << (16 + 2),   // panel control drawn without its label
    kModValueHidden = 1u << (16 + 3),   // ... without its value
    kModSmallDesign = 1u << (16 + 4),   // ... in the small design
    // The remaining bits of bytes 1 to 3 belong to the panel controls.
};

// Display-changed flag (KSModul::displayChanged) of a module whose views show a
// graph, accessed through std::atomic_ref. Event routines (any thread) store
// kDisplayChanged; the module's refresh routine (audio thread, every 0.04 s) turns
// it into kDisplayRepaintDue; the views repaint on kDisplayRepaintDue and reset it to
// kDisplayIdle by compare-exchange, so a change made meanwhile is not lost.
enum : int32_t { kDisplayIdle = 0, kDisplayChanged = 1, kDisplayRepaintDue = 2 };

// Control style set at the first binding from the type's panel kind.
enum : int32_t {
    kStyleFader = 1,
    kStyleKnob = 2,
    kStyleTrigger = 3, // button: "on" sends the maximum, "off" sends nothing
    kStyleGate = 4,    // button: "on" sends the maximum, "off" the minimum
    kStyleToggle = 5,  // button: every "on" switches between on and off
    kStyleButton = kStyleToggle,
    kStyleMacro = 100,
    kStyleInstrument = 110,
    kStyleSwitch = 200,
    kStyleLamp = 300,
    kStyleMeter = 400,
    kStyleFile = 500,
    kStyleGraph = 600,
};

// What moving a panel control or a source to a position does (KSModul::moveFrom).
struct KControlMove {
    int32_t position; // where it ends
    float value;      // the value its output takes when `store` is set
    bool store;
    bool send; // the output also sends the value on
};

class KSModul : public TShared {
  public:
    // A new node: group 4, type 0, label "Ensemble", inactive, no ports, no children.
    // `parent` only links the node; the caller appends it to the parent's children.
    KSModul(KEnsemble* ensemble, KSModul* parent);
    // Deletes children and ports (children first). No engine calls: whoever deletes a
    // node removes it and its descendants from the engine first (see deleteChild).
    ~KSModul() override;
    KSModul(const KSModul&) = delete;
    KSModul& operator=(const KSModul&) = delete;

    // --- Kind of node -------------------------------------------------------------
    bool isInstrument() const { return group == 9; }
    bool isMacro() const; // group 4, or a group whose number gave the Macro record
    bool isContainer() const { return isInstrument() || isMacro(); }
    bool isInTerminal() const { return group == 5; }
    bool isOutTerminal() const { return group == 6; }
    bool isTerminal() const { return group == 5 || group == 6; }
    bool isSwitch() const; // group 7 with a switch record
    bool isSwitch2x2() const { return isSwitch() && type == 14; }
    bool isProcessing() const; // groups 0, 1, 2, 3, 7: compiled into the engine
    bool isAudioIn() const { return group == 0 && type == 113; }
    bool isAudioOut() const; // 0.114 and the legacy 0.82, 0.83, 0.85
    bool isMuted() const { return (flags & kModMute) != 0; }
    bool isInactive() const { return (flags & kModInactive) != 0; }
    bool voiceSelectable() const;
    bool ownsValueTable() const;    // faders and MIDI sources
    bool ownsSnapshotTable() const; // faders, buttons, switches, controller sources
    bool isPanelControl() const;    // faders (and knobs), buttons and switches

    // --- Ports and children ----------------------------------------------------------
    int32_t inCount() const { return m_inCount; }
    int32_t outCount() const { return m_outCount; }
    // Selectable positions of a switch: its inputs, two for one input or the 2 x 2 switch.
    int32_t switchPositions() const { return isSwitch2x2() || m_inCount <= 1 ? 2 : m_inCount; }
    KInPort* in(int32_t i) const { return m_ins[i]; }
    KOutPort* out(int32_t i) const { return m_outs[i]; }
    int32_t childCount() const { return m_childCount; }
    KSModul* child(int32_t i) const { return m_children[i]; }
    int32_t childIndex(const KSModul* node) const; // -1 when not a child
    int32_t inIndex(const KInPort* port) const;
    int32_t outIndex(const KOutPort* port) const;

    // Loader access: adds an empty port or an already built child (nullptr / false
    // when full). No engine calls, no change bracket.
    KInPort* addInPort();
    KOutPort* addOutPort();
    bool appendChild(KSModul* node);

    // --- Binding to a type -------------------------------------------------------------
    // A new node takes label, description, mono flag and one port per slot.
    void bindNew(const KModType& type);
    // A node read from a file keeps its ports; labels, kinds and indices are brought
    // back in line with the type (see the .cpp for the rules).
    void bindLoaded(const KModType& type);

    // --- Editing (each inside a change bracket) -----------------------------------
    // Creates, binds and appends a child. Returns nullptr, without a message, when
    // the container already holds 99 children or (group, type) has no record. A
    // terminal also creates its container port; a 20th terminal of one direction
    // raises "No more In-Terminals in this module allowed." / "Too many ports.".
    KSModul* createChild(int32_t group, int32_t type);
    // The checks of createChild without the child: false where it refuses silently,
    // raising where it raises. An editor asks before it announces its undo step.
    bool mayCreateChild(int32_t group, int32_t type) const;
    // Removes a child and its subtree from the engine, cuts every wire that touches it
    // (a terminal also loses its container port) and deletes it.
    void deleteChild(KSModul* node);
    // Mute or unmute this node and every descendant.
    void setMuted(bool muted);
    // Mono or poly; false (nothing changes) when the type's voice mode is fixed.
    bool setMono(bool mono);
    // Switch position (selected input index), clamped to the switch's range; an
    // unchanged index does nothing. Only for switches.
    void setSwitchPosition(int32_t index);

    // --- Positions and values ----------------------------------------------------------
    // Clamps and stores the range, rebuilds the value table, informs the engine.
    void setRange(int32_t lowest, int32_t highest, float minimum, float maximum, double step);
    float valueOfPosition() const;
    float valueAt(int32_t p) const; // of any position (clamped to 0..127)
    // Moving from position `current` to `p` (clamped to 0..127). A fader, knob or
    // source goes to p and sends p's value when it differs from current's. Buttons
    // ("on" is 64 and above): a trigger sends the maximum for "on" and only takes the
    // minimum for "off"; a gate sends the maximum or the minimum; a toggle reacts to
    // "on" only, going from off to on (64, maximum sent) or from on to off (0, minimum
    // sent). Nothing for other types.
    KControlMove moveFrom(int32_t current, int32_t p) const;
    // Set position, as the panel, the keys and headless callers move a control: a
    // switch through setSwitchPosition; a fader, knob, button or source by moveFrom,
    // sent through the engine while compiled and only stored otherwise.
    void setPosition(int32_t p);
    // Set position to positionOfValue(value); a toggle button already in the state
    // the value asks for stays as it is.
    void setValue(float value);
    int32_t positionOfValue(float value) const;
    // Current position: the engine's copy while compiled, else the node's own.
    int32_t currentPosition() const;
    void storePosition(int32_t p);
    float* valueTable() const { return m_valueTable.get(); }
    int32_t* snapshotTable() const { return m_snapTable.get(); }
    // Allocates the tables once (they never move afterwards: the engine points into
    // them). Nodes that read them from a file call these before filling them.
    float* ensureValueTable();
    int32_t* ensureSnapshotTable();

    // The instrument state that applies to this node.
    KInstr* instr() const { return m_instr; }
    KInstr* ownInstr() const { return m_ownInstr.get(); }
    // Gives a group-9 node its own KInstr (no-op when it has one).
    KInstr* makeOwnInstr(bool topLevel);
    // Adopts the parent's KInstr (non-instrument nodes).
    void takeParentInstr();

    // Sample players: the sample map made at binding (nullptr for other types).
    KNodeSampleMap* sampleMap() const { return m_sampleMap.get(); }
    // Makes the sample map of a sample player if it has none; nullptr for other types.
    KNodeSampleMap* ensureSampleMap();
    // Tapedecks: the recording buffer made at binding (nullptr for other types).
    KNodeRecording* recording() const { return m_recording.get(); }
    // Makes the recording buffer of a tapedeck if it has none, for the node's length
    // (maxValue seconds); nullptr for other types.
    KNodeRecording* ensureRecording();

    // The container port a terminal stands for (nullptr otherwise).
    KInPort* terminalInPort() const;
    KOutPort* terminalOutPort() const;
    // Inside a container, the terminal standing for its input / output port n.
    KSModul* inTerminalFor(int32_t n) const;
    KSModul* outTerminalFor(int32_t n) const;
    // Sets the label (and description) of a container port and of its terminal.
    void setPortText(bool input, int32_t n, const TStr& label, const TStr& desc);

    // --- Fields --------------------------------------------------------------------
    // Links
    KEnsemble* const ensemble;
    KSModul* parent;
    IModView* view = nullptr;
    // The open windows of a container (nodewindows.h); set and cleared by them.
    IStructWnd* structWnd = nullptr;
    IPanelWnd* panelWnd = nullptr;

    // Identity
    int32_t group = 4;
    int32_t type = 0;
    int32_t fileVersion = 0;
    const KModType* modType = nullptr; // the record bound last

    // Engine
    KModRun* run = nullptr; // set and cleared by the engine

    // Counts copied from the type at binding
    int32_t eventOutputs = 0;
    int32_t inputPointers = 0;
    int32_t stateWords = 0;
    int32_t mono = 0;

    // Geometry
    TPnt pos;                    // in the parent's structure window
    int32_t terminalNo = -1;     // terminals: the container port they stand for
    TArea structRect, panelRect; // container windows
    TPnt structScroll, panelScroll;
    int32_t windowState[2] = {0, 0};
    int32_t panelOption = 0;
    int32_t panelWords[2] = {0, 0};
    TPnt panelPos, ensPanelPos; // control position on the two panels
    TPnt ctrlSize;
    TPnt panelInsert; // containers: where the panel places the next control

    // Texts
    TStr label;
    TStr desc;
    TStr fileName;

    // Parameters of sources, switches, displays and delays
    float minValue = 0.0f;
    float maxValue = 1.0f;
    int32_t lowPos = 0;
    int32_t highPos = 127;
    double resolution = 0.0;
    int32_t paramC = 1;
    int32_t paramD = 0;
    int32_t snapshotFlag = 0; // 0: takes part in snapshots
    int32_t syncPeriod = 12;  // "Sync" source clock period and pulse length
    int32_t syncPulse = 6;

    // MIDI control of a panel control (fader, knob, button, switch): whether it follows
    // MIDI ("Remote"), by which message kind (0 controller, 1 polyphonic aftertouch,
    // 2 note), the controller or note number (0..127) and whether controller values
    // step it ("Incremental") rather than set it. Set by MIDI learn and the property
    // page; the engine reads them when it registers the compiled control.
    bool midiRemote = false;
    int32_t midiKind = 0;
    int32_t midiNumber = 0;
    bool midiIncremental = false;
    // Selected in the structure window and on the panels alike (not stored).
    bool selected = false;

    int32_t ctrlStyle = 0;
    uint32_t flags = kModInactive;
    int32_t visitMark[2] = {0, 0};         // traversal marks of the activity analysis
    int32_t loadMark = 0;                  // the reader's merge/delete mark of Audio In/Out nodes
    int32_t fileId = 0;                    // node identifier in undo and crash-restore files
    float usage = 0.0f;                    // share of processing time in percent
    int32_t displayChanged = kDisplayIdle; // kDisplay...: graph repaint state

  private:
    void bindCommon(const KModType& type, bool isNew);
    void applySwitchPosition();
    void buildValueTable();
    void setMutedTree(bool muted);
    void setMonoTree(bool mono);
    void removeTreeFromEngine();
    void cutWiresOf(KSModul* node);
    void removeContainerPort(bool input, int32_t n);
    // Tells the window that shows this node as a box that its ports changed.
    void portsChanged();

    std::array<KInPort*, kMaxPorts> m_ins{};
    std::array<KOutPort*, kMaxPorts> m_outs{};
    int32_t m_inCount = 0;
    int32_t m_outCount = 0;
    std::array<KSModul*, kMaxChildren> m_children{};
    int32_t m_childCount = 0;
    int32_t m_position = 0;
    KInstr* m_instr = nullptr;
    std::unique_ptr<KInstr> m_ownInstr;
    std::unique_ptr<float[]> m_valueTable;
    std::unique_ptr<int32_t[]> m_snapTable;
    std::unique_ptr<KNodeSampleMap> m_sampleMap;
    std::unique_ptr<KNodeRecording> m_recording;
};
