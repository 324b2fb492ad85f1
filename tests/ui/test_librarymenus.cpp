// The Macros and Instruments menus: built from the library folders and the user's own
// library, and inserting the chosen file from the main menu and the structure's menu.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QMenu>
#include <QMenuBar>

#include "appfixture.h"
#include "base/names.h"
#include "base/tempfolder.h"
#include "mod/undo.h"
#include "sky/qtext.h"
#include "vornak/folders.h"
#include "vornak/librarymenus.h"

namespace {

std::string shipped(const std::string& part) {
    return std::string(std::getenv("QUARVEL_SOURCE_DIR")) + "/Library/" + part;
}

// The texts of a menu's items and submenus, "-" for a separator.
QStringList texts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

QMenu* submenu(const QMenu* menu, const QString& title) {
    for (const QAction* a : menu->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

QMenu* mainMenu(TVornak& app, const QString& title) {
    for (QAction* a : app.mainFrame().menuBar()->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

QAction* item(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

class LibraryMenusTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // The shipped instruments, a macro folder of the test's own with a sub-folder,
        // and one instrument in the user's library.
        std::filesystem::create_directories(m_folder.file("macros/Effects"));
        std::filesystem::copy_file(shipped("Macros/Stereo Echo.mdl"),
                                   m_folder.file("macros/Effects/Stereo Echo.mdl"));
        std::filesystem::copy_file(shipped("Macros/ADSR Amp.mdl"),
                                   m_folder.file("macros/ADSR Amp.mdl"));
        m_folder.write("macros/notes.txt", "not a macro");
        m_userInstruments = std::string(userLibraryFolder().c_str()) + "/Instruments";
        std::filesystem::create_directories(m_userInstruments);
        std::filesystem::copy_file(shipped("Instruments/FM Voice.ism"),
                                   m_userInstruments + "/My FM.ism",
                                   std::filesystem::copy_options::overwrite_existing);
        app->folders().set(TFolders::kMacroDir, TStr(m_folder.file("macros").c_str()));
        app->folders().set(TFolders::kInstrDir, TStr(shipped("Instruments").c_str()));
        app->rebuildLibrary();
    }
    void TearDown() override {
        std::filesystem::remove(m_userInstruments + "/My FM.ism");
        AppTest::TearDown();
    }
    int32_t childCount() { return top().childCount(); }

    TTempFolder m_folder;
    std::string m_userInstruments;
};

TEST_F(LibraryMenusTest, MenusListTheFoldersAlphabeticallyWithTheUsersOwnApart) {
    QMenu* insert = mainMenu(*app, "&Insert");
    ASSERT_NE(insert, nullptr);
    QMenu* macros = submenu(insert, "Macros");
    QMenu* instruments = submenu(insert, "Instruments");
    ASSERT_NE(macros, nullptr);
    ASSERT_NE(instruments, nullptr);
    EXPECT_EQ(texts(macros), QStringList({"Effects", "ADSR Amp", "-", "&Open..."}));
    EXPECT_EQ(texts(submenu(macros, "Effects")), QStringList({"Stereo Echo"}));
    EXPECT_EQ(texts(instruments),
              QStringList({"Drum Voice", "FM Voice", "Sample Player", "Subtractive Voice", "-",
                           "My Instruments", "-", "&Open..."}));
    EXPECT_EQ(texts(submenu(instruments, "My Instruments")), QStringList({"My FM"}));
    // Numbers in menu order from each kind's first number.
    const std::vector<int32_t> ids = app->library().ids(TLibraryMenus::kMacros);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], 8000);
    EXPECT_TRUE(app->library().fileOf(8000).endsWith("Effects/Stereo Echo.mdl"));
    EXPECT_TRUE(app->library().fileOf(10004).endsWith("My FM.ism"));

    // A new file shows after the next scan; the main menu is refilled in place.
    std::filesystem::copy_file(shipped("Macros/Chorus.mdl"), m_folder.file("macros/Chorus.mdl"));
    app->rebuildLibrary();
    EXPECT_EQ(texts(macros), QStringList({"Effects", "ADSR Amp", "Chorus", "-", "&Open..."}));
}

TEST_F(LibraryMenusTest, ChosenItemsInsertTheirFileIntoTheStructure) {
    // From the main menu: into the active structure window.
    const int32_t before = childCount();
    QAction* adsr = item(submenu(mainMenu(*app, "&Insert"), "Macros"), "ADSR Amp");
    ASSERT_NE(adsr, nullptr);
    adsr->trigger();
    ASSERT_EQ(childCount(), before + 1);
    const KSModul& macro = *top().child(before);
    EXPECT_TRUE(macro.isMacro());
    EXPECT_GT(macro.childCount(), 0);
    EXPECT_EQ(qs(app->ensemble().undo().undoText()).contains("Insert Module"), true);

    // From the structure's own menu: the user's instrument.
    std::unique_ptr<QMenu> menu = topWindow().backgroundMenu();
    QMenu* mine = submenu(submenu(menu.get(), "Instruments"), "My Instruments");
    ASSERT_NE(mine, nullptr);
    item(mine, "My FM")->trigger();
    ASSERT_EQ(childCount(), before + 2);
    const KSModul& instrument = *top().child(before + 1);
    EXPECT_TRUE(instrument.isInstrument());
    EXPECT_NE(instrument.ownInstr(), nullptr);
    // Both sit where the structure's insert point put them, one after the other.
    EXPECT_EQ(instrument.pos.x - macro.pos.x, 16);

    // Every shipped instrument and macro inserts from its item.
    app->folders().set(TFolders::kMacroDir, TStr(shipped("Macros").c_str()));
    app->rebuildLibrary();
    for (const auto kind : {TLibraryMenus::kInstruments, TLibraryMenus::kMacros})
        for (const int32_t id : app->library().ids(kind)) {
            SCOPED_TRACE(app->library().fileOf(id).toStdString());
            const int32_t n = childCount();
            ASSERT_TRUE(run(id));
            ASSERT_EQ(childCount(), n + 1);
            EXPECT_EQ(top().child(n)->isInstrument(), kind == TLibraryMenus::kInstruments);
            EXPECT_EQ(top().child(n)->isMacro(), kind == TLibraryMenus::kMacros);
        }
    EXPECT_EQ(app->library().ids(TLibraryMenus::kMacros).size(), 5u);
}

TEST_F(LibraryMenusTest, WithoutAStructureWindowTheEnsemblesOwnStructureTakesTheFile) {
    app->windows().closeAllStructures();
    const int32_t before = childCount();
    ASSERT_TRUE(app->execute(8001)); // ADSR Amp
    EXPECT_EQ(childCount(), before + 1);
    EXPECT_NE(app->windows().structureOf(top()), nullptr);
}

} // namespace
