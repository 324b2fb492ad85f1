// Property dialogs of modules, instruments and ports: every module type opens its
// dialog, OK applies what changed as one undo step, undo brings the old values back,
// and refused values change nothing.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include "appfixture.h"
#include "mod/modtype.h"
#include "mod/structtypes.h"
#include "mod/typenumbers.h"
#include "sky/menus.h"
#include "sky/qtext.h"
#include "vornak/instrprp.h"
#include "vornak/modprp.h"
#include "vornak/portprp.h"
#include "vornak/prpfields.h"

namespace {

class PropertiesTest : public AppTest {
  protected:
    // Creates a child of the top structure inside a change bracket that lasts until the function
    // returns. A failed creation is reported with its group and type, for example "1.12".
    KSModul& insert(int32_t group, int32_t type) {
        KChangeBracket bracket(&app->ensemble());
        KSModul* m = top().createChild(group, type);
        EXPECT_NE(m, nullptr) << group << "." << type;
        return *m;
    }
    // Writes into whichever editor kind the field uses, a one-line or a multi-line one. A field of
    // any other widget kind is left untouched.
    static void setText(const TPrpSheet& s, int32_t id, const QString& text) {
        QWidget* w = s.ctrler(id)->widget();
        if (auto* line = qobject_cast<QLineEdit*>(w)) line->setText(text);
        if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) lines->setPlainText(text);
    }
    // Flips the field's check box, so the test works whatever state the dialog opened with.
    static void toggle(const TPrpSheet& s, int32_t id) {
        auto* box = qobject_cast<QCheckBox*>(s.ctrler(id)->widget());
        box->setChecked(!box->isChecked());
    }
    KUndoList& undo() { return app->ensemble().undo(); }
    // Counts the entries in the ensemble's undo list. Tests compare this count before and after an
    // accept to see whether a step was recorded.
    int32_t undoSteps() { return static_cast<int32_t>(undo().entries().count()); }
};

// Every type: the dialog of its table opens with the module's label; a new label, a
// flipped check box and a new number apply; undo restores all three.
TEST_F(PropertiesTest, EveryModuleTypeAppliesItsChangesAndUndoRestoresThem) {
    int32_t count = 0;
    const KModTypeEntry* entries = modTypeEntries(&count);
    ASSERT_GT(count, 100);
    // Each iteration deletes its module again, so every inserted module takes this same position.
    // The restored values after undo are read from the child at this position.
    const int32_t index = top().childCount();
    for (int32_t i = 0; i < count; ++i) {
        const KModTypeEntry& e = entries[i];
        if (e.group == 9 || e.group == 5 || e.group == 6) continue; // own tests below
        SCOPED_TRACE(testing::Message() << e.group << "." << e.type << " " << e.record->name);
        KSModul& m = insert(e.group, e.type);
        const TStr oldLabel = m.label;
        const bool oldMuted = m.isMuted();
        const float oldMin = m.minValue;
        // The step count is taken after marking saved, so the check below compares against this
        // point and not against the insertion.
        undo().markSaved();
        const int32_t stepsBefore = undoSteps();
        {
            // The dialog lives in this block, so it is destroyed before the steps are counted and
            // undone.
            TModPrp prp(m);
            TPrpSheet& s = prp.sheet();
            EXPECT_EQ(s.windowTitle(), qs(oldLabel) + " - Properties");
            EXPECT_TRUE(s.has(kFieldInfo));
            // Not every type's dialog has the label, mute and minimum fields. Only the fields
            // present are edited and checked.
            const bool hasLabel = s.has(kFieldLabel);
            const bool hasMute = s.has(kFieldMute);
            const bool hasMin = s.has(kFieldMin);
            if (hasLabel) setText(s, kFieldLabel, "Renamed");
            if (hasMute) toggle(s, kFieldMute);
            if (hasMin) setText(s, kFieldMin, "-0.25");
            s.show();
            // A refused value keeps the sheet open. The assertion then prints the last message
            // shown, or nothing if none was shown.
            s.accept();
            ASSERT_FALSE(s.isVisible()) << (messages.shown.empty() ? "" : messages.shown.back());
            if (hasLabel) {
                EXPECT_EQ(m.label, "Renamed");
            }
            if (hasMute) {
                EXPECT_NE(m.isMuted(), oldMuted);
            }
            if (hasMin) {
                EXPECT_EQ(m.minValue, -0.25f);
            }
            if (e.group == 1 && e.type == 0) {
                // For this type the text typed into the minimum field replaces the label typed
                // above.
                EXPECT_EQ(m.label, "-0.25"); // a constant is named by its value
            }
        }
        // Label, mute and minimum all changed in one accept, and they must form a single entry, so
        // one undo below restores all three.
        EXPECT_EQ(undoSteps(), stepsBefore + 1) << "one step for all the changes";
        undo().undo();
        KSModul& back = *top().child(index);
        EXPECT_EQ(back.label, oldLabel);
        EXPECT_EQ(back.isMuted(), oldMuted);
        EXPECT_EQ(back.minValue, oldMin);
        // Deleting the module inside a bracket brings the child count back to the start value, so
        // the next type is inserted at the same position.
        KChangeBracket bracket(&app->ensemble());
        top().deleteChild(&back);
    }
    // No type's dialog may raise a message on these edits.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PropertiesTest, NothingChangedRecordsNothingAndALabelAloneLeavesTheRange) {
    KSModul& fader = insert(kGroupSource, 1);
    // The range uses non-default float bounds and a resolution of 0.5, so a later accept that
    // rewrote them from the dialog's text would show up in the checks below.
    fader.setRange(0, 127, -12.0f, 12.0f, 0.5);
    undo().markSaved();
    {
        TModPrp prp(fader);
        EXPECT_EQ(prp.dialog(), kDlgFader);
        prp.sheet().show();
        // Nothing was edited, so the accept must leave the undo list empty and the ensemble still
        // saved.
        prp.sheet().accept();
    }
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_TRUE(app->ensemble().saved());

    TModPrp prp(fader);
    setText(prp.sheet(), kFieldLabel, "Cutoff");
    prp.sheet().show();
    prp.sheet().accept();
    // Only the label changed. The minimum, maximum and resolution must keep the exact values that
    // setRange gave them.
    EXPECT_EQ(fader.label, "Cutoff");
    EXPECT_EQ(fader.minValue, -12.0f);
    EXPECT_EQ(fader.maxValue, 12.0f);
    EXPECT_EQ(fader.resolution, 0.5);
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(qs(undo().undoText()).contains("Change Properties"), true);
}

TEST_F(PropertiesTest, ValuesOutOfRangeAreRefusedAndChangeNothing) {
    struct Case {
        int32_t group, type;
        int32_t field;
        const char* text;
        const char* message; // null: accepted
    };
    // Each case types one text into one field of a fresh module. A message means the accept is
    // refused. Limits can depend on other fields: Lower Limit may go up to 126, one below the
    // Upper Limit's maximum of 127.
    const Case cases[] = {
        {1, 12, kFieldUpperLimit, "0", "Value of Upper Limit has to be between 1 and 127."},
        {1, 12, kFieldUpperLimit, "100", nullptr},
        {1, 12, kFieldLowerLimit, "127", "Value of Lower Limit has to be between 0 and 126."},
        {1, 1, kFieldNumber, "128", "Value of Controller/Note No. has to be between 0 and 127."},
        {0, kBasicScope, kFieldPixelX, "29", "Value of Pixel in X has to be between 30 and 400."},
        {0, kBasicStaticDelay, kFieldMax, "-5",
         "Value of Max Delay [ms] has to be between 0 and infinity."},
        {0, kBasicStaticDelay, kFieldMax, "1e30", "Memory is low. Cannot finish operation!"},
        {0, kBasicStaticDelay, kFieldMax, "250", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "." << c.type << " " << c.text);
        KSModul& m = insert(c.group, c.type);
        undo().markSaved();
        const int32_t high = m.highPos, low = m.lowPos, number = m.midiNumber;
        const float max = m.maxValue;
        // Messages are cleared per case so the count below belongs to this accept only.
        messages.shown.clear();
        TModPrp prp(m);
        setText(prp.sheet(), c.field, c.text);
        prp.sheet().show();
        prp.sheet().accept();
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0], c.message);
            // A refused accept keeps the dialog open. These checks expect the undo list to be
            // empty after markSaved, with every compared field unchanged.
            EXPECT_TRUE(prp.sheet().isVisible());
            EXPECT_EQ(undoSteps(), 0);
            EXPECT_EQ(m.highPos, high);
            EXPECT_EQ(m.lowPos, low);
            EXPECT_EQ(m.midiNumber, number);
            EXPECT_EQ(m.maxValue, max);
        } else {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_FALSE(prp.sheet().isVisible());
            EXPECT_EQ(undoSteps(), 1);
            // Opened again, the dialog shows the value taken.
            TModPrp again(m);
            EXPECT_EQ(qobject_cast<QLineEdit*>(again.sheet().ctrler(c.field)->widget())->text(),
                      c.text);
        }
        // A refused dialog is still visible, so it is hidden before the next case.
        prp.sheet().hide();
    }
}

TEST_F(PropertiesTest, SyncValuesShowAsNoteValuesAndPanelFieldsApply) {
    KSModul& sync = insert(kGroupSource, kSourceSync);
    sync.syncPeriod = 12;
    // A pulse of 5 matches no note value, so the duration box opens with no selection (index -1).
    sync.syncPulse = 5; // no note value
    TModPrp prp(sync);
    auto* rate = qobject_cast<QComboBox*>(prp.sheet().ctrler(kFieldSyncRate)->widget());
    auto* duration = qobject_cast<QComboBox*>(prp.sheet().ctrler(kFieldSyncDuration)->widget());
    EXPECT_EQ(rate->currentText(), "1/8");
    EXPECT_EQ(duration->currentIndex(), -1);
    rate->setCurrentText("1/4T");
    prp.sheet().show();
    prp.sheet().accept();
    // A period of 12 was shown as "1/8". Choosing "1/4T" stores 16, and the untouched duration box
    // leaves the pulse at 5.
    EXPECT_EQ(sync.syncPeriod, 16);
    EXPECT_EQ(sync.syncPulse, 5);

    KSModul& fader = insert(kGroupSource, 1);
    TModPrp faderPrp(fader);
    const TPrpSheet& s = faderPrp.sheet();
    // The second radio button of the style switch is the one that the check below expects to store
    // kStyleKnob.
    s.find<TCtrlerSwitch>(kFieldFaderStyle)->widget()->findChildren<QRadioButton*>()[1]->click();
    toggle(s, kFieldLabelShown);
    toggle(s, kFieldRemote);
    toggle(s, kFieldSoftTakeover);
    toggle(s, kFieldSnapIsolate);
    setText(s, kFieldNumber, "74");
    faderPrp.sheet().show();
    faderPrp.sheet().accept();
    EXPECT_EQ(fader.ctrlStyle, kStyleKnob);
    // Toggling the shown-label box from its initial state must set the hidden-label flag. The flag
    // therefore stores the opposite of the box.
    EXPECT_TRUE(fader.flags & kModLabelHidden);
    EXPECT_TRUE(fader.midiRemote);
    EXPECT_EQ(fader.midiNumber, 74);
    EXPECT_NE(fader.snapshotFlag, 0);
    // Soft takeover is kept as a bit in paramD rather than in a field of its own.
    EXPECT_TRUE(fader.paramD & kBindingSoftTakeover);
}

TEST_F(PropertiesTest, InstrumentFieldsApplyWithinTheirLimits) {
    KSModul& instr = insert(9, 0);
    ASSERT_TRUE(instr.isInstrument());
    struct Case {
        const char* spread;
        float stored;
    };
    // The cases expect clamping, not refusal: 40 is stored as 32, -1 as 0, and 0.5 is kept as it
    // is.
    for (const Case& c : {Case{"40", 32.0f}, Case{"-1", 0.0f}, Case{"0.5", 0.5f}}) {
        TInstrPrp prp(instr);
        setText(prp.sheet(), kInstrSpread, c.spread);
        prp.sheet().show();
        prp.sheet().accept();
        EXPECT_EQ(instr.ownInstr()->unisonSpread, c.stored) << c.spread;
    }
    TInstrPrp prp(instr);
    EXPECT_EQ(prp.sheet().windowTitle(), qs(instr.label) + " - Properties");
    setText(prp.sheet(), kInstrLabel, "Bass");
    setText(prp.sheet(), kInstrVoices, "3");
    setText(prp.sheet(), kInstrChannel, "17");
    prp.sheet().show();
    prp.sheet().accept();
    // Channel 17 is refused, so the dialog stays open with the label and voices still typed in.
    // The second accept applies them together with channel 5.
    EXPECT_EQ(messages.shown.back(), "Value of MIDI Channel has to be between 1 and 16.");
    setText(prp.sheet(), kInstrChannel, "5");
    prp.sheet().accept();
    EXPECT_EQ(instr.label, "Bass");
    EXPECT_EQ(instr.ownInstr()->voices(), 3);
    // The entered channel 5 is expected to be stored as 4, one lower than shown.
    EXPECT_EQ(instr.ownInstr()->midiChannel(), 4);

    TInstrInfo info(instr);
    setText(info.sheet(), 3620, "A deep bass.");
    info.sheet().show();
    info.sheet().accept();
    EXPECT_EQ(instr.desc, "A deep bass.");
}

TEST_F(PropertiesTest, AContainerPortRenamesItsTerminal) {
    KSModul& macro = insert(kGroupMacro, 0);
    KSModul* terminal = nullptr;
    {
        KChangeBracket bracket(&app->ensemble());
        terminal = macro.createChild(kGroupInTerminal, 0);
    }
    ASSERT_NE(terminal, nullptr);
    ASSERT_EQ(macro.inCount(), 1);
    TPortPrp prp(macro.in(0), nullptr);
    // The label of a container's port is editable. Renaming it must also rename the terminal
    // module inside the container.
    EXPECT_TRUE(prp.sheet().ctrler(kPortLabel)->isEnabled());
    setText(prp.sheet(), kPortLabel, "Cutoff In");
    prp.sheet().show();
    prp.sheet().accept();
    EXPECT_EQ(macro.in(0)->label, "Cutoff In");
    EXPECT_EQ(terminal->label, "Cutoff In");

    KSModul& amp = insert(0, 1);
    TPortPrp fixed(amp.in(0), nullptr);
    // A port that belongs to a module type has its label field disabled.
    EXPECT_FALSE(fixed.sheet().ctrler(kPortLabel)->isEnabled()) << "a type's port keeps its name";
}

// The structure window's Properties: the module menu's default item opens the dialog.
TEST_F(PropertiesTest, TheModuleMenuOpensThePropertiesAsItsDefaultItem) {
    KSModul& m = insert(0, 1);
    // The window is rebuilt so the new module has a view that the menu can be built for.
    topWindow().rebuild();
    std::unique_ptr<QMenu> menu = topWindow().moduleMenu(viewOf(m));
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(commandIdOf(menu->defaultAction()), 4000);
    // The dialog opened by the menu runs modal, so the edit is queued to run from inside its event
    // loop. It finds the sheet as the active modal widget and accepts it, which lets trigger()
    // below return.
    QTimer::singleShot(0, [] {
        auto* sheet = dynamic_cast<TPrpSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        setText(*sheet, kFieldLabel, "Gain");
        sheet->accept();
    });
    menu->defaultAction()->trigger();
    EXPECT_EQ(m.label, "Gain");
}

} // namespace
