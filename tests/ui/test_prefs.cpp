// The Preferences sheet: each page changes what it says, is refused outside its limits
// and holds after a restart of the program on the same settings.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QToolBar>

#include "appfixture.h"
#include "audio/iaudioio.h"
#include "base/settings.h"
#include "base/tempfolder.h"
#include "engine/engine.h"
#include "sky/ctrlers.h"
#include "sky/prpsheet.h"
#include "sky/qtext.h"
#include "sky/toolbars.h"
#include "vornak/cmdids.h"
#include "vornak/folders.h"
#include "vornak/librarymenus.h"
#include "vornak/prefs.h"

namespace {

// The program on settings of its own (nothing stored: a fresh install), started and
// restarted by the test.
class PrefsTest : public ::testing::Test {
  protected:
    // Sets QUARVEL_CONFIG_DIR to the test's own temp folder and closes TSettings before the
    // program starts, so every test begins on empty settings. It also swaps in the capturing
    // message box, so a refusal lands in messages.shown instead of waiting for a click.
    void SetUp() override {
        m_previousConfig = std::getenv("QUARVEL_CONFIG_DIR");
        setenv("QUARVEL_CONFIG_DIR", m_settings.path().c_str(), 1);
        TSettings::close();
        previousBox = setMessageBox(&messages);
        start();
    }
    // Undoes SetUp in reverse. The program is destroyed first, while the capturing box and the
    // test's settings folder are still in place, and only then are the previous box and variable
    // put back.
    void TearDown() override {
        app.reset();
        setMessageBox(previousBox);
        TSettings::close();
        setenv("QUARVEL_CONFIG_DIR", m_previousConfig.c_str(), 1);
    }
    // Destroys any running instance before making the next one, so two programs never exist at
    // once on the same settings. The frame is sized, shown and given one event pass so windows are
    // laid out before a test grabs their pixels.
    void start() {
        app.reset();
        TVornak::TStartOptions options;
        options.askRestore = false;
        app = std::make_unique<TVornak>(options);
        app->mainFrame().resize(900, 640);
        app->mainFrame().show();
        QApplication::processEvents();
    }
    // A new sheet each call, so its fields show whatever the program holds at that moment, not
    // what an earlier sheet showed.
    std::unique_ptr<TPrpSheet> sheet() { return buildPreferences(*app, &app->mainFrame()); }
    // Finds the controller by its id and casts its widget; qobject_cast gives null when the widget
    // is not a W.
    template <class W> static W* widget(const TPrpSheet& s, int32_t id) {
        return qobject_cast<W*>(s.ctrler(id)->widget());
    }
    // Only sets the field's text; nothing is checked or applied until the sheet is accepted.
    static void type(const TPrpSheet& s, int32_t id, const QString& text) {
        widget<QLineEdit>(s, id)->setText(text);
    }
    // OK as the user clicks it: true when the sheet closed.
    static bool confirm(TPrpSheet& s) {
        s.show();
        s.accept();
        return !s.isVisible();
    }
    // Samples three pixels in from the bottom right of the top structure's window, a spot the test
    // treats as bare background.
    QColor backgroundPixel() {
        TStructWnd& wnd = *app->windows().structureOf(*app->ensemble().top());
        const QImage shot = wnd.view().grab().toImage();
        return shot.pixelColor(shot.width() - 3, shot.height() - 3);
    }

    TTempFolder m_settings;
    std::string m_previousConfig;
    std::unique_ptr<TVornak> app;
    CapturedMessages messages;
    IMessageBox* previousBox = nullptr;
};

TEST_F(PrefsTest, EveryPageChangesWhatItSaysAndHoldsAfterARestart) {
    TTempFolder folders;
    // The macro file sits one folder down, so the menu check expects the submenu path "Filters/…".
    // The instrument and scratch folders stay empty.
    std::filesystem::create_directories(folders.file("macros/Filters"));
    std::filesystem::copy_file(std::string(std::getenv("QUARVEL_SOURCE_DIR")) +
                                   "/Library/Macros/Chorus.mdl",
                               folders.file("macros/Filters/Wide Chorus.mdl"));
    std::filesystem::create_directories(folders.file("instruments"));
    std::filesystem::create_directories(folders.file("scratch"));
    // Checked first because the undo page turns this off later and the restart must show that
    // change.
    ASSERT_EQ(app->ensemble().undoEnabled, 1); // a fresh install has undo on
    const QColor chosen(20, 90, 160);

    // Every page's fields are set on one sheet and confirmed once, so a single OK must apply all
    // four pages together.
    std::unique_ptr<TPrpSheet> s = sheet();
    ASSERT_EQ(s->pageCount(), 4);
    widget<QCheckBox>(*s, kPrefBackups)->setChecked(true);
    widget<QCheckBox>(*s, kPrefReloadLast)->setChecked(false);
    type(*s, kPrefUndoCount, "7");
    type(*s, kPrefMaxUsage, "250");
    s->find<TCtrlerColor>(kPrefBackground)->choose(chosen);
    type(*s, kPrefMacroDir, qs(TStr(folders.file("macros").c_str())));
    type(*s, kPrefInstrDir, qs(TStr(folders.file("instruments").c_str())));
    type(*s, kPrefTmpDir, qs(TStr(folders.file("scratch").c_str())));
    type(*s, kPrefEditor, "/usr/bin/audacity-like-editor");
    ASSERT_TRUE(confirm(*s));
    EXPECT_TRUE(messages.shown.empty());

    KEnsemble& ens = app->ensemble();
    EXPECT_EQ(ens.createBackups, 1);
    EXPECT_EQ(ens.reloadLastEns, 0);
    EXPECT_EQ(ens.undoMax, 7);
    EXPECT_EQ(dynamic_cast<TEngine&>(app->audioPort()).maxUsage(), 250);
    // The open structure repaints in the new colour, its wires in the inverse.
    EXPECT_EQ(backgroundPixel(), chosen);
    // The inverse of the chosen colour is taken per channel: 255−20=235, 255−90=165, 255−160=95.
    EXPECT_EQ(TStructView::wireColour(false), QColor(235, 165, 95));
    // The macro menu now holds the new folder's file in its submenu.
    const std::vector<int32_t> macros = app->library().ids(TLibraryMenus::kMacros);
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_TRUE(app->library().fileOf(macros[0]).endsWith("Filters/Wide Chorus.mdl"));
    // The instrument folder is empty, so its menu has no ids.
    EXPECT_TRUE(app->library().ids(TLibraryMenus::kInstruments).empty());

    // Undo off on its own page: the list empties and nothing more is recorded.
    s = sheet();
    // A second sheet shows that one page can be changed alone without undoing the values confirmed
    // above.
    widget<QCheckBox>(*s, kPrefUndoEnabled)->setChecked(false);
    ASSERT_TRUE(confirm(*s));
    EXPECT_EQ(ens.undoEnabled, 0);

    s.reset(); // a child of the window that goes with the program
    // start() reads the same settings folder, so each check below shows a value surviving the
    // restart.
    start();   // the same settings folder
    EXPECT_EQ(app->ensemble().undoEnabled, 0);
    EXPECT_EQ(app->ensemble().undoMax, 7);
    EXPECT_EQ(app->ensemble().createBackups, 1);
    EXPECT_EQ(app->ensemble().reloadLastEns, 0);
    EXPECT_EQ(dynamic_cast<TEngine&>(app->audioPort()).maxUsage(), 250);
    EXPECT_EQ(TStructView::background(), chosen);
    EXPECT_EQ(app->library().ids(TLibraryMenus::kMacros).size(), 1u);
    s = sheet();
    // The sheet shows the stored scratch folder and editor, which have no other visible effect to
    // check.
    EXPECT_EQ(s->valueOf<QString>(kPrefTmpDir), qs(TStr(folders.file("scratch").c_str())));
    EXPECT_EQ(s->valueOf<QString>(kPrefEditor), "/usr/bin/audacity-like-editor");
    EXPECT_FALSE(s->valueOf<bool>(kPrefUndoEnabled));

    // Reset brings the default colour back.
    s = sheet();
    // Clicking Reset only stages the default; it takes effect when the sheet is confirmed.
    qobject_cast<QPushButton*>(s->ctrler(kPrefBackgroundReset)->widget())->click();
    ASSERT_TRUE(confirm(*s));
    // Checked both in the stored colour and in the repainted window.
    EXPECT_EQ(TStructView::background(), QColor(60, 71, 64));
    EXPECT_EQ(backgroundPixel(), QColor(60, 71, 64));
}

// The control box is not a page of the sheet, but its visibility is kept the same way.
TEST_F(PrefsTest, TheControlBoxKeepsItsVisibilityAcrossARestart) {
    QToolBar* ens = app->toolBars().ensembleBar();
    QToolBar* instr = app->toolBars().instrumentBar();
    // A fresh install shows both rows.
    EXPECT_FALSE(ens->isHidden());
    EXPECT_FALSE(instr->isHidden());
    ASSERT_TRUE(app->execute(kCmdInstrumentToolbar)); // hide the instrument row
    // Each setting is read with −1 as the default, so a key that was never written fails instead
    // of passing by chance.
    app->mainFrame().close();                         // the exit steps write the settings
    EXPECT_EQ(TSettings::readNumber("ShowCtrlBox", -1), 1);
    EXPECT_EQ(TSettings::readNumber("ShowInstrumentBox", -1), 0);
    start();
    EXPECT_FALSE(app->toolBars().ensembleBar()->isHidden());
    EXPECT_TRUE(app->toolBars().instrumentBar()->isHidden());

    // The whole box hidden: both rows stay hidden whatever each row says.
    TSettings::writeNumber("ShowCtrlBox", 0);
    TSettings::writeNumber("ShowInstrumentBox", 1);
    start();
    EXPECT_TRUE(app->toolBars().ensembleBar()->isHidden());
    EXPECT_TRUE(app->toolBars().instrumentBar()->isHidden());
}

TEST_F(PrefsTest, ConfirmingWithoutChangesKeepsTheUndoListAndTheMenus) {
    KSModul& top = *app->ensemble().top();
    TStructWnd& wnd = *app->windows().structureOf(top);
    // Makes the top structure's subwindow the active one before the command runs.
    app->mainFrame().mdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(wnd.parentWidget()));
    ASSERT_TRUE(app->execute(1840)); // a module, one undo step
    ASSERT_TRUE(app->ensemble().undo().canUndo());
    // Snapshot taken before the sheet. An unchanged OK must neither clear the undo list nor change
    // the menu's ids.
    const std::vector<int32_t> before = app->library().ids(TLibraryMenus::kInstruments);
    std::unique_ptr<TPrpSheet> s = sheet();
    ASSERT_TRUE(confirm(*s));
    EXPECT_TRUE(app->ensemble().undo().canUndo());
    EXPECT_EQ(app->library().ids(TLibraryMenus::kInstruments), before);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrefsTest, NumbersOutsideTheirLimitsAreRefusedAndTheSheetStaysOpen) {
    struct Case {
        int32_t field;
        const char* text;
        bool accepted;
    };
    // Each limit is tried on both sides. The undo count accepts 1 to 100 and the processor usage
    // accepts 5 to 1000.
    const Case cases[] = {
        {kPrefUndoCount, "0", false},   {kPrefUndoCount, "101", false},
        {kPrefUndoCount, "1", true},    {kPrefUndoCount, "100", true},
        {kPrefMaxUsage, "4", false},    {kPrefMaxUsage, "1000", true},
        {kPrefMaxUsage, "1001", false}, {kPrefMaxUsage, "5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.shown.clear();
        // Messages are cleared and a fresh sheet is built per case, so each count and each accept
        // belongs to that case alone.
        std::unique_ptr<TPrpSheet> s = sheet();
        type(*s, c.field, c.text);
        EXPECT_EQ(confirm(*s), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(messages.shown.empty());
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        // The message names the field by its label, so which field was refused is checked through
        // that text.
        const std::string name =
            c.field == kPrefUndoCount ? "Number of Undos" : "Maximum processor usage in %";
        EXPECT_NE(messages.shown[0].find("Value of " + name + " has to be between"),
                  std::string::npos)
            << messages.shown[0];
    }
}

TEST_F(PrefsTest, TheTemporaryFolderMustBeAnExistingFolderTheUserCanWrite) {
    TTempFolder place;
    const std::string file = place.write("not-a-folder", "x");
    std::filesystem::create_directories(place.file("locked"));
    // The folder gets only read and execute rights. A root user may still write there, so access()
    // decides the expected result.
    std::filesystem::permissions(place.file("locked"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
    const bool rootCanWriteAnyway = ::access(place.file("locked").c_str(), W_OK) == 0;
    struct Case {
        std::string text;
        bool accepted;
    };
    // An empty text is accepted as the default folder. A missing path, a file and a relative path
    // are each refused.
    const Case cases[] = {
        {place.path(), true},           {"", true}, // the default folder
        {place.file("missing"), false}, {file, false},
        {"relative/folder", false},     {place.file("locked"), rootCanWriteAnyway},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.shown.clear();
        std::unique_ptr<TPrpSheet> s = sheet();
        type(*s, kPrefTmpDir, QString::fromStdString(c.text));
        EXPECT_EQ(confirm(*s), c.accepted);
        if (c.accepted) {
            // An accepted text is stored as typed, the empty one included.
            EXPECT_EQ(app->folders().get(TFolders::kTmpDir), TStr(c.text.c_str()));
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], msgInvalidTempFolder.expand().c_str());
        // Nothing of the sheet was applied.
        EXPECT_NE(app->folders().get(TFolders::kTmpDir), TStr(c.text.c_str()));
    }
    std::filesystem::permissions(place.file("locked"), std::filesystem::perms::owner_all);
}

TEST_F(PrefsTest, AMissingLibraryFolderIsReportedAndItsTextKept) {
    TTempFolder place;
    const std::string real = place.path();
    const std::string missing = place.file("gone");
    struct Case {
        std::string macros, instruments;
        TParamStr* message;
    };
    // When library folders are missing, the sheet still closes. One message tells which folder is
    // missing, or both, and both texts are stored as typed, unlike the refused temporary folder.
    const Case cases[] = {
        {missing, missing, &msgInvalidLibraries},
        {real, missing, &msgInvalidInstrumentLibrary},
        {missing, real, &msgInvalidMacroLibrary},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        std::unique_ptr<TPrpSheet> s = sheet();
        type(*s, kPrefMacroDir, QString::fromStdString(c.macros));
        type(*s, kPrefInstrDir, QString::fromStdString(c.instruments));
        EXPECT_TRUE(confirm(*s)); // reported after OK, the sheet closes
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], c.message->expand().c_str());
        EXPECT_EQ(app->folders().get(TFolders::kMacroDir), TStr(c.macros.c_str()));
        EXPECT_EQ(app->folders().get(TFolders::kInstrDir), TStr(c.instruments.c_str()));
    }
}

} // namespace
