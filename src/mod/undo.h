// Undo and redo through whole-ensemble snapshots, and the crash-restore file.
//
// Every editing command announces its step to the document's undo list before it
// changes anything. A step of a recorded kind (with undo enabled) writes the whole
// ensemble into the pre-step file "undo<n>" in the temporary folder and appends a
// TFileUndo entry that names it. Undoing an entry first saves the state being left
// into a redo file "undo-<k>", then opens the pre-step file as the ensemble; redoing
// opens the redo file. Every announced step, recorded or not, marks the document as
// changed.
//
// Snapshot numbers come from one process-wide ring of UndoMax numbers (KUndoRing);
// the newest number is kept in the setting "UndoNo". The pre-step files are deleted
// only when the undo list of the document goes away at a normal exit, so a file that
// survives a crash is offered as the crash-restore file at the next start.
//
// Thread: user-interface thread only. Writing a snapshot reads the structure only;
// reading one goes through the host's open flow, which suspends audio.
#pragma once

#include <cstdint>

#include "base/tlist.h"

class KEnsemble;
class KUndoList;

// Step kinds: the number selects the Edit-menu label; only some kinds are recorded.
enum KUndoKind : int32_t {
    kUndoSampleRate = 0,
    kUndoVoices = 1,
    kUndoUnisonVoices = 2,
    kUndoMidiChannel = 3,
    kUndoProperties = 4,
    kUndoMoveWindow = 5,
    kUndoChangeSnapshot = 6,
    kUndoRecallSnapshot = 7,
    kUndoOpenPanel = 8,
    kUndoClosePanel = 9,
    kUndoLockPanel = 10,
    kUndoUnlockPanel = 11,
    kUndoPanelOnTop = 12,
    kUndoInsertModule = 13,
    kUndoMoveModules = 14,
    kUndoPasteModules = 15,
    kUndoCutModules = 16,
    kUndoDeleteModules = 17,
    kUndoMuteModules = 18,
    kUndoUnmuteModules = 19,
    kUndoSetMono = 20,
    kUndoSetPoly = 21,
    kUndoSolo = 22,
    kUndoUnsolo = 23,
    kUndoCreateWire = 24,
    kUndoDeleteWire = 25,
    kUndoInsertControl = 26,
    kUndoMoveControls = 27,
    kUndoPasteControls = 28,
    kUndoCutControls = 29,
    kUndoDeleteControls = 30,
    kUndoChangeControls = 31,
    kUndoNone = 32, // no pending step
};

// The Edit-menu label of a kind ("Insert Module"); "" outside 0..31.
const char* undoLabel(int32_t kind);
// Whether the kind creates an undo entry (false outside 0..31).
bool undoRecorded(int32_t kind);

// What the undo list asks of the application. Without an installed host, snapshots
// are read straight into the document and the menu texts are only kept.
class IUndoHost {
  public:
    // Opens the file as the ensemble through the application's open flow. The
    // document's restoring flag is set: no replace question, the document path is
    // kept, the undo list is left alone. A file that cannot be read raises.
    virtual void openSnapshot(KEnsemble& doc, const TStr& path) = 0;
    // The texts of the Edit menu's undo item (1050) and redo item (1051).
    virtual void setUndoTexts(const TStr& undoText, const TStr& redoText) = 0;
    // The system's default beep (undo or redo with nothing to do).
    virtual void beep() = 0;

  protected:
    ~IUndoHost() = default;
};
void setUndoHost(IUndoHost* host); // nullptr: the built-in direct form

extern TParamStr msgCrashRestoreQuestion; // "The program did not terminate correctly ..."

// The process-wide ring of snapshot numbers. Live pre-step snapshots carry the
// numbers after the oldest marker up to and including the newest, cyclically modulo
// the document's UndoMax.
class KUndoRing {
  public:
    static bool started() { return s_oldest >= 0; }
    static int32_t newest() { return s_newest; }
    static int32_t oldestMarker() { return s_oldest; }
    static int32_t nextRedo() { return s_redo; }
    // The snapshot folder (taken from the temporary folder when the ring starts).
    static const TStr& folder();
    // Pre-step file n ("undo7"); redo file k is the same with -k ("undo-1").
    static TStr snapshotPath(int32_t number);
    // Back to the state at program start: not started, redo counter 1. For a fresh
    // run inside one process (tests).
    static void restart();

  private:
    friend class KUndoList;
    friend class TFileUndo;
    static void start();
    static int32_t s_newest;
    static int32_t s_oldest; // -1: not started
    static int32_t s_redo;
};

// The abstract undo entry.
class TUndo : public TLink {
  public:
    TUndo(KEnsemble& doc, int32_t kind) : m_doc(doc), m_kind(kind) {}
    // Deletes the redo file when one was written.
    ~TUndo() override;
    TUndo(const TUndo&) = delete;
    TUndo& operator=(const TUndo&) = delete;

    virtual void undo() = 0;
    virtual void redo() = 0;

    int32_t kind() const { return m_kind; }
    const char* label() const { return undoLabel(m_kind); }
    int32_t redoNumber() const { return m_redo; } // 0: no redo file yet

  protected:
    KEnsemble& m_doc;
    int32_t m_kind;
    int32_t m_redo = 0;
};

// The entry every recorded step creates: it names pre-step file n.
class TFileUndo : public TUndo {
  public:
    // Takes the next ring number (dropping the oldest entry of the list when the ring
    // is full) and writes the document into its pre-step file; writes "UndoNo". A
    // failed write raises; the ring is then as it was.
    TFileUndo(KEnsemble& doc, KUndoList& list, int32_t kind);
    // Gives the number back to the ring (see the .cpp for the rule).
    ~TFileUndo() override;

    // Writes the redo file on the first undo, then opens the pre-step file.
    void undo() override;
    // Opens the redo file.
    void redo() override;

    int32_t number() const { return m_number; }

  private:
    KUndoList& m_list;
    int32_t m_number = -1;
};

class KUndoList {
  public:
    explicit KUndoList(KEnsemble& doc);
    // Destroys every entry (redo files go) and, when the ring runs, deletes the
    // pre-step files 0 .. UndoMax - 1, so that no crash-restore file survives.
    ~KUndoList();
    KUndoList(const KUndoList&) = delete;
    KUndoList& operator=(const KUndoList&) = delete;

    // --- Announcing steps (ignored while the document is restoring) -----------------
    // Arm, commit and reset in one.
    void recordNow(int32_t kind, const void* object = nullptr, int32_t value = 0);
    // Sets the pending step and clears its committed flag; records nothing.
    void arm(int32_t kind, const void* object = nullptr, int32_t value = 0);
    // Records the pending step once (the first commit after an arm). With nothing
    // armed it records no entry but, like every announced step, marks the document
    // changed.
    void commit();
    // Kind 32, no object, value 0, not committed.
    void resetPending();
    // Records the step unless the same kind on the same object is already committed:
    // a run of moves or control changes counts once until the next reset.
    void recordCoalesced(int32_t kind, const void* object = nullptr, int32_t value = 0);

    int32_t pendingKind() const { return m_pendingKind; }
    bool pendingCommitted() const { return m_committed; }

    // --- Edit menu and application ----------------------------------------------------
    bool canUndo() const { return !m_entries.isEmpty() && m_current; }
    bool canRedo() const { return !m_entries.isEmpty() && m_entries.last() != m_current; }
    // Beep when not possible. A snapshot that cannot be read raises; the entry stays
    // current then.
    void undo();
    void redo();
    const TStr& undoText() const { return m_undoText; }
    const TStr& redoText() const { return m_redoText; }

    // A value equal to the present one does nothing; otherwise the value is stored in
    // the document, the list emptied and the menu texts renewed. The undo maximum is
    // clamped to 0..100; 0 records nothing (and writes no snapshot).
    void setUndoEnabled(bool enabled);
    void setUndoMax(int32_t count);
    // Sets the saved flag; unless restoring, empties the list (after new, open, save).
    void markSaved();

    // True when the previous run left a restore file (starts the ring on first call).
    bool crashRestoreCheck();
    // Asks the crash-restore question; on OK opens the restore file with the restoring
    // flag set and marks the document changed. False on Cancel or without a file.
    bool crashRestore();
    // Deletes the pre-step files 0 .. count - 1 in the snapshot folder.
    static void deleteSnapshotFiles(int32_t count);

    const EList<TUndo>& entries() const { return m_entries; }
    TUndo* current() const { return m_current; }

  private:
    friend class TFileUndo;
    void recordStep(int32_t kind);
    void clear();
    void dropAfterCurrent();
    void destroyEntry(TUndo* entry);
    void renewTexts();
    // The pre-step file named by "UndoNo" when it exists, else "".
    TStr restoreFile() const;
    // Through the host's open flow, or straight into the document without a host.
    static void openSnapshot(KEnsemble& doc, const TStr& path);

    KEnsemble& m_doc;
    EList<TUndo> m_entries; // oldest first
    TUndo* m_current = nullptr;
    int32_t m_pendingKind = kUndoNone;
    const void* m_pendingObject = nullptr;
    int32_t m_pendingValue = 0;
    bool m_committed = false;
    TStr m_undoText;
    TStr m_redoText;
};
