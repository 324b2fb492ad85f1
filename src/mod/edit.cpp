// KSModul: structural edits (insert, delete, mute, mono/poly). Each runs inside one
// change bracket, so the engine sees the tree only before or after the whole edit.
#include "mod/enginehooks.h"
#include "mod/ensemble.h"
#include "mod/instr.h"
#include "mod/modmsg.h"
#include "mod/modtype.h"
#include "mod/nodewindows.h"
#include "mod/ports.h"
#include "mod/smodul.h"

namespace {

// Yields nullptr without an ensemble or an installed engine, and every engine step that depends on
// it is then skipped.
IEngineHooks* hooksOf(const KSModul* m) {
    return m->ensemble ? m->ensemble->engine() : nullptr;
}

// A null port is skipped, so terminalInPort() or terminalOutPort() can be passed unchecked.
template <class Port> void setKind(Port* port, bool mono) {
    if (port) port->kind = mono ? monoKind(port->kind) : polyKind(port->kind);
}

// Terminals of an instrument are monophonic: the instrument's ports are mono. (A
// terminal's type number is the kind of the port it stands for.)
int32_t childType(const KSModul& container, int32_t group, int32_t type) {
    const bool terminal = group == kGroupInTerminal || group == kGroupOutTerminal;
    // Only terminals inside an instrument are forced mono; terminals in a macro and every other
    // group keep the given type.
    return terminal && container.isInstrument() ? monoKind(type) : type;
}

} // namespace

bool KSModul::mayCreateChild(int32_t newGroup, int32_t newType) const {
    // Refused when the container holds kMaxInsertable children or when the catalogue has no record
    // for the adjusted group and type; the terminal limits raise an error rather than returning
    // false.
    if (!isContainer() || m_childCount >= kMaxInsertable) return false;
    if (!findModType(newGroup, childType(*this, newGroup, newType))) return false;
    if (newGroup == kGroupInTerminal && m_inCount >= kMaxTerminals)
        raiseError(msgNoMoreInTerminals);
    if (newGroup == kGroupOutTerminal && m_outCount >= kMaxTerminals) raiseError(msgTooManyPorts);
    return true;
}

KSModul* KSModul::createChild(int32_t newGroup, int32_t newType) {
    if (!mayCreateChild(newGroup, newType)) return nullptr;
    const bool inTerminal = newGroup == kGroupInTerminal;
    const bool outTerminal = newGroup == kGroupOutTerminal;
    // Adjusted exactly as mayCreateChild checked it, so the record lookup below finds the same
    // record.
    newType = childType(*this, newGroup, newType);
    const KModType* record = findModType(newGroup, newType);

    // The bracket opens before the node joins the tree, so the engine detaches first and traces
    // and attaches again only when this method returns.
    KChangeBracket change(ensemble);
    auto* node = new KSModul(ensemble, this);
    node->group = newGroup;
    node->type = newType;
    if (node->isInstrument()) node->makeOwnInstr(false);
    node->bindNew(*record);
    if (inTerminal || outTerminal) {
        if (isInstrument()) {
            // The record of 5.0/5.1 (6.0/6.1) is shared and poly: the kind follows
            // the type number here.
            node->mono = 1;
            for (int32_t i = 0; i < node->inCount(); ++i)
                node->in(i)->kind = monoKind(node->in(i)->kind);
            for (int32_t i = 0; i < node->outCount(); ++i)
                node->out(i)->kind = monoKind(node->out(i)->kind);
        }
        if (inTerminal) {
            // A new in-terminal adds an input port to this container whose kind copies the
            // terminal's first output, or audio poly if it has none; terminalNo is that new port's
            // index, the last one.
            KInPort* port = addInPort();
            port->kind = node->outCount() > 0 ? node->out(0)->kind : kPortAudioPoly;
            port->index = kNoIndex;
            port->label = node->label;
            port->desc = node->desc;
            node->terminalNo = m_inCount - 1;
        } else {
            KOutPort* port = addOutPort();
            port->kind = node->inCount() > 0 ? node->in(0)->kind : kPortAudioPoly;
            port->index = kNoIndex;
            port->label = node->label;
            port->desc = node->desc;
            node->terminalNo = m_outCount - 1;
        }
    }
    appendChild(node);
    if (inTerminal || outTerminal) portsChanged();
    if (KInstr* own = node->ownInstr())
        own->updateEffectiveTunes(); // starts from the enclosing instrument's tune
    IEngineHooks* hooks = hooksOf(this);
    // Only a processing node that is neither inactive nor muted is compiled here; the others wait
    // for the activity analysis at the bracket's end or for an unmute.
    if (hooks && node->isProcessing() && !node->isInactive() && !node->isMuted())
        hooks->compileModule(*node);
    return node;
}

void KSModul::removeTreeFromEngine() {
    // Children leave the engine before their container; a node with no runtime record is skipped.
    for (int32_t i = 0; i < m_childCount; ++i)
        m_children[i]->removeTreeFromEngine();
    if (IEngineHooks* hooks = hooksOf(this); hooks && run) hooks->removeModule(*this);
}

void KSModul::cutWiresOf(KSModul* node) {
    for (int32_t i = 0; i < node->inCount(); ++i)
        node->in(i)->disconnectAll();
    for (int32_t i = 0; i < node->outCount(); ++i)
        node->out(i)->disconnectAll();
}

void KSModul::removeContainerPort(bool input, int32_t n) {
    if (input) {
        if (n < 0 || n >= m_inCount) return;
        // Later ports shift down one place: after port 1 is removed, port 3 becomes 2, and the
        // loop below lowers the matching terminals' terminalNo so each still equals its port
        // index.
        delete m_ins[n]; // unhooks its wires outside
        for (int32_t i = n + 1; i < m_inCount; ++i)
            m_ins[i - 1] = m_ins[i];
        m_ins[--m_inCount] = nullptr;
    } else {
        if (n < 0 || n >= m_outCount) return;
        delete m_outs[n];
        for (int32_t i = n + 1; i < m_outCount; ++i)
            m_outs[i - 1] = m_outs[i];
        m_outs[--m_outCount] = nullptr;
    }
    for (int32_t i = 0; i < m_childCount; ++i) {
        KSModul* c = m_children[i];
        if ((input ? c->isInTerminal() : c->isOutTerminal()) && c->terminalNo > n) --c->terminalNo;
    }
    portsChanged();
}

void KSModul::portsChanged() {
    if (parent && parent->structWnd) parent->structWnd->childPortsChanged();
}

void KSModul::deleteChild(KSModul* node) {
    const int32_t index = childIndex(node);
    if (index < 0) return;
    KChangeBracket change(ensemble);
    // Monitoring and the audio in/out pointers are cleared first so the ensemble keeps no pointer
    // into the subtree about to be deleted.
    ensemble->forgetMonitoringOf(node);
    // The subtree leaves the engine and loses its wires before it is unlinked and deleted.
    node->removeTreeFromEngine();
    cutWiresOf(node);
    if (node->isInTerminal() || node->isOutTerminal()) {
        KSModul* grand = parent;
        removeContainerPort(node->isInTerminal(), node->terminalNo);
        // The container's outputs shifted: wires leaving it carry new port numbers.
        if (grand)
            for (int32_t i = 0; i < grand->childCount(); ++i)
                for (int32_t j = 0; j < grand->child(i)->inCount(); ++j)
                    grand->child(i)->in(j)->renumberWires();
    }
    // Closes the gap in the child array; the remaining siblings' wires are then renumbered because
    // child indices moved.
    for (int32_t i = index + 1; i < m_childCount; ++i)
        m_children[i - 1] = m_children[i];
    m_children[--m_childCount] = nullptr;
    delete node;
    for (int32_t i = 0; i < m_childCount; ++i)
        for (int32_t j = 0; j < m_children[i]->inCount(); ++j)
            m_children[i]->in(j)->renumberWires();
    // Resolved sources elsewhere may have pointed into the deleted subtree.
    ensemble->retraceAll();
}

void KSModul::setMuted(bool muted) {
    KChangeBracket change(ensemble);
    setMutedTree(muted);
}

void KSModul::setMutedTree(bool muted) {
    IEngineHooks* hooks = hooksOf(this);
    if (muted) {
        flags |= kModMute;
        // Muting removes a compiled module at once; unmuting compiles it only when it is
        // processing and active, and sends initial values if that compile produced a runtime
        // record.
        if (hooks && run) hooks->removeModule(*this);
    } else {
        flags &= ~kModMute;
        if (hooks && !run && isProcessing() && !isInactive()) {
            hooks->compileModule(*this);
            if (run) hooks->sendInitialValues(*this);
        }
    }
    auto setDisabled = [muted](uint8_t& f) {
        f = muted ? (f | kPortDisabled) : (f & ~kPortDisabled);
    };
    // A muted terminal's ports are flagged disabled so attachAll skips them; for an out-terminal,
    // this node's first input is disabled as well.
    if (KInPort* port = terminalInPort()) setDisabled(port->flags);
    if (KOutPort* port = terminalOutPort()) {
        setDisabled(port->flags);
        if (m_inCount > 0) setDisabled(m_ins[0]->flags);
    }
    // Mute reaches the whole subtree, each parent before its children.
    for (int32_t i = 0; i < m_childCount; ++i)
        m_children[i]->setMutedTree(muted);
}

bool KSModul::setMono(bool makeMono) {
    if (!voiceSelectable()) return false;
    KChangeBracket change(ensemble);
    setMonoTree(makeMono);
    return true;
}

void KSModul::setMonoTree(bool makeMono) {
    mono = makeMono ? 1 : 0;
    // Only macros and the terminals of macros change their port kinds; ordinary
    // modules keep theirs and only run one voice.
    const bool macroTerminal = isTerminal() && parent && parent->isMacro();
    if (isMacro() || macroTerminal) {
        for (int32_t i = 0; i < m_inCount; ++i)
            setKind(m_ins[i], makeMono);
        for (int32_t i = 0; i < m_outCount; ++i)
            setKind(m_outs[i], makeMono);
        if (macroTerminal) {
            setKind(terminalInPort(), makeMono);
            setKind(terminalOutPort(), makeMono);
        }
    }
    // A compiled module is removed and compiled again so the engine rebuilds it for the new voice
    // mode.
    if (IEngineHooks* hooks = hooksOf(this); hooks && run) {
        hooks->removeModule(*this);
        hooks->compileModule(*this);
    }
    for (int32_t i = 0; i < m_childCount; ++i)
        if (m_children[i]->voiceSelectable()) m_children[i]->setMonoTree(makeMono);
}
