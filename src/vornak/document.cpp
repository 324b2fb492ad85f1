// The document flows: new, open, save, the start-up choice and undo snapshots.
#include "vornak/document.h"

#include <QApplication>
#include <QFileInfo>

#include "base/filename.h"
#include "base/message.h"
#include "base/names.h"
#include "base/settings.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "sky/commands.h"
#include "sky/mainframe.h"
#include "sky/qtext.h"
#include "vornak/audiocommands.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlbox.h"
#include "vornak/folders.h"
#include "vornak/piano.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

namespace {

// Serves both as the name shown for a document without a file and as the value of m_path in that
// state; save() and name() detect that state by comparing m_path with it.
const QString kUntitled = QStringLiteral("Untitled");

// The $1 is filled with the file name through setParam(1, ...), and loadEnsembleFile appends the
// reader's detail lines below this heading.
TParamStr msgEnsembleReadError("Error while reading ensemble file $1:");
TParamStr msgSaveChanges("Save changes to $1 ?");

// Decides by suffix alone, ignoring case: "Foo.ISM" and "a.mdl" count as module files, which
// openFile inserts into the top structure; any other suffix, or none, takes the ensemble route.
bool isModuleFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == "ism" || ext == "mdl";
}

} // namespace

// The recent-files list is read from settings here, before any menu is attached; attachRecentFiles
// later builds the menu items from it.
TDocument::TDocument(TVornak& app) : m_app(app), m_path(kUntitled) {
    m_recent.load();
}

// Each recent-file command captures only its index n and looks up entry n when it runs, so an
// index past the list's end yields an empty path, which is ignored.
void TDocument::registerCommands(DCommandTable& t) {
    // Open and Save As choose their file starting in the ensembles' working folder.
    const auto ensWorkDir = [this] { return qs(m_app.folders().get(TFolders::kEnsWorkDir)) + "/"; };
    t.add(kCmdNewEnsemble, [this] { newEnsemble(); });
    t.add(kCmdOpen, [this, ensWorkDir] {
        QString path = ensWorkDir();
        if (chooseFile(false, "Open", kFilterStructure, path)) openFile(path);
    });
    // The second function enables Save only while unsavedWork() is true.
    t.add(
        kCmdSave, [this] { save(); }, [this] { return unsavedWork(); });
    t.add(kCmdSaveAs, [this, ensWorkDir] {
        QString path = ensWorkDir();
        if (chooseFile(true, "Save Ensemble As", kFileEns - 1, path)) saveAs(path);
    });
    for (int32_t n = 0; n < TFileMenu::kMaxEntries; ++n)
        t.add(kCmdRecentFirst + n, [this, n] {
            const QString path = m_recent.entry(n);
            if (!path.isEmpty()) openFile(path);
        });
    // The undo commands bind this KEnsemble once, by reference; later loads fill this same object,
    // so the commands keep acting on the current ensemble.
    KEnsemble& ens = m_app.ensemble();
    t.add(
        kCmdUndo, [&ens] { ens.undo().undo(); }, [&ens] { return ens.undo().canUndo(); });
    t.add(
        kCmdRedo, [&ens] { ens.undo().redo(); }, [&ens] { return ens.undo().canRedo(); });
}

// The crash check comes first. When the undo list reports a leftover state, it is either restored
// (only with askRestore set and a successful restore) or replaced by a new ensemble, and the
// command-line file and the last ensemble are then ignored.
void TDocument::chooseAtStart(const QString& file, bool askRestore) {
    KEnsemble& ens = m_app.ensemble();
    KUndoList& undo = ens.undo();
    if (undo.crashRestoreCheck()) {
        if (askRestore && undo.crashRestore()) {
            // The restored work takes the path the previous run stored, or Untitled, and is marked
            // unsaved so that closing asks before discarding it.
            m_path = qs(TSettings::readText("LastEnsPath", ""));
            if (m_path.isEmpty()) m_path = kUntitled;
            afterChange();
            ens.setSaved(false);
            return;
        }
        newEnsemble();
        return;
    }
    // A new ensemble first: a file that cannot be read leaves it in place.
    newEnsemble();
    // A command-line file takes precedence over the last ensemble; a module file is inserted into
    // the new ensemble's top structure instead of replacing it.
    if (!file.isEmpty()) {
        openFile(file);
        return;
    }
    // The last ensemble reloads only with the reloadLastEns option, when the stored path still
    // names an existing file whose suffix is "ens" in any case; otherwise the new ensemble stays.
    const QString last = qs(TSettings::readText("LastEnsPath", ""));
    if (ens.reloadLastEns && !last.isEmpty() && QFileInfo(last).isFile() &&
        QFileInfo(last).suffix().toLower() == "ens")
        openFile(last);
}

// Recordings count apart from the saved flag, so a tapedeck recording alone enables Save and
// triggers the question.
bool TDocument::unsavedWork() const {
    return !m_app.ensemble().saved() || hasUnsavedRecordings(m_app.ensemble());
}

// Returns whether the caller may drop the current ensemble. Yes passes save()'s result on, so a
// failed save or a cancelled Save As dialog stops the caller; any answer other than Yes or No
// counts as Cancel.
bool TDocument::mayDiscard() {
    if (!unsavedWork()) return true;
    TParamStr question(msgSaveChanges);
    question.setParam(1, ts(name()));
    switch (showMessage(question, kMsgYesNoCancel)) {
    case kAnswerYes:
        return save();
    case kAnswerNo:
        return true;
    default:
        return false;
    }
}

// For a real path only the file part shows, e.g. /songs/live.ens gives live.ens.
QString TDocument::name() const {
    return m_path == kUntitled ? kUntitled : QFileInfo(m_path).fileName();
}

// The clearing and the two default modules happen inside one change bracket. A child that
// createChild does not return is left out, and its audioIn or audioOut pointer is not set.
void TDocument::makeEmptyEnsemble() {
    KEnsemble& ens = m_app.ensemble();
    m_app.windows().closeAllStructures();
    clearEnsemble(ens);
    // Without a template file, a new ensemble holds the sound card's input and output.
    KChangeBracket bracket(&ens);
    KSModul* top = ens.top();
    // The first module goes to (8, 40) and becomes the ensemble's audioIn; the second goes to
    // (296, 40) and becomes audioOut.
    if (KSModul* in = top->createChild(0, 113)) {
        in->pos = {8, 40};
        ens.audioIn = in;
    }
    if (KSModul* out = top->createChild(0, 114)) {
        out->pos = {296, 40};
        ens.audioOut = out;
    }
}

// The template new.ens in the install folder is used when it exists and loads. When it is missing
// or unreadable, makeEmptyEnsemble runs instead, and a read error has already been shown by
// loadEnsembleFile. markSaved makes the fresh state count as saved.
void TDocument::newEnsemble() {
    if (!mayDiscard()) return;
    m_app.windows().closeAllStructures();
    m_path = kUntitled;
    const QString templ = qs(installFolder()) + "/new.ens";
    if (!QFileInfo(templ).isFile() || !loadEnsembleFile(templ)) makeEmptyEnsemble();
    afterChange();
    m_app.ensemble().undo().markSaved();
}

bool TDocument::loadEnsembleFile(const QString& path) {
    try {
        loadEnsemble(m_app.ensemble(), ts(path));
    } catch (const TError&) {
        // The reader's message begins with its own heading line; the shell names the
        // ensemble file in its place.
        QString detail = qs(currentError().expand());
        // The first line is dropped only when it is the reader's heading; section('\n', 1) keeps
        // everything from the second line on, so "Error while reading x\nbad module" becomes "bad
        // module".
        if (detail.startsWith("Error while reading")) detail = detail.section('\n', 1);
        TParamStr msg(msgEnsembleReadError);
        msg.setParam(1, ts(QFileInfo(path).fileName()));
        msg.setText(ts(qs(msg.expand()) + "\n" + detail));
        // A file that fails to load is dropped from the recent list, so its menu entry disappears.
        m_recent.remove(path);
        showMessage(msg); // every bracket has ended here
        return false;
    }
    return true;
}

void TDocument::openFile(const QString& path) {
    if (path.isEmpty()) return;
    // Module files skip mayDiscard and leave the document path unchanged: the file goes to a free
    // spot in the top structure's window.
    if (isModuleFile(path)) {
        TStructWnd* top = m_app.windows().openStructure(*m_app.ensemble().top());
        top->moveInsertPointToFreeSpace();
        top->insertFile(path);
        return;
    }
    // The windows close before the load even if it then fails; afterChange runs in both cases and
    // reopens the windows of whichever ensemble is now loaded.
    if (!mayDiscard()) return;
    m_app.windows().closeAllStructures();
    if (loadEnsembleFile(path)) { // else the previous ensemble stays, with its path
        m_path = path;
        m_recent.add(path);
        m_app.ensemble().undo().markSaved();
    }
    afterChange();
}

bool TDocument::save() {
    // While untitled, Save runs the Save As dialog from the ensembles' working folder; cancelling
    // returns false without writing.
    if (m_path == kUntitled) {
        QString path = qs(m_app.folders().get(TFolders::kEnsWorkDir)) + "/";
        return chooseFile(true, "Save Ensemble As", kFileEns - 1, path) && saveAs(path);
    }
    return saveAs(m_path);
}

bool TDocument::saveAs(const QString& path) {
    // Window states are stored before writing, so they go into the file and reopenStored can bring
    // them back after a load.
    m_app.windows().storeStates();
    try {
        saveEnsemble(m_app.ensemble(), ts(path));
    } catch (const TError&) {
        showCurrentError();
        return false;
    }
    // The tapedecks' recordings are saved through their bound files.
    saveUnsavedRecordings(m_app.ensemble());
    m_path = path;
    m_recent.add(path);
    updateTitle();
    // LastEnsPath is written at once, so chooseAtStart and crash restore find this file on the
    // next start.
    TSettings::writeText("LastEnsPath", ts(m_path));
    m_app.ensemble().undo().markSaved();
    return true;
}

// Also runs after a failed open, so it has to work with the old ensemble and path just as with new
// ones.
void TDocument::afterChange() {
    updateTitle();
    TSettings::writeText("LastEnsPath", ts(m_path));
    m_app.ctrlBox().setInstrument(m_app.ensemble().top()->ownInstr());
    m_app.windows().reopenStored();
}

void TDocument::updateTitle() {
    m_app.mainFrame().setWindowTitle(QString(TVornak::kAppName) + " - " + name());
}

bool TDocument::chooseFile(bool save, const QString& title, int filter, QString& path) {
    // The folder alone presets the dialog's place; a file name presets the name too.
    TFileName file(ts(path));
    const bool ok = save ? file.saveDialog(ts(title), filter) : file.openDialog(ts(title), filter);
    // The path changes only when the dialog is accepted; after a cancel the caller still holds the
    // starting folder.
    if (ok) path = qs(file.fullPath());
    return ok;
}

// --- Undo host -------------------------------------------------------------------------

void TDocument::openSnapshot(KEnsemble& doc, const TStr& path) {
    // The windows that were open come back where the rebuilt tree still has their
    // containers.
    const TWindows::TOpenSet open = m_app.windows().openSet();
    // The index is read before the tree is closed and rebuilt, and it is reapplied after
    // setInstrument has pointed the box at the new top.
    const int32_t current = m_app.ctrlBox().instrumentIndex();
    m_app.windows().closeAllStructures();
    loadEnsemble(doc, path); // raises with the snapshot's message; the caller shows it
    m_app.ctrlBox().setInstrument(doc.top()->ownInstr());
    m_app.ctrlBox().setInstrumentAt(current); // the same place in the rebuilt tree
    m_app.windows().reopen(open);
}

// The undo list supplies these texts for the Edit menu's Undo and Redo items.
void TDocument::setUndoTexts(const TStr& undoText, const TStr& redoText) {
    m_app.mainFrame().setItemText(kCmdUndo, qs(undoText));
    m_app.mainFrame().setItemText(kCmdRedo, qs(redoText));
}

void TDocument::beep() {
    QApplication::beep();
}
