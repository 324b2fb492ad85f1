// Dialogs built from field tables: every control kind, validation, changed flags,
// pages applied in order, and the labelled slider of the sample pages.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "appfixture.h"
#include "sky/dlgdesc.h"
#include "sky/pictures.h"

namespace {

// Field ids start at 1 and are listed in a different order from the table below. The changed list
// checked later shows that reporting follows the table, not the ids: kColour comes before kWidth
// there, although its id is larger. 999 is not among them, so it serves as a field the dialog
// lacks.
enum : int32_t {
    kName = 1,
    kInfo,
    kNote,
    kVoices,
    kOffset,
    kTune,
    kLevel,
    kMono,
    kStyle,
    kSource,
    kRate,
    kWidth,
    kSteps,
    kColour,
    kLoad,
    kIcon,
    kLine,
    kChannel,
};

// One field of each kind, on two pages, the second with two groups.
const DField kEveryKind[] = {
    {.id = kName, .kind = DKind::Edit, .label = "Label", .page = "General"},
    {.id = kInfo, .kind = DKind::Lines, .label = "Info"},
    {.id = kNote, .kind = DKind::Text, .label = "Changes apply on OK."},
    {.id = kVoices, .kind = DKind::Cnt, .label = "Voices", .low = 1, .high = 64},
    {.id = kOffset, .kind = DKind::Cnt, .label = "Offset"},
    {.id = kTune, .kind = DKind::Real, .label = "Tune", .low = -24, .high = 24},
    {.id = kLevel, .kind = DKind::Value, .label = "Level"},
    {.id = kMono, .kind = DKind::Boolean, .label = "Mono"},
    {.id = kLine, .kind = DKind::Separator},
    {.id = kIcon, .kind = DKind::Bmp, .picture = kPicKnob},
    {.id = kStyle,
     .kind = DKind::Switch,
     .label = "Style",
     .page = "Panel",
     .group = "Look",
     .choices = {"Fader", "Knob"}},
    {.id = kSource, .kind = DKind::List, .label = "Source", .choices = {"Controller", "Note"}},
    {.id = kRate, .kind = DKind::Menu, .label = "Rate", .choices = {"1/4", "1/8", "1/16"}},
    {.id = kColour, .kind = DKind::Color, .label = "Colour"},
    {.id = kWidth,
     .kind = DKind::Slider,
     .label = "Width",
     .group = "Size",
     .low = 30,
     .high = 400},
    {.id = kSteps, .kind = DKind::UpDown, .label = "Steps", .low = 1, .high = 16},
    {.id = kChannel, .kind = DKind::Cnt, .label = "MIDI Channel", .low = 1, .high = 16},
    {.id = kLoad, .kind = DKind::Button, .label = "Load"},
};

// Runs without the application fixture: only message boxes are captured. TearDown puts the
// previous box back and clears the colour chooser, so a canned colour from one test cannot answer
// a colour button in the next.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { previous = setMessageBox(&messages); }
    void TearDown() override {
        setMessageBox(previous);
        TCtrlerColor::setChooser({});
    }
    // qobject_cast gives null when the control's widget is not of type W, so asking for the wrong
    // widget kind shows up as a null pointer.
    template <class W> static W* widgetOf(const TPrpSheet& s, int32_t id) {
        return qobject_cast<W*>(s.ctrler(id)->widget());
    }
    static QLineEdit* edit(const TPrpSheet& s, int32_t id) { return widgetOf<QLineEdit>(s, id); }
    CapturedMessages messages;
    IMessageBox* previous = nullptr;
};

// Walks one sheet through its whole life. It is built from the table, filled with setInitial,
// validated untouched (nothing reported changed), edited through its widgets as a user would,
// validated again, and read back with valueOf.
TEST_F(DialogTest, EveryKindIsBuiltFilledReadAndReportedChanged) {
    auto sheet = buildDialog("Osc - Properties", kEveryKind);
    ASSERT_EQ(sheet->pageCount(), 2);
    EXPECT_EQ(sheet->page(0)->title, "General");
    EXPECT_EQ(sheet->windowTitle(), "Osc - Properties");
    EXPECT_TRUE(sheet->findChild<QTabBar*>()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->find<TCtrlerValue>(kLevel));
    EXPECT_TRUE(sheet->find<TCtrlerBmp>(kIcon));
    EXPECT_TRUE(sheet->find<TCtrlerSeparator>(kLine));
    EXPECT_EQ(widgetOf<QLabel>(*sheet, kNote)->text(), "Changes apply on OK.");
    EXPECT_FALSE(widgetOf<QLabel>(*sheet, kIcon)->pixmap().isNull());

    sheet->setInitial(kName, QString("Osc"));
    sheet->setInitial(kInfo, QString("two\nlines"));
    sheet->setInitial(kVoices, int32_t{6});
    sheet->setInitial(kTune, 0.25f);
    sheet->setInitial(kLevel, 12345.0f); // shown ">>": left alone it keeps its value
    sheet->setInitial(kMono, true);
    sheet->setInitial(kStyle, int32_t{1});
    sheet->setInitial(kRate, int32_t{-1}); // a stored value that is no entry: none chosen
    sheet->setInitial(kWidth, int32_t{120});
    sheet->setInitial(kSteps, int32_t{4});
    sheet->setInitial(kColour, QColor(255, 0, 0));
    sheet->setInitial(kChannel, int32_t{1});
    sheet->setInitial(999, int32_t{5});                // a field this dialog lacks: ignored
    sheet->setInitial(kVoices, QString("wrong type")); // ignored too

    EXPECT_EQ(edit(*sheet, kName)->text(), "Osc");
    EXPECT_EQ(widgetOf<QPlainTextEdit>(*sheet, kInfo)->toPlainText(), "two\nlines");
    EXPECT_EQ(edit(*sheet, kVoices)->text(), "6");
    EXPECT_EQ(edit(*sheet, kTune)->text(), "0.25");
    EXPECT_EQ(edit(*sheet, kLevel)->text(), ">>");
    EXPECT_TRUE(widgetOf<QCheckBox>(*sheet, kMono)->isChecked());
    const QList<QRadioButton*> styles =
        sheet->ctrler(kStyle)->widget()->findChildren<QRadioButton*>();
    ASSERT_EQ(styles.size(), 2);
    EXPECT_TRUE(styles[1]->isChecked());
    EXPECT_EQ(widgetOf<QComboBox>(*sheet, kRate)->currentIndex(), -1);
    EXPECT_EQ(widgetOf<QSlider>(*sheet, kWidth)->value(), 120);
    EXPECT_EQ(widgetOf<QSpinBox>(*sheet, kSteps)->value(), 4);

    // Validating with nothing touched must pass, and the level that was shown as ">>" must come
    // back as its stored 12345.
    ASSERT_TRUE(sheet->validate()) << messages.shown.back();
    EXPECT_TRUE(sheet->changedCtrlers().empty()) << "nothing touched, nothing changed";
    EXPECT_EQ(sheet->valueOf<float>(kLevel), 12345.0f);

    // The colour button asks this chooser instead of opening a real colour dialog; here it always
    // answers blue.
    TCtrlerColor::setChooser([](const QColor&, QWidget*) { return QColor(0, 0, 255); });
    bool loaded = false;
    sheet->onClick(kLoad, [&] { loaded = true; });
    edit(*sheet, kName)->setText("Osc 2");
    widgetOf<QPlainTextEdit>(*sheet, kInfo)->setPlainText("one line");
    edit(*sheet, kOffset)->setText("-2000000000"); // no limits: any number
    edit(*sheet, kLevel)->setText("-3.5");
    widgetOf<QCheckBox>(*sheet, kMono)->setChecked(false);
    styles[0]->click();
    widgetOf<QListWidget>(*sheet, kSource)->setCurrentRow(1);
    widgetOf<QComboBox>(*sheet, kRate)->setCurrentIndex(2);
    widgetOf<QPushButton>(*sheet, kColour)->click();
    widgetOf<QSlider>(*sheet, kWidth)->setValue(400);
    widgetOf<QSpinBox>(*sheet, kSteps)->setValue(99); // spin buttons keep to their range
    widgetOf<QPushButton>(*sheet, kLoad)->click();
    EXPECT_TRUE(loaded);

    ASSERT_TRUE(sheet->validate());
    EXPECT_EQ(sheet->valueOf<QString>(kName), "Osc 2");
    EXPECT_EQ(sheet->valueOf<QString>(kInfo), "one line");
    EXPECT_EQ(sheet->valueOf<int32_t>(kOffset), -2000000000);
    EXPECT_EQ(sheet->valueOf<float>(kLevel), -3.5f);
    EXPECT_FALSE(sheet->valueOf<bool>(kMono));
    EXPECT_EQ(sheet->valueOf<int32_t>(kStyle), 0);
    EXPECT_EQ(sheet->valueOf<int32_t>(kSource), 1);
    EXPECT_EQ(sheet->valueOf<int32_t>(kRate), 2);
    EXPECT_EQ(sheet->valueOf<QColor>(kColour), QColor(0, 0, 255));
    EXPECT_EQ(sheet->valueOf<int32_t>(kWidth), 400);
    // 99 was typed into a spin box whose range is 1 to 16, so the box holds and reports 16.
    EXPECT_EQ(sheet->valueOf<int32_t>(kSteps), 16);
    // kVoices got a second setInitial with a string, which was ignored, and kTune was never
    // edited. Neither counts as changed.
    EXPECT_FALSE(sheet->changed(kVoices));
    EXPECT_FALSE(sheet->changed(kTune));
    std::vector<int32_t> changed;
    for (const TCtrler* c : sheet->changedCtrlers())
        changed.push_back(c->id);
    // Table order, so kColour sits between kRate and kWidth. The unedited fields are missing:
    // kVoices, kTune and kChannel. So are the fields that hold no value: kNote, kLine, kIcon and
    // the Load button.
    EXPECT_EQ(changed, (std::vector<int32_t>{kName, kInfo, kOffset, kLevel, kMono, kStyle, kSource,
                                             kRate, kColour, kWidth, kSteps}));

    // An invalid QColor stands for a cancelled chooser, and the button keeps the colour it had.
    TCtrlerColor::setChooser([](const QColor&, QWidget*) { return QColor(); }); // cancelled
    widgetOf<QPushButton>(*sheet, kColour)->click();
    EXPECT_EQ(sheet->valueOf<QColor>(kColour), QColor(0, 0, 255));
}

// Each case types one text into one numeric field of a shown sheet and presses OK. An invalid text
// must show exactly one range message, leave the sheet open and apply no page. A valid one must
// close the sheet and apply page 0 once.
TEST_F(DialogTest, TheFirstInvalidNumberIsReportedAndKeepsTheSheetOpen) {
    struct Case {
        int32_t id;
        const char* text;
        const char* message; // null: valid
    };
    const Case cases[] = {
        {kVoices, "65", "Value of Voices has to be between 1 and 64."},
        {kVoices, "0", "Value of Voices has to be between 1 and 64."},
        {kVoices, "64", nullptr},
        {kVoices, "1", nullptr},
        {kVoices, "six", "Value of Voices has to be between 1 and 64."},
        {kTune, "24.5", "Value of Tune has to be between -24 and 24."},
        {kTune, "-24", nullptr},
        {kTune, "1e3x", "Value of Tune has to be between -24 and 24."},
        {kOffset, "", "Value of Offset has to be between -infinity and infinity."},
        {kLevel, "nan", "Value of Level has to be between -infinity and infinity."},
        {kChannel, "17", "Value of MIDI Channel has to be between 1 and 16."},
    };
    // A fresh sheet per case, so text typed in an earlier case cannot make a later one fail.
    for (const Case& c : cases) {
        auto sheet = buildDialog("Check", kEveryKind);
        int applied = 0;
        // Counts calls, to prove that validation runs before any page is applied.
        sheet->page(0)->apply = [&] { ++applied; };
        sheet->show();
        edit(*sheet, c.id)->setText(c.text);
        messages.shown.clear();
        sheet->accept();
        // kChannel comes after kStyle in the table, and kStyle opened the "Panel" page. So
        // kChannel lives on page 1, and the checks below expect that page in front. The other ids
        // come before kStyle and sit on page 0.
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << c.text;
            EXPECT_EQ(messages.shown[0], c.message);
            EXPECT_TRUE(sheet->isVisible()) << c.text;
            EXPECT_EQ(applied, 0);
            // The invalid field's page is in front.
            EXPECT_EQ(sheet->currentPage(), c.id == kChannel ? sheet->page(1) : sheet->page(0));
        } else {
            EXPECT_TRUE(messages.shown.empty()) << c.text;
            EXPECT_FALSE(sheet->isVisible()) << c.text;
            EXPECT_EQ(applied, 1);
        }
    }
}

// The apply callbacks are set in reverse order, yet they must run page 0 first, then page 1.
TEST_F(DialogTest, PagesApplyInOrderAndARefusedApplyKeepsTheSheetOpen) {
    auto sheet = buildDialog("Order", kEveryKind);
    std::vector<int> order;
    sheet->page(1)->apply = [&] { order.push_back(1); };
    sheet->page(0)->apply = [&] { order.push_back(0); };
    sheet->show();
    sheet->accept();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);

    // Static, so that the capture-less lambda below can name it. An error raised inside a page's
    // apply must turn into exactly one message, and the sheet must stay open.
    static TParamStr refused("Sorry - map cannot hold more than 128 samples");
    auto again = buildDialog("Refused", kEveryKind);
    again->page(1)->apply = [] { raiseError(refused); };
    again->show();
    again->accept();
    EXPECT_TRUE(again->isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Sorry - map cannot hold more than 128 samples");
}

// With a single page the tab bar exists but stays hidden. DButtons::Done leaves "Done" as the only
// push button, with no OK or Cancel.
TEST_F(DialogTest, OnePageHasNoTabsAndDoneReplacesOkAndCancel) {
    const DField fields[] = {{.id = 1, .kind = DKind::Edit, .label = "Label"}};
    auto sheet = buildDialog("Map", fields, TPrpSheet::DButtons::Done);
    EXPECT_EQ(sheet->pageCount(), 1);
    EXPECT_FALSE(sheet->findChild<QTabBar*>()->isVisibleTo(sheet.get()));
    QStringList buttons;
    for (const QPushButton* b : sheet->findChildren<QPushButton*>())
        buttons << b->text();
    EXPECT_EQ(buttons, QStringList{"Done"});
}

// Three things are checked. First, the slider's text: prefix, value and note name (60 gives C3, 61
// gives C#3, 0 gives C-2). Second, the arrows stop at the range ends. Third, onChange fires only
// for user actions. Trace: ">" at 60 reports 61. setValue(127) reports nothing. ">" at 127 stays
// put. Moving the slider widget to 0 reports 0. "<" at 0 stays put. That leaves told as {61, 0}.
TEST(SliderParam, ShowsItsTextStepsWithinItsRangeAndReportsOnlyUserChanges) {
    TSliderParam key(3502, {.prefix = "Left Split: ", .low = 0, .high = 127, .noteName = true}, 60);
    key.fill();
    EXPECT_EQ(key.text(), "Left Split: 60 (C3)");
    std::vector<int32_t> told;
    key.onChange = [&](int32_t v) { told.push_back(v); };
    const QList<QPushButton*> arrows = key.widget()->findChildren<QPushButton*>();
    ASSERT_EQ(arrows.size(), 2);
    arrows[1]->click(); // ">"
    EXPECT_EQ(key.text(), "Left Split: 61 (C#3)");
    key.setValue(127);  // from the program: no action
    arrows[1]->click(); // at the top: stays
    key.slider()->setValue(0);
    arrows[0]->click(); // "<" at the bottom: stays
    EXPECT_EQ(told, (std::vector<int32_t>{61, 0}));
    EXPECT_EQ(key.value, 0);
    EXPECT_EQ(key.text(), "Left Split: 0 (C-2)");

    // -250 lies below the low end of -100, so setValue clamps it and the text shows -100 with the
    // suffix.
    TSliderParam detune(3500, {.prefix = "Detune: ", .suffix = " Cent", .low = -100, .high = 100});
    detune.setValue(-250);
    EXPECT_EQ(detune.text(), "Detune: -100 Cent");
}

} // namespace
