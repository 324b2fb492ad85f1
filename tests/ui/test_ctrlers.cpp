// Property controls: filling, reading, validation messages, changed flags.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "appfixture.h"
#include "sky/ctrlers.h"

namespace {

class CtrlerTest : public ::testing::Test {
  protected:
    void SetUp() override { previous = setMessageBox(&messages); }
    void TearDown() override { setMessageBox(previous); }
    CapturedMessages messages;
    IMessageBox* previous = nullptr;
};

TEST_F(CtrlerTest, NumbersAreFilledValidatedAndReportedChanged) {
    DDlg dlg("Properties");
    auto* voices = dlg.add(std::make_unique<TCtrlerCnt>(new QLineEdit, 100, "Voices", 6, 1, 64));
    auto* any = dlg.add(std::make_unique<TCtrlerCnt>(new QLineEdit, 101, "Offset", 0));
    auto* tune =
        dlg.add(std::make_unique<TCtrlerReal>(new QLineEdit, 102, "Tune", 0.25f, -24.0f, 24.0f));
    auto* mono = dlg.add(std::make_unique<TCtrlerBoolean>(new QCheckBox, 103, false));
    dlg.fillAll();
    auto* voiceEdit = static_cast<QLineEdit*>(voices->widget());
    EXPECT_EQ(voiceEdit->text(), "6");
    EXPECT_EQ(static_cast<QLineEdit*>(tune->widget())->text(), "0.25");

    ASSERT_TRUE(dlg.validate());
    EXPECT_TRUE(dlg.changedCtrlers().empty());

    voiceEdit->setText("65");
    static_cast<QLineEdit*>(any->widget())->setText("-2000000000"); // no limits: accepted
    EXPECT_FALSE(dlg.validate());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Value of Voices has to be between 1 and 64.");

    voiceEdit->setText("8");
    static_cast<QLineEdit*>(tune->widget())->setText("30");
    EXPECT_FALSE(dlg.validate());
    EXPECT_EQ(messages.shown.back(), "Value of Tune has to be between -24 and 24.");

    static_cast<QLineEdit*>(tune->widget())->setText("x");
    EXPECT_FALSE(dlg.validate()); // not a number

    static_cast<QLineEdit*>(tune->widget())->setText("0.25");
    static_cast<QCheckBox*>(mono->widget())->setChecked(true);
    ASSERT_TRUE(dlg.validate());
    const std::vector<TCtrler*> changed = dlg.changedCtrlers();
    ASSERT_EQ(changed.size(), 3u); // voices, offset and the check box; not the tune
    EXPECT_EQ(changed[0]->id, 100);
    EXPECT_EQ(voices->value, 8);
    EXPECT_EQ(any->value, -2000000000);
    EXPECT_EQ(changed[2]->id, 103);
}

TEST_F(CtrlerTest, ListsGiveTheChosenIndex) {
    DDlg dlg("List");
    auto* combo = new QComboBox;
    combo->addItems({"a", "b", "c"});
    auto* menu = dlg.add(std::make_unique<TCtrlerList>(combo, 7, 1));
    dlg.fillAll();
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->setCurrentIndex(2);
    ASSERT_TRUE(dlg.validate());
    EXPECT_EQ(menu->value, 2);
    EXPECT_TRUE(menu->changed());
    menu->setEnabled(false);
    EXPECT_FALSE(combo->isEnabled());
}

} // namespace
