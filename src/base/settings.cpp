/*
 * Holds the settings file in memory as a list of lines, parsed once when the store opens and
 * rewritten whole on each save. Reads and writes use the first value line whose name matches
 * without regard to case. A write changes or appends that line and saves at once, unless a batch
 * is open; then the outermost batch's end saves. Lines that do not parse as values are written
 * back untouched, so comments and unknown lines survive a rewrite.
 */
#include "base/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/file.h"
#include "base/names.h"

namespace {

// One line of the file. A line that is not a value is kept in `raw` and written back
// unchanged.
struct TLine {
    // Set for every loaded line, but written back only when the line is not a value; a value line
    // is rebuilt from its fields.
    std::string raw;  // the whole line when !isValue
    std::string name; // as first written (the case is kept)
    bool isValue = false;
    // A value line that is not a number is a text, even an empty one.
    bool isNumber = false;
    int32_t number = 0;
    std::string text;
};

// batchDepth counts open batches, plus the temporary raise inside writePoint and writeRect; save()
// writes only at zero.
struct TStore {
    bool open = false;
    TStr path;
    std::vector<TLine> lines;
    int batchDepth = 0;
};

TStore& store() {
    static TStore s;
    return s;
}

// Only ASCII capitals are folded, so "WinX" matches "winx" but other letters must match exactly;
// both must end together, so "Win" does not match "WinX".
bool sameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

// --- Line format ---

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Escapes "\" and control characters (and `extra`, "=" in names, '"' in texts).
void appendEscaped(std::string& out, const std::string& s, char extra) {
    // Bytes from 0x80 up pass unchanged. `extra` is written as a \x escape, so the first unescaped
    // "=" always separates name from value.
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f || c == (unsigned char)extra) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
}

// Reads an escaped run from s[i] up to the unescaped character `end` (not consumed);
// false on a malformed escape or when `end` never comes.
bool takeEscaped(const std::string& s, size_t& i, char end, std::string& out) {
    // On success i is left on `end`: from "a\x3db=5" the run is "a=b" and i stops on the "=" at
    // index 6.
    while (i < s.size() && s[i] != end) {
        char c = s[i++];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= s.size()) return false;
        c = s[i++];
        switch (c) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '"':
            out += '"';
            break;
        case 'x': {
            if (i + 2 > s.size()) return false;
            const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) return false;
            out += char(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    // Reaching the end of s without `end` fails, so a line without "=" or a text without its
    // closing quote is not a value.
    return i < s.size();
}

// A number as written, or as the store's 32-bit unsigned form (0..4294967295).
bool parseNumber(const std::string& s, int32_t& value) {
    // Eleven characters fit "-2147483648"; a "+" sign or any space leaves the line unparsed.
    if (s.empty() || s.size() > 11) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    if (s[0] == '-') v = -v;
    // Values above INT32_MAX are taken as the unsigned form and wrapped: 4294967295 is stored as
    // -1 and written back as "-1".
    if (v < INT32_MIN || v > UINT32_MAX) return false;
    value = int32_t(uint32_t(v));
    return true;
}

TLine parseLine(const std::string& raw) {
    TLine line;
    line.raw = raw;
    size_t i = 0;
    std::string name;
    // Blank lines, "#" lines, lines without an unescaped "=" and lines with an empty name stay
    // raw.
    if (raw.empty() || raw[0] == '#' || !takeEscaped(raw, i, '=', name) || name.empty())
        return line;
    const std::string value = raw.substr(i + 1);
    if (!value.empty() && value[0] == '"') {
        size_t j = 1;
        std::string text;
        // The closing quote must be the last character. A line left raw this way is invisible to
        // reads, and writing that name appends a second line.
        if (!takeEscaped(value, j, '"', text) || j + 1 != value.size()) return line;
        line.text = text;
    } else if (parseNumber(value, line.number)) {
        line.isNumber = true;
    } else {
        return line;
    }
    line.name = name;
    line.isValue = true;
    return line;
}

// Escapes of printable characters come back unescaped on the first save, so \x41 in a name is
// written as A.
std::string formatLine(const TLine& line) {
    if (!line.isValue) return line.raw;
    std::string out;
    appendEscaped(out, line.name, '=');
    out += '=';
    if (line.isNumber) {
        out += std::to_string(line.number);
    } else {
        out += '"';
        appendEscaped(out, line.text, '"');
        out += '"';
    }
    return out;
}

// --- The file ---

TStr configFolder() {
    // QUARVEL_CONFIG_DIR is taken exactly as given, relative or not.
    const char* dir = std::getenv("QUARVEL_CONFIG_DIR");
    if (dir && *dir) return TStr(dir);
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid by the XDG rules and ignored.
    if (xdg && xdg[0] == '/') return TStr(xdg) + "/Orvalis";
    return homeFolder() + "/.config/Orvalis";
}

// A missing or unreadable file gives an empty store, so every read returns its default; a read
// error keeps what was read so far.
void load(TStore& s) {
    s.lines.clear();
    const int fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::string content;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buf, size_t(n));
    }
    ::close(fd);
    size_t start = 0;
    // A trailing "\r" is dropped, so CRLF files load but are saved with "\n" only. A final newline
    // adds no empty line, since the loop stops when start reaches the size.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string raw = content.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        s.lines.push_back(parseLine(raw));
        start = end + 1;
    }
}

// A use before open(), or after close(), opens with kDefaultKey, not the key last given to open().
TStore& openStore() {
    TStore& s = store();
    if (!s.open) TSettings::open(TSettings::kDefaultKey);
    return s;
}

TLine* find(TStore& s, const TStr& name) {
    for (TLine& line : s.lines)
        if (line.isValue && sameName(line.name, name.c_str())) return &line;
    return nullptr;
}

// The new line keeps the caller's spelling and goes at the end; the returned reference holds only
// until lines changes again.
TLine& findOrAdd(TStore& s, const TStr& name) {
    if (TLine* line = find(s, name)) return *line;
    TLine line;
    line.name = name.c_str();
    line.isValue = true;
    s.lines.push_back(line);
    return s.lines.back();
}

} // namespace

// Reopening rereads the file and drops any value whose save failed.
void TSettings::open(const TStr& appKey) {
    TStore& s = store();
    s.path = configFolder() + "/" + appKey + ".conf";
    load(s);
    s.open = true;
}

void TSettings::close() {
    TStore& s = store();
    s.open = false;
    s.lines.clear();
}

TStr TSettings::filePath() {
    return openStore().path;
}

// Inside a batch it reports success without writing; the batch's end calls it again at depth zero.
bool TSettings::save() {
    TStore& s = openStore();
    if (s.batchDepth > 0) return true;
    std::string content;
    for (const TLine& line : s.lines) {
        content += formatLine(line);
        content += '\n';
    }
    const int slash = s.path.findLast('/');
    if (slash > 0) makeFolders(s.path.substring(0, slash), 0700);
    // A failed save is answered by the result, not raised: keep the error the user may
    // be looking at.
    const TParamStr previous = currentError();
    try {
        TSafeFile file;
        file.createWrite(s.path);
        file.write(content.data(), content.size());
        file.commit();
        return true;
    } catch (const TError&) {
        setCurrentError(previous);
        return false;
    }
}

// A text stored under the name also yields def; no conversion is made.
int32_t TSettings::readNumber(const TStr& name, int32_t def) {
    const TLine* line = find(openStore(), name);
    return line && line->isNumber ? line->number : def;
}

TStr TSettings::readText(const TStr& name, const TStr& def) {
    const TLine* line = find(openStore(), name);
    return line && !line->isNumber ? TStr(line->text.c_str(), int(line->text.size())) : def;
}

bool TSettings::writeNumber(const TStr& name, int32_t value) {
    TLine& line = findOrAdd(openStore(), name);
    line.isNumber = true;
    line.number = value;
    // Clearing the other field keeps the line's type clear when a name switches between text and
    // number.
    line.text.clear();
    return save();
}

bool TSettings::writeText(const TStr& name, const TStr& text) {
    TLine& line = findOrAdd(openStore(), name);
    line.isNumber = false;
    line.number = 0;
    line.text.assign(text.c_str(), size_t(text.length()));
    return save();
}

void TSettings::readPoint(const TStr& name, int32_t& x, int32_t& y) {
    x = readNumber(name + "X", x);
    y = readNumber(name + "Y", y);
}

// The raised depth turns both inner saves into no-ops, so the file is written once, by the final
// save, whose result is returned.
bool TSettings::writePoint(const TStr& name, int32_t x, int32_t y) {
    TStore& s = openStore();
    ++s.batchDepth;
    writeNumber(name + "X", x);
    writeNumber(name + "Y", y);
    --s.batchDepth;
    return save();
}

void TSettings::readRect(const TStr& name, int32_t& left, int32_t& top, int32_t& right,
                         int32_t& bottom) {
    left = readNumber(name + "X0", left);
    top = readNumber(name + "Y0", top);
    right = readNumber(name + "X1", right);
    bottom = readNumber(name + "Y1", bottom);
}

bool TSettings::writeRect(const TStr& name, int32_t left, int32_t top, int32_t right,
                          int32_t bottom) {
    TStore& s = openStore();
    ++s.batchDepth;
    writeNumber(name + "X0", left);
    writeNumber(name + "Y0", top);
    writeNumber(name + "X1", right);
    writeNumber(name + "Y1", bottom);
    --s.batchDepth;
    return save();
}

// Every line with the name is erased, duplicates included; when none is found nothing is written.
bool TSettings::deleteValue(const TStr& name) {
    TStore& s = openStore();
    bool found = false;
    for (size_t i = 0; i < s.lines.size();) {
        if (s.lines[i].isValue && sameName(s.lines[i].name, name.c_str())) {
            s.lines.erase(s.lines.begin() + long(i));
            found = true;
        } else {
            ++i;
        }
    }
    return found && save();
}

TSettingsBatch::TSettingsBatch() {
    ++openStore().batchDepth;
}

// The save's result is dropped; after a failure the values stay in memory for the next successful
// write.
TSettingsBatch::~TSettingsBatch() {
    if (--store().batchDepth == 0) TSettings::save();
}
