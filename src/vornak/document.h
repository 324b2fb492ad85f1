// TDocument: the document and its files. It carries out New, Open, the recent files,
// Save and Save As, asks "Save changes to $1 ?" before unsaved work would go, chooses
// the ensemble shown at start (crash restore, the command line, the last ensemble),
// keeps the document path, the recent-files list and the main window's title, and
// serves the undo list as its host (snapshots are opened through the open flow).
//
// A file that cannot be read is reported and leaves the open ensemble as it was.
// Messages are shown only after every change bracket has ended.
//
// Thread: user-interface thread only.
#pragma once

#include <QString>

#include "mod/undo.h"
#include "vornak/filemenu.h"

class DCommandTable;
class TVornak;
class QAction;
class QMenu;

class TDocument : public IUndoHost {
  public:
    explicit TDocument(TVornak& app);

    // The File menu's commands (new, open, save, save as, recent files) and Edit's
    // undo and redo.
    void registerCommands(DCommandTable& table);
    // The recent files go before the item (Exit) of the menu.
    void attachRecentFiles(QMenu* menu, QAction* before) { m_recent.attach(menu, before); }

    // Crash restore when the previous run left a file and `askRestore` is set, else
    // `file` (an ensemble, or an instrument or macro inserted into a new ensemble),
    // else the last ensemble when ReloadLastEns is set, else a new ensemble.
    void chooseAtStart(const QString& file, bool askRestore);

    // --- File commands ------------------------------------------------------------------
    void newEnsemble();
    // An ensemble replaces the current one; an instrument or macro is inserted into the
    // top structure. Errors are shown; a failed load keeps the open ensemble.
    void openFile(const QString& path);
    // Save to the document path (Save As while untitled); true on success.
    bool save();
    bool saveAs(const QString& path);
    // Asks "Save changes to <name> ?" when there is unsaved work: Yes saves (false
    // when that fails or is cancelled), No goes on, Cancel stops.
    bool mayDiscard();
    // The ensemble changed, or a tapedeck recorded, since the last save.
    bool unsavedWork() const;

    const QString& path() const { return m_path; }
    // "Untitled" or the document file's name.
    QString name() const;
    TFileMenu& recentFiles() { return m_recent; }

    // --- Undo host ---------------------------------------------------------------------
    void openSnapshot(KEnsemble& doc, const TStr& path) override;
    void setUndoTexts(const TStr& undoText, const TStr& redoText) override;
    void beep() override;

  private:
    // Runs the file load; shows its error (after the bracket has closed) and leaves the
    // ensemble as it was; false on error.
    bool loadEnsembleFile(const QString& path);
    void makeEmptyEnsemble();
    // Title, LastEnsPath, the control box's instrument, the structure windows the
    // file marks open.
    void afterChange();
    void updateTitle();
    // A file dialog starting at `path` (a folder, or a file to preset the name).
    static bool chooseFile(bool save, const QString& title, int filter, QString& path);

    TVornak& m_app;
    TFileMenu m_recent;
    QString m_path;
};
