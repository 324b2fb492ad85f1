// Undo entries, the snapshot ring and the undo list of the document.
#include "mod/undo.h"

#include <algorithm>
#include <unistd.h>

#include "base/file.h"
#include "base/privatetemp.h"
#include "base/settings.h"
#include "mod/ensemble.h"
#include "mod/structfile.h"

namespace {

struct TStepInfo {
    const char* label;
    bool recorded;
};

constexpr TStepInfo kSteps[kUndoNone] = {
    {"Change Sample Rate", true},
    {"Change Number of Voices", true},
    {"Change Max Unison Voices", true},
    {"Change Midi Channel", true},
    {"Change Properties", true},
    {"Move Window", false},
    {"Change Snapshot", true},
    {"Recall Snapshot", false},
    {"Open Panel", false},
    {"Close Panel", false},
    {"Lock Panel", false},
    {"Unlock Panel", false},
    {"Panel Always on Top", false},
    {"Insert Module", true},
    {"Move Module(s)", false},
    {"Paste Module(s)", true},
    {"Cut Module(s)", true},
    {"Delete Module(s)", true},
    {"Mute Module(s)", false},
    {"Unmute Module(s)", false},
    {"Set Module(s) Mono", false},
    {"Set Module(s) Poly", false},
    {"Solo Module", false},
    {"UnSolo Module", false},
    {"Create Wire", true},
    {"Delete Wire", true},
    {"Insert Control", true},
    {"Move Control(s)", false},
    {"Paste Control(s)", true},
    {"Cut Control(s)", true},
    {"Delete Control(s)", true},
    {"Change Control(s)", false},
};

// The preferences offer 1..100; a larger value is held to that. 0 records nothing.
constexpr int32_t kUndoMaxLimit = 100;

IUndoHost* g_host = nullptr;

// Sets the document's restoring flag for its life (also when an error travels).
class TRestoring {
  public:
    explicit TRestoring(KEnsemble& doc) : m_doc(doc), m_before(doc.restoring) {
        doc.restoring = true;
    }
    ~TRestoring() { m_doc.restoring = m_before; }
    TRestoring(const TRestoring&) = delete;
    TRestoring& operator=(const TRestoring&) = delete;

  private:
    KEnsemble& m_doc;
    bool m_before;
};

int32_t ringSize(const KEnsemble& doc) {
    return std::clamp(doc.undoMax, int32_t(0), kUndoMaxLimit);
}

void removeFile(const TStr& path) {
    ::unlink(path.c_str()); // a file that is not there is fine
}

// Writes the whole document (with its identifiers: restoring is set) so that a crash
// in the middle leaves no torn snapshot behind.
void writeSnapshot(const KEnsemble& doc, const TStr& path) {
    removeFile(path);
    TSafeFile file;
    file.createWrite(path);
    writeEnsemble(doc, file);
    file.commit();
}

void beep() {
    if (g_host) g_host->beep();
}

} // namespace

TParamStr msgCrashRestoreQuestion(
    "The program did not terminate correctly last time.\nDo you want to restore the ensemble?");

const char* undoLabel(int32_t kind) {
    return kind >= 0 && kind < kUndoNone ? kSteps[kind].label : "";
}

bool undoRecorded(int32_t kind) {
    return kind >= 0 && kind < kUndoNone && kSteps[kind].recorded;
}

void setUndoHost(IUndoHost* host) {
    g_host = host;
}

// --- Ring ----------------------------------------------------------------------------

int32_t KUndoRing::s_newest = 0;
int32_t KUndoRing::s_oldest = -1;
int32_t KUndoRing::s_redo = 1;

const TStr& KUndoRing::folder() {
    return privateTempFolder();
}

TStr KUndoRing::snapshotPath(int32_t number) {
    return folder() + TStr::format("/undo%d", number);
}

void KUndoRing::restart() {
    s_newest = 0;
    s_oldest = -1;
    s_redo = 1;
}

void KUndoRing::start() {
    s_newest = 0;
    s_oldest = 0;
}

// --- Entries -------------------------------------------------------------------------

TUndo::~TUndo() {
    if (m_redo != 0) removeFile(KUndoRing::snapshotPath(-m_redo));
}

TFileUndo::TFileUndo(KEnsemble& doc, KUndoList& list, int32_t kind)
    : TUndo(doc, kind), m_list(list) {
    const int32_t size = ringSize(doc);
    if (!KUndoRing::started()) KUndoRing::start();
    if (KUndoRing::s_newest >= size || KUndoRing::s_oldest >= size)
        KUndoRing::s_newest = KUndoRing::s_oldest = 0;

    const int32_t before = KUndoRing::s_newest;
    int32_t next = before + 1;
    if (next >= size) next = 0;
    if (next == KUndoRing::s_oldest) {
        // The ring is full: the oldest entry gives up its number. Its destructor
        // leaves the newest number alone here, since newest == oldest marker.
        KUndoRing::s_newest = next;
        if (TUndo* oldest = list.m_entries.first()) list.destroyEntry(oldest);
        KUndoRing::s_oldest = KUndoRing::s_oldest + 1 >= size ? 0 : KUndoRing::s_oldest + 1;
    }
    KUndoRing::s_newest = next;
    try {
        writeSnapshot(doc, KUndoRing::snapshotPath(next));
    } catch (const TError&) {
        KUndoRing::s_newest = before;
        throw;
    }
    TSettings::writeNumber("UndoNo", next);
    m_number = next;
}

TFileUndo::~TFileUndo() {
    // Destroying entries from the newest end lets the next snapshots reuse their
    // numbers; destroying the oldest of a full ring leaves the newest number alone.
    const int32_t size = ringSize(m_doc);
    const int32_t p = m_number == 0 ? size - 1 : m_number - 1;
    const int32_t newest = KUndoRing::s_newest, oldest = KUndoRing::s_oldest;
    if ((newest > oldest && p < newest) || newest < oldest) KUndoRing::s_newest = p;
}

void TFileUndo::undo() {
    if (m_redo == 0) {
        const int32_t k = KUndoRing::s_redo++;
        writeSnapshot(m_doc, KUndoRing::snapshotPath(-k));
        m_redo = k;
    }
    KUndoList::openSnapshot(m_doc, KUndoRing::snapshotPath(m_number));
}

void TFileUndo::redo() {
    QV_ASSERT(m_redo != 0);
    if (m_redo != 0) KUndoList::openSnapshot(m_doc, KUndoRing::snapshotPath(-m_redo));
}

// --- The list ----------------------------------------------------------------------------

void KUndoList::openSnapshot(KEnsemble& doc, const TStr& path) {
    if (g_host) return g_host->openSnapshot(doc, path);
    TFile file;
    file.openRead(path);
    loadEnsemble(doc, file, KStructSource{path, true});
}

void KUndoListDeleter::operator()(KUndoList* list) const {
    delete list;
}

KUndoList& KEnsemble::undo() {
    if (!m_undo) m_undo.reset(new KUndoList(*this));
    return *m_undo;
}

KUndoList::KUndoList(KEnsemble& doc) : m_doc(doc) {
    renewTexts();
}

KUndoList::~KUndoList() {
    clear();
    if (KUndoRing::started()) deleteSnapshotFiles(ringSize(m_doc));
}

void KUndoList::recordNow(int32_t kind, const void* object, int32_t value) {
    if (m_doc.restoring) return;
    arm(kind, object, value);
    commit();
    resetPending();
}

void KUndoList::arm(int32_t kind, const void* object, int32_t value) {
    if (m_doc.restoring) return;
    m_pendingKind = kind;
    m_pendingObject = object;
    m_pendingValue = value;
    m_committed = false;
}

void KUndoList::commit() {
    if (m_doc.restoring || m_committed) return;
    // Kind 32 (nothing armed) records no entry but still marks the document changed.
    recordStep(m_pendingKind);
    m_committed = true;
}

void KUndoList::resetPending() {
    if (m_doc.restoring) return;
    m_pendingKind = kUndoNone;
    m_pendingObject = nullptr;
    m_pendingValue = 0;
    m_committed = false;
}

void KUndoList::recordCoalesced(int32_t kind, const void* object, int32_t value) {
    if (m_doc.restoring) return;
    if (m_committed && kind == m_pendingKind && object == m_pendingObject) return;
    m_pendingKind = kind;
    m_pendingObject = object;
    m_pendingValue = value;
    recordStep(kind);
    m_committed = true;
}

void KUndoList::recordStep(int32_t kind) {
    if (ringSize(m_doc) > 0 && m_doc.undoEnabled && undoRecorded(kind)) {
        TRestoring restoring(m_doc);
        if (canRedo()) dropAfterCurrent();
        try {
            TUndo* entry = new TFileUndo(m_doc, *this, kind);
            m_entries.append(entry);
            m_current = entry;
        } catch (const TError&) {
            // No snapshot (the temporary folder is full or gone): the edit goes on
            // without an undo entry, and the user is told why.
            showCurrentError();
        }
        renewTexts();
    }
    m_doc.setSaved(false);
}

void KUndoList::undo() {
    if (!canUndo()) return beep();
    TUndo* entry = m_current;
    {
        TRestoring restoring(m_doc);
        entry->undo();
        m_current = EList<TUndo>::prev(entry);
        renewTexts();
    }
    m_doc.setSaved(!canUndo());
}

void KUndoList::redo() {
    if (!canRedo()) return beep();
    TUndo* entry = m_current ? EList<TUndo>::next(m_current) : m_entries.first();
    {
        TRestoring restoring(m_doc);
        entry->redo();
        m_current = entry;
        renewTexts();
    }
    m_doc.setSaved(false);
}

void KUndoList::setUndoEnabled(bool enabled) {
    if (int32_t(enabled) == m_doc.undoEnabled) return;
    m_doc.undoEnabled = enabled;
    clear();
    renewTexts();
}

void KUndoList::setUndoMax(int32_t count) {
    count = std::clamp(count, int32_t(0), kUndoMaxLimit); // 0: nothing is recorded
    if (count == m_doc.undoMax) return;
    // Empty the list under the old size, so that the ring ends up empty
    // (newest == oldest marker); then bring the ring into the new range and remove
    // the files the new range no longer covers, which the exit would miss.
    clear();
    const int32_t before = ringSize(m_doc);
    m_doc.undoMax = count;
    if (KUndoRing::started()) {
        for (int32_t n = count; n < before; ++n)
            removeFile(KUndoRing::snapshotPath(n));
        if (KUndoRing::s_newest >= count || KUndoRing::s_oldest >= count)
            KUndoRing::s_newest = KUndoRing::s_oldest = 0;
    }
    renewTexts();
}

void KUndoList::markSaved() {
    m_doc.setSaved(true);
    if (m_doc.restoring) return;
    clear();
    renewTexts();
}

void KUndoList::deleteSnapshotFiles(int32_t count) {
    for (int32_t n = 0; n < count; ++n)
        removeFile(KUndoRing::snapshotPath(n));
}

void KUndoList::clear() {
    while (TUndo* entry = m_entries.first())
        destroyEntry(entry);
    m_current = nullptr;
}

void KUndoList::dropAfterCurrent() {
    while (!m_entries.isEmpty() && m_entries.last() != m_current)
        destroyEntry(m_entries.last());
}

void KUndoList::destroyEntry(TUndo* entry) {
    if (entry == m_current) m_current = EList<TUndo>::prev(entry);
    m_entries.remove(entry);
    delete entry;
}

void KUndoList::renewTexts() {
    m_undoText =
        canUndo() ? TStr("&Undo ") + m_current->label() + "\tCtrl+Z" : TStr("&Undo\tCtrl+Z");
    if (canRedo()) {
        const TUndo* next = m_current ? EList<TUndo>::next(m_current) : m_entries.first();
        m_redoText = TStr("&Redo ") + next->label() + "\tCtrl+Y";
    } else {
        m_redoText = "&Redo\tCtrl+Y";
    }
    if (g_host) g_host->setUndoTexts(m_undoText, m_redoText);
}
