// The main menu and the toolbars' buttons.
#include <QMenu>
#include <QToolBar>

#include "base/names.h"
#include "base/settings.h"
#include "mod/mod.h"

#include "sky/mainframe.h"
#include "sky/menus.h"
#include "sky/qtext.h"
#include "sky/toolbars.h"
#include "sky/views.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlbox.h"
#include "vornak/devicecommands.h"
#include "vornak/document.h"
#include "vornak/folders.h"
#include "vornak/insertmenu.h"
#include "vornak/librarymenus.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

void TVornak::buildMenus() {
    DMainFrame& f = *m_frame;
    QMenu* file = f.addMenu("&File");
    f.addItem(file, kCmdNewEnsemble, "&New Ensemble\tCtrl+N");
    f.addItem(file, kCmdOpen, "&Open...\tCtrl+O");
    f.addItem(file, kCmdSave, "&Save Ensemble\tCtrl+S");
    f.addItem(file, kCmdSaveAs, "Sav&e Ensemble As...");
    f.addItem(file, kCmdSaveWindowAs, "Save &Window As...\tCtrl+E");
    file->addSeparator();
    f.addItem(file, kCmdLoadAudio, "&Load Audio...");
    f.addItem(file, kCmdReloadAudio, "&Reload Audio");
    f.addItem(file, kCmdExportAudio, "&Export Audio...");
    f.addItem(file, kCmdOverwriteAudio, "&Overwrite Audio");
    file->addSeparator();
    QAction* exitItem = f.addItem(file, kCmdExit, "E&xit");
    // The Exit action is handed over together with the File menu for the recent-file list.
    m_document->attachRecentFiles(file, exitItem);

    QMenu* edit = f.addMenu("&Edit");
    f.addItem(edit, kCmdUndo, "&Undo\tCtrl+Z");
    f.addItem(edit, kCmdRedo, "&Redo\tCtrl+Y");
    edit->addSeparator();
    f.addItem(edit, kCmdCut, "Cu&t\tCtrl+X");
    f.addItem(edit, kCmdCopy, "&Copy\tCtrl+C");
    f.addItem(edit, kCmdPaste, "&Paste\tCtrl+V");
    QAction* del = f.addItem(edit, kCmdDelete, "&Delete\tDel");
    // Both Delete and Backspace trigger the delete command. setShortcuts replaces the shortcut
    // list on this action.
    del->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
    f.addItem(edit, kCmdSelectAll, "Select &All\tCtrl+A");
    edit->addSeparator();
    f.addItem(edit, kCmdMute, "&Mute\tCtrl+M");
    f.addItem(edit, kCmdMono, "Mo&no");
    f.addItem(edit, kCmdSolo, "&Solo");
    f.addItem(edit, kCmdEditProperties, "Pr&operties");

    QMenu* insert = f.addMenu("&Insert");
    // The Insert menu gets its own items first, then the Macros and Instruments submenus that the
    // library fills.
    buildInsertMenu(insert, router(), true);
    m_library->attach(insert->addMenu("Macros"), TLibraryMenus::kMacros, router());
    m_library->attach(insert->addMenu("Instruments"), TLibraryMenus::kInstruments, router());
    // A file saved into a library folder a moment ago is there the next time.
    QObject::connect(insert, &QMenu::aboutToShow, [this] { rebuildLibrary(); });

    QMenu* system = f.addMenu("&System");
    QMenu* rates = system->addMenu("Sample &Rate");
    for (int32_t i = 0; i < 6; ++i)
        f.addItem(rates, kCmdSampleRateFirst + i, "");
    QMenu* control = system->addMenu("&Control Rate");
    for (int32_t i = 0; i < 7; ++i)
        f.addItem(control, kCmdControlRateFirst + i, QString::number(kControlRates[i]) + " Hz");
    system->addSeparator();
    f.addItem(system, kCmdExternalSync, "&External Sync");
    f.addItem(system, kCmdClockStart, "Clock S&tart");
    f.addItem(system, kCmdClockStop, "Clock St&op");
    system->addSeparator();
    f.addItem(system, kCmdRunAudio, "Stop &Audio\tNum 0");
    f.addItem(system, kCmdMeasureUsage, "Measure CPU &Usage\tCtrl+U");
    addAudioPortMenu(f, system);
    f.addItem(system, kCmdAudioSettings, "Au&dio Settings...");
    f.addItem(system, kCmdMidiSettings, "&MIDI Settings...");
    f.addItem(system, kCmdPreferences, "Pre&ferences...");
    // refreshMenu is called after all items are added, so every rate entry exists when it runs.
    refreshMenu(rates, router()); // the rate texts exist before the menu first opens

    QMenu* window = f.addMenu("&Window");
    f.addItem(window, kCmdGotoPanel, "Goto &Panel\tCtrl+B");
    f.addItem(window, kCmdGotoParent, "Goto Pa&rent\tCtrl+P");
    f.addItem(window, kCmdProperties, "Pr&operties\tAlt+Enter");
    window->addSeparator();
    f.addItem(window, kCmdStoreSnapshot, "Store Snapshot\tCtrl+T");
    f.addItem(window, kCmdLearn, "Learn\tCtrl+I");
    f.addItem(window, kCmdLock, "Lock\tCtrl+L");
    window->addSeparator();
    f.addItem(window, kCmdEnsembleToolbar, "Hide &Ensemble Toolbar");
    f.addItem(window, kCmdInstrumentToolbar, "Hide I&nstrument Toolbar");
    f.addItem(window, kCmdShowHints, "Sho&w Hints\tCtrl+H");
    window->addSeparator();
    f.addItem(window, kCmdShowEnsemble, "Show Ensemble");
    f.addItem(window, kCmdCloseAllPanels, "C&lose All Panels");
    f.addItem(window, kCmdCloseAllStructures, "Close &All Structures");
    f.addItem(window, kCmdAllPanelsToFront, "All Panels to &Front");
    window->addSeparator();
    f.addItem(window, kCmdCascade, "&Cascade");
    f.addItem(window, kCmdTileHorizontally, "Tile &Horizontally");
    f.addItem(window, kCmdTileVertically, "&Tile Vertically");
    f.addItem(window, kCmdArrangeIcons, "Arrange &Icons");

    QMenu* help = f.addMenu("&Help");
    f.addItem(help, kCmdAbout, "&About");
}

void TVornak::buildToolBars() {
    // The control box is made before place() positions the toolbars.
    m_ctrlBox = std::make_unique<TCtrlBox>(*this, *m_toolBars);
    m_toolBars->place(); // with their stored places and visibility
    // ShowCtrlBox defaults to 1. Only a stored 0 hides the two bars, and it does so after place(),
    // so it takes effect over the visibility place() restored.
    if (TSettings::readNumber("ShowCtrlBox", 1) == 0) {
        m_toolBars->ensembleBar()->hide();
        m_toolBars->instrumentBar()->hide();
    }
    // ShowHints defaults to 1, and any nonzero value shows hints.
    DViewWnd::setHintsShown(TSettings::readNumber("ShowHints", 1) != 0);
}

void TVornak::rebuildLibrary() {
    // The library is rebuilt from three folders: the macro folder, the instrument folder and the
    // user library folder.
    m_library->rebuild(qs(m_folders->get(TFolders::kMacroDir)),
                       qs(m_folders->get(TFolders::kInstrDir)), qs(userLibraryFolder()));
    // The commands are registered again after every rebuild. Each one inserts its file through
    // insertLibraryFile.
    m_library->registerCommands(commands(),
                                [this](const QString& path) { insertLibraryFile(path); });
}

void TVornak::insertLibraryFile(const QString& path) {
    // When the active child is not a structure window, the ensemble's top structure is opened.
    // When that also gives no window, nothing is inserted.
    auto* target = dynamic_cast<TStructWnd*>(activeChild());
    if (!target) target = m_windows->openStructure(*m_ensemble->top());
    if (target) target->insertFile(path);
}
