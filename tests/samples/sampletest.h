// Helpers of the sample tests: a scratch folder per test, sox as the independent
// maker and reader of sound files, and small file builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../base/tempfolder.h"

// A fresh folder per test, removed with its contents at the end.
using TScratchDir = TTempFolder;

// Runs a command line and returns its exit status. Fails the test when sox is not
// installed: the sound-file tests need it (CI installs it) and must not pass silently.
int runCommand(const std::string& command);
void requireSox();
// Quotes a path for the shell commands of the tests.
std::string shellQuote(const std::string& s);
// The samples of a sound file as sox converts them: signed integers of `bits` bits,
// interleaved.
std::vector<int> soxSamples(const std::string& path, int bits);
// What soxi says about a file (-c channels, -r rate, -b bits, -s samples per channel).
long soxInfo(const std::string& path, const char* option);

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Little- and big-endian byte builders for hand-made files.
struct TBytes {
    std::vector<uint8_t> b;
    bool big = false;
    TBytes& id(const char* four);
    TBytes& u8(unsigned v);
    TBytes& u16(unsigned v);
    TBytes& u32(uint32_t v);
    TBytes& raw(const std::vector<uint8_t>& v);
    // A chunk: identifier, size (of body), body, pad byte when odd.
    TBytes& chunk(const char* id, const TBytes& body);
    size_t size() const { return b.size(); }
};
// A RIFF "WAVE" file around the given chunks, or a FORM "AIFF" one.
std::vector<uint8_t> riffFile(const TBytes& chunks);
std::vector<uint8_t> formFile(const TBytes& chunks);
// A "fmt " body (PCM) for the given format.
TBytes fmtBody(int channels, int rate, int bits);

#include <functional>
#include <memory>

#include "samples/analysis.h"

// An analysis table of the given step and entries (frame positions).
std::unique_ptr<TAudioAnalysis> analysisTable(int step, const std::vector<int32_t>& entries);

#include "base/message.h"

// The expanded text of the error `action` raises, or "(nothing raised)".
std::string raisedText(const std::function<void()>& action);
