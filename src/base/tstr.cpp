/*
 * Implements TStr on a wrapped std::string: construction, concatenation, search, padding, number
 * parsing, line breaking and a length-prefixed byte form. Every step that can allocate catches
 * std::bad_alloc and passes the string to outOfMemory, which leaves it empty before the error is
 * raised again, so a half-built text is never left behind. Integer and real parsing skip leading
 * blanks, step over a single plus sign and hand the digits to std::from_chars, which ignores the C
 * locale. takeFirstLine does the line breaking, and countLines repeats it on a copy.
 */
#include "base/tstr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>

#include "base/message.h"

namespace {

// Memory ran out while s was being built: leave it a valid empty text and pass the
// error on with the message recorded at this moment.
[[noreturn]] void outOfMemory(std::string& s) {
    std::string().swap(s);
    raiseAgain();
}

bool isScanBlank(char c) {
    // The cast keeps bytes above 127 from reaching isspace as negative values, which the C
    // character functions do not accept.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int skipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isScanBlank(s[i]))
        ++i;
    return static_cast<int>(i);
}

} // namespace

TStr::TStr(const char* text) {
    try {
        if (text) m_text.assign(text);
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
}

TStr::TStr(const char* text, int count) {
    try {
        if (text && count > 0) m_text.assign(text, static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
}

TStr::TStr(std::string_view text) {
    try {
        m_text.assign(text);
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
}

TStr::TStr(const TStr& other) {
    try {
        m_text = other.m_text;
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
}

TStr& TStr::operator=(const TStr& other) {
    try {
        m_text = other.m_text;
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
    return *this;
}

TStr& TStr::operator=(const char* text) {
    try {
        if (text)
            m_text.assign(text);
        else
            m_text.clear();
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
    return *this;
}

TStr TStr::format(const char* fmt, ...) {
    // Most texts fit the scratch buffer; a longer one is formatted a second time
    // into a buffer of its exact size.
    char scratch[4096];
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    // vsnprintf returns the full length the text needs, not counting the terminator, even when the
    // scratch buffer was too small.
    const int n = std::vsnprintf(scratch, sizeof scratch, fmt, args);
    va_end(args);
    TStr result;
    try {
        // A result of 0, or a negative one for an encoding error, leaves the result empty.
        if (n > 0 && static_cast<size_t>(n) < sizeof scratch) {
            result.m_text.assign(scratch, static_cast<size_t>(n));
        } else if (n > 0) {
            // For 5000 characters, the string is sized to 5000 and the second pass writes 5000
            // characters plus the terminator into its buffer.
            result.m_text.resize(static_cast<size_t>(n));
            std::vsnprintf(result.m_text.data(), static_cast<size_t>(n) + 1, fmt, again);
        }
    } catch (const std::bad_alloc&) {
        va_end(again);
        outOfMemory(result.m_text);
    }
    va_end(again);
    return result;
}

TStr TStr::noteName(int note) {
    static const char* const names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                          "F#", "G",  "G#", "A",  "A#", "B"};
    // Floored division so that notes below 0 (after transposition) still name a
    // key: -1 is "B-3".
    int octave = note / 12;
    int index = note % 12;
    // For 60 this gives index 0 and octave 5, so "C3"; for -13 it gives index 11 and octave -2, so
    // "B-4".
    if (index < 0) {
        index += 12;
        --octave;
    }
    return format("%s%d", names[index], octave - 2);
}

char TStr::at(int index) const noexcept {
    return index >= 0 && index < length() ? m_text[static_cast<size_t>(index)] : '\0';
}

TStr TStr::operator+(const TStr& other) const {
    TStr r(*this);
    r += other;
    return r;
}

TStr TStr::operator+(const char* other) const {
    TStr r(*this);
    r += other;
    return r;
}

TStr operator+(const char* left, const TStr& right) {
    TStr r(left);
    r += right;
    return r;
}

TStr& TStr::operator+=(const TStr& other) {
    try {
        m_text += other.m_text;
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
    return *this;
}

TStr& TStr::operator+=(const char* other) {
    try {
        if (other) m_text += other;
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
    return *this;
}

TStr& TStr::operator+=(char c) {
    try {
        m_text += c;
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
    return *this;
}

int TStr::compare(const TStr& other) const noexcept {
    // char_traits<char>::compare is memcmp: unsigned bytes, a prefix first.
    return m_text.compare(other.m_text);
}

void TStr::toUpper() {
    for (char& c : m_text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void TStr::toLower() {
    for (char& c : m_text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

TStr TStr::substring(int start, int count) const {
    start = std::max(start, 0);
    count = std::max(count, 0);
    // With length 5, start 3 and the default kToEnd, substr clamps the count to the 2 remaining
    // characters. The early return keeps a start past the end away from substr, which would throw
    // std::out_of_range.
    if (start >= length()) return TStr();
    return TStr(view().substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

int TStr::find(const TStr& needle) const noexcept {
    const size_t at = m_text.find(needle.m_text);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int TStr::find(char c) const noexcept {
    const size_t at = m_text.find(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int TStr::findLast(char c) const noexcept {
    const size_t at = m_text.rfind(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

void TStr::remove(char c) {
    m_text.erase(std::remove(m_text.begin(), m_text.end(), c), m_text.end());
}

void TStr::padLeft(int width, char c) {
    if (width <= length()) return;
    try {
        m_text.insert(size_t{0}, static_cast<size_t>(width - length()), c);
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
}

void TStr::padRight(int width, char c) {
    if (width <= length()) return;
    try {
        m_text.append(static_cast<size_t>(width - length()), c);
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
}

bool TStr::parseUnsigned(uint32_t& value, TStr& rest) const {
    const std::string_view s = view();
    const int start = skipBlanks(s);
    uint32_t v = 0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    // std::from_chars takes no plus sign and, for an unsigned type, no minus sign either, so "-5"
    // and "+-5" both fail here.
    if (first < last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, v);
    // Text with no digits, or a value out of range (result_out_of_range), fails here, and value
    // and rest are left alone.
    if (ec != std::errc()) return false;
    value = v;
    // The new text is built from the view before it is moved into rest, so rest may be this string
    // itself.
    rest = TStr(std::string_view(end, static_cast<size_t>(last - end)));
    return true;
}

bool TStr::parseInt(int32_t& value, TStr& rest) const {
    const std::string_view s = view();
    const int start = skipBlanks(s);
    int32_t v = 0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    // from_chars takes a minus sign but no plus sign.
    if (last - first >= 2 && first[0] == '+' && first[1] != '-') ++first;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc()) return false;
    value = v;
    rest = TStr(std::string_view(end, static_cast<size_t>(last - end)));
    return true;
}

bool TStr::parseReal(float& value, TStr& rest) const {
    const std::string_view s = view();
    const int start = skipBlanks(s);
    float v = 0.0f;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    if (last - first >= 2 && first[0] == '+' && first[1] != '-') ++first;
    // general accepts fixed and exponent forms but no hexadecimal. Infinities and NaNs read from
    // text, and values such as 1e50 that overflow a float, fail.
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(v)) return false;
    value = v;
    rest = TStr(std::string_view(end, static_cast<size_t>(last - end)));
    return true;
}

TStr TStr::takeFirstLine(int maxWidth) {
    const int lf = find('\n');
    int lineEnd = lf < 0 ? length() : lf; // the line is [0, lineEnd)
    int restStart = lf < 0 ? length() : lf + 1;
    if (maxWidth > 0 && lineEnd > maxWidth) {
        // Last blank at an index up to maxWidth: the line before it is at most
        // maxWidth characters long.
        const size_t blank = m_text.rfind(' ', static_cast<size_t>(maxWidth));
        if (blank != std::string::npos) {
            lineEnd = static_cast<int>(blank);
            restStart = lineEnd + 1;
        } else {
            // "abcdefghij" with maxWidth 4 gives "abcd" and keeps "efghij"; no character is
            // dropped.
            lineEnd = maxWidth;
            restStart = maxWidth;
        }
    }
    TStr line = substring(0, lineEnd);
    try {
        // On a non-empty text restStart is at least 1 in every case, so each countLines pass
        // shortens the text and its loop ends.
        m_text.erase(0, static_cast<size_t>(restStart));
    } catch (const std::bad_alloc&) {
        outOfMemory(m_text);
    }
    return line;
}

int TStr::countLines(int maxWidth) const {
    TStr text(*this);
    int lines = 0;
    while (!text.isEmpty()) {
        text.takeFirstLine(maxWidth);
        ++lines;
    }
    return lines;
}

TStr TStr::exportPrefixed(unsigned char* out) const {
    // For a 300-character text n is 255: out[0] gets 255, out[1..255] the characters, and the last
    // 45 characters come back.
    const int n = std::min(length(), kPrefixedMax - 1);
    out[0] = static_cast<unsigned char>(n);
    for (int i = 0; i < n; ++i) {
        const char c = m_text[static_cast<size_t>(i)];
        out[1 + i] = static_cast<unsigned char>(c == '\n' ? '\r' : c);
    }
    return substring(n);
}

bool TStr::importPrefixed(const unsigned char* in, int available, TStr& text, int& used) {
    // available is checked before in[0] is read; with in[0] = 10, at least 11 bytes must be
    // available.
    if (available < 1 || available < 1 + in[0]) return false;
    text = TStr(reinterpret_cast<const char*>(in + 1), in[0]);
    used = 1 + in[0];
    return true;
}

std::ostream& operator<<(std::ostream& os, const TStr& s) {
    return os << s.view();
}
