// The application shell: recent files, sample-rate items, the keyboard piano, the
// start-up choice.
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "appfixture.h"
#include "audio/iaudioio.h"
#include "base/folders.h"
#include "base/settings.h"
#include "base/shared.h"
#include "sky/dialogs.h"
#include "sky/menus.h"
#include "sky/toolbars.h"
#include "sky/views.h"
#include "vornak/cmdids.h"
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
    // Only the main window's client plays: keys in its menu bar are the menu's.
    QTest::keyPress(app->mainFrame().menuBar(), Qt::Key_X);
    applyQueued();
    EXPECT_FALSE(sounding(50));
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

namespace {

// The folder settings and the toolbars' visibility are written at exit, with their
// defaults when nothing else was set, and found again at the next start.
TEST_F(AppTest, ExitWritesTheFoldersAndTheToolbarsVisibility) {
    ASSERT_TRUE(app->execute(kCmdEnsembleToolbar)); // hide it
    app->mainFrame().close();
    for (const char* key : {"InstrDir", "MacroDir", "EnsWorkDir", "InstrWorkDir", "MacroWorkDir",
                            "AudioWorkDir", "TmpDir"}) {
        EXPECT_FALSE(TSettings::readText(key, "").isEmpty()) << key;
        EXPECT_EQ(TSettings::readText(key, ""), defaultFolderSetting(key)) << key;
    }
    EXPECT_EQ(TSettings::readNumber("ShowEnsembleBox", 1), 0);
    EXPECT_EQ(TSettings::readNumber("ShowInstrumentBox", 0), 1);

    app.reset();
    TVornak::TStartOptions options;
    options.askRestore = false;
    app = std::make_unique<TVornak>(options);
    EXPECT_TRUE(app->toolBars().ensembleBar()->isHidden());
    EXPECT_FALSE(app->toolBars().instrumentBar()->isHidden());
    // The next tests start with both bars shown again.
    app->toolBars().ensembleBar()->show();
    app->toolBars().store();
}

// Tile Horizontally stacks the windows across the whole width, Tile Vertically puts
// them side by side across the whole height.
TEST_F(AppTest, TheTwoTilingsDiffer) {
    KSModul* macro;
    {
        KChangeBracket bracket(&app->ensemble());
        macro = top().createChild(4, 0);
    }
    app->windows().openStructure(*macro);
    QMdiArea& mdi = *app->mainFrame().mdi();
    const QRect area = mdi.viewport()->rect();
    ASSERT_TRUE(app->execute(kCmdTileHorizontally));
    QList<QMdiSubWindow*> subs = mdi.subWindowList();
    ASSERT_EQ(subs.size(), 2);
    for (QMdiSubWindow* s : subs)
        EXPECT_EQ(s->width(), area.width());
    EXPECT_EQ(subs[0]->height() + subs[1]->height(), area.height());
    EXPECT_NEAR(subs[0]->height(), subs[1]->height(), 1);
    ASSERT_TRUE(app->execute(kCmdTileVertically));
    for (QMdiSubWindow* s : subs)
        EXPECT_EQ(s->height(), area.height());
    EXPECT_EQ(subs[0]->width() + subs[1]->width(), area.width());
    EXPECT_NEAR(subs[0]->width(), subs[1]->width(), 1);
}

// Save dialogs add the chosen filter's extension to a name typed without one.
TEST(SaveDialogs, ANameWithoutExtensionGetsTheFiltersOne) {
    const struct {
        const char* typed;
        const char* filter;
        const char* saved;
    } cases[] = {
        {"/music/song", "Ensembles (*.ens)", "/music/song.ens"},
        {"/music/song.ens", "Ensembles (*.ens)", "/music/song.ens"},
        {"/music/song.v2", "Ensembles (*.ens)", "/music/song.v2"},
        {"/music.d/voice", "Instruments (*.ism)", "/music.d/voice.ism"},
        {"/music/take", "Audiofiles (*.wav *.aif)", "/music/take.wav"},
        {"/music/notes", "All Files (*.*)", "/music/notes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withFilterExtension(c.typed, c.filter), QString(c.saved)) << c.typed;
}

} // namespace
