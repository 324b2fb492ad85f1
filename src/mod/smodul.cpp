// KSModul: construction, kinds, ports and children, binding to a type.
#include "mod/smodul.h"

#include <algorithm>
#include <utility>

#include "mod/enginehooks.h"
#include "mod/ensemble.h"
#include "mod/instr.h"
#include "mod/modtype.h"
#include "mod/nodemap.h"
#include "mod/noderecording.h"
#include "mod/nodewindows.h"
#include "mod/ports.h"
#include "mod/typenumbers.h"

namespace {

const char* const kDefaultLabel = "Ensemble";
const char* const kDefaultDesc =
    "Top level instrument, containing all other modules and instruments.";

// Basic-group delay types and the scope, which get a default maximum value when freshly bound.
bool isDelayOrScope(int32_t group, int32_t type) {
    return group == kGroupBasic &&
           (type == kBasicStaticDelay || type == kBasicModDelay || type == kBasicDiffuser ||
            type == kBasicGrainDelay || type == kBasicScope);
}

// A panel kind not listed gives style 0, which bindCommon treats as no style yet, so a later bind
// picks the style again.
int32_t styleForPanelKind(int32_t kind) {
    switch (kind) {
    case kPanelFader:
        return kStyleFader;
    case kPanelButton:
        return kStyleButton;
    case kPanelSwitch:
        return kStyleSwitch;
    case kPanelLamp:
        return kStyleLamp;
    case kPanelMeter:
        return kStyleMeter;
    case kPanelGraph:
        return kStyleGraph;
    case kPanelFile:
        return kStyleFile;
    case kPanelMacro:
        return kStyleMacro;
    case kPanelInstrument:
        return kStyleInstrument;
    default:
        return 0;
    }
}

} // namespace

// A node shares its parent's instrument from the start; makeOwnInstr later replaces that pointer
// for a node that carries its own.
KSModul::KSModul(KEnsemble* ensemble, KSModul* parent)
    : ensemble(ensemble), parent(parent), label(kDefaultLabel), desc(kDefaultDesc) {
    if (parent) m_instr = parent->instr();
}

KSModul::~KSModul() {
    // The windows go while everything they show still exists.
    if (IStructWnd* wnd = std::exchange(structWnd, nullptr)) wnd->nodeGoing();
    if (IPanelWnd* wnd = std::exchange(panelWnd, nullptr)) wnd->nodeGoing();
    // Every container above, up to the root, drops this node's control views from its panel, not
    // only the direct parent.
    for (KSModul* p = parent; p; p = p->parent)
        if (p->panelWnd) p->panelWnd->moduleGoing(*this);
    // Children first: their wires to this node's terminals and to each other unhook
    // while both ends still exist.
    for (int32_t i = m_childCount - 1; i >= 0; --i)
        delete m_children[i];
    m_childCount = 0;
    // Each port's destructor unhooks its wires from the ports at their other ends, which still
    // exist at this point.
    for (int32_t i = 0; i < m_inCount; ++i)
        delete m_ins[i];
    for (int32_t i = 0; i < m_outCount; ++i)
        delete m_outs[i];
    m_inCount = m_outCount = 0;
}

// Group 4 is always a macro and groups 9, 5 and 6 never are; any other node counts as one when its
// bound type, or the fixed type for its group and number if unbound, is the type registered as (4,
// 0).
bool KSModul::isMacro() const {
    if (group == 4) return true;
    if (group == 9 || group == 5 || group == 6) return false;
    const KModType* macro = findFixedModType(4, 0);
    return (modType ? modType : findFixedModType(group, type)) == macro;
}

// A group-7 node whose type resolves to the macro type is treated as a macro, not a switch.
bool KSModul::isSwitch() const {
    return group == 7 && !isMacro();
}

bool KSModul::isProcessing() const {
    return group <= 3 || group == 7;
}

bool KSModul::isAudioOut() const {
    return group == kGroupBasic && isBasicAudioOut(type);
}

// False while the node is unbound.
bool KSModul::voiceSelectable() const {
    return modType && modType->voiceSelectable != 0;
}

// Every source type numbered from kSourceFader to kSourceSelPolyAT, plus kSourceProgram, owns a
// value table.
bool KSModul::ownsValueTable() const {
    return group == kGroupSource &&
           ((type >= kSourceFader && type <= kSourceSelPolyAT) || type == kSourceProgram);
}

// Four of those value-table sources, and every switch, also keep a snapshot table.
bool KSModul::ownsSnapshotTable() const {
    return (group == kGroupSource && (type == kSourceFader || type == kSourceButton ||
                                      type == kSourceController || type == kSourceSelPolyAT)) ||
           isSwitch();
}

bool KSModul::isPanelControl() const {
    return (group == kGroupSource && (type == kSourceFader || type == kSourceButton)) || isSwitch();
}

// Linear search by pointer, -1 when absent; inIndex and outIndex search the ports the same way.
int32_t KSModul::childIndex(const KSModul* node) const {
    for (int32_t i = 0; i < m_childCount; ++i)
        if (m_children[i] == node) return i;
    return -1;
}

int32_t KSModul::inIndex(const KInPort* port) const {
    for (int32_t i = 0; i < m_inCount; ++i)
        if (m_ins[i] == port) return i;
    return -1;
}

int32_t KSModul::outIndex(const KOutPort* port) const {
    for (int32_t i = 0; i < m_outCount; ++i)
        if (m_outs[i] == port) return i;
    return -1;
}

// Returns null and adds nothing once kMaxPorts ports exist; the node owns the port and deletes it
// in bindNew or its destructor.
KInPort* KSModul::addInPort() {
    if (m_inCount >= kMaxPorts) return nullptr;
    m_ins[m_inCount] = new KInPort(this);
    return m_ins[m_inCount++];
}

KOutPort* KSModul::addOutPort() {
    if (m_outCount >= kMaxPorts) return nullptr;
    m_outs[m_outCount] = new KOutPort(this);
    return m_outs[m_outCount++];
}

// Returns false and leaves the node untouched when the container is full; on success the node is
// reparented, but this does not remove it from a previous parent's children.
bool KSModul::appendChild(KSModul* node) {
    if (m_childCount >= kMaxChildren) return false;
    node->parent = this;
    m_children[m_childCount++] = node;
    return true;
}

// Creates the owned instrument once; later calls just point m_instr back at it, for instance after
// takeParentInstr moved it to the parent's.
KInstr* KSModul::makeOwnInstr(bool topLevel) {
    if (!m_ownInstr) m_ownInstr = std::make_unique<KInstr>(this, ensemble, topLevel);
    m_instr = m_ownInstr.get();
    return m_instr;
}

// The owned instrument, if any, stays alive; only the pointer moves, and a node without parent
// ends with a null instrument.
void KSModul::takeParentInstr() {
    m_instr = parent ? parent->instr() : nullptr;
}

// --- Binding -------------------------------------------------------------------------

void KSModul::bindNew(const KModType& t) {
    // A fresh bind throws away every existing port; the port destructors unhook the wires attached
    // to them.
    for (int32_t i = 0; i < m_inCount; ++i)
        delete m_ins[i];
    for (int32_t i = 0; i < m_outCount; ++i)
        delete m_outs[i];
    m_inCount = m_outCount = 0;

    modType = &t;
    label = t.name;
    desc = t.desc;
    mono = t.mono;
    // Ports follow the type's slots in order, capped at kMaxPorts; addInPort cannot return null
    // here because the count was reset and the loop stops at the cap.
    for (int32_t i = 0; i < t.inputs->count && i < kMaxPorts; ++i) {
        const KInSlot& s = t.inputs->slots[i];
        KInPort* p = addInPort();
        p->label = s.label;
        p->desc = s.desc;
        p->kind = s.kind;
        p->index = s.index;
    }
    for (int32_t i = 0; i < t.outputs->count && i < kMaxPorts; ++i) {
        const KOutSlot& s = t.outputs->slots[i];
        KOutPort* p = addOutPort();
        p->label = s.label;
        p->desc = s.desc;
        p->kind = s.kind;
        p->index = s.index;
    }
    if (isDelayOrScope(group, type)) maxValue = (type == kBasicDiffuser) ? 200.0f : 1000.0f;
    // Set before bindCommon, because ensureRecording there turns this 20 s into a 20000 ms buffer.
    if (ownsRecording(group, type)) maxValue = 20.0f; // seconds
    // "1/96", "Start" and "Sync" send their minimum as the event value: 1 unless set.
    if (group == kGroupSource && type >= kSourceClock96 && type <= kSourceSync) minValue = 1.0f;
    bindCommon(t, true);
}

void KSModul::bindLoaded(const KModType& t) {
    // An invalid type leaves modType unchanged and skips bindCommon entirely.
    if (!t.valid) return;
    // Audio In/Out whose stored ports differ from the port's record are repaired by
    // the loader's merge step, not here.
    if ((isAudioIn() || isAudioOut()) &&
        (m_inCount != t.inputs->count || m_outCount != t.outputs->count))
        return;
    modType = &t;
    // Stored text survives only when it is editable and not marked to follow the type; otherwise
    // the type's current name and description replace it.
    if ((flags & kModLabelFollows) || !t.nameEditable) label = t.name;
    if ((flags & kModDescFollows) || !t.descEditable) desc = t.desc;
    // A type with voice selection keeps the saved mono setting; otherwise the type decides it.
    if (!t.voiceSelectable) mono = t.mono;
    // A terminal of a mono macro keeps the mono kinds it was saved with: copying the
    // slot's poly kind back would undo the macro's voice setting on every load.
    const bool keepMono = mono && isTerminal() && parent && parent->isMacro();
    // Only ports that both the node and the type have are refreshed; surplus stored ports keep
    // their saved text and kind, and missing ones are not added. The index always comes from the
    // type.
    for (int32_t i = 0; i < std::min(m_inCount, t.inputs->count); ++i) {
        const KInSlot& s = t.inputs->slots[i];
        KInPort* p = m_ins[i];
        if ((p->flags & kPortLabelFollows) || !s.labelEditable) p->label = s.label;
        if ((p->flags & kPortDescFollows) || !s.descEditable) p->desc = s.desc;
        p->kind = keepMono ? monoKind(s.kind) : s.kind;
        p->index = s.index;
    }
    for (int32_t i = 0; i < std::min(m_outCount, t.outputs->count); ++i) {
        const KOutSlot& s = t.outputs->slots[i];
        KOutPort* p = m_outs[i];
        if ((p->flags & kPortLabelFollows) || !s.labelEditable) p->label = s.label;
        if ((p->flags & kPortDescFollows) || !s.descEditable) p->desc = s.desc;
        p->kind = keepMono ? monoKind(s.kind) : s.kind;
        p->index = s.index;
    }
    bindCommon(t, false);
}

void KSModul::bindCommon(const KModType& t, bool isNew) {
    // Panel defaults apply only to a node without a style yet, so a loaded node that stored its
    // style keeps its size, show flags and switch position.
    if (ctrlStyle == 0) {
        ctrlStyle = styleForPanelKind(t.panelKind);
        if (t.panelKind == kPanelGraph) {
            ctrlSize = {100, 52};
            const bool scope = group == kGroupBasic && type == kBasicScope;
            // A graph shows in the instrument panel only for the scope, and never in the ensemble
            // panel.
            flags = scope ? (flags | kModShowInInstr) : (flags & ~kModShowInInstr);
            flags &= ~kModShowInEnsemble;
        } else if (t.panelKind == kPanelSwitch) {
            // The last index selects the first input (and "1A"/"1B" on the 2x2).
            m_position = std::max(0, m_inCount - 1);
            applySwitchPosition();
        }
    }
    // These three counts are copied on every bind, new or loaded, so stored values never override
    // the type.
    eventOutputs = t.eventOutputs;
    inputPointers = t.inputPointers;
    stateWords = t.stateWords;

    // Without an ensemble or an audio port the channel flags keep whatever they held.
    const IAudioChannels* port = ensemble ? ensemble->audioPort() : nullptr;
    if (isAudioIn() && port) {
        const int32_t channels = port->inputChannelCount();
        // With 2 input channels and 4 outputs, outputs 0 and 1 clear kOutChannelOff and outputs 2
        // and 3 set it.
        for (int32_t i = 0; i < m_outCount; ++i)
            m_outs[i]->flags = i >= channels ? (m_outs[i]->flags | kOutChannelOff)
                                             : (m_outs[i]->flags & ~kOutChannelOff);
    }
    if (isAudioOut() && port) {
        const int32_t channels = port->outputChannelCount();
        // The first two Audio Out inputs are never touched; input i maps to channel i-2, so with 2
        // output channels inputs 2 and 3 stay on and 4 onward are switched off.
        for (int32_t i = 2; i < m_inCount; ++i)
            m_ins[i]->flags = i >= 2 + channels ? (m_ins[i]->flags | kPortChannelOff)
                                                : (m_ins[i]->flags & ~kPortChannelOff);
    }
    if (ownsSnapshotTable()) ensureSnapshotTable();
    // ensureSampleMap and ensureRecording do nothing when the object exists or the type owns none,
    // so calling them on every bind makes no second copy.
    ensureSampleMap();
    ensureRecording();
    // A new bind always rebuilds the value table; a loaded node keeps the table the reader filled
    // and gets one built only if it has none.
    if (ownsValueTable() && (isNew || !m_valueTable)) {
        ensureValueTable();
        buildValueTable();
    }
}

// --- Terminals ------------------------------------------------------------------------

KInPort* KSModul::terminalInPort() const {
    // Null for a node that is not an in-terminal, for an orphan, or for a terminal number outside
    // the parent's inputs; otherwise the parent input this terminal stands for.
    if (!isInTerminal() || !parent || terminalNo < 0 || terminalNo >= parent->inCount())
        return nullptr;
    return parent->in(terminalNo);
}

KOutPort* KSModul::terminalOutPort() const {
    if (!isOutTerminal() || !parent || terminalNo < 0 || terminalNo >= parent->outCount())
        return nullptr;
    return parent->out(terminalNo);
}

// The first matching child wins, so duplicate terminal numbers resolve to the lowest child index.
KSModul* KSModul::inTerminalFor(int32_t n) const {
    for (int32_t i = 0; i < m_childCount; ++i)
        if (m_children[i]->isInTerminal() && m_children[i]->terminalNo == n) return m_children[i];
    return nullptr;
}

KSModul* KSModul::outTerminalFor(int32_t n) const {
    for (int32_t i = 0; i < m_childCount; ++i)
        if (m_children[i]->isOutTerminal() && m_children[i]->terminalNo == n) return m_children[i];
    return nullptr;
}

// Keeps a container port and the terminal inside it in step, so renaming the port renames its
// terminal too; an out-of-range n changes nothing.
void KSModul::setPortText(bool input, int32_t n, const TStr& newLabel, const TStr& newDesc) {
    if (input && n >= 0 && n < m_inCount) {
        m_ins[n]->label = newLabel;
        m_ins[n]->desc = newDesc;
        if (KSModul* t = inTerminalFor(n)) {
            t->label = newLabel;
            t->desc = newDesc;
        }
    } else if (!input && n >= 0 && n < m_outCount) {
        m_outs[n]->label = newLabel;
        m_outs[n]->desc = newDesc;
        if (KSModul* t = outTerminalFor(n)) {
            t->label = newLabel;
            t->desc = newDesc;
        }
    }
}
