// The port dialog.
#include "vornak/portprp.h"

#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/dlgdesc.h"
#include "vornak/prpfields.h"
#include "sky/qtext.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

namespace {

bool isMonoKind(int32_t kind) {
    return kind == kPortAudioMono || kind == kPortEventMono;
}

// The user names the ports of containers and terminals; the others follow their type.
bool namedByUser(const KSModul& owner) {
    return owner.isContainer() || owner.isTerminal();
}

} // namespace

// The caption uses the port's label, or "In" or "Out" when the label is empty.
TPortPrp::TPortPrp(KInPort* in, KOutPort* out, QWidget* parent) : m_in(in), m_out(out) {
    const TStr& label = in ? in->label : out->label;
    const QString caption = label.isEmpty() ? QString(in ? "In" : "Out") : qs(label);
    m_sheet = buildDialog(caption + " - Properties", portDialogFields(),
                          TPrpSheet::DButtons::OkCancel, parent);
    TPrpSheet& s = *m_sheet;
    const int32_t kind = in ? in->kind : out->kind;
    s.setInitial(kPortLabel, qs(label));
    s.setInitial(kPortInfo, qs(in ? in->desc : out->desc));
    s.setInitial(kPortType, in ? QString(isEventKind(kind) ? "Event In" : "Audio In")
                               : QString(isEventKind(kind) ? "Event/Audio Out" : "Audio Out"));
    s.setInitial(kPortMono, isMonoKind(kind));
    s.setInitial(kPortMute, ((in ? in->flags : out->flags) & kPortDisabled) != 0);
    // Label, info and mono can be edited only for ports of containers and terminals; type and mute
    // stay as the setup gives them.
    const bool named = namedByUser(owner());
    s.setEnabled(kPortLabel, named);
    s.setEnabled(kPortInfo, named);
    s.setEnabled(kPortMono, named); // other ports take their kind from the type
    // The sheet calls this on its first page's apply, which is how accepting the dialog reaches
    // apply().
    s.page(0)->apply = [this] { apply(); };
}

TPortPrp::~TPortPrp() = default;

KSModul& TPortPrp::owner() const {
    // The port that is set supplies the owning module, and its owner is dereferenced without a
    // check.
    return m_in ? *m_in->owner : *m_out->owner;
}

bool TPortPrp::exec() {
    return m_sheet->exec() == QDialog::Accepted;
}

void TPortPrp::apply() {
    TPrpSheet& s = *m_sheet;
    // With no field changed, nothing is recorded and no change bracket is opened.
    if (s.changedCtrlers().empty()) return;
    KSModul& node = owner();
    // The undo step is recorded before the bracket edits anything, so it holds the properties as
    // they were.
    node.ensemble->undo().recordNow(kUndoProperties, &node);
    {
        KChangeBracket bracket(node.ensemble);
        if (s.changed(kPortLabel) || s.changed(kPortInfo)) {
            const TStr label = ts(s.valueOf<QString>(kPortLabel));
            const TStr desc = ts(s.valueOf<QString>(kPortInfo));
            if (node.isContainer()) {
                // The container's port and the terminal inside that stands for it.
                const bool input = m_in != nullptr;
                // For a container the text goes through setPortText at the port's index, which
                // also covers the terminal inside that stands for it.
                node.setPortText(input, input ? node.inIndex(m_in) : node.outIndex(m_out), label,
                                 desc);
            } else if (node.isTerminal() && node.parent && node.terminalNo >= 0) {
                // A terminal with a parent and a terminal number sends its text through the
                // parent's port in the same way, so both sides stay alike.
                node.parent->setPortText(node.isInTerminal(), node.terminalNo, label, desc);
            } else if (m_in) {
                m_in->label = label;
                m_in->desc = desc;
                // Clearing the follow flags keeps the texts that were typed instead of letting
                // them follow the module's type.
                m_in->flags &= ~(kPortLabelFollows | kPortDescFollows);
            } else {
                m_out->label = label;
                m_out->desc = desc;
                m_out->flags &= ~(kPortLabelFollows | kPortDescFollows);
            }
        }
        // A reference to the kind of whichever port is set, so the assignment below changes that
        // port.
        int32_t& kind = m_in ? m_in->kind : m_out->kind;
        if (s.changed(kPortMono)) {
            const bool event = isEventKind(kind);
            // Only mono against poly changes; event or audio is kept. For example, an event poly
            // port with Mono checked becomes kPortEventMono.
            kind = s.valueOf<bool>(kPortMono) ? (event ? kPortEventMono : kPortAudioMono)
                                              : (event ? kPortEventPoly : kPortAudioPoly);
        }
        if (s.changed(kPortMute)) {
            uint8_t& flags = m_in ? m_in->flags : m_out->flags;
            // Only the kPortDisabled bit changes; every other flag is kept.
            flags = s.valueOf<bool>(kPortMute) ? (flags | kPortDisabled) : (flags & ~kPortDisabled);
        }
    }
    // After the bracket has closed, the structure window of the parent container (or of the node
    // itself when it has no parent) is rebuilt, if it is open.
    if (TVornak* app = TVornak::instance())
        if (TStructWnd* w = app->windows().structureOf(node.parent ? *node.parent : node)) w->rebuild();
}
