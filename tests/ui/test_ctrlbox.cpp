// The control box: levels and usage of a playing ensemble, "Off" while audio is stopped,
// and the instrument toolbar's fields changing the current instrument.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QComboBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolBar>
#include <QToolTip>

#include "audio/iaudioio.h"
#include "audio/offline.h"
#include "engine/engine.h"
#include "midi/midiio.h"
#include "mod/undo.h"
#include "offlineapp.h"
#include "sky/qtext.h"
#include "sky/toolbars.h"
#include "sky/views.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlbox.h"
#include "vornak/ctrlboxgadgets.h"

namespace {

TEST(MeterFrame, PeakLevelsGiveFramesZeroToSix) {
    struct Case {
        float peak;
        int32_t frame;
    };
    const Case cases[] = {
        {0.0f, 1},  {0.19f, 1}, {0.2f, 2}, {0.5f, 3},  {0.99f, 5}, {1.0f, 6},
        {1.01f, 6}, {3.0f, 6},  {1e9f, 6}, {-0.5f, 0}, {NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meterFrame(c.peak), c.frame) << c.peak;
}

class CtrlBoxTest : public OfflineAppTest {
  protected:
    // A library instrument in the ensemble, nested, made the current one.
    void chooseVoice() {
        app->document().openFile(library("Instruments/FM Voice.ism"));
        box().update();
        ASSERT_EQ(box().instrumentList()->count(), 2);
        EXPECT_EQ(box().instrumentList()->itemText(1), "FM Voice");
        box().chooseInstrument(1);
        ASSERT_NE(box().instrument(), nullptr);
        ASSERT_NE(box().instrument(), top().ownInstr());
    }
};

TEST_F(CtrlBoxTest, ShowsTheLevelsAndUsageOfAPlayingEnsembleAndOffWhenStopped) {
    app->document().openFile(library("Ensembles/Subtractive.ens"));
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0];
    ASSERT_EQ(app->document().name(), "Subtractive.ens");
    ticks(10); // silence: meters on at their lowest frame
    EXPECT_EQ(box().meterFrame(2), 1);
    EXPECT_EQ(box().meterFrame(0), 1);          // the input is silent
    for (const int32_t note : {48, 55, 60, 64}) // a loud chord
        app->midi().playNote(note, 127);
    ticks(3);
    EXPECT_GE(box().meterFrame(2), 2);
    EXPECT_GE(box().meterFrame(3), 2);
    EXPECT_EQ(box().meterFrame(0), 1);
    ticks(10);
    // The usage once a second, "%5.1f".
    EXPECT_TRUE(QRegularExpression("^ *\\d+\\.\\d$").match(box().usageText()).hasMatch())
        << box().usageText().toStdString();
    // The peak is held until the second is over, then follows the level again.
    for (const int32_t note : {48, 55, 60, 64})
        app->midi().playNote(note, 0);
    const int32_t held = box().meterFrame(2);
    EXPECT_GE(held, 2);

    ASSERT_TRUE(app->execute(kCmdRunAudio)); // stop
    box().tick();
    app->mainFrame().refreshItems();
    EXPECT_EQ(box().usageText(), "Off");
    for (int32_t m = 0; m < 4; ++m)
        EXPECT_EQ(box().meterFrame(m), 0) << m;
    EXPECT_EQ(app->mainFrame().item(kCmdRunAudio)->text(), "Run &Audio\tNum 0");
    ASSERT_TRUE(app->execute(kCmdRunAudio)); // run again: the usage shows at once
    ticks(1);
    EXPECT_TRUE(QRegularExpression("^ *\\d+\\.\\d$").match(box().usageText()).hasMatch())
        << box().usageText().toStdString();
    EXPECT_GE(box().meterFrame(2), 1);
}

TEST_F(CtrlBoxTest, AnOverloadShowsOver) {
    app->document().openFile(library("Ensembles/Subtractive.ens"));
    // Counted against real time with no room at all: any block is an overload.
    TEngine& engine = dynamic_cast<TEngine&>(app->audioPort());
    const int32_t limit = engine.maxUsage(); // the port stores it when it goes
    offline()->standInForLivePort(true);
    engine.setMaxUsage(0);
    for (const int32_t note : {48, 55, 60, 64})
        app->midi().playNote(note, 127);
    ticks(3);
    EXPECT_EQ(box().usageText(), "Over");
    offline()->standInForLivePort(false);
    engine.setMaxUsage(limit);
}

TEST_F(CtrlBoxTest, FieldsChangeTheCurrentInstrumentEachAsAnUndoStep) {
    chooseVoice();
    KInstr& instr = *box().instrument();
    // Voices: the field shows what the instrument kept; undo brings the old count back.
    const int32_t voices = instr.voices();
    box().voicesField()->setValue(voices == 5 ? 6 : 5);
    EXPECT_EQ(instr.voices(), voices == 5 ? 6 : 5);
    EXPECT_EQ(qs(app->ensemble().undo().undoText()).contains("Change Number of Voices"), true);
    app->execute(kCmdUndo);
    ASSERT_NE(box().instrument(), nullptr); // the same place in the rebuilt tree
    EXPECT_EQ(box().instrument()->voices(), voices);
    EXPECT_EQ(box().voicesField()->value(), voices);

    // The MIDI channel: 1 to 16 as shown, 0 to 15 inside; more than 16 is not offered.
    KInstr& again = *box().instrument();
    box().channelField()->setValue(3);
    EXPECT_EQ(again.midiChannel(), 2);
    box().channelField()->setValue(40);
    EXPECT_EQ(box().channelField()->value(), 16);
    EXPECT_EQ(again.midiChannel(), 15);

    // Unison: at most the number of voices.
    box().unisonField()->setValue(2);
    EXPECT_EQ(again.unison(), 2);

    // Snapshots: one entry per stored slot, "slot - name"; choosing recalls.
    ASSERT_TRUE(again.storeSnapshot(0, "Soft"));
    ASSERT_TRUE(again.storeSnapshot(4, "Bright"));
    again.currentSnapshot = 0;
    box().update();
    QComboBox* shots = box().snapshotList();
    ASSERT_EQ(shots->count(), 2);
    EXPECT_EQ(shots->itemText(0), "1 - Soft");
    EXPECT_EQ(shots->itemText(1), "5 - Bright");
    EXPECT_EQ(shots->currentIndex(), 0);
    Q_EMIT shots->activated(1); // as the user's choice
    EXPECT_EQ(again.currentSnapshot, 4);
    EXPECT_EQ(shots->currentIndex(), 1);
    EXPECT_FALSE(app->ensemble().saved()); // a change of the document, not an undo step
}

TEST_F(CtrlBoxTest, WithoutAnInstrumentEveryInstrumentGadgetIsDisabledAndBlank) {
    box().setInstrument(nullptr);
    for (QSpinBox* field : {box().voicesField(), box().unisonField(), box().channelField()}) {
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(field->text().trimmed(), QString());
    }
    EXPECT_FALSE(box().snapshotList()->isEnabled());
    for (QAction* a : app->toolBars().instrumentBar()->actions())
        if (a->toolTip() == "Solo" || a->toolTip() == "Mute") {
            EXPECT_FALSE(a->isEnabled());
        }

    // The ensemble's own instrument cannot be soloed; a nested one can.
    box().setInstrument(top().ownInstr());
    QAction* solo = nullptr;
    for (QAction* a : app->toolBars().instrumentBar()->actions())
        if (a->toolTip() == "Solo") solo = a;
    ASSERT_NE(solo, nullptr);
    EXPECT_FALSE(solo->isEnabled());
    chooseVoice();
    EXPECT_TRUE(solo->isEnabled());
    solo->trigger();
    EXPECT_EQ(app->ensemble().monitored(), box().instrument()->node);
    EXPECT_TRUE(solo->isChecked());
}

TEST_F(CtrlBoxTest, GadgetsShowTheirHintsOnlyWhileHintsAreOn) {
    QWidget* usage = nullptr;
    for (QWidget* w : app->toolBars().ensembleBar()->findChildren<QWidget*>())
        if (w->toolTip() == "Processor Usage") usage = w;
    ASSERT_NE(usage, nullptr);
    const auto ask = [&] {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), usage->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(usage, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    DViewWnd::setHintsShown(true);
    EXPECT_EQ(ask(), "Processor Usage");
    QToolTip::hideText(); // hidden a moment later
    for (int32_t i = 0; i < 200 && QToolTip::isVisible(); ++i)
        QTest::qWait(10);
    ASSERT_FALSE(QToolTip::isVisible());
    DViewWnd::setHintsShown(false);
    EXPECT_EQ(ask(), QString());
    DViewWnd::setHintsShown(true);
}

TEST_F(CtrlBoxTest, ADeletedInstrumentGivesWayToTheEnsemblesOwn) {
    chooseVoice();
    KSModul* voice = box().instrument()->node;
    for (int32_t c = 0; c < top().childCount(); ++c)
        top().child(c)->selected = top().child(c) == voice;
    topWindow().rebuild();
    ASSERT_TRUE(run(kCmdDelete));
    box().tick();
    EXPECT_EQ(box().instrument(), top().ownInstr());
    EXPECT_EQ(box().instrumentList()->currentIndex(), 0);
}

} // namespace
