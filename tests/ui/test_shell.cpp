// The application shell: recent files, sample-rate items, the keyboard piano, the
// start-up choice.
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "appfixture.h"
#include "audio/iaudioio.h"
#include "base/shared.h"
#include "sky/menus.h"
#include "sky/toolbars.h"
#include "sky/views.h"
#include "vornak/piano.h"

namespace {

TEST(RecentFiles, MostRecentFirstAtMostEight) {
    TFileMenu list;
    for (int i = 1; i <= 9; ++i)
        list.add(QString("/songs/%1.ens").arg(i));
    EXPECT_EQ(list.count(), 8);
    EXPECT_EQ(list.entry(0), "/songs/9.ens");
    EXPECT_EQ(list.entry(7), "/songs/2.ens"); // the first one was pushed out
    list.add("/songs/5.ens");
    EXPECT_EQ(list.count(), 8);
    EXPECT_EQ(list.entry(0), "/songs/5.ens");
    list.remove("/songs/5.ens");
    EXPECT_EQ(list.entry(0), "/songs/9.ens");
    EXPECT_EQ(list.entry(8), QString());
}

TEST(RecentFiles, ShortenedTexts) {
    EXPECT_EQ(TFileMenu::shortened("C:\\Music\\Song.ens"), "C...Song.ens");
    EXPECT_EQ(TFileMenu::shortened("Song.ens"), "Song.ens");
    EXPECT_EQ(TFileMenu::shortened("C:\\Song.ens"), "C:\\Song.ens");
}

TEST(Piano, NotesByKeyPositionAndModifiers) {
    const int32_t z = usScanCodeOfKey(Qt::Key_Z);
    EXPECT_EQ(pianoNote(pianoOffset(z), false, false), 48);
    EXPECT_EQ(pianoNote(pianoOffset(z), true, false), 72);
    EXPECT_EQ(pianoNote(pianoOffset(z), true, true), 24);
    EXPECT_EQ(pianoNote(pianoOffset(z), false, true), -1); // Control alone: no note
    EXPECT_EQ(pianoOffset(usScanCodeOfKey(Qt::Key_Slash)), 16);
    EXPECT_EQ(pianoOffset(usScanCodeOfKey(Qt::Key_Q)), 12);
    EXPECT_EQ(pianoOffset(usScanCodeOfKey(Qt::Key_BracketRight)), 31);
    EXPECT_EQ(pianoOffset(usScanCodeOfKey(Qt::Key_A)), -1);
}

TEST_F(AppTest, KeyboardPianoPlaysTheInstrument) {
    KInstr& instr = *top().ownInstr();
    const auto sounding = [&](int32_t note) {
        for (int32_t v = 0; v < instr.voices(); ++v)
            if (instr.key[static_cast<size_t>(v)] == note) return true;
        return false;
    };
    QWidget* target = &topWindow().view();
    // The null port runs no blocks; stopping it applies what the piano queued.
    const auto applyQueued = [&] {
        app->audioPort().stop();
        app->audioPort().start();
    };
    QTest::keyPress(target, Qt::Key_Z);
    applyQueued();
    EXPECT_TRUE(sounding(48));
    QTest::keyRelease(target, Qt::Key_Z);
    applyQueued();
    EXPECT_FALSE(sounding(48));
    QTest::keyPress(target, Qt::Key_Z, Qt::ShiftModifier);
    applyQueued();
    EXPECT_TRUE(sounding(72));
    QTest::keyRelease(target, Qt::Key_Z, Qt::ShiftModifier);
    QTest::keyPress(target, Qt::Key_Q, Qt::ControlModifier); // Control alone plays nothing
    applyQueued();
    EXPECT_FALSE(sounding(72));
    EXPECT_FALSE(sounding(60));
}

TEST_F(AppTest, SampleRateItemsShowTheResultingRates) {
    gSampleRate.set(44100.0f);
    QMenu* system = nullptr;
    for (QAction* a : app->mainFrame().menuBar()->actions())
        if (a->text() == "&System") system = a->menu();
    ASSERT_NE(system, nullptr);
    refreshMenu(system, app->router());
    const char* texts[] = {"22050 Hz", "33075 Hz", "44100 Hz", "66150 Hz", "88200 Hz", "132300 Hz"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(findCommandItem(system, 1160 + i)->text(), texts[i]);
    ASSERT_TRUE(app->execute(1165));
    EXPECT_EQ(gSampleRateFactor.value(), 3.0f);
    refreshMenu(system, app->router());
    EXPECT_TRUE(findCommandItem(system, 1165)->isChecked());
    EXPECT_FALSE(findCommandItem(system, 1162)->isChecked());
    ASSERT_TRUE(app->execute(1173));
    refreshMenu(system, app->router());
    EXPECT_TRUE(findCommandItem(system, 1173)->isChecked()); // 200 Hz
}

} // namespace

namespace {

TEST_F(AppTest, ToolbarAndHintItemsFollowWhatTheyShow) {
    DMainFrame& frame = app->mainFrame();
    frame.refreshItems();
    EXPECT_EQ(frame.item(1251)->text(), "Hide &Ensemble Toolbar");
    ASSERT_TRUE(app->execute(1251));
    frame.refreshItems();
    EXPECT_FALSE(app->toolBars().ensembleBar()->isVisible());
    EXPECT_EQ(frame.item(1251)->text(), "Show &Ensemble Toolbar");
    ASSERT_TRUE(app->execute(1253));
    frame.refreshItems();
    EXPECT_FALSE(DViewWnd::hintsShown());
    EXPECT_EQ(frame.item(1253)->text(), "Show &Hints\tCtrl+H");
    ASSERT_TRUE(app->execute(1253));
    EXPECT_TRUE(DViewWnd::hintsShown());
    // A view without a hint of its own says so; the background shows none.
    EXPECT_EQ(topWindow().view().hintAt(QPoint(1000, 1000)), QString());
}

} // namespace
