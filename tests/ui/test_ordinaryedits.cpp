// Ordinary edits that once crashed the program or lost work: windows of deleted
// containers, errors raised inside pointer handlers, refused edits, New, a file that
// cannot be read, and the question before unsaved work is discarded.
#include <QFile>

#include "appfixture.h"
#include "base/names.h"
#include "mod/structfile.h"
#include "sky/guard.h"
#include "sky/mainframe.h"
#include "sky/qtext.h"

namespace {

QString tempPath(const char* name) {
    return qs(tempFolder()) + "/" + name;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

int32_t undoEntries(KEnsemble& doc) {
    return static_cast<int32_t>(doc.undo().entries().count());
}

// A macro inserted as the Insert menu would, with its undo step.
KSModul* insertMacro(TVornak& app) {
    app.ensemble().undo().recordNow(kUndoInsertModule);
    KSModul* macro;
    {
        KChangeBracket bracket(&app.ensemble());
        macro = app.ensemble().top()->createChild(4, 0);
    }
    app.windows().structureOf(*app.ensemble().top())->rebuild();
    return macro;
}

// Each way a container leaves the tree closes its window and the views in it.
TEST_F(AppTest, TheWindowOfAContainerClosesWhenTheContainerGoes) {
    struct Case {
        const char* how;
        std::function<void(KSModul&)> removeIt;
    };
    const auto selectOnly = [this](KSModul& m) {
        topWindow().view().deselectAll();
        m.selected = true;
    };
    const Case cases[] = {
        {"delete",
         [&](KSModul& m) {
             selectOnly(m);
             run(1553);
         }},
        {"cut",
         [&](KSModul& m) {
             selectOnly(m);
             run(1550);
         }},
        {"undo of its insert",
         [this](KSModul&) {
             run(1050); // the terminal
             run(1050); // the macro
         }},
        {"new ensemble", [this](KSModul&) { run(1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        app->ensemble().undo().markSaved();
        KSModul* macro = insertMacro(*app);
        TStructWnd* inner = app->windows().openStructure(*macro);
        ASSERT_TRUE(runIn(*inner, 2860)); // a terminal: the macro's box gets a port
        ASSERT_EQ(openWindowCount(), 2);
        messages.answer = kAnswerNo; // New: discard the change
        c.removeIt(*macro);
        EXPECT_EQ(openWindowCount(), 1);
        for (int32_t i = 0; i < top().childCount(); ++i)
            EXPECT_NE(top().child(i)->group, 4);
        // Clicks and repaints in what is left reach no deleted node.
        QApplication::processEvents();
        QTest::mouseClick(&topWindow().view(), Qt::LeftButton, {}, QPoint(20, 20));
        topWindow().view().repaint();
    }
}

// A terminal that goes takes its container's port: the window showing the container's
// box drops that port's view at once (it would point at the deleted port otherwise).
TEST_F(AppTest, AContainersBoxFollowsItsTerminals) {
    KSModul* macro = insertMacro(*app);
    TStructWnd* inner = app->windows().openStructure(*macro);
    ASSERT_TRUE(runIn(*inner, 2860));
    topWindow().rebuild();
    ASSERT_EQ(topWindow().viewOf(*macro)->children().size(), 1u);
    inner->view().selectAll();
    ASSERT_TRUE(runIn(*inner, 1553));
    EXPECT_EQ(macro->inCount(), 0);
    topWindow().view().repaint(); // no view of the old port is painted
    QApplication::processEvents();
    ASSERT_NE(topWindow().viewOf(*macro), nullptr);
    EXPECT_TRUE(topWindow().viewOf(*macro)->children().empty());
}

// "Too many wires on the inport" raised inside the pointer's release handler is shown
// as a message; the program goes on, and neither the wire nor an undo step is made.
TEST_F(AppTest, AWireBeyondTheLimitIsRefusedWithTheMessage) {
    ASSERT_TRUE(run(1861)); // Event Add 2
    KSModul& add = *top().child(top().childCount() - 1);
    std::vector<KSModul*> sources;
    {
        KChangeBracket bracket(&app->ensemble());
        for (int32_t i = 0; i < 21; ++i) {
            KSModul* c = top().createChild(1, 0); // Constant
            c->pos = {200, 8 + 20 * i};
            sources.push_back(c);
        }
        for (int32_t i = 0; i < 20; ++i)
            ASSERT_TRUE(add.in(0)->connect(*sources[static_cast<size_t>(i)]->out(0)));
    }
    add.pos = {400, 8};
    topWindow().rebuild();
    const int32_t entries = undoEntries(app->ensemble());
    messages.shown.clear();
    drag(portPoint(*sources.back(), false, 0), portPoint(add, true, 0));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Too many wires on the inport");
    EXPECT_EQ(add.in(0)->wireCount(), 20);
    EXPECT_EQ(undoEntries(app->ensemble()), entries);
    // The window is usable afterwards: the next drag draws a wire elsewhere.
    ASSERT_TRUE(add.in(1)->wireCount() == 0);
    drag(portPoint(*sources.back(), false, 0), portPoint(add, true, 1));
    EXPECT_EQ(add.in(1)->wireCount(), 1);
}

// A plain click on a module that is already selected keeps it and its wires selected.
TEST_F(AppTest, AClickedModuleKeepsItsWiresSelected) {
    ASSERT_TRUE(run(2000)); // Sawtooth
    ASSERT_TRUE(run(1960)); // Amp
    KSModul& saw = *top().child(top().childCount() - 2);
    KSModul& amp = *top().child(top().childCount() - 1);
    amp.pos = {200, 100};
    {
        KChangeBracket bracket(&app->ensemble());
        int32_t audioIn = 0;
        while (audioIn < amp.inCount() && !amp.in(audioIn)->isAudio())
            ++audioIn;
        ASSERT_LT(audioIn, amp.inCount());
        ASSERT_TRUE(amp.in(audioIn)->connect(*saw.out(0)));
    }
    topWindow().rebuild();
    const QPoint onSaw = viewOf(saw).windowRect().center();
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        QTest::mouseClick(&topWindow().view(), Qt::LeftButton, {}, onSaw);
        EXPECT_TRUE(saw.selected);
        ASSERT_EQ(topWindow().wireViews().size(), 1u);
        EXPECT_TRUE(topWindow().wireViews()[0]->selected);
    }
}

// Refused inserts and refused files leave the undo list and the saved flag alone.
TEST_F(AppTest, RefusedEditsRecordNoStep) {
    KSModul* macro = insertMacro(*app);
    TStructWnd* inner = app->windows().openStructure(*macro);
    for (int32_t i = 0; i < 19; ++i)
        ASSERT_TRUE(runIn(*inner, 2860));
    app->ensemble().undo().markSaved();
    messages.shown.clear();
    runIn(*inner, 2860); // a 20th in-terminal
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "No more In-Terminals in this module allowed.");
    EXPECT_EQ(macro->inCount(), 19);
    EXPECT_EQ(undoEntries(app->ensemble()), 0);
    EXPECT_TRUE(app->ensemble().saved());

    const QString bad = tempPath("broken.mdl");
    writeFile(bad, "not a macro at all");
    messages.shown.clear();
    runGuarded([&] { topWindow().insertFile(bad); });
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(undoEntries(app->ensemble()), 0);
    EXPECT_TRUE(app->ensemble().saved());
}

// New gives the top instrument of a new document and the titles that go with it.
TEST_F(AppTest, NewReallyStartsAnEmptyEnsemble) {
    const int32_t freshChannel = top().ownInstr()->midiChannel();
    top().label = "Old Song";
    top().ownInstr()->setMidiChannel(5);
    app->windows().openStructure(top())->setWindowTitle("Old Song - Structure");
    app->ensemble().undo().markSaved();
    ASSERT_TRUE(run(1000));
    EXPECT_EQ(std::string(top().label.c_str()), "Ensemble");
    EXPECT_EQ(top().ownInstr()->midiChannel(), freshChannel);
    EXPECT_EQ(topWindow().windowTitle(), "Ensemble - Structure");
    EXPECT_EQ(app->mainFrame().windowTitle(), "Quarvel Demo - Untitled");
    EXPECT_TRUE(top().childCount() >= 1); // the sound card's output at least
}

// An ensemble file that cannot be read shows the message and leaves the ensemble as
// it was, with its name; the file leaves the recent list.
TEST_F(AppTest, AFailedOpenKeepsTheEnsembleThatWasOpen) {
    ASSERT_TRUE(run(2000));
    const QString good = tempPath("kept.ens");
    ASSERT_TRUE(app->document().saveAs(good));
    const int32_t children = top().childCount();
    const QString bad = tempPath("damaged.ens");
    writeFile(bad, QByteArray("QVNS") + QByteArray(40, '\x7f'));
    app->document().recentFiles().add(bad);
    messages.shown.clear();
    app->document().openFile(bad);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("Error while reading ensemble file damaged.ens:", 0), 0u)
        << messages.shown[0];
    EXPECT_EQ(top().childCount(), children);
    EXPECT_EQ(app->document().path(), good);
    EXPECT_EQ(app->mainFrame().windowTitle(), "Quarvel Demo - kept.ens");
    EXPECT_EQ(app->document().recentFiles().entry(0), good);
    EXPECT_NE(app->windows().structureOf(top()), nullptr);
}

// New, Open and Exit ask before unsaved work goes: Cancel keeps everything, No
// discards, Yes saves first.
TEST_F(AppTest, UnsavedWorkIsNotDiscardedWithoutAsking) {
    const QString other = tempPath("other.ens");
    ASSERT_TRUE(app->document().saveAs(other));
    app->document().newEnsemble();
    ASSERT_TRUE(run(2000));
    const int32_t changed = top().childCount();
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"new", [&] { run(1000); }},
        {"open", [&] { app->document().openFile(other); }},
        {"exit", [&] { app->mainFrame().close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        messages.answer = kAnswerCancel;
        c.act();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], "Save changes to Untitled ?");
        EXPECT_EQ(top().childCount(), changed);
        EXPECT_TRUE(app->mainFrame().isVisible());
    }
    messages.answer = kAnswerNo;
    run(1000);
    EXPECT_LT(top().childCount(), changed);
    EXPECT_TRUE(app->ensemble().saved());
    messages.shown.clear();
    run(1000); // nothing changed: no question
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace

// A damaged instrument or macro named on the command line shows its message; the
// program starts with a new ensemble.
TEST(StartUp, ADamagedFileOnTheCommandLineIsReportedNotFatal) {
    CapturedMessages messages;
    IMessageBox* previous = setMessageBox(&messages);
    const QString bad = tempPath("bad.mdl");
    writeFile(bad, "garbage");
    TVornak::TStartOptions options;
    options.askRestore = false;
    options.file = bad;
    {
        TVornak app(options);
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(app.mainFrame().windowTitle(), "Quarvel Demo - Untitled");
        EXPECT_NE(app.windows().structureOf(*app.ensemble().top()), nullptr);
    }
    setMessageBox(previous);
}
