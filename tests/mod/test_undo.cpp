// Undo and redo through snapshot files, the ring of snapshot numbers, the menu texts
// and the crash-restore file.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "../base/scopedenv.h"
#include "../base/tempfolder.h"
#include "base/file.h"
#include "base/names.h"
#include "base/settings.h"
#include "mod/structfile.h"
#include "mod/undo.h"
#include "modfixture.h"
#include "test_structfile_util.h"

namespace {

// The snapshot folder is the temporary folder, which the program takes once per run:
// point $TMPDIR at a private folder before any test runs.
TPrivateTmpDir g_privateTmp;

// True when stat succeeds on the path, so a folder at a snapshot path counts as present too; the
// tests use it to check that snapshot files appear and are deleted.
bool exists(const TStr& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Test host that records each snapshot path it is asked to open, the latest undo and redo menu
// texts, and the number of beeps, and loads the snapshot into the document itself.
class RecordingHost : public IUndoHost {
  public:
    void openSnapshot(KEnsemble& doc, const TStr& path) override {
        opened.push_back(path.c_str());
        // Opening a snapshot must happen with the document marked as restoring; while that flag is
        // set, no recording call adds an entry, so loading a snapshot cannot record a step of its
        // own.
        EXPECT_TRUE(doc.restoring);
        loadEnsemble(doc, path);
    }
    void setUndoTexts(const TStr& u, const TStr& r) override {
        undoText = u.c_str();
        redoText = r.c_str();
    }
    void beep() override { ++beeps; }
    std::vector<std::string> opened;
    std::string undoText, redoText;
    int beeps = 0;
};

// A message box that answers with a chosen button.
class Answering : public IMessageBox {
  public:
    // Installs itself as the message box and restores the previous one when destroyed, so its
    // effect ends with its scope; nested instances must be destroyed in reverse order.
    explicit Answering(int answer) : m_answer(answer) { m_previous = setMessageBox(this); }
    ~Answering() override { setMessageBox(m_previous); }
    // Keeps every text and the last button set it was shown, and returns the fixed answer whatever
    // the buttons are.
    int show(const TStr& text, const TStr&, int buttons) override {
        shown.emplace_back(text.c_str());
        lastButtons = buttons;
        return m_answer;
    }
    std::vector<std::string> shown;
    int lastButtons = -1;

  private:
    int m_answer;
    IMessageBox* m_previous = nullptr;
};

class Undo : public ::testing::Test {
  protected:
    // The settings folder is set in the environment before the settings are closed, so they reopen
    // from the private folder. The ring is restarted and the host installed before the document
    // exists. Two modules are added, then undo is enabled before the crash check that starts the
    // ring.
    void SetUp() override {
        configDir.emplace("QUARVEL_CONFIG_DIR", settingsDir.path());
        TSettings::close();
        KUndoRing::restart();
        ASSERT_EQ(std::string(tempFolder().c_str()), g_privateTmp.path());
        setUndoHost(&host);
        doc = std::make_unique<KEnsemble>();
        doc->setAudioPort(&port);
        add(doc->top(), {0, 113});
        add(doc->top(), {0, 114});
        doc->undoEnabled = 1;
        doc->undo().crashRestoreCheck(); // starts the ring as at program start
    }
    // The document goes first, while the host is still set, because its normal exit deletes the
    // snapshot files. Then everything left in the private folder is removed, so each test starts
    // with no snapshot and no "UndoNo" from an earlier one.
    void TearDown() override {
        doc.reset();
        setUndoHost(nullptr);
        TSettings::close();
        configDir.reset();
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(g_privateTmp.path(), ec))
            std::filesystem::remove_all(e.path(), ec);
    }

    KUndoList& list() { return doc->undo(); }
    // The serialized ensemble, used to compare document states byte for byte.
    std::vector<uint8_t> bytes() const { return ensembleBytes(*doc); }
    // One recorded edit: announce, then insert a module.
    void insertStep() {
        // The step is announced before the edit, so the snapshot holds the state before the insert
        // and undo returns to it.
        list().recordNow(kUndoInsertModule);
        add(doc->top(), types::kSine);
    }
    // Ring numbers of the live entries, oldest first; every entry is taken to be file-based.
    std::vector<int32_t> numbers() {
        std::vector<int32_t> out;
        for (TUndo* e : list().entries())
            out.push_back(static_cast<TFileUndo*>(e)->number());
        return out;
    }

    TTempFolder settingsDir;
    std::optional<TScopedEnv> configDir;
    TestPort port{2, 2};
    RecordingHost host;
    std::unique_ptr<KEnsemble> doc;
};

} // namespace

TEST(UndoKinds, LabelsAndRecordedKinds) {
    // Exactly these kinds are recorded. The loop runs from -1 to 33, past both ends of the kinds,
    // and expects false outside them. The labels include 32 and -1, which give empty text.
    const std::set<int> recorded = {0, 1, 2, 3, 4, 6, 13, 15, 16, 17, 24, 25, 26, 28, 29, 30};
    for (int k = -1; k <= 33; ++k)
        EXPECT_EQ(undoRecorded(k), recorded.count(k) == 1) << k;
    const std::pair<int, const char*> labels[] = {
        {0, "Change Sample Rate"},
        {5, "Move Window"},
        {12, "Panel Always on Top"},
        {14, "Move Module(s)"},
        {23, "UnSolo Module"},
        {31, "Change Control(s)"},
        {32, ""},
        {-1, ""},
    };
    for (const auto& [kind, label] : labels)
        EXPECT_STREQ(undoLabel(kind), label) << kind;
}

// With no entries, the menu texts carry no step name. Undo and redo each only beep: nothing is
// opened and the document stays unchanged.
TEST_F(Undo, EmptyListTextsAndBeep) {
    EXPECT_EQ(std::string(list().undoText().c_str()), "&Undo\tCtrl+Z");
    EXPECT_EQ(std::string(list().redoText().c_str()), "&Redo\tCtrl+Y");
    const auto before = bytes();
    list().undo();
    list().redo();
    EXPECT_EQ(host.beeps, 2);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(bytes(), before);
}

TEST_F(Undo, UndoRedoRestoreTheDocumentAndFlags) {
    const auto before = bytes();
    insertStep();
    const auto after = bytes();
    ASSERT_NE(before, after);
    EXPECT_FALSE(doc->saved());
    // The first recorded step of a run writes pre-step file 1.
    EXPECT_EQ(numbers(), std::vector<int32_t>{1});
    EXPECT_TRUE(exists(KUndoRing::snapshotPath(1)));
    EXPECT_EQ(TSettings::readNumber("UndoNo", -1), 1);
    EXPECT_EQ(host.undoText, "&Undo Insert Module\tCtrl+Z");
    EXPECT_EQ(host.redoText, "&Redo\tCtrl+Y");

    // Undo first writes the current state to a redo file and then loads pre-step file 1. The entry
    // stores redo number 1, which lives at snapshot path -1: redo number n maps to path -n.
    list().undo();
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(doc->saved()); // nothing left to undo
    EXPECT_FALSE(doc->restoring);
    EXPECT_EQ(host.undoText, "&Undo\tCtrl+Z");
    EXPECT_EQ(host.redoText, "&Redo Insert Module\tCtrl+Y");
    const int32_t redoFile = list().entries().first()->redoNumber();
    EXPECT_EQ(redoFile, 1);
    EXPECT_TRUE(exists(KUndoRing::snapshotPath(-1)));

    list().redo();
    EXPECT_EQ(bytes(), after);
    EXPECT_FALSE(doc->saved());
    EXPECT_EQ(host.undoText, "&Undo Insert Module\tCtrl+Z");

    // A second undo of the same entry reads the same redo file, written once.
    list().undo();
    // nextRedo staying at 2 shows that the second undo took no new redo number.
    EXPECT_EQ(KUndoRing::nextRedo(), 2);
    list().redo();
    EXPECT_EQ(bytes(), after);
    // Redo loads the entry's redo file, path -1, not pre-step file 1.
    EXPECT_EQ(host.opened.back(), std::string(KUndoRing::snapshotPath(-1).c_str()));
}

// The saved flag is true only when no undo step is left. After two steps and one undo, one step
// remains, so the document is still unsaved.
TEST_F(Undo, SaveFlagFollowsRemainingUndoSteps) {
    insertStep();
    insertStep();
    list().undo();
    EXPECT_FALSE(doc->saved()); // one step still to undo
    list().undo();
    EXPECT_TRUE(doc->saved());
}

// After three undos, redo files -1 to -3 exist. A new step drops all three redo entries and
// deletes their files. Its number restarts at 1, because the undone numbers are free again.
TEST_F(Undo, NewStepAfterUndoDiscardsRedoEntriesAndReusesNumbers) {
    insertStep();
    insertStep();
    insertStep();
    EXPECT_EQ(numbers(), (std::vector<int32_t>{1, 2, 3}));
    list().undo();
    list().undo();
    list().undo();
    EXPECT_FALSE(list().canUndo());
    EXPECT_TRUE(list().canRedo());
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(exists(KUndoRing::snapshotPath(-k))) << k;

    const auto before = bytes();
    list().recordNow(kUndoDeleteWire);
    EXPECT_EQ(numbers(), std::vector<int32_t>{1});
    EXPECT_EQ(list().entries().first()->kind(), kUndoDeleteWire);
    for (int k = 1; k <= 3; ++k) // the discarded entries took their redo files along
        EXPECT_FALSE(exists(KUndoRing::snapshotPath(-k))) << k;
    EXPECT_FALSE(list().canRedo());
    // The edit after the new step; undo must bring back the state from before the step, not any
    // discarded one.
    add(doc->top(), types::kSine);
    list().undo();
    EXPECT_EQ(bytes(), before);
}

TEST_F(Undo, FullRingDropsTheOldestEntry) {
    // With a maximum of 20, numbers 0 to 19 go round the ring and at most 19 entries stay live.
    // Steps 1 to 19 fill numbers 1 to 19. The 20th wraps to 0 and drops entry 1; the 21st takes 1
    // and drops 2. "UndoNo" follows the newest number.
    ASSERT_EQ(doc->undoMax, 20);
    for (int i = 0; i < 19; ++i)
        insertStep();
    std::vector<int32_t> expected;
    for (int n = 1; n <= 19; ++n)
        expected.push_back(n);
    EXPECT_EQ(numbers(), expected);

    // The 20th step drops entry 1 and takes number 0; the 21st reuses number 1.
    insertStep();
    expected.erase(expected.begin());
    expected.push_back(0);
    EXPECT_EQ(numbers(), expected);
    insertStep();
    expected.erase(expected.begin());
    expected.push_back(1);
    EXPECT_EQ(numbers(), expected);
    EXPECT_EQ(TSettings::readNumber("UndoNo", -1), 1);

    // Every live entry still undoes to its own state, back to the oldest.
    for (int i = 0; i < 19; ++i)
        list().undo();
    EXPECT_FALSE(list().canUndo());
    // The 2 fixture modules plus 21 inserts, minus 19 undone, leave 4 children.
    EXPECT_EQ(doc->top()->childCount(), 2 + 2); // 21 inserts, the oldest 19 undone
}

TEST_F(Undo, SmallRingsNeverFail) {
    // With one number the ring keeps one entry in file 0; with two it keeps one, too.
    for (int32_t max : {1, 2, 3}) {
        list().setUndoMax(max);
        std::vector<std::vector<uint8_t>> states;
        for (int i = 0; i < 4; ++i) {
            states.push_back(bytes());
            insertStep();
        }
        // The live count is max-1, except for a maximum of 1, which still keeps one. For max 3: 2
        // entries, and two undos give states[2]. For max 1: one undo gives states[3]. markSaved
        // empties the list before the next maximum.
        const int32_t kept = max == 1 ? 1 : max - 1;
        EXPECT_EQ(list().entries().count(), kept) << max;
        for (int i = 0; i < kept; ++i)
            list().undo();
        EXPECT_EQ(bytes(), states[4 - kept]) << max;
        EXPECT_FALSE(list().canUndo());
        list().markSaved();
    }
}

TEST_F(Undo, UnrecordedKindsOnlyMarkTheDocumentChanged) {
    // These are exactly the kinds from 0 to 31 that undoRecorded rejects. Odd kinds go through
    // recordNow and even kinds through recordCoalesced, so both paths are tried. resetPending
    // clears the coalescing state between kinds.
    const int kinds[] = {5, 7, 8, 9, 10, 11, 12, 14, 18, 19, 20, 21, 22, 23, 27, 31};
    for (int kind : kinds) {
        doc->setSaved(true);
        if (kind % 2)
            list().recordNow(kind);
        else
            list().recordCoalesced(kind, doc->top());
        EXPECT_FALSE(doc->saved()) << kind;
        EXPECT_TRUE(list().entries().isEmpty()) << kind;
        list().resetPending();
    }
}

TEST_F(Undo, ArmedStepIsRecordedOnceAtItsFirstCommit) {
    // A property dialog: armed on opening, committed before each changed value.
    const auto before = bytes();
    // arm only remembers the kind and object. The first commit takes the snapshot and later
    // commits add nothing, so one entry undoes all three inserts.
    list().arm(kUndoProperties, doc->top());
    EXPECT_TRUE(list().entries().isEmpty());
    for (int i = 0; i < 3; ++i) {
        list().commit();
        add(doc->top(), types::kSine);
    }
    EXPECT_EQ(list().entries().count(), 1);
    list().undo();
    EXPECT_EQ(bytes(), before);
}

// A commit with nothing armed still clears the saved flag and marks the pending step as committed,
// but writes no entry.
TEST_F(Undo, ACommitWithNothingArmedOnlyMarksTheDocumentChanged) {
    doc->setSaved(true);
    list().commit();
    EXPECT_FALSE(doc->saved());
    EXPECT_TRUE(list().entries().isEmpty());
    EXPECT_TRUE(list().pendingCommitted());
}

// Setting the maximum to 0 empties the list and its files, including file 1 from the first step.
// Afterwards recordNow, arm and commit add nothing, yet edits still mark the document changed.
TEST_F(Undo, AZeroMaximumRecordsNothing) {
    insertStep();
    list().setUndoMax(0);
    EXPECT_EQ(doc->undoMax, 0);
    doc->setSaved(true);
    insertStep();
    list().arm(kUndoProperties, doc->top());
    list().commit();
    EXPECT_TRUE(list().entries().isEmpty());
    EXPECT_FALSE(doc->saved());
    for (int n = 0; n < 20; ++n)
        EXPECT_FALSE(exists(KUndoRing::snapshotPath(n))) << n;
}

TEST_F(Undo, CoalescedStepsCountOnceUntilReset) {
    // Table trace: the same kind on the same object adds nothing (1, 1). Another object adds one
    // (2), and another kind on that object adds one (3). After resetPending, the same kind and
    // object count again (4).
    KSModul* a = doc->top()->child(0);
    KSModul* b = doc->top()->child(1);
    struct Step {
        int kind;
        const void* object;
        bool reset;
        int entries;
    } steps[] = {
        {kUndoProperties, a, false, 1},    {kUndoProperties, a, false, 1},
        {kUndoProperties, b, false, 2},    {kUndoChangeSnapshot, b, false, 3},
        {kUndoChangeSnapshot, b, true, 3}, {kUndoChangeSnapshot, b, false, 4},
    };
    for (const Step& s : steps) {
        if (s.reset) {
            list().resetPending();
            continue;
        }
        list().recordCoalesced(s.kind, s.object);
        EXPECT_EQ(list().entries().count(), s.entries);
    }
}

TEST_F(Undo, NothingIsRecordedWhileRestoringOrDisabled) {
    // While restoring, no recording call adds an entry, and none of them clears the saved flag.
    doc->restoring = true;
    list().recordNow(kUndoInsertModule);
    list().recordCoalesced(kUndoInsertModule);
    list().arm(kUndoProperties);
    list().commit();
    EXPECT_TRUE(list().entries().isEmpty());
    EXPECT_TRUE(doc->saved());
    doc->restoring = false;

    // When disabled, a step still marks the document changed but writes no file and does not touch
    // "UndoNo", so the default -1 is read back.
    list().setUndoEnabled(false);
    list().recordNow(kUndoInsertModule);
    EXPECT_TRUE(list().entries().isEmpty());
    EXPECT_FALSE(doc->saved());
    EXPECT_FALSE(exists(KUndoRing::snapshotPath(1)));
    EXPECT_EQ(TSettings::readNumber("UndoNo", -1), -1);
}

TEST_F(Undo, SettingsChangesAndMarkSavedEmptyTheList) {
    // Setting enabled or the maximum to its current value keeps the list. A real change empties it
    // and resets the undo menu text.
    insertStep();
    list().setUndoEnabled(true); // unchanged: kept
    list().setUndoMax(20);
    EXPECT_EQ(list().entries().count(), 1);

    doc->restoring = true;
    // While restoring, markSaved keeps the entries. Outside it, markSaved empties them and sets
    // the saved flag.
    list().markSaved(); // inside undo, redo or crash restore: kept
    EXPECT_EQ(list().entries().count(), 1);
    doc->restoring = false;

    list().markSaved();
    EXPECT_TRUE(list().entries().isEmpty());
    EXPECT_TRUE(doc->saved());

    insertStep();
    list().setUndoMax(10);
    EXPECT_TRUE(list().entries().isEmpty());
    EXPECT_EQ(host.undoText, "&Undo\tCtrl+Z");
    insertStep();
    list().setUndoEnabled(false);
    EXPECT_TRUE(list().entries().isEmpty());
}

TEST_F(Undo, LoweringTheMaximumLeavesNoFileBeyondTheNewRange) {
    for (int i = 0; i < 8; ++i)
        insertStep(); // files 1..8, "UndoNo" 8
    // Lowering the maximum from 20 to 5 leaves no file numbered 5 to 19. The next step is numbered
    // 1 again, and destroying the document removes every file.
    list().setUndoMax(5);
    for (int n = 5; n < 20; ++n)
        EXPECT_FALSE(exists(KUndoRing::snapshotPath(n))) << n;
    insertStep();
    EXPECT_EQ(numbers(), std::vector<int32_t>{1});
    doc.reset(); // normal exit
    for (int n = 0; n < 20; ++n)
        EXPECT_FALSE(exists(KUndoRing::snapshotPath(n))) << n;
}

// During the run, a leftover snapshot makes crashRestoreCheck true. After a normal exit, files -1
// to 19 are gone and a new document finds nothing to restore.
TEST_F(Undo, NormalExitDeletesEverySnapshotFile) {
    insertStep();
    insertStep();
    list().undo();
    ASSERT_TRUE(exists(KUndoRing::snapshotPath(-1)));
    ASSERT_TRUE(list().crashRestoreCheck());
    doc.reset();
    for (int n = -1; n < 20; ++n)
        EXPECT_FALSE(exists(KUndoRing::snapshotPath(n))) << n;
    KEnsemble next;
    EXPECT_FALSE(next.undo().crashRestoreCheck());
}

TEST_F(Undo, CrashRestoreOffersTheNewestSnapshot) {
    // The previous run left pre-step file 6 with one Sine in it.
    {
        KEnsemble earlier;
        earlier.setAudioPort(&port);
        add(earlier.top(), {0, 113});
        add(earlier.top(), {0, 114});
        add(earlier.top(), types::kSine);
        // The earlier run's file 6 is written by hand, with restoring set while it is written.
        // "UndoNo" then names 6 as the newest snapshot.
        earlier.restoring = true;
        TFile f;
        f.createWrite(KUndoRing::snapshotPath(6));
        writeEnsemble(earlier, f);
        f.close();
        earlier.restoring = false;
    }
    const auto saved = bytes();
    TSettings::writeNumber("UndoNo", 6);
    {
        // Cancel shows one OK/Cancel question, returns false and leaves the document as it was.
        Answering cancel(kAnswerCancel);
        EXPECT_TRUE(list().crashRestoreCheck());
        EXPECT_FALSE(list().crashRestore());
        ASSERT_EQ(cancel.shown.size(), 1u);
        EXPECT_EQ(cancel.shown[0], "The program did not terminate correctly last time.\n"
                                   "Do you want to restore the ensemble?");
        EXPECT_EQ(cancel.lastButtons, kMsgOkCancel);
        EXPECT_EQ(bytes(), saved);
    }
    {
        // OK loads file 6, which gives the two base modules plus the Sine. The document is left
        // unsaved, not restoring, and with no undo entries.
        Answering ok(kAnswerOk);
        EXPECT_TRUE(list().crashRestore());
        EXPECT_EQ(doc->top()->childCount(), 3);
        EXPECT_FALSE(doc->saved());
        EXPECT_FALSE(doc->restoring);
        EXPECT_TRUE(list().entries().isEmpty());
    }
    // "UndoNo" missing, negative (a redo file's number) or naming no file: none.
    for (int32_t number : {-1, -3, 7}) {
        TSettings::writeNumber("UndoNo", number);
        TFile f;
        f.createWrite(KUndoRing::snapshotPath(-3));
        f.close();
        EXPECT_FALSE(list().crashRestoreCheck()) << number;
        Answering ok(kAnswerOk);
        EXPECT_FALSE(list().crashRestore()) << number;
        EXPECT_TRUE(ok.shown.empty());
    }
}

// File 1 is overwritten with one integer. Without a host, the built-in loader reads it and raises.
// The document, its entry and the restoring flag must all come back as before the undo.
TEST_F(Undo, UnreadableSnapshotRaisesAndKeepsState) {
    insertStep();
    const auto after = bytes();
    TFile f;
    f.createWrite(KUndoRing::snapshotPath(1));
    f.writeInt32(12345);
    f.close();
    MessageCapture quiet;
    setUndoHost(nullptr); // the built-in form reads it as a temporary file
    const std::string text = raisedText([&] { list().undo(); });
    EXPECT_EQ(text.rfind("Error while reading temporary file", 0), 0u) << text;
    EXPECT_EQ(bytes(), after);
    EXPECT_TRUE(list().canUndo());
    EXPECT_FALSE(doc->restoring);
}

// With a folder at pre-step path 1, recordNow shows one message and adds no entry, but the edit
// still marks the document changed. newest stays 0, so once the folder is removed the next step
// takes number 1 again.
TEST_F(Undo, UnwritableSnapshotLetsTheEditGoOnWithoutEntry) {
    // A folder where pre-step file 1 belongs: the snapshot cannot be put in place.
    std::filesystem::create_directory(KUndoRing::snapshotPath(1).c_str());
    MessageCapture messages;
    list().recordNow(kUndoInsertModule);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(list().entries().isEmpty());
    EXPECT_FALSE(doc->saved());
    EXPECT_FALSE(doc->restoring);
    EXPECT_EQ(KUndoRing::newest(), 0);
    std::filesystem::remove(KUndoRing::snapshotPath(1).c_str());
    insertStep();
    EXPECT_EQ(numbers(), std::vector<int32_t>{1});
}
