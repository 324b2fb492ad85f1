// TVornak: the application. It owns the one ensemble for the whole run with its audio
// port (the null port when no live port can be had) and MIDI port, the main frame and
// its toolbars, and one owner per concern:
// - document(): the document and its files (new, open, save, recent files, the
//   save-changes question, the start-up choice, undo snapshots);
// - windows(): the editing windows (structure and panel windows) and
//   the Window menu's commands on all of them;
// - piano(): the computer keyboard as a note source;
// - folders(): the folder and path settings;
// - toolBars(): the control box's two toolbars and their places; ctrlBox(): their
//   gadgets, the current instrument and the display of levels and usage;
// - library(): the Macros and Instruments menus of the library folders.
// The application's own commands (sample and control rate, clock, audio, toolbars,
// hints, exit, about) are registered here; each owner registers its own in the one
// command table (command numbers: cmdids.h). A new concern (the audio and MIDI device
// commands, the preferences, the control box) gets an owner of its own that registers
// its commands the same way.
//
// Every event reaches the program's code through one guard (sky/guard.h).
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "sky/app.h"

class KEnsemble;
class IAudioInOut;
class TEngine;
class TPortFileSettings;
class TMidiInOut;
class DToolBars;
class TDocument;
class TWindows;
class TPiano;
class TFolders;
class TLibraryMenus;
class TCtrlBox;

class TVornak : public DApp {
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

    TDocument& document() { return *m_document; }
    TWindows& windows() { return *m_windows; }
    TPiano& piano() { return *m_piano; }
    TFolders& folders() { return *m_folders; }
    DToolBars& toolBars() { return *m_toolBars; }
    TLibraryMenus& library() { return *m_library; }
    TCtrlBox& ctrlBox() { return *m_ctrlBox; }
    // Whether Run/Stop Audio has audio running (the port may still be suspended a while).
    bool audioRunning() const { return m_audioRunning; }
    // Scans the library folders anew and refills the library menus.
    void rebuildLibrary();
    // Inserts a library file into the active structure window, or into the ensemble's
    // own structure (opened for it) when no structure window is active.
    void insertLibraryFile(const QString& path);

    // Moves the ensemble to a port of that kind (1 to 4) when it is available.
    void chooseAudioPort(int kind);

    // The sample-rate factors of the items 1160..1165 and the control rates of
    // 1170..1176.
    static const float kFactors[6];
    static const int32_t kControlRates[7];

  private:
    void registerCommands();
    void buildMenus();
    void buildToolBars();
    void exitSteps();
    void setControlRate(int32_t hz);
    int32_t controlRate() const;

    std::unique_ptr<TFolders> m_folders;
    std::unique_ptr<TLibraryMenus> m_library;
    std::unique_ptr<KEnsemble> m_ensemble;
    IAudioInOut* m_audio = nullptr; // released at exit
    TEngine* m_engine = nullptr;
    std::unique_ptr<TPortFileSettings> m_fileSettings; // while the engine lives
    std::unique_ptr<TMidiInOut> m_midi;
    std::unique_ptr<DMainFrame> m_frame;
    std::unique_ptr<DToolBars> m_toolBars;
    std::unique_ptr<TCtrlBox> m_ctrlBox;
    std::unique_ptr<TWindows> m_windows;
    std::unique_ptr<TPiano> m_piano;
    std::unique_ptr<TDocument> m_document;
    bool m_audioRunning = false;
    bool m_externalSync = false;
};
