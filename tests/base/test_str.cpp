/*
 * Tests TStr, a byte string with small helpers. It covers construction and deep copies,
 * concatenation, format without a length limit, and names for note numbers. It also covers
 * byte-wise ordering, case change, clamped substrings, search, removal and padding. The last
 * groups cover parsing leading numbers, taking lines cut to a width, and a length-prefixed export
 * and import.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/tstr.h"

TEST(TStr, EmptyAndConstruction) {
    TStr empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.length(), 0);
    EXPECT_STREQ(empty.c_str(), "");
    // A null pointer builds an empty string rather than failing.
    EXPECT_TRUE(TStr(nullptr).isEmpty());

    TStr a("abc");
    TStr copy(a);
    copy += "d";
    EXPECT_EQ(a, "abc"); // copies are deep
    EXPECT_EQ(copy, "abcd");
    EXPECT_EQ(TStr("abcdef", 3), "abc");
    EXPECT_EQ(a.at(1), 'b');
    // at() returns '\0' for any index outside the text, on either side.
    EXPECT_EQ(a.at(3), '\0');
    EXPECT_EQ(a.at(-1), '\0');
}

TEST(TStr, ConcatenateAndAppend) {
    const TStr a("Osc");
    EXPECT_EQ(a + TStr("1"), "Osc1");
    EXPECT_EQ(a + "2", "Osc2");
    EXPECT_EQ("My" + a, "MyOsc");
    TStr b;
    b += a;
    b += '-';
    b += TStr();
    EXPECT_EQ(b, "Osc-");
}

TEST(TStr, FormatIsNotTruncated) {
    EXPECT_EQ(TStr::format("%s%d", "C#", 3), "C#3");
    EXPECT_EQ(TStr::format("%.7G", 0.1), "0.1");
    EXPECT_TRUE(TStr::format("%s", "").isEmpty());
    const std::string longText(5000, 'x');
    const TStr formatted = TStr::format("<%s>", longText.c_str());
    // 5000 characters plus the two brackets give 5002, so format has no fixed buffer limit.
    EXPECT_EQ(formatted.length(), 5002);
    EXPECT_EQ(formatted.at(5001), '>');
}

TEST(TStr, NoteNames) {
    const struct {
        int note;
        const char* name;
    } cases[] = {{0, "C-2"},  {11, "B-2"}, {12, "C-1"}, {23, "B-1"}, {24, "C0"},  {60, "C3"},
                 {61, "C#3"}, {69, "A3"},  {127, "G8"}, {-1, "B-3"}, {-12, "C-3"}};
    // The octave is the note divided by 12, rounded down, minus 2: 60 gives C3, 61 gives C#3, and
    // -1 gives B-3 because the division rounds toward minus infinity.
    for (const auto& c : cases)
        EXPECT_EQ(TStr::noteName(c.note), c.name) << c.note;
}

TEST(TStr, EqualityAndOrdering) {
    EXPECT_EQ(TStr("abc"), TStr("abc"));
    EXPECT_NE(TStr("abc"), TStr("ABC"));
    EXPECT_TRUE(TStr("ab") < TStr("abc")); // a prefix comes first
    EXPECT_TRUE(TStr("B") < TStr("a"));    // byte values, no case folding
    // Bytes compare as unsigned values, so 0xE9 comes after 'z'.
    EXPECT_TRUE(TStr("z") < TStr("\xE9")); // unsigned: 0xE9 sorts after 'z'
    EXPECT_TRUE(TStr("") < TStr("\x01"));
    EXPECT_FALSE(TStr("abc") < TStr("abc"));
    EXPECT_EQ(TStr("abc").compare(TStr("abd")) < 0, true);
    EXPECT_EQ(TStr("abc").compare(TStr("abc")), 0);
}

TEST(TStr, UpperAndLower) {
    TStr s("Osc 1-a");
    s.toUpper();
    EXPECT_EQ(s, "OSC 1-A");
    s.toLower();
    EXPECT_EQ(s, "osc 1-a");
}

TEST(TStr, Substring) {
    const TStr s("Filter");
    const struct {
        int start, count;
        const char* expected;
    } cases[] = {{0, 3, "Fil"},
                 {3, 3, "ter"},
                 {6, 1, ""},
                 {7, 2, ""},
                 {2, 100, "lter"},
                 {0, TStr::kToEnd, "Filter"},
                 {4, TStr::kToEnd, "er"},
                 {0, 0, ""},
                 {-3, 2, "Fi"},
                 {1, -1, ""}};
    // Start and count are clamped to the text. A start past the end gives "", a negative start
    // acts as 0 (so -3,2 gives "Fi"), and a negative count gives "".
    for (const auto& c : cases)
        EXPECT_EQ(s.substring(c.start, c.count), c.expected) << c.start << "," << c.count;
    // Leaving out the count reads to the end, like kToEnd.
    EXPECT_EQ(s.substring(2), "lter");
}

TEST(TStr, Find) {
    const TStr s("a.b.c");
    EXPECT_EQ(s.find(TStr(".b")), 1);
    EXPECT_EQ(s.find(TStr("x")), -1);
    // The empty string is found at index 0; a missing one gives -1.
    EXPECT_EQ(s.find(TStr("")), 0);
    EXPECT_EQ(s.find('.'), 1);
    EXPECT_EQ(s.findLast('.'), 3);
    EXPECT_EQ(s.find('x'), -1);
    EXPECT_EQ(s.findLast('x'), -1);
    EXPECT_EQ(TStr().find('a'), -1);
}

TEST(TStr, RemoveAndPad) {
    TStr s(" -0 .5 ");
    s.remove(' ');
    EXPECT_EQ(s, "-0.5");

    const struct {
        const char* text;
        int width;
        bool left;
        const char* expected;
    } cases[] = {{"7", 3, true, "007"},    {"7", 3, false, "700"}, {"1234", 3, true, "1234"},
                 {"123", 3, false, "123"}, {"", 2, true, "00"},    {"5", -4, true, "5"}};
    // Padding only fills up to the width. A longer text is kept whole, and a negative width
    // changes nothing.
    for (const auto& c : cases) {
        TStr t(c.text);
        if (c.left)
            t.padLeft(c.width, '0');
        else
            t.padRight(c.width, '0');
        EXPECT_EQ(t, c.expected) << c.text << " " << c.width;
    }
}

TEST(TStr, ParseLeadingNumbers) {
    TStr rest;
    uint32_t u = 0;
    // Leading blanks are skipped and rest gets everything after the digits.
    EXPECT_TRUE(TStr("  42 voices").parseUnsigned(u, rest));
    EXPECT_EQ(u, 42u);
    EXPECT_EQ(rest, " voices");
    EXPECT_TRUE(TStr("4294967295").parseUnsigned(u, rest));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_TRUE(rest.isEmpty());
    u = 7;
    // Overflow, a sign or a leading non-digit make parseUnsigned fail, and the target keeps its
    // old value.
    EXPECT_FALSE(TStr("4294967296").parseUnsigned(u, rest)); // overflow
    EXPECT_FALSE(TStr("-1").parseUnsigned(u, rest));
    EXPECT_FALSE(TStr("x1").parseUnsigned(u, rest));
    EXPECT_EQ(u, 7u); // untouched on failure

    int32_t i = 0;
    const struct {
        const char* text;
        int32_t value;
        const char* rest;
    } ints[] = {{"-12,3", -12, ",3"},
                {"+5", 5, ""},
                {"\t2147483647x", 2147483647, "x"},
                {"-2147483648", INT32_MIN, ""}};
    for (const auto& c : ints) {
        ASSERT_TRUE(TStr(c.text).parseInt(i, rest)) << c.text;
        EXPECT_EQ(i, c.value);
        EXPECT_EQ(rest, c.rest);
    }
    // parseInt takes one optional sign and the full int32 range, so 2147483648 fails but
    // -2147483648 passes.
    EXPECT_FALSE(TStr("2147483648").parseInt(i, rest));
    EXPECT_FALSE(TStr("+-3").parseInt(i, rest));
    EXPECT_FALSE(TStr("").parseInt(i, rest));

    float f = 0;
    const struct {
        const char* text;
        float value;
        const char* rest;
    } reals[] = {
        {"0.75 x", 0.75f, " x"}, {"-1.5e2;", -150.0f, ";"}, {"+3", 3.0f, ""}, {" .5", 0.5f, ""}};
    for (const auto& c : reals) {
        ASSERT_TRUE(TStr(c.text).parseReal(f, rest)) << c.text;
        EXPECT_EQ(f, c.value);
        EXPECT_EQ(rest, c.rest);
    }
    EXPECT_FALSE(TStr("abc").parseReal(f, rest));
    // parseReal rejects "nan" and a value that overflows a float.
    EXPECT_FALSE(TStr("nan").parseReal(f, rest));
    EXPECT_FALSE(TStr("1e999").parseReal(f, rest));

    // The rest may be the string itself: walking a list of numbers.
    TStr list("1 2 3");
    int32_t sum = 0;
    // Each call takes one number off the front of list. The loop ends when parsing fails on the
    // empty remainder.
    while (list.parseInt(i, list))
        sum += i;
    EXPECT_EQ(sum, 6);
    EXPECT_TRUE(list.isEmpty());
}

// takeFirstLine removes a line together with its '\n'. countLines does not count an empty piece
// after a final '\n', so "end\n" has one line and "" has none.
TEST(TStr, FirstLine) {
    TStr text("first\nsecond\n\nfourth");
    EXPECT_EQ(text.countLines(), 4);
    EXPECT_EQ(text.takeFirstLine(), "first");
    EXPECT_EQ(text, "second\n\nfourth");
    EXPECT_EQ(text.takeFirstLine(), "second");
    // The empty third line comes back as an empty string.
    EXPECT_EQ(text.takeFirstLine(), "");
    EXPECT_EQ(text.takeFirstLine(1024), "fourth");
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(text.takeFirstLine(), "");
    EXPECT_EQ(TStr().countLines(), 0);
    EXPECT_EQ(TStr("end\n").countLines(), 1);
}

TEST(TStr, FirstLineCutAtBlankOrWidth) {
    // 2000 characters, no line feed, one blank at index 1000.
    std::string raw(2000, 'a');
    raw[1000] = ' ';
    raw[1500] = 'b';
    TStr text(raw.c_str());
    // The first line is longer than the width of 1024, so it is cut at the last blank within the
    // width, at index 1000. The blank itself is dropped.
    const TStr line = text.takeFirstLine(1024);
    EXPECT_EQ(line.length(), 1000);
    EXPECT_EQ(line, TStr(std::string(1000, 'a').c_str()));
    EXPECT_EQ(text.length(), 999);
    // The 999 characters left start at index 1001, so the 'b' at 1500 is now at 499.
    EXPECT_EQ(text.at(499), 'b');

    // Without a blank the cut is at the width.
    TStr solid(std::string(2500, 'x').c_str());
    // With no blank the cut is at the width exactly, leaving 2500 - 1024 = 1476 characters.
    EXPECT_EQ(solid.takeFirstLine(1024).length(), 1024);
    EXPECT_EQ(solid.length(), 2500 - 1024);
    // 2500 characters at width 1024 make pieces of 1024, 1024 and 452, so three lines.
    EXPECT_EQ(TStr(std::string(2500, 'x').c_str()).countLines(1024), 3);

    // A blank right at the width still gives a full-width line.
    TStr edge("abcd efg");
    // The blank sits at index 4, equal to the width, and is taken away with the cut.
    EXPECT_EQ(edge.takeFirstLine(4), "abcd");
    EXPECT_EQ(edge, "efg");

    // A short line is never cut, and the cut looks only at the first line's width.
    TStr two("ab cd\nefgh ijkl");
    // "ab cd" has five characters, not more than 8, so it is returned whole.
    EXPECT_EQ(two.takeFirstLine(8), "ab cd");
    // "efgh ijkl" has nine characters, more than 6, so it is cut at the blank at index 4.
    EXPECT_EQ(two.takeFirstLine(6), "efgh");
    EXPECT_EQ(two, "ijkl");
}

// Export writes a length byte and then the text, with each '\n' written as '\r'. A block holds at
// most 255 bytes, and whatever does not fit is returned.
TEST(TStr, LengthPrefixedExportAndImport) {
    unsigned char out[TStr::kPrefixedMax];
    const TStr rest = TStr("a\nb").exportPrefixed(out);
    EXPECT_TRUE(rest.isEmpty());
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 'a');
    EXPECT_EQ(out[2], '\r');
    EXPECT_EQ(out[3], 'b');

    std::string raw(300, 'q');
    raw[255] = 'R';
    const TStr tail = TStr(raw.c_str()).exportPrefixed(out);
    // Of 300 characters, 255 are exported; the 45 left begin with the 'R' at index 255.
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[255], 'q');
    EXPECT_EQ(tail.length(), 45);
    EXPECT_EQ(tail.at(0), 'R');

    TStr back("old");
    int used = 0;
    // used is the length byte plus the text: 1 + 255 = 256.
    ASSERT_TRUE(TStr::importPrefixed(out, 256, back, used));
    EXPECT_EQ(used, 256);
    EXPECT_EQ(back, TStr(std::string(255, 'q').c_str()));

    const unsigned char shortData[] = {5, 'a', 'b'};
    back = "kept";
    // The length byte promises 5 bytes but only 2 follow, so the import fails and back keeps
    // "kept".
    EXPECT_FALSE(TStr::importPrefixed(shortData, 3, back, used));
    EXPECT_EQ(back, "kept");
    const unsigned char empty[] = {0};
    // A zero length gives an empty string and uses just the one length byte.
    ASSERT_TRUE(TStr::importPrefixed(empty, 1, back, used));
    EXPECT_TRUE(back.isEmpty());
    EXPECT_EQ(used, 1);
}
