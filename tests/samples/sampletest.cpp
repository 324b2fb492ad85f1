/*
 * Implements the shared test helpers: shell commands through sox and soxi with quoted paths,
 * whole-file byte reads and writes, and a chained byte builder whose chunk, riffFile and formFile
 * calls nest into complete RIFF or FORM images. TBytes checks its big flag on every u16 and u32
 * call, so the flag must be set before any multi-byte value is appended. raisedText and
 * analysisTable connect the tests to the program's error and analysis code.
 */
#include "sampletest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // std::system returns a wait status. Only a normal exit yields its code, so a command killed
    // by a signal reports -1, which never equals the 0 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void requireSox() {
    ASSERT_EQ(runCommand("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1"), 0)
        << "sox and soxi are needed by the sound-file tests (apt-get install sox)";
}

std::string shellQuote(const std::string& s) {
    // Wraps the text in single quotes and turns each embedded quote into close, escaped quote,
    // reopen. For example, it's.wav becomes 'it'\''s.wav'.
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads up to end of file; a missing file gives an empty vector rather than an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<int> soxSamples(const std::string& path, int bits) {
    const std::string raw = path + ".raw";
    // sox writes headerless signed little-endian samples of the requested width, so the loop below
    // decodes them with no header to skip.
    const std::string cmd = "sox " + shellQuote(path) + " -t raw -e signed -b " +
                            std::to_string(bits) + " -L " + shellQuote(raw);
    EXPECT_EQ(runCommand(cmd), 0) << cmd;
    const std::vector<uint8_t> b = readBytes(raw);
    std::vector<int> v;
    if (bits == 8) {
        for (uint8_t x : b)
            v.push_back(int8_t(x));
    } else {
        // Any width other than 8 is read as 16-bit, low byte first. The i + 1 bound drops an odd
        // trailing byte.
        for (size_t i = 0; i + 1 < b.size(); i += 2)
            v.push_back(int16_t(b[i] | (b[i + 1] << 8)));
    }
    std::remove(raw.c_str());
    return v;
}

long soxInfo(const std::string& path, const char* option) {
    const std::string cmd = std::string("soxi ") + option + " " + shellQuote(path);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    long v = -1;
    // -1 covers both a failed launch and output that does not start with a number.
    if (fscanf(p, "%ld", &v) != 1) v = -1;
    pclose(p);
    return v;
}

TBytes& TBytes::id(const char* four) {
    b.insert(b.end(), four, four + 4);
    return *this;
}
TBytes& TBytes::u8(unsigned v) {
    b.push_back(uint8_t(v));
    return *this;
}
TBytes& TBytes::u16(unsigned v) {
    if (big) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    } else {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    return *this;
}
TBytes& TBytes::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (big ? 24 - 8 * i : 8 * i)));
    return *this;
}
TBytes& TBytes::raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
}
TBytes& TBytes::chunk(const char* name, const TBytes& body) {
    id(name).u32(uint32_t(body.size())).raw(body.b);
    // The size field excludes the pad byte, but the pad is still appended so the next chunk starts
    // on an even offset: a 3-byte body takes 8 + 3 + 1 = 12 bytes.
    if (body.size() & 1) u8(0);
    return *this;
}

std::vector<uint8_t> riffFile(const TBytes& chunks) {
    TBytes f;
    // The RIFF size counts the form type plus all chunk bytes including pads, which is the file
    // length minus 8.
    f.id("RIFF").u32(uint32_t(chunks.size() + 4)).id("WAVE").raw(chunks.b);
    return f.b;
}

std::vector<uint8_t> formFile(const TBytes& chunks) {
    TBytes f;
    f.big = true;
    f.id("FORM").u32(uint32_t(chunks.size() + 4)).id("AIFF").raw(chunks.b);
    return f.b;
}

TBytes fmtBody(int channels, int rate, int bits) {
    TBytes f;
    // Block align is bytes per frame: 2 channels of 16 bits give 2 * 2 = 4. The byte rate is rate
    // * align.
    const int align = channels * ((bits + 7) / 8);
    f.u16(1).u16(unsigned(channels)).u32(uint32_t(rate)).u32(uint32_t(rate * align));
    f.u16(unsigned(align)).u16(unsigned(bits));
    return f;
}

std::string raisedText(const std::function<void()>& action) {
    try {
        action();
    } catch (const TError&) {
        // Only TError is caught, so any other exception reaches the test. The text comes from
        // currentError(), not from the exception object.
        return currentError().expand().c_str();
    }
    return "(nothing raised)";
}

std::unique_ptr<TAudioAnalysis> analysisTable(int step, const std::vector<int32_t>& entries) {
    auto t = std::make_unique<TAudioAnalysis>();
    t->setFormat(1, step, 32, true, false);
    t->allocate(int32_t(entries.size()));
    // allocate sizes the table to the entry count before the entries are copied in as 32-bit
    // integers.
    std::copy(entries.begin(), entries.end(), static_cast<int32_t*>(t->data()));
    return t;
}
