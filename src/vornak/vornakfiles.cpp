// The application's document flows: new, open, save, the start-up choice, undo
// snapshots, and the structure windows that show the document.
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "base/filename.h"
#include "base/folders.h"
#include "base/message.h"
#include "base/names.h"
#include "base/settings.h"
#include "midi/midiio.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "sky/mainframe.h"
#include "vornak/qtext.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"

namespace {

// Stands as m_docPath for a document that has no file yet; save() compares against it to ask for a
// path first, and documentName() shows it unchanged.
const QString kUntitled = QStringLiteral("Untitled");

// The "$1" in these messages is filled through setParam(1, ...) with a file name.
TParamStr msgEnsembleReadError("Error while reading ensemble file $1:");
TParamStr msgSaveChanges("Save changes to $1 ?");

// Decides by suffix with case ignored, so "Synth.ISM" counts; openFile inserts such a file into
// the top structure instead of replacing the ensemble.
bool isModuleFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == "ism" || ext == "mdl";
}

// The child-number path of a node from the top (for finding it again in a tree that
// a snapshot has rebuilt).
std::vector<int32_t> pathOf(const KSModul& node) {
    // Walks from the node up to the top, putting each child index at the front, so the path reads
    // top-down; the third child of the top's first child gives {0, 2}, and the top itself gives an
    // empty path.
    std::vector<int32_t> path;
    for (const KSModul* n = &node; n->parent; n = n->parent)
        path.insert(path.begin(), n->parent->childIndex(n));
    return path;
}

// Follows a pathOf path down from top; an index out of range at any level gives null, so a node
// the rebuilt tree no longer has is skipped, and an empty path gives top.
KSModul* nodeAt(KSModul& top, const std::vector<int32_t>& path) {
    KSModul* n = &top;
    for (int32_t i : path) {
        if (i < 0 || i >= n->childCount()) return nullptr;
        n = n->child(i);
    }
    return n;
}

} // namespace

// With a restore file present, a restore that is asked for and succeeds keeps the restored tree,
// and every other case (not asked, declined, failed) gets a new ensemble; without one, a new
// ensemble is followed by the command-line file, or else by the last ensemble when reloading is
// on, the file exists and its suffix is "ens".
void TVornak::chooseStartEnsemble(const TStartOptions& options) {
    m_docPath = kUntitled;
    KUndoList& undo = m_ensemble->undo();
    if (undo.crashRestoreCheck()) {
        if (options.askRestore && undo.crashRestore()) {
            // The restored tree has no file of its own, so it takes the last stored path, or
            // Untitled when none is stored.
            m_docPath = qs(TSettings::readText("LastEnsPath", ""));
            if (m_docPath.isEmpty()) m_docPath = kUntitled;
            afterDocumentChange();
            // Set after afterDocumentChange so that closing or replacing the restored work asks to
            // save it.
            m_ensemble->setSaved(false);
            return;
        }
        newEnsemble();
        return;
    }
    // A new ensemble first: a file that cannot be read leaves it in place.
    newEnsemble();
    if (!options.file.isEmpty()) {
        openFile(options.file);
        return;
    }
    const QString last = qs(TSettings::readText("LastEnsPath", ""));
    if (m_ensemble->reloadLastEns && !last.isEmpty() && QFileInfo(last).isFile() &&
        QFileInfo(last).suffix().toLower() == "ens")
        openFile(last);
}

// Yes returns what save() returns, so a cancelled dialog or a failed write also stops the caller;
// No lets it go on; Cancel and any other answer stop it.
bool TVornak::mayDiscard() {
    if (m_ensemble->saved()) return true;
    TParamStr question(msgSaveChanges);
    question.setParam(1, ts(documentName()));
    switch (showMessage(question, kMsgYesNoCancel)) {
    case kAnswerYes:
        return save();
    case kAnswerNo:
        return true;
    default:
        return false;
    }
}

QString TVornak::documentName() const {
    return m_docPath == kUntitled ? kUntitled : QFileInfo(m_docPath).fileName();
}

// Structure windows close before the tree is cleared so none is left on removed nodes; the bracket
// spans both creations and ends at the function's close.
void TVornak::makeEmptyEnsemble() {
    closeAllStructures();
    ::clearEnsemble(*m_ensemble);
    // Without a template file, a new ensemble holds the sound card's input and output.
    KChangeBracket bracket(m_ensemble.get());
    KSModul* top = m_ensemble->top();
    // When createChild gives null, the matching audioIn or audioOut link is not set here.
    if (KSModul* in = top->createChild(0, 113)) {
        in->pos = {8, 40};
        m_ensemble->audioIn = in;
    }
    if (KSModul* out = top->createChild(0, 114)) {
        out->pos = {296, 40};
        m_ensemble->audioOut = out;
    }
}

// A missing or unreadable new.ens in the install folder falls back to the two-module ensemble;
// markSaved makes the fresh document count as unchanged.
void TVornak::newEnsemble() {
    if (!mayDiscard()) return;
    closeAllStructures();
    m_docPath = kUntitled;
    const QString templ = qs(installFolder()) + "/new.ens";
    if (!QFileInfo(templ).isFile() || !loadEnsembleFile(templ)) makeEmptyEnsemble();
    afterDocumentChange();
    m_ensemble->undo().markSaved();
}

// Returns false once the message is shown; "Error while reading module x:\nbad tag" from the
// reader becomes "Error while reading ensemble file song.ens:" followed by "bad tag", and the path
// leaves the recent files.
bool TVornak::loadEnsembleFile(const QString& path) {
    try {
        loadEnsemble(*m_ensemble, ts(path));
    } catch (const TError&) {
        // The reader's message begins with its own heading line; the shell names the
        // ensemble file in its place.
        QString detail = qs(currentError().expand());
        // section('\n', 1) keeps everything from the second line on.
        if (detail.startsWith("Error while reading")) detail = detail.section('\n', 1);
        TParamStr msg(msgEnsembleReadError);
        msg.setParam(1, ts(QFileInfo(path).fileName()));
        msg.setText(TStr((qs(msg.expand()) + "\n" + detail).toUtf8().constData()));
        m_recent.remove(path);
        showMessage(msg); // every bracket has ended here
        return false;
    }
    return true;
}

// An empty path does nothing; a module file skips the save-changes question because the ensemble
// stays; afterDocumentChange runs even after a failed load, reopening the top structure that
// closeAllStructures just closed.
void TVornak::openFile(const QString& path) {
    if (path.isEmpty()) return;
    if (isModuleFile(path)) {
        openStructure(*m_ensemble->top())->insertFile(path);
        return;
    }
    if (!mayDiscard()) return;
    closeAllStructures();
    if (loadEnsembleFile(path)) { // else the previous ensemble stays, with its path
        m_docPath = path;
        m_recent.add(path);
        m_ensemble->undo().markSaved();
    }
    afterDocumentChange();
}

// An untitled document first asks for a path, starting in the EnsWorkDir folder; a cancelled
// dialog returns false.
bool TVornak::save() {
    if (m_docPath == kUntitled) {
        QString path = qs(readFolderSetting("EnsWorkDir")) + "/";
        return chooseFile(true, "Save Ensemble As", kFileEns - 1, path) && saveAs(path);
    }
    return saveAs(m_docPath);
}

// Each open structure window stores its state into the tree before the write; on a failed write
// the path and the saved mark stay as they were.
bool TVornak::saveAs(const QString& path) {
    for (const KSModul* node : openContainers())
        structureOf(*node)->storeState();
    try {
        saveEnsemble(*m_ensemble, ts(path));
    } catch (const TError&) {
        showCurrentError();
        return false;
    }
    m_docPath = path;
    m_recent.add(path);
    updateTitle();
    TSettings::writeText("LastEnsPath", ts(m_docPath));
    m_ensemble->undo().markSaved();
    return true;
}

// Runs after every replacement of the tree: the title and the stored last path follow m_docPath,
// and the current instrument is reset to the top's own and handed to the MIDI port.
void TVornak::afterDocumentChange() {
    updateTitle();
    TSettings::writeText("LastEnsPath", ts(m_docPath));
    m_currentInstr = m_ensemble->top()->ownInstr();
    m_midi->setSelectedInstrument(m_currentInstr);
    openStructure(*m_ensemble->top());
}

void TVornak::updateTitle() {
    m_frame->setWindowTitle(QString(kAppName) + " - " + documentName());
}

// path is both in and out: it changes only when the dialog is confirmed.
bool TVornak::chooseFile(bool save, const QString& title, int filter, QString& path) {
    // The folder alone presets the dialog's place; a file name presets the name too.
    TFileName name(ts(path));
    const bool ok = save ? name.saveDialog(ts(title), filter) : name.openDialog(ts(title), filter);
    if (ok) path = qs(name.fullPath());
    return ok;
}

// Open structure windows are kept as paths because loading replaces the nodes they point to; if
// loadEnsemble throws, the windows stay closed and the exception reaches the caller.
void TVornak::openSnapshot(KEnsemble& doc, const TStr& path) {
    std::vector<std::vector<int32_t>> open;
    for (const KSModul* node : openContainers())
        open.push_back(pathOf(*node));
    closeAllStructures();
    loadEnsemble(doc, path); // raises with the snapshot's message; the caller shows it
    m_currentInstr = doc.top()->ownInstr();
    m_midi->setSelectedInstrument(m_currentInstr);
    for (const auto& p : open)
        if (KSModul* node = nodeAt(*doc.top(), p); node && node->isContainer())
            openStructure(*node);
}

// A window already open is brought to the front, never doubled; the container's structWnd is the
// only record of it.
TStructWnd* TVornak::openStructure(KSModul& container) {
    if (TStructWnd* wnd = structureOf(container)) {
        m_frame->mdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(wnd->parentWidget()));
        return wnd;
    }
    auto* wnd = new TStructWnd(*this, container); // records itself in the container
    QMdiSubWindow* sub = m_frame->addChild(wnd);
    wnd->placeSubWindow(*sub);
    return wnd;
}

TStructWnd* TVornak::structureOf(const KSModul& container) const {
    return static_cast<TStructWnd*>(container.structWnd);
}

// The state is stored before detaching and deleting, and deleting the sub-window deletes the
// structure window it holds.
void TVornak::closeStructure(KSModul& container) {
    TStructWnd* wnd = structureOf(container);
    if (!wnd) return;
    wnd->storeState();
    wnd->detachFromApp();
    delete wnd->parentWidget(); // the sub-window, and the structure window in it
}

// forEachNode visits every node; closeStructure returns at once for a node without a window.
void TVornak::closeAllStructures() {
    m_ensemble->forEachNode([this](KSModul* node) { closeStructure(*node); });
}

// Collected into a vector so callers can close windows while looping over it instead of over the
// tree.
std::vector<KSModul*> TVornak::openContainers() const {
    std::vector<KSModul*> open;
    m_ensemble->forEachNode([&open](KSModul* node) {
        if (node->structWnd) open.push_back(node);
    });
    return open;
}
