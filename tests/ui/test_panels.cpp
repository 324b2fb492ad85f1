// Panels end to end, offscreen: opening them by their commands, every operable control
// moved by the pointer and the keys (the receiving module's input changes at once),
// what Select All, Delete and the Left/Right walk take, snapshots through the dialog,
// MIDI learn from the panel, and the rules a control's picture and keys follow.
#include <cmath>
#include <limits>

#include <QComboBox>
#include <QMenu>

#include "appfixture.h"
#include "engine/enginelock.h"
#include "engine/modrun.h"
#include "midi/midiio.h"
#include "mod/typenumbers.h"
#include "sky/prpsheet.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlbox.h"
#include "vornak/ctrlview.h"
#include "vornak/panelctrl.h"
#include "vornak/panelwnd.h"
#include "vornak/snapdlg.h"

namespace {

constexpr int32_t kEventAdd2 = 6, kEventSwitch2 = 7, kEventSwitch3 = 8, kSwitch1 = 0;
constexpr int32_t kFirstOfValue = -1;      // expected: the first position of the next value
constexpr float kOff = 0.25f, kOn = 0.75f; // a button's values
constexpr float kA = 0.5f, kB = -0.5f;     // what a switch chooses between
constexpr float kUnchecked = std::numeric_limits<float>::quiet_NaN();

class PanelTest : public AppTest {
  protected:
    // A control in the top instrument on the ensemble panel at (x, y), wired into an
    // event "+" whose last received value the tests read. A switch chooses between two
    // constant faders holding kA (input 1) and kB (input 2).
    KSModul& addControl(int32_t group, int32_t type, int32_t style, QPoint at) {
        KEnsemble& ens = app->ensemble();
        KChangeBracket bracket(&ens);
        KSModul* c = top().createChild(group, type);
        c->ctrlStyle = style;
        c->flags = (c->flags & ~kModShowInInstr) | kModShowInEnsemble;
        c->ensPanelPos = c->panelPos = {at.x(), at.y()};
        receiver = top().createChild(kGroupBasic, kEventAdd2);
        EXPECT_TRUE(receiver->in(0)->connect(*c->out(0)));
        keepComputed(*receiver);
        if (group == kGroupSwitch) {
            const float values[] = {kA, kB};
            for (int32_t i = 0; i < 2 && i < c->inCount(); ++i) {
                KSModul* source = top().createChild(kGroupSource, kSourceFader);
                source->setRange(0, 127, values[i], values[i], 0.0);
                EXPECT_TRUE(c->in(i)->connect(*source->out(0)));
            }
        } else if (type == kSourceFader) {
            c->setRange(0, 127, 0.0f, 127.0f, 0.0);
            c->storePosition(10);
        } else {
            c->setRange(0, 127, kOff, kOn, 0.0);
        }
        return *c;
    }
    // A module reaches the engine only when its signal goes somewhere: the Audio Out.
    void keepComputed(KSModul& m) {
        for (int32_t i = 0; i < top().childCount(); ++i)
            if (KSModul& out = *top().child(i); out.isAudioOut())
                for (int32_t input = 0; input < out.inCount(); ++input)
                    if (out.in(input)->mayConnect(*m.out(0))) {
                        out.in(input)->connect(*m.out(0));
                        return;
                    }
        ADD_FAILURE() << "no Audio Out input left";
    }
    // Whether an edit announced its step since the last call (steps that are not
    // undone, such as opening a panel or moving a control, still change the document).
    bool announced() {
        const bool changed = !app->ensemble().saved();
        app->ensemble().setSaved(true);
        return changed;
    }
    float received() const { return receiver && receiver->run ? receiver->run->out(0, 1) : -99.0f; }
    TPanelWnd& openTopPanel() {
        EXPECT_TRUE(run(kCmdGotoPanel));
        TPanelWnd* wnd = app->windows().panelOf(top());
        EXPECT_NE(wnd, nullptr);
        app->mainFrame().mdi()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(wnd->parentWidget()));
        QApplication::processEvents();
        return *wnd;
    }
    bool runInPanel(TPanelWnd& wnd, int32_t id) {
        app->mainFrame().mdi()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(wnd.parentWidget()));
        return app->execute(id);
    }
    QPoint activeCentre(TPanelWnd& wnd, const KSModul& m) {
        TCtrlView* v = wnd.viewOf(m);
        EXPECT_NE(v, nullptr);
        return v ? v->activeWindowRect().center() : QPoint();
    }
    std::string undoText() const { return app->ensemble().undo().undoText().c_str(); }

    KSModul* receiver = nullptr;
};

TEST_F(PanelTest, OpensByItsCommandsTitledAndRecordedClosesWithItsContainer) {
    KSModul* instr = nullptr;
    {
        KChangeBracket bracket(&app->ensemble());
        instr = top().createChild(9, 0);
        instr->label = "Lead";
        instr->flags &= ~kModLabelFollows;
    }
    topWindow().rebuild();
    announced();
    TPanelWnd& ensemblePanel = openTopPanel();
    EXPECT_EQ(ensemblePanel.windowTitle().toStdString(),
              std::string(top().label.c_str()) + " - Panel");
    EXPECT_TRUE(announced()) << "Open Panel";

    // The instrument's box: its menu's Panel item, and a double click.
    auto menu = topWindow().moduleMenu(viewOf(*instr));
    QAction* panelItem = findCommandItem(menu.get(), kCmdModulePanel);
    ASSERT_NE(panelItem, nullptr);
    EXPECT_TRUE(menu->defaultAction() == panelItem);
    panelItem->trigger();
    TPanelWnd* lead = app->windows().panelOf(*instr);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->windowTitle().toStdString(), "Lead - Panel");
    announced();
    app->windows().closePanel(*instr);
    EXPECT_EQ(app->windows().panelOf(*instr), nullptr);
    EXPECT_TRUE(announced()) << "Close Panel";
    topWindow().moduleDefault(viewOf(*instr));
    EXPECT_NE(app->windows().panelOf(*instr), nullptr);

    // Ctrl+B on a panel goes back to the structure; Parent from the instrument's panel
    // opens the ensemble panel, and is disabled there.
    EXPECT_TRUE(runInPanel(*app->windows().panelOf(*instr), kCmdGotoParent));
    EXPECT_FALSE(runInPanel(ensemblePanel, kCmdGotoParent));

    // Deleting the instrument closes its panel at once.
    const int32_t windows = openWindowCount();
    instr->selected = true;
    topWindow().deleteSelection();
    QApplication::processEvents();
    EXPECT_EQ(openWindowCount(), windows - 1);
}

enum class TGesture { DragUp40, Click, Press };

struct OperateCase {
    const char* name;
    int32_t group, type, style;
    TGesture gesture;
    QPoint offset;      // from the active part's centre
    float whilePressed; // kUnchecked: not looked at
    float afterRelease;
    int32_t position; // of the control afterwards
};

const OperateCase kOperateCases[] = {
    // One pixel is one position: 40 up from position 10.
    {"fader",
     kGroupSource,
     kSourceFader,
     kStyleFader,
     TGesture::DragUp40,
     {},
     kUnchecked,
     50.0f,
     50},
    {"knob", kGroupSource, kSourceFader, kStyleKnob, TGesture::DragUp40, {}, kUnchecked, 50.0f, 50},
    {"trigger button",
     kGroupSource,
     kSourceButton,
     kStyleTrigger,
     TGesture::Press,
     {},
     kOn,
     kOn,
     0},
    {"gate button", kGroupSource, kSourceButton, kStyleGate, TGesture::Press, {}, kOn, kOff, 0},
    {"toggle button",
     kGroupSource,
     kSourceButton,
     kStyleToggle,
     TGesture::Click,
     {},
     kUnchecked,
     kOn,
     64},
    // The lower of two rows is the second input.
    {"event switch, lower row",
     kGroupSwitch,
     kEventSwitch2,
     kStyleSwitch,
     TGesture::Click,
     {0, 8},
     kUnchecked,
     kB,
     0},
};

TEST_F(PanelTest, PointerMovesEveryOperableKindAndTheReceiverFollowsAtOnce) {
    bool first = true;
    for (const OperateCase& c : kOperateCases) {
        SCOPED_TRACE(c.name);
        if (!first) { // a fresh program for every case
            TearDown();
            SetUp();
        }
        first = false;
        KSModul& control = addControl(c.group, c.type, c.style, {40, 40});
        TPanelWnd& wnd = openTopPanel();
        announced();
        QWidget* surface = &wnd.view();
        const QPoint at = activeCentre(wnd, control) + c.offset;
        switch (c.gesture) {
        case TGesture::DragUp40:
            QTest::mousePress(surface, Qt::LeftButton, {}, at);
            QTest::mouseMove(surface, at - QPoint(0, 20));
            QTest::mouseMove(surface, at - QPoint(0, 40));
            QTest::mouseRelease(surface, Qt::LeftButton, {}, at - QPoint(0, 40));
            break;
        case TGesture::Click:
            QTest::mouseClick(surface, Qt::LeftButton, {}, at);
            break;
        case TGesture::Press:
            QTest::mousePress(surface, Qt::LeftButton, {}, at);
            if (!std::isnan(c.whilePressed)) {
                EXPECT_FLOAT_EQ(received(), c.whilePressed);
            }
            QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
            break;
        }
        EXPECT_FLOAT_EQ(received(), c.afterRelease);
        EXPECT_EQ(control.currentPosition(), c.position);
        // Operating is not selecting; the move announces "Change Control(s)".
        EXPECT_FALSE(control.selected);
        EXPECT_TRUE(announced());
        wnd.poll();
        wnd.view().grab();
        EXPECT_FALSE(wnd.viewOf(control)->stale());
    }
}

TEST_F(PanelTest, KeysStepTheSelectedControlsAndWalkOnlyThePanel) {
    KSModul& fader = addControl(kGroupSource, kSourceFader, kStyleFader, {40, 40});
    KSModul& sw = addControl(kGroupSwitch, kEventSwitch3, kStyleSwitch, {120, 40});
    TPanelWnd& wnd = openTopPanel();
    fader.selected = true;
    QTest::keyClick(&wnd.view(), Qt::Key_Up);
    EXPECT_EQ(fader.currentPosition(), 11);
    QTest::keyClick(&wnd.view(), Qt::Key_PageUp);
    EXPECT_EQ(fader.currentPosition(), 21);
    QTest::keyClick(&wnd.view(), Qt::Key_A); // a letter changes nothing
    EXPECT_EQ(fader.currentPosition(), 21);
    // Right walks from the fader to the switch; the receivers and the constant faders
    // between them in the structure are not on the panel and are skipped.
    QTest::keyClick(&wnd.view(), Qt::Key_Right);
    EXPECT_FALSE(fader.selected);
    EXPECT_TRUE(sw.selected);
    QTest::keyClick(&wnd.view(), Qt::Key_Right); // past the last: the first
    EXPECT_TRUE(fader.selected);
    QTest::keyClick(&wnd.view(), Qt::Key_Left); // before the first: the last
    EXPECT_TRUE(sw.selected);
    const int32_t before = sw.currentPosition();
    QTest::keyClick(&wnd.view(), Qt::Key_Down);
    EXPECT_EQ(sw.currentPosition(), std::max(before - 1, 0));
}

TEST_F(PanelTest, SelectAllAndDeleteTakeOnlyThePanelsControls) {
    addControl(kGroupSource, kSourceFader, kStyleFader, {40, 40});
    addControl(kGroupSource, kSourceButton, kStyleGate, {120, 40});
    const int32_t before = top().childCount();
    TPanelWnd& wnd = openTopPanel();
    EXPECT_TRUE(runInPanel(wnd, kCmdSelectAll));
    EXPECT_TRUE(runInPanel(wnd, kCmdDelete));
    // Two controls went; their receivers and the Audio In and Out stay.
    EXPECT_EQ(top().childCount(), before - 2);
    EXPECT_TRUE(wnd.ctrlViews().empty());
    EXPECT_NE(undoText().find("Delete Control(s)"), std::string::npos) << undoText();
    for (int32_t i = 0; i < top().childCount(); ++i)
        EXPECT_FALSE(top().child(i)->isPanelControl());
}

TEST_F(PanelTest, InsertingFromThePanelPlacesTheControlThereAndTheScopeShows) {
    TPanelWnd& wnd = openTopPanel();
    // A press on the background sets the insert point (snapped to the grid).
    QTest::mouseClick(&wnd.view(), Qt::LeftButton, {}, QPoint(101, 61));
    ASSERT_TRUE(runInPanel(wnd, 1601)); // Knob
    ASSERT_TRUE(runInPanel(wnd, 2840)); // Scope
    const int32_t n = top().childCount();
    KSModul& knob = *top().child(n - 2);
    KSModul& scope = *top().child(n - 1);
    EXPECT_EQ(knob.label, TStr("Knob"));
    EXPECT_EQ(knob.ctrlStyle, kStyleKnob);
    EXPECT_EQ(knob.ensPanelPos.x, 100);
    EXPECT_EQ(knob.ensPanelPos.y, 60);
    EXPECT_EQ(scope.ensPanelPos.x, 116); // the insert point moved on by (16, 16)
    ASSERT_NE(wnd.viewOf(knob), nullptr);
    ASSERT_NE(wnd.viewOf(scope), nullptr);
    EXPECT_TRUE(scope.selected);
    EXPECT_FALSE(knob.selected);
}

TEST_F(PanelTest, SnapshotStoredMovedAndRecalledBringsViewsAndSoundBack) {
    KSModul& fader = addControl(kGroupSource, kSourceFader, kStyleFader, {40, 40});
    TPanelWnd& wnd = openTopPanel();
    KInstr& instr = *top().ownInstr();
    {
        TSnapPrpDlg dlg(instr);
        EXPECT_EQ(dlg.numberField(), 1);
        EXPECT_EQ(dlg.labelField().toStdString(), "Snap 1");
        EXPECT_FALSE(dlg.sheet().ctrler(kFieldSnapOverwrite)->widget()->isEnabled());
        dlg.setFields(0, "Zero");
        EXPECT_FALSE(dlg.store());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], "Snapshot number must be between 1 and 128.");
        EXPECT_FALSE(instr.snapshots[size_t(0)].stored) << "nothing stored";
        dlg.setFields(5, "Five");
        EXPECT_TRUE(dlg.store());
    }
    EXPECT_TRUE(instr.snapshots[4].stored);
    EXPECT_EQ(instr.snapshots[4].name, TStr("Five"));
    EXPECT_NE(undoText().find("Change Snapshot"), std::string::npos) << undoText();
    {
        instr.storeSnapshot(0);
        TSnapPrpDlg dlg(instr);
        EXPECT_EQ(dlg.numberField(), 6) << "after the highest stored";
    }

    const QPoint at = activeCentre(wnd, fader);
    QTest::mousePress(&wnd.view(), Qt::LeftButton, {}, at);
    QTest::mouseMove(&wnd.view(), at - QPoint(0, 30));
    QTest::mouseRelease(&wnd.view(), Qt::LeftButton, {}, at - QPoint(0, 30));
    ASSERT_EQ(fader.currentPosition(), 40);
    wnd.view().grab();
    // Recalled from the control box's list, as a user does.
    app->ctrlBox().update();
    QComboBox* list = app->ctrlBox().snapshotList();
    const int entry = list->findText("5", Qt::MatchStartsWith);
    ASSERT_GE(entry, 0);
    list->activated(entry);
    EXPECT_EQ(fader.currentPosition(), 10);
    EXPECT_FLOAT_EQ(received(), 10.0f);
    // The view has not drawn the recalled position yet; the panel's next look repaints.
    EXPECT_TRUE(wnd.viewOf(fader)->stale());
    wnd.poll();
    wnd.view().grab();
    EXPECT_FALSE(wnd.viewOf(fader)->stale());
}

TEST_F(PanelTest, LearnFromThePanelBindsTheNextControllerWhichThenMovesTheView) {
    KSModul& fader = addControl(kGroupSource, kSourceFader, kStyleFader, {40, 40});
    TPanelWnd& wnd = openTopPanel();
    fader.selected = true;
    ASSERT_TRUE(runInPanel(wnd, kCmdLearn));
    EXPECT_TRUE(app->route(kCmdLearn)->isChecked());
    const auto send = [this](int32_t value) {
        TEngineLock lock;
        app->midi().dispatch(TMidiInOut::packShort(0xB0, 0, 74, value));
    };
    send(100); // a controller learns when it arrives twice
    send(100);
    QTest::qWait(150); // the program's timer finishes the learning and ends it
    EXPECT_FALSE(app->route(kCmdLearn)->isChecked());
    EXPECT_TRUE(fader.midiRemote);
    EXPECT_EQ(fader.midiNumber, 74);
    wnd.view().grab();
    send(20);
    EXPECT_EQ(fader.currentPosition(), 20);
    EXPECT_FLOAT_EQ(received(), 20.0f);
    EXPECT_TRUE(wnd.viewOf(fader)->stale());
    wnd.poll();
    wnd.view().grab();
    EXPECT_FALSE(wnd.viewOf(fader)->stale());
}

// --- The model rules behind the views ----------------------------------------------------

struct StepCase {
    const char* name;
    int32_t group, type, style;
    int32_t low, high;
    float minimum, maximum;
    double step;
    int32_t from, n, expected;
};

const StepCase kStepCases[] = {
    {"quarter steps: Up goes to the first position of the next value", kGroupSource, kSourceFader,
     kStyleFader, 0, 127, 0.0f, 1.0f, 0.25, 0, 1, kFirstOfValue},
    {"Down at the lowest position stays", kGroupSource, kSourceFader, kStyleFader, 10, 100, 0.0f,
     1.0f, 0.0, 10, -1, 10},
    {"Down from below the lowest position goes to it", kGroupSource, kSourceFader, kStyleFader, 10,
     100, 0.0f, 1.0f, 0.0, 3, -10, 10},
    {"Page Up stops at the highest position", kGroupSource, kSourceFader, kStyleFader, 0, 100, 0.0f,
     1.0f, 0.0, 95, 10, 100},
    {"button Up goes on", kGroupSource, kSourceButton, kStyleGate, 0, 127, 0.0f, 1.0f, 0.0, 0, 1,
     64},
    {"button Down goes off", kGroupSource, kSourceButton, kStyleGate, 0, 127, 0.0f, 1.0f, 0.0, 64,
     -1, 0},
    {"one-input switch Up from off goes on", kGroupSwitch, kSwitch1, kStyleSwitch, 0, 127, 0.0f,
     1.0f, 0.0, 1, 1, 0},
    {"one-input switch Up when on stays on", kGroupSwitch, kSwitch1, kStyleSwitch, 0, 127, 0.0f,
     1.0f, 0.0, 0, 1, 0},
    {"three-way switch Page Up stops at its last index", kGroupSwitch, kEventSwitch3, kStyleSwitch,
     0, 127, 0.0f, 1.0f, 0.0, 0, 10, 2},
};

TEST(PanelRules, KeyStepsStopWithinTheControlsPositions) {
    KEnsemble ens;
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(c.name);
        KSModul* m = nullptr;
        {
            KChangeBracket bracket(&ens);
            m = ens.top()->createChild(c.group, c.type);
            m->ctrlStyle = c.style;
            if (!m->isSwitch()) m->setRange(c.low, c.high, c.minimum, c.maximum, c.step);
        }
        if (m->isSwitch())
            m->setSwitchPosition(c.from);
        else
            m->storePosition(c.from);
        const int32_t got = steppedPosition(*m, c.n);
        if (c.expected == kFirstOfValue) {
            EXPECT_NE(m->valueAt(got), m->valueAt(c.from));
            EXPECT_EQ(m->valueAt(got - 1), m->valueAt(c.from));
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

struct FrameCase {
    const char* name;
    int32_t low, high;
    double step;
    int32_t position, frame;
};

const FrameCase kFrameCases[] = {
    {"full range shows its position", 0, 127, 0.0, 64, 64},
    {"32 to 96 at 64", 32, 96, 0.0, 64, 63},
    {"a stepped fader shows the first position of its value", 0, 127, 0.25, 40, kFirstOfValue},
    {"below the lowest position: the first frame, never a negative one", 10, 100, 0.0, 0, 0},
    {"lowest and highest equal", 10, 10, 0.0, 10, 0},
};

TEST(PanelRules, FaderFrameFromPositionRangeAndSteps) {
    KEnsemble ens;
    for (const FrameCase& c : kFrameCases) {
        SCOPED_TRACE(c.name);
        KSModul* m = nullptr;
        {
            KChangeBracket bracket(&ens);
            m = ens.top()->createChild(kGroupSource, kSourceFader);
            m->setRange(c.low, c.high, 0.0f, 1.0f, c.step);
        }
        m->storePosition(c.position);
        int32_t frame = c.frame;
        if (frame == kFirstOfValue) {
            frame = c.position;
            while (m->valueAt(frame - 1) == m->valueAt(c.position))
                --frame;
            ASSERT_LT(frame, c.position) << "the case needs a stepped value";
        }
        EXPECT_EQ(faderFrame(*m), frame);
    }
}

TEST(PanelRules, WhichControlsEachPanelShows) {
    KEnsemble ens;
    KSModul *macro, *inMacro, *instr, *inInstr, *onTop;
    {
        KChangeBracket bracket(&ens);
        KSModul& top = *ens.top();
        onTop = top.createChild(kGroupSource, kSourceFader);
        macro = top.createChild(4, 0);
        inMacro = macro->createChild(kGroupSource, kSourceFader);
        instr = top.createChild(9, 0);
        inInstr = instr->createChild(kGroupSource, kSourceFader);
    }
    for (KSModul* m : {onTop, macro, inMacro, instr, inInstr})
        m->flags &= ~(kModShowInInstr | kModShowInEnsemble);
    onTop->flags |= kModShowInEnsemble;
    inMacro->flags |= kModShowInInstr | kModShowInEnsemble;
    macro->flags |= kModShowInInstr;
    instr->flags |= kModShowInEnsemble;
    inInstr->flags |= kModShowInEnsemble | kModShowInInstr;
    using V = std::vector<KSModul*>;
    // The top's own panel is the ensemble panel: everything flagged for it, at any depth.
    EXPECT_EQ(panelModules(*ens.top(), true), (V{onTop, inMacro, instr, inInstr}));
    // An instrument's panel goes through macros but not into nested instruments.
    EXPECT_EQ(panelModules(*ens.top(), false), (V{macro, inMacro}));
    EXPECT_EQ(panelModules(*instr, false), (V{inInstr}));
}

} // namespace
