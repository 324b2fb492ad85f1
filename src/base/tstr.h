// TStr: the program's 8-bit text value type.
//
// Copies are deep (a std::string inside does the work). An empty string is a valid
// value. When memory runs out the string is left empty and the current error is
// raised again (see message.h). Indices and lengths are int: texts in this program
// (names, paths, messages, file lines) stay far below 2^31 characters.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class TStr {
  public:
    // Count meaning "up to the end" for substring().
    static constexpr int kToEnd = 1073741823;
    // Bytes a length-prefixed export may write: one length byte and up to 255 characters.
    static constexpr int kPrefixedMax = 256;

    TStr() noexcept = default;
    TStr(const char* text); // null counts as ""
    TStr(const char* text, int count);
    explicit TStr(std::string_view text);
    TStr(const TStr& other);
    TStr(TStr&& other) noexcept = default;
    TStr& operator=(const TStr& other);
    TStr& operator=(TStr&& other) noexcept = default;
    TStr& operator=(const char* text);

    // printf-style formatting ("%s%d", "%.7G", ...). Output is not truncated.
    static TStr format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    // MIDI note name: "C-2" for 0, "C3" for 60, "G8" for 127.
    static TStr noteName(int note);

    const char* c_str() const noexcept { return m_text.c_str(); }
    std::string_view view() const noexcept { return m_text; }
    int length() const noexcept { return static_cast<int>(m_text.size()); }
    bool isEmpty() const noexcept { return m_text.empty(); }
    // Character at index; 0 for an index outside the text.
    char at(int index) const noexcept;
    void clear() noexcept { m_text.clear(); }

    TStr operator+(const TStr& other) const;
    TStr operator+(const char* other) const;
    friend TStr operator+(const char* left, const TStr& right);
    TStr& operator+=(const TStr& other);
    TStr& operator+=(const char* other);
    TStr& operator+=(char c);

    // Byte-wise, case-sensitive; ordering by unsigned byte values, a prefix first.
    friend bool operator==(const TStr& a, const TStr& b) noexcept { return a.m_text == b.m_text; }
    friend bool operator==(const TStr& a, const char* b) noexcept {
        return a.view() == (b ? b : "");
    }
    friend std::strong_ordering operator<=>(const TStr& a, const TStr& b) noexcept {
        return a.compare(b) <=> 0;
    }
    // <0, 0, >0 as a byte-wise comparison of unsigned characters.
    int compare(const TStr& other) const noexcept;

    void toUpper();
    void toLower();

    // Start at or past the end gives ""; a count past the end stops at the end.
    // Negative start or count counts as 0.
    TStr substring(int start, int count = kToEnd) const;
    // Index of the first occurrence, or -1. An empty needle is found at 0.
    int find(const TStr& needle) const noexcept;
    int find(char c) const noexcept;     // first occurrence, or -1
    int findLast(char c) const noexcept; // last occurrence, or -1
    // Removes every occurrence of c.
    void remove(char c);
    // Adds c in front (padLeft) or at the end (padRight) until length() reaches width.
    void padLeft(int width, char c);
    void padRight(int width, char c);

    // Leading numbers. Blanks (as scanf skips them) may come first. On success the
    // number is stored, `rest` receives the text after it (rest may be *this) and
    // the result is true; otherwise nothing changes. Out-of-range integers and
    // non-finite reals fail. Parsing does not depend on the C locale.
    bool parseUnsigned(uint32_t& value, TStr& rest) const;
    bool parseInt(int32_t& value, TStr& rest) const;
    bool parseReal(float& value, TStr& rest) const;

    // Takes the text up to the first line feed (or all of it). With maxWidth > 0 a
    // longer line is cut at the last blank within maxWidth characters (the blank is
    // dropped), or at maxWidth itself when there is none. Returns the line; this
    // string keeps what follows the line feed or the cut.
    TStr takeFirstLine(int maxWidth = 0);
    // How many times takeFirstLine(maxWidth) runs until the text is empty.
    int countLines(int maxWidth = 0) const;

    // Length-prefixed form: writes a length byte and at most 255 characters to out
    // (which holds kPrefixedMax bytes), each line feed turned into a carriage
    // return. Returns the part beyond 255 characters ("" when all fitted).
    TStr exportPrefixed(unsigned char* out) const;
    // Reads a length byte and that many characters. `available` bounds the read:
    // returns false (and leaves text alone) when the data is shorter than it claims.
    static bool importPrefixed(const unsigned char* in, int available, TStr& text, int& used);

  private:
    std::string m_text;
};

std::ostream& operator<<(std::ostream& os, const TStr& s);

// Hashing by content, so that texts can key unordered containers.
template <> struct std::hash<TStr> {
    size_t operator()(const TStr& s) const noexcept {
        return std::hash<std::string_view>{}(s.view());
    }
};
