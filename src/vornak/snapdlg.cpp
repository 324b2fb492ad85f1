// The snapshot dialog.
#include "vornak/snapdlg.h"

#include <QComboBox>

#include "base/message.h"
#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/dlgdesc.h"
#include "sky/qtext.h"

// Shown by store when the typed number is outside 1 to kSnapshots.
TParamStr msgSnapshotNumber("Snapshot number must be between 1 and 128.");

namespace {

// Menu text with a 1-based number: slot 0 named "Intro" shows as "1 - Intro".
QString entryText(const KInstr& instr, int32_t n) {
    return QString::asprintf("%d - %s", n + 1, instr.snapshots[size_t(n)].name.c_str());
}

QString defaultLabel(int32_t number) {
    return QStringLiteral("Snap %1").arg(number);
}

} // namespace

// Only stored slots get a menu entry, and m_listed holds their slot indices in menu order. Menu
// index 2 can therefore stand for slot 7, and every menu index must go through m_listed.
TSnapPrpDlg::TSnapPrpDlg(KInstr& instr, QWidget* parent) : m_instr(instr) {
    QStringList entries;
    for (int32_t n = 0; n < kSnapshots; ++n)
        if (instr.snapshots[size_t(n)].stored) {
            m_listed.push_back(n);
            entries << entryText(instr, n);
        }
    const DField fields[] = {
        {.id = kFieldSnapList, .kind = DKind::Menu, .label = "Snapshot", .choices = entries},
        {.id = kFieldSnapNumber, .kind = DKind::Cnt, .label = "No"},
        {.id = kFieldSnapLabel, .kind = DKind::Edit, .label = "Label"},
        {.id = kFieldSnapStore, .kind = DKind::Button, .label = "Store"},
        {.id = kFieldSnapOverwrite, .kind = DKind::Button, .label = "Overwrite"},
        {.id = kFieldSnapDelete, .kind = DKind::Button, .label = "Delete"},
    };
    m_sheet = buildDialog("Snapshots", fields, TPrpSheet::DButtons::OkCancel, parent);
    TPrpSheet& s = *m_sheet;
    s.onClick(kFieldSnapStore, [this] { store(); });
    s.onClick(kFieldSnapOverwrite, [this] { overwrite(); });
    s.onClick(kFieldSnapDelete, [this] { remove(); });

    const bool any = !m_listed.empty();
    // With nothing stored, the menu, Overwrite and Delete are disabled. Only Store, which makes a
    // new snapshot, stays usable.
    for (const int32_t id : {kFieldSnapList, kFieldSnapOverwrite, kFieldSnapDelete})
        s.setEnabled(id, any);
    // The current snapshot when it is stored, else the first stored one.
    int32_t entry = any ? 0 : -1;
    for (size_t i = 0; i < m_listed.size(); ++i)
        if (m_listed[i] == instr.currentSnapshot) entry = int32_t(i);
    if (entry >= 0) choose(entry);
    // A new snapshot goes after the highest stored one; with the last slot taken the
    // fields show the chosen snapshot instead.
    const int32_t next = any ? m_listed.back() + 2 : 1;
    if (next <= kSnapshots) setFields(next, defaultLabel(next));
    if (auto* menu = qobject_cast<QComboBox*>(s.ctrler(kFieldSnapList)->widget()))
        QObject::connect(menu, &QComboBox::activated, [this](int index) { choose(index); });
}

TSnapPrpDlg::~TSnapPrpDlg() = default;

int TSnapPrpDlg::exec() {
    return m_sheet->exec();
}

// A field that cannot be read gives 0, which store's range check then refuses.
int32_t TSnapPrpDlg::numberField() const {
    TCtrler* c = m_sheet->ctrler(kFieldSnapNumber);
    if (!c->read()) return 0;
    return m_sheet->valueOf<int32_t>(kFieldSnapNumber);
}

QString TSnapPrpDlg::labelField() const {
    m_sheet->ctrler(kFieldSnapLabel)->read();
    return m_sheet->valueOf<QString>(kFieldSnapLabel);
}

void TSnapPrpDlg::setFields(int32_t number, const QString& label) {
    m_sheet->setInitial(kFieldSnapNumber, number);
    m_sheet->setInitial(kFieldSnapLabel, label);
}

// An index outside the menu is ignored. The number and label fields show the chosen slot, numbered
// from 1.
void TSnapPrpDlg::choose(int32_t entry) {
    if (entry < 0 || entry >= int32_t(m_listed.size())) return;
    m_chosen = m_listed[size_t(entry)];
    m_sheet->setInitial(kFieldSnapList, entry);
    setFields(m_chosen + 1, qs(m_instr.snapshots[size_t(m_chosen)].name));
}

// The number is checked before the undo step is recorded, so a refused store leaves no step. The
// snapshot goes into slot number - 1 with the typed label, and the dialog then closes.
bool TSnapPrpDlg::store() {
    const int32_t number = numberField();
    if (number < 1 || number > kSnapshots) {
        showMessage(msgSnapshotNumber);
        return false;
    }
    m_instr.ensemble->undo().recordNow(kUndoChangeSnapshot);
    m_instr.storeSnapshot(number - 1, ts(labelField()).c_str());
    close();
    return true;
}

void TSnapPrpDlg::overwrite() {
    if (m_chosen < 0) return;
    // This stores into the chosen slot, called without a label.
    m_instr.ensemble->undo().recordNow(kUndoChangeSnapshot);
    m_instr.storeSnapshot(m_chosen);
    close();
}

void TSnapPrpDlg::remove() {
    if (m_chosen < 0) return;
    // The undo step is recorded first so the removal can be undone. The slot is emptied by
    // clearing its stored flag and name.
    m_instr.ensemble->undo().recordNow(kUndoChangeSnapshot);
    KSnapshot& s = m_instr.snapshots[size_t(m_chosen)];
    s.stored = false;
    s.name = TStr();
    close();
}

// Each action ends the dialog as accepted, whether it stored, overwrote or deleted a snapshot.
void TSnapPrpDlg::close() {
    m_sheet->done(QDialog::Accepted);
}
