// KEnsemble: the document. It owns the top instrument and through it the whole tree,
// holds the engine hooks, the audio port and the MIDI port (installed by the layers
// above), the change bracket, the monitoring state and the document flags.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/shared.h"

class KSModul;
class KInPort;
class KOutPort;
class IEngineHooks;
class IMidiRegistry;
class IAudioChannels;
class KUndoList;

// Deletes the undo list where its type is known (undo.cpp).
struct KUndoListDeleter {
    void operator()(KUndoList* list) const;
};

class KEnsemble : public TShared {
  public:
    // Stored sample rate 33075, factor 0.75, a top instrument "Ensemble" with one
    // voice on MIDI channel 1. No engine, audio port or MIDI port yet.
    KEnsemble();
    // A document that is only parsed into, never run (the loader's first pass): as
    // above, but the global sample-rate factor, which the live engine follows, is
    // left alone.
    struct KScratch {};
    explicit KEnsemble(KScratch);
    // Deletes the top instrument's children one by one (each leaves the engine), then
    // the top instrument.
    ~KEnsemble() override;
    KEnsemble(const KEnsemble&) = delete;
    KEnsemble& operator=(const KEnsemble&) = delete;

    KSModul* top() const { return m_top; }
    KSModul* audioIn = nullptr;  // the ensemble's Audio In node, none until placed
    KSModul* audioOut = nullptr; // the ensemble's Audio Out node, none until placed

    // --- Layers above ---------------------------------------------------------------
    IEngineHooks* engine() const { return m_engine; }
    void setEngine(IEngineHooks* engine) { m_engine = engine; }
    IAudioChannels* audioPort() const { return m_audio; }
    void setAudioPort(IAudioChannels* port) { m_audio = port; }
    IMidiRegistry* midiPort() const { return m_midi; }
    // Moves the registration of every instrument to the new port (null: none).
    void setMidiPort(IMidiRegistry* port);

    // --- Change bracket --------------------------------------------------------------
    // Nesting calls. The outermost begin takes the engine lock and detaches every
    // input from the engine; the outermost end traces every input again, runs the
    // activity analysis, attaches the inputs, lets the sources resend their values
    // and releases the lock. Engine steps are skipped while no engine is installed.
    void beginChange();
    void endChange();
    int32_t changeDepth() const { return m_changeDepth; }
    // Counts the outermost change brackets ended: windows that show the tree look
    // whether it moved on since they last drew it.
    uint32_t changeCount() const { return m_changeCount; }
    // Traces every input of the tree (the end-change step, also used by the loader).
    void retraceAll();

    // --- Monitoring ------------------------------------------------------------------
    // Routes the node's first two outputs (a container's out-terminals 0 and 1) to the
    // Audio Out. Refused for the top instrument and for the node already monitored.
    bool monitor(KSModul* node);
    void endMonitor();
    KSModul* monitored() const { return m_monitored; }
    KOutPort* monitorLeft() const { return m_monLeft; }
    KOutPort* monitorRight() const { return m_monRight; }
    // Forgets monitoring that refers to any node of the subtree (before it is deleted).
    void forgetMonitoringOf(KSModul* subtree);

    // --- Sample rate -----------------------------------------------------------------
    // The factor whose deviceRate x factor lies nearest to rate (a rate exactly half
    // way between two goes to the larger factor).
    static float chooseFactor(double rate, double deviceRate);
    // Sets the global factor for the stored sample rate and the current device rate.
    void applyStoredSampleRate();
    int32_t sampleRate = 33075; // the rate the ensemble was made for (Hz)

    // --- Document state ----------------------------------------------------------------
    int32_t readState = 0; // 0 nothing read, 1 ensemble record read, 2 a module read
    bool restoring = false;
    int32_t documentId = 0; // identifier carried by undo and crash-restore files
    bool saved() const { return m_saved; }
    // Notifies the observers (window title, save command) when the flag changes.
    void setSaved(bool saved);
    // Settings "UndoEnabled", "UndoMax", "CreateBackups", "ReloadLastEns". The
    // application reads them after creating the document and writes them back before
    // deleting it (tests never touch the settings store this way). A store without
    // "UndoEnabled" (a fresh install) turns undo on.
    int32_t undoEnabled = 0;
    int32_t undoMax = 20;
    int32_t createBackups = 0;
    int32_t reloadLastEns = 1;
    void loadSettings();
    void storeSettings() const;
    // The undo list (undo.h), made on first use; destroyed with the document, it
    // deletes the undo snapshot files (the normal-exit step).
    KUndoList& undo();

    // Visits every node of the tree, parents before children.
    void forEachNode(const std::function<void(KSModul*)>& fn) const;

  private:
    void detachAll();
    void attachAll();

    KSModul* m_top = nullptr;
    IEngineHooks* m_engine = nullptr;
    IAudioChannels* m_audio = nullptr;
    IMidiRegistry* m_midi = nullptr;
    int32_t m_changeDepth = 0;
    uint32_t m_changeCount = 0;
    bool m_saved = true;
    KSModul* m_monitored = nullptr;
    KOutPort* m_monLeft = nullptr;
    KOutPort* m_monRight = nullptr;
    std::unique_ptr<KUndoList, KUndoListDeleter> m_undo; // last member: destroyed first
};

// Begin-change on construction, end-change on destruction (also when an error
// travels, so the lock is never left held).
class KChangeBracket {
  public:
    explicit KChangeBracket(KEnsemble* ensemble);
    ~KChangeBracket();
    KChangeBracket(const KChangeBracket&) = delete;
    KChangeBracket& operator=(const KChangeBracket&) = delete;

  private:
    KEnsemble* m_ensemble;
};
