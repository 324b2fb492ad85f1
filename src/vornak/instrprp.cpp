// The instrument dialogs.
#include "vornak/instrprp.h"

#include <algorithm>

#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/dlgdesc.h"
#include "vornak/prpfields.h"
#include "sky/qtext.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

TInstrPrp::TInstrPrp(KSModul& instrument, QWidget* parent) : m_node(instrument) {
    // Fills every field from the instrument node and its own KInstr, so that changed() later
    // reports only the fields the user edited.
    m_sheet = buildDialog(qs(instrument.label) + " - Properties", instrumentDialogFields(),
                          TPrpSheet::DButtons::OkCancel, parent);
    TPrpSheet& s = *m_sheet;
    const KInstr& in = *instrument.ownInstr();
    s.setInitial(kInstrLabel, qs(instrument.label));
    s.setInitial(kInstrFile, qs(instrument.fileName));
    s.setInitial(kInstrInfo, qs(instrument.desc));
    s.setInitial(kInstrVoices, in.voices());
    s.setInitial(kInstrAutoReduction, (instrument.flags & kModAutoVoiceReduction) != 0);
    s.setInitial(kInstrMute, instrument.isMuted());
    s.setInitial(kInstrTune, in.tune());
    s.setInitial(kInstrMaxUnison, in.unison());
    s.setInitial(kInstrMinUnison, in.guaranteed());
    s.setInitial(kInstrSpread, in.unisonSpread);
    // The channel is shown one higher than midiChannel() returns: a stored 0 appears as 1.
    s.setInitial(kInstrChannel, in.midiChannel() + 1);
    s.setInitial(kInstrUpperNote, in.highKey);
    s.setInitial(kInstrLowerNote, in.lowKey);
    s.setInitial(kInstrNoteShift, in.transpose);
    s.setInitial(kInstrSustain, in.sustainCtrl);
    s.setInitial(kInstrHold, in.sostenutoCtrl);
    s.setInitial(kInstrRecallByMidi, in.programRecallsSnapshot);
    // OK reaches apply() through the hook of the last page. Capturing this holds because m_sheet,
    // and with it the hook, belongs to this object.
    s.page(s.pageCount() - 1)->apply = [this] { apply(); };
}

TInstrPrp::~TInstrPrp() = default;

bool TInstrPrp::exec() {
    return m_sheet->exec() == QDialog::Accepted;
}

void TInstrPrp::apply() {
    TPrpSheet& s = *m_sheet;
    // With nothing edited, no undo step is recorded and the instrument stays as it was.
    if (s.changedCtrlers().empty()) return;
    KSModul& node = m_node;
    KInstr& in = *node.ownInstr();
    // The undo step is taken before the first change, so it holds the old properties of the node.
    node.ensemble->undo().recordNow(kUndoProperties, &node);
    {
        // The bracket spans the edits of the ensemble below. The voice change comes after it
        // closes, in a bracket of its own.
        KChangeBracket bracket(node.ensemble);
        if (s.changed(kInstrLabel)) {
            node.label = ts(s.valueOf<QString>(kInstrLabel));
            // Clearing kModLabelFollows makes the typed label the node's own.
            node.flags &= ~kModLabelFollows;
        }
        if (s.changed(kInstrInfo)) {
            node.desc = ts(s.valueOf<QString>(kInstrInfo));
            node.flags &= ~kModDescFollows;
        }
        if (s.changed(kInstrMute)) node.setMuted(s.valueOf<bool>(kInstrMute));
        if (s.changed(kInstrAutoReduction))
            node.flags = s.valueOf<bool>(kInstrAutoReduction)
                             ? node.flags | kModAutoVoiceReduction
                             : node.flags & ~kModAutoVoiceReduction;
        // These six values are written from the sheet whether or not their fields changed.
        in.highKey = s.valueOf<int32_t>(kInstrUpperNote);
        in.lowKey = s.valueOf<int32_t>(kInstrLowerNote);
        in.transpose = s.valueOf<int32_t>(kInstrNoteShift);
        in.sustainCtrl = s.valueOf<int32_t>(kInstrSustain);
        in.sostenutoCtrl = s.valueOf<int32_t>(kInstrHold);
        in.programRecallsSnapshot = s.valueOf<bool>(kInstrRecallByMidi);
        // The spread is held to 0..32: a typed 40 is stored as 32, and -1 as 0.
        in.unisonSpread = std::clamp(s.valueOf<float>(kInstrSpread), 0.0f, 32.0f);
        if (s.changed(kInstrTune)) in.setTune(s.valueOf<float>(kInstrTune));
        if (s.changed(kInstrChannel)) in.setMidiChannel(s.valueOf<int32_t>(kInstrChannel));
    }
    // A new voice count compiles the whole ensemble again in a bracket of its own.
    if (s.changed(kInstrVoices) || s.changed(kInstrMaxUnison) || s.changed(kInstrMinUnison))
        in.setVoices(s.valueOf<int32_t>(kInstrVoices), s.valueOf<int32_t>(kInstrMaxUnison),
                     s.valueOf<int32_t>(kInstrMinUnison));
    // Once the values are in, the instrument's own structure window takes the new label in its
    // title, and the parent's structure window is rebuilt to show the change.
    if (TVornak* app = TVornak::instance()) {
        if (TStructWnd* w = app->windows().structureOf(node))
            w->setWindowTitle(qs(node.label) + " - Structure");
        if (node.parent)
            if (TStructWnd* w = app->windows().structureOf(*node.parent)) w->rebuild();
    }
}

// The info dialog edits only the description, which it keeps under the kInstrLabel field id.
TInstrInfo::TInstrInfo(KSModul& instrument, QWidget* parent) : m_node(instrument) {
    m_sheet = buildDialog(qs(instrument.label) + " - Info", instrumentInfoFields(),
                          TPrpSheet::DButtons::OkCancel, parent);
    m_sheet->setInitial(kInstrLabel, qs(instrument.desc));
    // Its single page does the whole apply. Unchanged text records nothing; otherwise one undo
    // step is taken, then desc is written and kModDescFollows is cleared.
    m_sheet->page(0)->apply = [this] {
        if (!m_sheet->changed(kInstrLabel)) return;
        m_node.ensemble->undo().recordNow(kUndoProperties, &m_node);
        m_node.desc = ts(m_sheet->valueOf<QString>(kInstrLabel));
        m_node.flags &= ~kModDescFollows;
    };
}

TInstrInfo::~TInstrInfo() = default;

bool TInstrInfo::exec() {
    return m_sheet->exec() == QDialog::Accepted;
}
