// TVornak: the application. It owns the one ensemble for the whole run with its audio
// port (the null port when no live port can be had) and MIDI port, the main frame
// with its menus, the recent-files list and the structure windows; it carries out the
// file commands, the global settings commands and the window commands.
//
// Messages are shown only after every change bracket has ended, so a message box
// never stalls the audio thread on the engine lock.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "mod/undo.h"
#include "sky/app.h"
#include "vornak/filemenu.h"

class KEnsemble;
class KSModul;
class KInstr;
class IAudioInOut;
class TEngine;
class TMidiInOut;
class TStructWnd;
class QKeyEvent;
class QMenu;
class QObject;
class DToolBars;

class TVornak : public DApp, public IUndoHost {
  public:
    static constexpr const char* kAppName = "Quarvel Demo";
    static constexpr const char* kVersion = "2.0.3";

    struct TStartOptions {
        QString file;           // named on the command line
        bool askRestore = true; // offer the crash-restore file when one exists
    };
    explicit TVornak(const TStartOptions& options);
    ~TVornak() override;

    static TVornak* instance();
    KEnsemble& ensemble() { return *m_ensemble; }
    TMidiInOut& midi() { return *m_midi; }
    IAudioInOut& audioPort() { return *m_audio; }
    DMainFrame& mainFrame() { return *frame(); }
    DToolBars& toolBars() { return *m_toolBars; }
    TFileMenu& recentFiles() { return m_recent; }
    const QString& documentPath() const { return m_docPath; }

    // --- File commands ----------------------------------------------------------------
    void newEnsemble();
    // An ensemble replaces the current one; an instrument or macro is inserted into the
    // top structure. Errors are shown; on a failed ensemble load an empty one remains.
    void openFile(const QString& path);
    // Save to the document path (Save As while untitled); true on success.
    bool save();
    bool saveAs(const QString& path);
    // Asks "Save changes to <name> ?" when the ensemble has unsaved changes: Yes saves
    // (false when that fails or is cancelled), No goes on, Cancel stops.
    bool mayDiscard();
    // "Untitled" or the document file's name.
    QString documentName() const;

    // --- Structure windows -------------------------------------------------------------
    // Opens the structure window of a container, or brings it to the front.
    TStructWnd* openStructure(KSModul& container);
    TStructWnd* structureOf(const KSModul& container) const;
    void closeStructure(KSModul& container);
    void closeAllStructures();
    // The containers whose structure windows are open, parents before children.
    std::vector<KSModul*> openContainers() const;

    // --- Audio port ---------------------------------------------------------------------
    // Moves the ensemble to a port of that kind (1 to 4) when it is available.
    void chooseAudioPort(int kind);

    // --- Keyboard piano ---------------------------------------------------------------
    // Handles a key of the main window; true when it played (or released) a note.
    bool pianoKey(const QKeyEvent& event, bool down);

    // --- Undo host --------------------------------------------------------------------
    void openSnapshot(KEnsemble& doc, const TStr& path) override;
    void setUndoTexts(const TStr& undoText, const TStr& redoText) override;
    void beep() override;

    // The sample-rate factors of the items 1160..1165 and the control rates of
    // 1170..1176.
    static const float kFactors[6];
    static const int32_t kControlRates[7];

  private:
    void registerCommands();
    void buildMenus();
    void buildToolBars();
    void chooseStartEnsemble(const TStartOptions& options);
    // Runs the file load, then shows its error (after the bracket has closed) and
    // leaves an empty ensemble; false on error.
    bool loadEnsembleFile(const QString& path);
    void makeEmptyEnsemble();
    void insertModuleFile(const QString& path);
    void afterDocumentChange();
    void updateTitle();
    void exitSteps();
    void setControlRate(int32_t hz);
    int32_t controlRate() const;
    bool chooseFile(bool save, const QString& title, int filter, QString& path);

    std::unique_ptr<KEnsemble> m_ensemble;
    IAudioInOut* m_audio = nullptr; // released at exit
    TEngine* m_engine = nullptr;
    std::unique_ptr<TMidiInOut> m_midi;
    std::unique_ptr<DMainFrame> m_frame;
    std::unique_ptr<QObject> m_keyFilter;
    TFileMenu m_recent;
    QString m_docPath;
    bool m_audioRunning = false;
    bool m_externalSync = false;
    std::unique_ptr<DToolBars> m_toolBars;
    KInstr* m_currentInstr = nullptr; // the instrument the piano plays
    int32_t m_heldNotes[128] = {};    // per scan code: the sounding note + 1
};
