/*
 * Tests a per-application settings store kept as a text file of name=value lines. The fixture
 * points QUARVEL_CONFIG_DIR at a fresh temporary folder before opening the store under an
 * application name, so the file is that folder's "Test App.conf". Each test writes through the
 * static TSettings calls, often closes and reopens to force a round trip through the file, then
 * reads values back or compares the raw file text. The fixture opens only after the environment is
 * set and closes before restoring it; the last test sets up its own environment and closes the
 * store itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/message.h"
#include "base/settings.h"
#include "scopedenv.h"
#include "tempfolder.h"

namespace {

// Every test gets its own store file in a fresh folder.
class Settings : public ::testing::Test {
  protected:
    // The variable must be set before open, because open fixes the store's path, as the last test
    // shows through filePath.
    void SetUp() override {
        m_config.emplace("QUARVEL_CONFIG_DIR", m_dir.path());
        TSettings::open("Test App");
    }
    // Undoes SetUp in reverse: the store is closed before m_config.reset() restores the
    // environment variable.
    void TearDown() override {
        TSettings::close();
        m_config.reset();
    }
    // The file name is the application name plus ".conf", the same pattern the last test checks
    // under XDG_CONFIG_HOME.
    std::string storeFile() const { return m_dir.file("Test App.conf"); }
    std::string stored() const { return TTempFolder::contents(storeFile()); }
    // A value read after this call must have come through the file, so round trips are tested
    // here.
    void reopen() {
        TSettings::close();
        TSettings::open("Test App");
    }

    TTempFolder m_dir;
    // Optional so TearDown can restore the variable at a chosen point, while m_dir lives until the
    // fixture is destroyed.
    std::optional<TScopedEnv> m_config;
};

} // namespace

// Missing names give the caller's default. The 32-bit extremes and an empty text must survive the
// file.
TEST_F(Settings, ValuesSurviveReopeningAndMissingOnesGiveTheDefault) {
    EXPECT_EQ(TSettings::filePath(), storeFile().c_str());
    EXPECT_EQ(TSettings::readNumber("Voices", 8), 8);
    EXPECT_EQ(TSettings::readText("AudioPort", "None"), "None");

    EXPECT_TRUE(TSettings::writeNumber("Voices", -32));
    EXPECT_TRUE(TSettings::writeNumber("Max", INT32_MAX));
    EXPECT_TRUE(TSettings::writeNumber("Min", INT32_MIN));
    EXPECT_TRUE(TSettings::writeText("AudioPort", "ALSA: default"));
    EXPECT_TRUE(TSettings::writeText("Empty", ""));
    reopen();
    EXPECT_EQ(TSettings::readNumber("Voices", 8), -32);
    EXPECT_EQ(TSettings::readNumber("Max", 0), INT32_MAX);
    EXPECT_EQ(TSettings::readNumber("Min", 0), INT32_MIN);
    EXPECT_EQ(TSettings::readText("AudioPort", "None"), "ALSA: default");
    EXPECT_EQ(TSettings::readText("Empty", "x"), "");
    // Names are matched without regard to case; a value of the other kind is not there.
    EXPECT_EQ(TSettings::readNumber("VOICES", 8), -32);
    // "Voices" holds a number, so a text read of it gives the default; the same holds for a number
    // read of the text "AudioPort".
    EXPECT_EQ(TSettings::readText("Voices", "dflt"), "dflt");
    EXPECT_EQ(TSettings::readNumber("AudioPort", 5), 5);

    // Rewriting keeps one value per name, with the kind of the last write.
    EXPECT_TRUE(TSettings::writeText("voices", "many"));
    // The text write under "voices" replaced the number under "Voices", so after the reload only
    // the text is found.
    reopen();
    EXPECT_EQ(TSettings::readText("Voices", ""), "many");
    EXPECT_EQ(TSettings::readNumber("Voices", 8), 8);
}

// Backslashes, quotes, '=', line breaks, control and high bytes, edge blanks and a leading '#'
// must all come back unchanged.
TEST_F(Settings, TextsWithAnyCharacterRoundTrip) {
    const char* const texts[] = {
        "C:\\Program Files\\Editor.exe", "say \"hi\"",     "a=b=c",
        "line1\nline2\r\n\ttab",         "\x01\x7f end",   "caf\xe9 \xc3\xa9",
        "  leading and trailing  ",      "#not a comment",
    };
    int i = 0;
    for (const char* t : texts)
        EXPECT_TRUE(TSettings::writeText(TStr::format("Text%d", i++), t));
    // A name may itself hold '=' and a backslash.
    EXPECT_TRUE(TSettings::writeNumber("odd=name\\", 3));
    reopen();
    i = 0;
    for (const char* t : texts)
        EXPECT_EQ(TSettings::readText(TStr::format("Text%d", i++), ""), t);
    EXPECT_EQ(TSettings::readNumber("odd=name\\", 0), 3);
    // One value per line whatever the texts hold.
    int lines = 0;
    for (char c : stored())
        lines += c == '\n';
    // Eight texts plus one number give nine '\n' in the file, so line breaks inside texts must be
    // encoded rather than written raw.
    EXPECT_EQ(lines, int(std::size(texts)) + 1);
}

// readPoint reads name+"X" and name+"Y". A component that is not stored leaves the caller's
// variable as it was.
TEST_F(Settings, PointsAndRectanglesAreNumbersWithSuffixes) {
    TSettings::writeNumber("MainX", 10);
    TSettings::writeNumber("MainY", 20);
    int32_t x = -1, y = -1;
    TSettings::readPoint("Main", x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);

    TSettings::writeNumber("OnlyX", 5);
    x = 1;
    y = 2;
    TSettings::readPoint("Only", x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 2); // nothing stored: kept

    // A rectangle is stored as name+"X0", "Y0", "X1" and "Y1", in the order left, top, right,
    // bottom.
    EXPECT_TRUE(TSettings::writeRect("Wnd", 1, 2, 3, 4));
    EXPECT_TRUE(TSettings::writePoint("Pos", 7, 8));
    EXPECT_EQ(TSettings::readNumber("WndX0", 0), 1);
    EXPECT_EQ(TSettings::readNumber("WndY0", 0), 2);
    EXPECT_EQ(TSettings::readNumber("WndX1", 0), 3);
    EXPECT_EQ(TSettings::readNumber("WndY1", 0), 4);
    EXPECT_EQ(TSettings::readNumber("PosX", 0), 7);
    EXPECT_EQ(TSettings::readNumber("PosY", 0), 8);
    reopen();
    int32_t l = 0, t = 0, r = 0, b = 0;
    TSettings::readRect("Wnd", l, t, r, b);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(b, 4);
}

// The hand-written file holds a comment, a line with no '=', an unclosed quote, a number beyond 32
// bits and a blank line. Any of these that cannot be read gives the default, and all of them are
// written back unchanged.
TEST_F(Settings, UnknownLinesAreKeptInPlace) {
    TSettings::close();
    const std::string original = "# written by hand\n"
                                 "Alpha=1\n"
                                 "this line means nothing\n"
                                 "Broken=\"no end\n"
                                 "Big=99999999999\n"
                                 "\n"
                                 "Beta=\"two\"\n";
    m_dir.write("Test App.conf", original);
    TSettings::open("Test App");
    EXPECT_EQ(TSettings::readNumber("Alpha", 0), 1);
    EXPECT_EQ(TSettings::readText("Beta", ""), "two");
    // 99999999999 exceeds even the unsigned 32-bit range, so the default 7 is returned.
    EXPECT_EQ(TSettings::readNumber("Big", 7), 7);
    EXPECT_EQ(TSettings::readText("Broken", "d"), "d");

    // Changing Alpha rewrites only its own line in place; a new name is appended at the end of the
    // file.
    TSettings::writeNumber("Alpha", 2);
    TSettings::writeNumber("Gamma", 3);
    std::string expected = original;
    expected.replace(expected.find("Alpha=1"), 7, "Alpha=2");
    expected += "Gamma=3\n";
    EXPECT_EQ(stored(), expected);
}

// Unsigned 32-bit numbers are accepted and read back as the same bits: 4294967295 gives -1 and
// 2147483648 gives INT32_MIN. 4294967296 no longer fits, so the default 0 is returned.
TEST_F(Settings, NumbersInTheUnsignedFormReadAs32Bits) {
    TSettings::close();
    m_dir.write("Test App.conf", "All=4294967295\nHigh=2147483648\nNeg=-5\nTooBig=4294967296\n");
    TSettings::open("Test App");
    EXPECT_EQ(TSettings::readNumber("All", 0), -1);
    EXPECT_EQ(TSettings::readNumber("High", 0), INT32_MIN);
    EXPECT_EQ(TSettings::readNumber("Neg", 0), -5);
    EXPECT_EQ(TSettings::readNumber("TooBig", 0), 0);
}

TEST_F(Settings, DeleteRemovesTheValue) {
    TSettings::writeNumber("UndoNo", 4);
    TSettings::writeNumber("Keep", 1);
    // Deleting matches names without regard to case and returns true only when a value was there.
    // The repeated call finds nothing and returns false.
    EXPECT_TRUE(TSettings::deleteValue("undono"));
    EXPECT_FALSE(TSettings::deleteValue("UndoNo"));
    reopen();
    EXPECT_EQ(TSettings::readNumber("UndoNo", -1), -1);
    EXPECT_EQ(TSettings::readNumber("Keep", 0), 1);
}

// While any batch is alive, writes stay in memory and the file is untouched. Only when the
// outermost batch ends is the file written, once.
TEST_F(Settings, ABatchWritesTheFileOnceAtItsEnd) {
    TSettings::writeNumber("Before", 1);
    const std::string before = stored();
    {
        TSettingsBatch outer;
        TSettings::writeNumber("A", 1);
        {
            TSettingsBatch inner;
            TSettings::writeText("B", "b");
        }
        // The inner batch has ended, but the outer one still holds the file back. Reads already
        // see the pending value.
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(TSettings::readText("B", ""), "b");
    }
    // Appended in write order: numbers are bare and texts are quoted.
    EXPECT_EQ(stored(), before + "A=1\nB=\"b\"\n");
    // Only the store file is in the folder: the replacements left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Settings, AFailedWriteIsReportedAndKeptInMemory) {
    // The store's folder cannot be made: its parent is a file.
    TSettings::close();
    // The variable now names a folder below a regular file, so the store's folder cannot be
    // created.
    const std::string blocker = m_dir.write("blocker", "x");
    setenv("QUARVEL_CONFIG_DIR", (blocker + "/conf").c_str(), 1);
    TSettings::open("Test App");
    setCurrentError(TParamStr("the error on screen"));
    // The failed write returns false, but the value stays readable in memory for the rest of the
    // session.
    EXPECT_FALSE(TSettings::writeNumber("Lost", 9));
    EXPECT_EQ(TSettings::readNumber("Lost", 0), 9);
    // The failure leaves the error already set for display unchanged.
    EXPECT_EQ(currentError().text(), "the error on screen");
}

// Builds its own environment without the fixture and must close the store itself at the end.
TEST(SettingsFolder, FollowsXdgConfigHome) {
    TTempFolder dir;
    // The one-argument TScopedEnv takes QUARVEL_CONFIG_DIR out of play, so the folder comes from
    // XDG_CONFIG_HOME.
    const TScopedEnv noConfigDir("QUARVEL_CONFIG_DIR");
    const TScopedEnv xdg("XDG_CONFIG_HOME", dir.path());
    TSettings::open("Vornak 2.0 Demo");
    // The file sits in a fixed subfolder of XDG_CONFIG_HOME and takes the application name, blanks
    // and dots included.
    EXPECT_EQ(TSettings::filePath(), (dir.path() + "/Orvalis/Vornak 2.0 Demo.conf").c_str());
    EXPECT_TRUE(TSettings::writeNumber("ReloadLastEns", 1));
    EXPECT_EQ(TTempFolder::contents(dir.path() + "/Orvalis/Vornak 2.0 Demo.conf"),
              "ReloadLastEns=1\n");
    TSettings::close();
}
