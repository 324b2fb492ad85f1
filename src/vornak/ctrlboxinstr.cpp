// The control box's instrument toolbar: the current instrument and what its gadgets
// change.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>

#include "midi/midiio.h"
#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/mainframe.h"
#include "sky/qtext.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlbox.h"
#include "vornak/ctrlboxgadgets.h"
#include "vornak/instrprp.h"
#include "vornak/piano.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

// Wraps a member action so that it runs only while instrument() is non-null at the moment it is
// triggered. The actions it wraps dereference instrument() without a check, so this wrapper is
// their precondition.
void TCtrlBox::instrumentButton(QToolBar* bar, const QString& glyph, const QString& hint,
                                void (TCtrlBox::*action)()) {
    QAction* a = bar->addAction(toolIcon(glyph), hint);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [this, action] {
        if (instrument()) (this->*action)();
    });
    // Actions are appended in call order, so back() right after a call is that button's action;
    // Solo and Mute rely on this.
    m_instrumentActions.push_back(a);
}

// Builds the bar left to right in call order. Only the buttons made by instrumentButton join
// m_instrumentActions; Lock, Store Snapshot and Learn are made by button() and are left out of the
// enabling that updateInstrumentGadgets does.
void TCtrlBox::buildInstrumentBar(QToolBar* bar) {
    m_instruments = new QComboBox(bar);
    m_instruments->setToolTip("Select Instr");
    // 100 dialog units give 100 * 3 / 2 = 150 pixels.
    m_instruments->setMinimumWidth(gadgetPixels(100));
    bar->addWidget(m_instruments);
    // activated comes only from a choice made by the user, so the setCurrentIndex calls made while
    // filling do not reach chooseInstrument.
    connect(m_instruments, &QComboBox::activated, this,
            [this](int index) { chooseInstrument(index); });
    bar->addSeparator();
    instrumentButton(bar, "Pnl", "Goto Panel (Ctrl+B)", &TCtrlBox::gotoPanel);
    instrumentButton(bar, "Str", "Goto Structure (Ctrl+B)", &TCtrlBox::gotoStructure);
    bar->addSeparator();
    instrumentButton(bar, "i", "Instrument Info...", &TCtrlBox::showInfo);
    instrumentButton(bar, "Prp", "Instrument Properties...", &TCtrlBox::showProperties);
    bar->addSeparator();
    instrumentButton(bar, "S", "Solo", &TCtrlBox::toggleSolo);
    m_solo = m_instrumentActions.back();
    m_solo->setCheckable(true);
    instrumentButton(bar, "M", "Mute", &TCtrlBox::toggleMute);
    m_mute = m_instrumentActions.back();
    m_mute->setCheckable(true);
    bar->addSeparator();
    // Lock, Store Snapshot and Learn belong to the panel window; they are enabled
    // while a panel that handles them is the active window.
    button(bar, kCmdLock, "L", "Lock (Ctrl+L)");
    bar->addSeparator();
    m_snapshots = new QComboBox(bar);
    m_snapshots->setToolTip("Recall Snapshot");
    // 140 units give 210 pixels.
    m_snapshots->setMinimumWidth(gadgetPixels(140));
    bar->addWidget(m_snapshots);
    connect(m_snapshots, &QComboBox::activated, this, [this](int entry) { recallSnapshot(entry); });
    bar->addSeparator();
    button(bar, kCmdStoreSnapshot, "Sto", "Store, Delete or Rename Snapshot... (Ctrl+T)");
    instrumentButton(bar, "\u21BA", "Reload Last Snapshot", &TCtrlBox::reloadSnapshot);
    bar->addSeparator();
    m_voices = numberField(bar, "Voices", "Number of Voices", 1, 64);
    // valueChanged also fires when updateInstrumentGadgets calls setValue, which is why setVoices,
    // setUnison and setChannel return early while m_filling is set.
    connect(m_voices, &QSpinBox::valueChanged, this, [this] { setVoices(); });
    bar->addSeparator();
    m_unison = numberField(bar, "Max. Unison Voices", "Max Number of Unison Voices", 1, 64);
    connect(m_unison, &QSpinBox::valueChanged, this, [this] { setUnison(); });
    bar->addSeparator();
    button(bar, kCmdLearn, "Lrn", "MIDI Learn (Ctrl+I)");
    m_instrumentLamp = new TLampGadget("Instrument MIDI Activity", QString(), bar);
    bar->addWidget(m_instrumentLamp);
    // Sixteen MIDI channels exist; the instrument keeps 1..16.
    m_channel = numberField(bar, "MIDI Channel", "MIDI Channel of the Instrument", 1, 16);
    connect(m_channel, &QSpinBox::valueChanged, this, [this] { setChannel(); });
    // These widgets are enabled and disabled together; the lamp is not in the list, so it stays
    // enabled.
    m_instrumentGadgets = {m_instruments, m_snapshots, m_voices, m_unison, m_channel};
}

// --- The current instrument ---------------------------------------------------------------

std::vector<KSModul*> TCtrlBox::instrumentNodes() const {
    // Collects, in the order forEachNode visits them, every node that owns an instrument. This
    // order is the combo box order and the index space of instrumentIndex, setInstrumentAt and
    // chooseInstrument. The list is rebuilt on each call, so an index is valid only while the tree
    // stays unchanged.
    std::vector<KSModul*> nodes;
    m_app.ensemble().forEachNode([&](KSModul* m) {
        if (m->ownInstr()) nodes.push_back(m);
    });
    return nodes;
}

KInstr* TCtrlBox::instrument() const {
    // m_current is a node pointer. It counts only while it is still among the tree's instrument
    // nodes, so a node that has left the tree gives null and is never dereferenced here.
    if (!m_current) return nullptr;
    for (KSModul* m : instrumentNodes())
        if (m == m_current) return m->ownInstr();
    return nullptr;
}

int32_t TCtrlBox::instrumentIndex() const {
    const std::vector<KSModul*> nodes = instrumentNodes();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == m_current) return static_cast<int32_t>(i);
    // -1 means no current instrument; setCurrentIndex(-1) then shows the combo box with nothing
    // selected.
    return -1;
}

void TCtrlBox::setInstrument(KInstr* instrument) {
    // Keeps the node rather than the instrument, so instrument() can check that it is still in the
    // tree. A null instrument clears the piano's and the MIDI selection too.
    m_current = instrument ? instrument->node : nullptr;
    m_app.piano().setInstrument(instrument);
    m_app.midi().setSelectedInstrument(instrument);
    update();
}

void TCtrlBox::setInstrumentAt(int32_t index) {
    const std::vector<KSModul*> nodes = instrumentNodes();
    // An index outside the list is ignored and the current instrument stays.
    if (index >= 0 && index < static_cast<int32_t>(nodes.size()))
        setInstrument(nodes[static_cast<size_t>(index)]->ownInstr());
}

void TCtrlBox::chooseInstrument(int32_t index) {
    if (m_filling) return;
    const std::vector<KSModul*> nodes = instrumentNodes();
    // Example: with children A, B and C under one holder, choosing B sets B's selected flag and
    // clears those of A and C.
    if (index < 0 || index >= static_cast<int32_t>(nodes.size())) return;
    KSModul* node = nodes[static_cast<size_t>(index)];
    // The instrument becomes the selection of the structure that holds it.
    if (KSModul* holder = node->parent) {
        for (int32_t c = 0; c < holder->childCount(); ++c)
            holder->child(c)->selected = holder->child(c) == node;
        // The structure window of the holder, if one is open, rebuilds so that it shows the new
        // selection.
        if (TStructWnd* wnd = m_app.windows().structureOf(*holder)) wnd->rebuild();
    }
    setInstrument(node->ownInstr());
}

// --- Filling the gadgets --------------------------------------------------------------------

void TCtrlBox::updateInstrumentGadgets() {
    // A current instrument that left the tree gives way to the ensemble's own.
    if (!instrument()) {
        KInstr* top = m_app.ensemble().top() ? m_app.ensemble().top()->ownInstr() : nullptr;
        // Falls back only when an instrument had been current and is now lost, and only when the
        // top node owns an instrument. With nothing chosen, the gadgets are filled empty below.
        if (m_current && top) {
            setInstrument(top); // fills the gadgets
            return;
        }
    }
    // While set, the handlers ignore the signals raised by the clear, addItems, setCurrentIndex
    // and setValue calls below; it is cleared at the end, and no return lies in between.
    m_filling = true;
    KInstr* instr = instrument();
    QStringList names;
    for (KSModul* m : instrumentNodes())
        names << qs(m->label);
    // The list is rebuilt only when the labels differ from the cached ones, so an unchanged tree
    // leaves the combo box's items alone.
    if (names != m_instrumentTexts) {
        m_instruments->clear();
        m_instruments->addItems(names);
        m_instrumentTexts = names;
    }
    m_instruments->setCurrentIndex(instrumentIndex());

    QStringList shots;
    std::vector<int32_t> slots;
    // Only stored slots are listed, and slots maps each entry to its slot. Example: stored slots 0
    // and 3 give entries "1 - …" and "4 - …" with slots {0, 3}, so entry 1 recalls slot 3.
    if (instr)
        for (int32_t n = 0; n < kSnapshots; ++n) {
            const KSnapshot& s = instr->snapshots[static_cast<size_t>(n)];
            if (!s.stored) continue;
            shots << QString::asprintf("%d - %s", n + 1, s.name.c_str());
            slots.push_back(n);
        }
    if (shots != m_snapshotTexts) {
        m_snapshots->clear();
        m_snapshots->addItems(shots);
        m_snapshotTexts = shots;
    }
    m_snapshotSlots = slots;
    int32_t currentEntry = -1;
    for (size_t i = 0; i < slots.size(); ++i)
        if (instr && slots[i] == instr->currentSnapshot) currentEntry = static_cast<int32_t>(i);
    m_snapshots->setCurrentIndex(currentEntry);

    // First every gadget and action follows whether an instrument is current, then the specific
    // overrides below apply. The instrument combo box stays enabled whenever any instrument
    // exists, so one can still be chosen when none is current.
    for (QWidget* w : m_instrumentGadgets)
        w->setEnabled(instr != nullptr);
    m_instruments->setEnabled(!names.isEmpty());
    m_snapshots->setEnabled(instr && !slots.empty());
    for (QAction* a : m_instrumentActions)
        a->setEnabled(instr != nullptr);
    // Solo is the routing of an instrument inside the ensemble, never of the top's own.
    m_solo->setEnabled(instr && instr->node->parent);
    // Checked only while the ensemble monitors this very node.
    m_solo->setChecked(instr && m_app.ensemble().monitored() == instr->node);
    m_mute->setChecked(instr && instr->node->isMuted());

    // Blank number fields without an instrument; a field being typed in keeps its text.
    const auto show = [instr](QSpinBox* field, int32_t value) {
        if (field->hasFocus() && instr) return;
        field->setSpecialValueText(instr ? QString() : QString(" "));
        field->setValue(instr ? value : field->minimum());
    };
    show(m_voices, instr ? instr->voices() : 0);
    show(m_unison, instr ? instr->unison() : 0);
    // The field shows midiChannel() + 1, and setChannel compares against the same sum.
    show(m_channel, instr ? instr->midiChannel() + 1 : 0);
    m_filling = false;
}

// --- Actions ----------------------------------------------------------------------------

void TCtrlBox::gotoPanel() {
    // gotoPanel, gotoStructure, showInfo, showProperties, toggleSolo, toggleMute and
    // reloadSnapshot are reached only through instrumentButton, which has already checked
    // instrument().
    m_app.windows().openPanel(*instrument()->node);
}

void TCtrlBox::gotoStructure() {
    m_app.windows().openStructure(*instrument()->node);
}

void TCtrlBox::showInfo() {
    TInstrInfo(*instrument()->node, &m_app.mainFrame()).exec();
}

void TCtrlBox::showProperties() {
    TInstrPrp(*instrument()->node, &m_app.mainFrame()).exec();
    // Refills the gadgets after the modal dialog closes, so changes made in it show.
    update();
}

void TCtrlBox::toggleSolo() {
    KSModul* node = instrument()->node;
    KEnsemble& ens = m_app.ensemble();
    // The top node has no parent and cannot be soloed; it returns before any undo step is
    // recorded.
    if (!node->parent) return;
    const bool soloed = ens.monitored() == node;
    // The undo step is recorded before the change, so undo restores the state from before the
    // toggle.
    ens.undo().recordNow(soloed ? kUndoUnsolo : kUndoSolo, node);
    if (soloed)
        ens.endMonitor();
    else
        ens.monitor(node);
    update();
}

void TCtrlBox::toggleMute() {
    KSModul* node = instrument()->node;
    KEnsemble& ens = m_app.ensemble();
    const bool muted = node->isMuted();
    ens.undo().recordNow(muted ? kUndoUnmuteModules : kUndoMuteModules, node);
    {
        KChangeBracket bracket(&ens);
        // The mute change happens inside the bracket's scope, and the bracket ends before update()
        // refills the gadgets.
        node->setMuted(!muted);
    }
    update();
}

void TCtrlBox::recallSnapshot(int32_t entry) {
    // entry indexes m_snapshotSlots, the mapping built during the last fill, and not slot numbers.
    if (m_filling || entry < 0 || entry >= static_cast<int32_t>(m_snapshotSlots.size())) return;
    KInstr* instr = instrument();
    if (!instr) return;
    m_app.ensemble().undo().recordNow(kUndoRecallSnapshot, instr);
    instr->recallSnapshot(m_snapshotSlots[static_cast<size_t>(entry)], false);
    update();
}

void TCtrlBox::reloadSnapshot() {
    KInstr* instr = instrument();
    m_app.ensemble().undo().recordNow(kUndoRecallSnapshot, instr);
    // Recalls the slot recorded as current, whether or not it appears in the combo box.
    instr->recallSnapshot(instr->currentSnapshot, false);
    update();
}

void TCtrlBox::setVoices() {
    KInstr* instr = instrument();
    // An equal value records no undo step and changes nothing; this covers the valueChanged raised
    // when the field is refilled to the instrument's own value.
    if (m_filling || !instr || m_voices->value() == instr->voices()) return;
    m_app.ensemble().undo().recordNow(kUndoVoices, instr);
    instr->setVoices(m_voices->value());
    update(); // the field shows what the instrument kept
}

void TCtrlBox::setUnison() {
    KInstr* instr = instrument();
    if (m_filling || !instr || m_unison->value() == instr->unison()) return;
    m_app.ensemble().undo().recordNow(kUndoUnisonVoices, instr);
    instr->setVoices(-1, m_unison->value());
    update();
}

void TCtrlBox::setChannel() {
    KInstr* instr = instrument();
    // The field is one-based, so it is compared with midiChannel() + 1.
    if (m_filling || !instr || m_channel->value() == instr->midiChannel() + 1) return;
    m_app.ensemble().undo().recordNow(kUndoMidiChannel, instr);
    instr->setMidiChannel(m_channel->value());
    update();
}
