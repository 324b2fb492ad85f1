#include "midi/midifile.h"

#include "../base/tempfolder.h"
#include "base/tstr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

void putBigEndian(TBytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

TBytes chunk(const char* id, const TBytes& body) {
    TBytes out(id, id + 4);
    putBigEndian(out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TBytes header(int format, int tracks, uint16_t division) {
    TBytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    putBigEndian(out, uint32_t(format), 2);
    putBigEndian(out, uint32_t(tracks), 2);
    putBigEndian(out, division, 2);
    return out;
}

// A whole file: the header, then one MTrk chunk per body.
TBytes midiFile(int format, uint16_t division, const std::vector<TBytes>& tracks) {
    TBytes out = header(format, int(tracks.size()), division);
    for (const TBytes& body : tracks) {
        const TBytes c = chunk("MTrk", body);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

struct TExpected {
    double seconds;
    uint8_t status, data1, data2;
    int size;
};

void expectEvents(const TMidiFile& file, const std::vector<TExpected>& expected) {
    ASSERT_EQ(file.events().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TMidiFileEvent& e = file.events()[i];
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_NEAR(e.seconds, expected[i].seconds, 1e-12);
        EXPECT_EQ(e.status, expected[i].status);
        EXPECT_EQ(e.data1, expected[i].data1);
        EXPECT_EQ(e.data2, expected[i].data2);
        EXPECT_EQ(e.size, expected[i].size);
    }
}

TMidiFile readOk(const TBytes& bytes) {
    TMidiFile file;
    TStr error;
    EXPECT_TRUE(file.read(bytes.data(), bytes.size(), error)) << error.c_str();
    return file;
}

// At 96 ticks per quarter and the default 500000 us per quarter a tick lasts 1/192 s.
constexpr double kTick96 = 0.5 / 96;

TEST(MidiFile, Format0WithEveryChannelMessageAndRunningStatus) {
    const TBytes bytes =
        midiFile(0, 96,
                 {{
                     0x00, 0x90, 0x3C, 0x64, // note on
                     0x60, 0x3C, 0x00,       // running status: note on velocity 0 stays a note on
                     0x00, 0x80, 0x40, 0x20, // note off
                     0x10, 0xA1, 0x40, 0x11, // poly pressure, channel 2
                     0x00, 0xB2, 0x07, 0x64, // control change
                     0x00, 0x05, 0x06,       // running status on a control change
                     0x08, 0xC3, 0x05,       // program change: one data byte
                     0x00, 0x06,             // running status with one data byte
                     0x00, 0xD4, 0x30,       // channel pressure
                     0x20, 0xEF, 0x00, 0x40, // pitch bend, channel 16
                     0x00, 0xFF, 0x2F, 0x00,
                 }});
    const TMidiFile file = readOk(bytes);
    EXPECT_EQ(file.format(), 0);
    EXPECT_EQ(file.trackCount(), 1);
    expectEvents(file, {
                           {0, 0x90, 0x3C, 0x64, 3},
                           {96 * kTick96, 0x90, 0x3C, 0x00, 3},
                           {96 * kTick96, 0x80, 0x40, 0x20, 3},
                           {112 * kTick96, 0xA1, 0x40, 0x11, 3},
                           {112 * kTick96, 0xB2, 0x07, 0x64, 3},
                           {112 * kTick96, 0xB2, 0x05, 0x06, 3},
                           {120 * kTick96, 0xC3, 0x05, 0x00, 2},
                           {120 * kTick96, 0xC3, 0x06, 0x00, 2},
                           {120 * kTick96, 0xD4, 0x30, 0x00, 2},
                           {152 * kTick96, 0xEF, 0x00, 0x40, 3},
                       });
    EXPECT_DOUBLE_EQ(file.lengthSeconds(), 152 * kTick96);
}

// Meta and sysex events are skipped without breaking running status; the sync real-time
// bytes stay, other system messages are skipped with their data.
TEST(MidiFile, SkipsMetaSysexAndSystemCommon) {
    const TBytes bytes =
        midiFile(0, 96,
                 {{
                     0x00, 0xFF, 0x03, 0x04, 'S',  'o',  'n', 'g', // track name
                     0x00, 0xFF, 0x58, 0x04, 4,    2,    24,  8,   // time signature
                     0x00, 0x91, 0x40, 0x50,                       //
                     0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,           // sysex
                     0x00, 0x41, 0x50,                             // running status after sysex
                     0x00, 0xF7, 0x02, 0xF8, 0xF8,                 // escaped bytes: skipped too
                     0x00, 0xF2, 0x10, 0x20,                       // song position: skipped
                     0x00, 0xF1, 0x10,                             // time code quarter frame
                     0x00, 0xFE,                                   // active sensing
                     0x30, 0xF8,                                   // clock: kept
                     0x00, 0xFA,                                   // start: kept
                     0x00, 0xFF, 0x7F, 0x00,                       // sequencer-specific, empty
                     0x00, 0x42, 0x50,                             // running status after meta
                     0x00, 0xFF, 0x51, 0x02, 0x01, 0x02,           // tempo too short: ignored
                     0x60, 0x43, 0x50,
                 }});
    const TMidiFile file = readOk(bytes);
    expectEvents(file, {
                           {0, 0x91, 0x40, 0x50, 3},
                           {0, 0x91, 0x41, 0x50, 3},
                           {48 * kTick96, 0xF8, 0, 0, 1},
                           {48 * kTick96, 0xFA, 0, 0, 1},
                           {48 * kTick96, 0x91, 0x42, 0x50, 3},
                           {144 * kTick96, 0x91, 0x43, 0x50, 3},
                       });
}

// Tempo changes in the middle of a format 1 file, in its first track, apply to every
// track. Times: 480 ticks per quarter; 500000 us up to tick 960 (1 s), then 250000 us
// (1/1920 s per tick) up to tick 1920 (1.5 s), then 1000000 us (1/480 s per tick).
TEST(MidiFile, TempoChangesInTheMiddle) {
    const TBytes tempoTrack = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // 500000 at 0
        0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, // 250000 at 960
        0x87, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, // 1000000 at 1920
        0x00, 0xFF, 0x2F, 0x00,
    };
    const TBytes notes = {
        0x83, 0x60, 0x90, 0x3C, 0x64, // tick 480: 0.5 s
        0x83, 0x60, 0x3D, 0x64,       // tick 960, at the change: 1 s
        0x83, 0x60, 0x3E, 0x64,       // tick 1440: 1 + 480 / 1920 = 1.25 s
        0x87, 0x40, 0x3F, 0x64,       // tick 2400: 1.5 + 480 / 480 = 2.5 s
        0x83, 0x60, 0xFF, 0x2F, 0x00, // end at tick 2880: 3.5 s
    };
    const TMidiFile file = readOk(midiFile(1, 480, {tempoTrack, notes}));
    EXPECT_EQ(file.format(), 1);
    EXPECT_EQ(file.trackCount(), 2);
    expectEvents(file, {
                           {0.5, 0x90, 0x3C, 0x64, 3},
                           {1.0, 0x90, 0x3D, 0x64, 3},
                           {1.25, 0x90, 0x3E, 0x64, 3},
                           {2.5, 0x90, 0x3F, 0x64, 3},
                       });
    EXPECT_DOUBLE_EQ(file.lengthSeconds(), 3.5);
}

// A tempo change outside the first track still counts, and two changes at one tick leave
// the later one in force. 120 ticks per quarter, 600000 us: a tick lasts 1/200 s.
TEST(MidiFile, TempoFromAnyTrackAndLastAtEqualTicks) {
    const TBytes notes = {0x78, 0x90, 0x3C, 0x64}; // tick 120
    const TBytes tempos = {
        0x00, 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00, // 65536 at 0, replaced at once
        0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, // 600000 at 0
    };
    const TMidiFile file = readOk(midiFile(1, 120, {notes, tempos}));
    expectEvents(file, {{0.6, 0x90, 0x3C, 0x64, 3}});
}

// SMPTE divisions: a tick lasts 1 / (frames per second * ticks per frame); 29 means
// 30000 / 1001 frames per second; tempo events change nothing.
TEST(MidiFile, SmpteDivisions) {
    struct TCase {
        int8_t frames;
        uint8_t ticksPerFrame;
        double secondsFor1000Ticks;
    };
    const TCase cases[] = {
        {-24, 10, 1000.0 / 240},
        {-25, 40, 1.0},
        {-29, 100, 1000.0 * 1001 / (30000.0 * 100)},
        {-30, 80, 1000.0 / 2400},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.frames));
        const uint16_t division = uint16_t(uint8_t(c.frames) << 8 | c.ticksPerFrame);
        const TBytes track = {
            0x00, 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00, // ignored
            0x87, 0x68, 0x90, 0x3C, 0x64,             // tick 1000
        };
        const TMidiFile file = readOk(midiFile(0, division, {track}));
        expectEvents(file, {{c.secondsFor1000Ticks, 0x90, 0x3C, 0x64, 3}});
    }
}

// Tracks merge by time; equal times keep track order, and within a track file order.
TEST(MidiFile, MergeIsStableInTrackOrder) {
    const TBytes a = {0x00, 0x90, 0x01, 0x01, 0x00, 0x90, 0x02, 0x01, 0x60, 0x90, 0x03, 0x01};
    const TBytes b = {0x00, 0x91, 0x01, 0x01, 0x30, 0x91, 0x02, 0x01, 0x30, 0x91, 0x03, 0x01};
    const TBytes c = {0x60, 0x92, 0x01, 0x01, 0x00, 0xFF, 0x2F, 0x00};
    const TMidiFile file = readOk(midiFile(1, 96, {a, b, c}));
    expectEvents(file, {
                           {0, 0x90, 0x01, 0x01, 3},
                           {0, 0x90, 0x02, 0x01, 3},
                           {0, 0x91, 0x01, 0x01, 3},
                           {48 * kTick96, 0x91, 0x02, 0x01, 3},
                           {96 * kTick96, 0x90, 0x03, 0x01, 3},
                           {96 * kTick96, 0x91, 0x03, 0x01, 3},
                           {96 * kTick96, 0x92, 0x01, 0x01, 3},
                       });
}

// The same with enough events for a sort to show instability: track k holds 60 notes of
// channel k, four per tick; the expected order is built by tick, then track, then index.
TEST(MidiFile, MergeOfManyEqualTimesIsStable) {
    constexpr int kTracks = 3, kNotes = 60;
    std::vector<TBytes> tracks(kTracks);
    for (int k = 0; k < kTracks; ++k) {
        for (int i = 0; i < kNotes; ++i) {
            const uint8_t delta = i % 4 == 0 && i > 0 ? 1 : 0;
            tracks[k].insert(tracks[k].end(), {delta, uint8_t(0x90 + k), uint8_t(i), 0x40});
        }
    }
    std::vector<TExpected> expected;
    for (int tick = 0; tick < kNotes / 4; ++tick)
        for (int k = 0; k < kTracks; ++k)
            for (int i = tick * 4; i < tick * 4 + 4; ++i)
                expected.push_back({tick * kTick96, uint8_t(0x90 + k), uint8_t(i), 0x40, 3});
    expectEvents(readOk(midiFile(1, 96, tracks)), expected);
}

// The length is the latest track end: an End of Track after the last note counts, a
// track without one ends at its last event, bytes after End of Track are ignored.
TEST(MidiFile, LengthAndTrackEnds) {
    const TBytes shortTrack = {0x00, 0x90, 0x3C, 0x64, 0x81, 0x40, 0xFF,
                               0x2F, 0x00, 0x00, 0x90, 0x3D, 0x64}; // after the end: ignored
    const TBytes noEnd = {0x81, 0x70, 0x80, 0x3C, 0x00};            // last at 240
    const TBytes longEnd = {0x10, 0xC0, 0x01, 0x82, 0x60, 0xFF, 0x2F, 0x00}; // ends at 368
    const TMidiFile file = readOk(midiFile(1, 96, {shortTrack, longEnd, noEnd}));
    EXPECT_EQ(file.events().size(), 3u);
    EXPECT_DOUBLE_EQ(file.lengthSeconds(), 368 * kTick96);
    const TMidiFile file2 = readOk(midiFile(1, 96, {noEnd, shortTrack}));
    EXPECT_DOUBLE_EQ(file2.lengthSeconds(), 240 * kTick96);
}

// Unknown chunks are skipped wherever they stand and a longer header is allowed.
TEST(MidiFile, SkipsUnknownChunksAndLongHeader) {
    TBytes bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 1, 0, 2, 0, 96, 0xAB, 0xCD};
    for (const TBytes& c :
         {chunk("XFIH", {1, 2, 3}), chunk("MTrk", {0x00, 0x90, 0x3C, 0x64}), chunk("abcd", {}),
          chunk("MTrk", {0x60, 0x90, 0x3D, 0x64}), chunk("tail", {9})}) {
        bytes.insert(bytes.end(), c.begin(), c.end());
    }
    const TMidiFile file = readOk(bytes);
    expectEvents(file, {{0, 0x90, 0x3C, 0x64, 3}, {0.5, 0x90, 0x3D, 0x64, 3}});
}

// Every malformed file gets its error, and the events of the last good read survive.
TEST(MidiFile, MalformedFilesGiveClearErrors) {
    const TBytes good = {0x00, 0x90, 0x3C, 0x64};
    auto withTrack = [](const TBytes& body) { return midiFile(0, 96, {body}); };
    TBytes longChunk = header(0, 1, 96);
    longChunk.insert(longChunk.end(), {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    TBytes longUnknown = header(0, 1, 96);
    longUnknown.insert(longUnknown.end(), {'J', 'U', 'N', 'K', 0x00, 0x00, 0x10, 0x00, 0x00});
    TBytes shortHeader = header(0, 1, 96);
    shortHeader[7] = 4;

    struct TCase {
        const char* name;
        TBytes bytes;
        const char* error;
    };
    const TCase cases[] = {
        {"empty", {}, "Not a MIDI file"},
        {"riff", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, "Not a MIDI file"},
        {"header only id", {'M', 'T', 'h', 'd', 0, 0}, "Truncated MIDI file header"},
        {"header cut",
         [] {
             TBytes b = header(0, 1, 96);
             b.pop_back();
             return b;
         }(),
         "Truncated MIDI file header"},
        {"header length 4", shortHeader, "Invalid MIDI file header"},
        {"format 2", midiFile(2, 96, {good}),
         "MIDI file format 2 (independent sequences) is not supported"},
        {"format 3", midiFile(3, 96, {good}), "Unknown MIDI file format 3"},
        {"no tracks", header(0, 0, 96), "MIDI file has no tracks"},
        {"division 0", midiFile(0, 0, {good}), "Invalid MIDI time division"},
        {"smpte 23 fps", midiFile(0, 0xE90A, {good}), "Invalid SMPTE time division in MIDI file"},
        {"smpte 0 ticks", midiFile(0, 0xE700, {good}), "Invalid SMPTE time division in MIDI file"},
        {"track missing",
         [&] {
             TBytes b = midiFile(1, 96, {good});
             b[11] = 3;
             return b;
         }(),
         "Truncated MIDI file: track 2 of 3 is missing"},
        {"chunk past the end", longChunk, "Truncated MIDI track"},
        {"unknown chunk past the end", longUnknown, "Truncated MIDI file"},
        {"message cut", withTrack({0x00, 0x90, 0x3C}), "Truncated MIDI track"},
        {"delta cut", withTrack({0x00, 0x90, 0x3C, 0x64, 0x81}), "Truncated MIDI track"},
        {"status cut", withTrack({0x00}), "Truncated MIDI track"},
        {"delta of five bytes", withTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x64}),
         "Invalid variable-length number in MIDI track"},
        {"data first", withTrack({0x00, 0x3C, 0x64}), "MIDI track data without a status byte"},
        {"data after meta first", withTrack({0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x64}),
         "MIDI track data without a status byte"},
        {"status in data", withTrack({0x00, 0x90, 0x3C, 0x90, 0x3C, 0x64}),
         "Invalid data byte in MIDI track"},
        {"meta type cut", withTrack({0x00, 0xFF}), "Truncated MIDI track"},
        {"meta past the chunk", withTrack({0x00, 0xFF, 0x01, 0x05, 'a'}), "Truncated MIDI track"},
        {"meta length huge", withTrack({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}),
         "Truncated MIDI track"},
        {"sysex past the chunk", withTrack({0x00, 0xF0, 0x10, 0x01, 0xF7}), "Truncated MIDI track"},
        {"system common cut", withTrack({0x00, 0xF2, 0x01}), "Truncated MIDI track"},
        {"undefined status", withTrack({0x00, 0xF4}), "Invalid status byte in MIDI track"},
    };

    const TBytes before = midiFile(0, 96, {{0x00, 0x99, 0x24, 0x7F, 0x60, 0xFF, 0x2F, 0x00}});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMidiFile file = readOk(before);
        TStr error;
        EXPECT_FALSE(file.read(c.bytes.data(), c.bytes.size(), error));
        EXPECT_EQ(std::string(error.c_str()), c.error);
        expectEvents(file, {{0, 0x99, 0x24, 0x7F, 3}});
        EXPECT_DOUBLE_EQ(file.lengthSeconds(), 0.5);
    }
}

// A track that declares more tracks than it holds, huge lengths and long delta chains
// give errors or finite times, without allocating from declared counts.
TEST(MidiFile, HostileButWellFormedInput) {
    TStr error;
    TMidiFile file;
    TBytes manyTracks = midiFile(1, 96, {{0x00, 0x90, 0x3C, 0x64}});
    manyTracks[10] = 0xFF;
    manyTracks[11] = 0xFF;
    EXPECT_FALSE(file.read(manyTracks.data(), manyTracks.size(), error));
    EXPECT_EQ(std::string(error.c_str()), "Truncated MIDI file: track 2 of 65535 is missing");

    // The largest delta, many times over, at the slowest tempo and 1 tick per quarter.
    TBytes slow = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 1000; ++i)
        slow.insert(slow.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x64});
    const TBytes slowFile = midiFile(0, 1, {slow});
    ASSERT_TRUE(file.read(slowFile.data(), slowFile.size(), error));
    ASSERT_EQ(file.events().size(), 1000u);
    const double tickSeconds = 16777215 / 1e6;
    EXPECT_NEAR(file.events().back().seconds, 1000.0 * 0x0FFFFFFF * tickSeconds, 1e3);
    EXPECT_DOUBLE_EQ(file.lengthSeconds(), file.events().back().seconds);

    // A null pointer with a size is treated as no data.
    EXPECT_FALSE(file.read(nullptr, 100, error));
    EXPECT_EQ(std::string(error.c_str()), "Not a MIDI file");
}

TEST(MidiFile, ShortMessageSizes) {
    const std::pair<int, int> ranges[] = {{0x00, 0}, {0x7F, 0}, {0x80, 3}, {0xAF, 3}, {0xB5, 3},
                                          {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 0},
                                          {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 0}, {0xF5, 0},
                                          {0xF6, 1}, {0xF7, 0}, {0xF8, 1}, {0xFF, 1}};
    for (auto [status, size] : ranges)
        EXPECT_EQ(TMidiFile::shortMessageSize(uint8_t(status)), size) << status;
}

// The writer's bytes for a small file, written out by hand: running status within a
// track, cleared after a tempo event, End of Track after the last event.
TEST(MidiFileWriter, WritesExpectedBytes) {
    TMidiFileWriter writer(96);
    const int t = writer.addTrack();
    writer.addTempo(0, 250000);
    EXPECT_TRUE(writer.addMessage(t, 0, 0x90, 0x3C, 0x64));
    EXPECT_TRUE(writer.addMessage(t, 96, 0x90, 0x3C, 0x00));
    EXPECT_TRUE(writer.addMessage(t, 200, 0xC0, 0x85)); // data masked to 7 bits
    EXPECT_FALSE(writer.addMessage(t, 0, 0xF0));
    EXPECT_FALSE(writer.addMessage(t, 0, 0x40));
    EXPECT_FALSE(writer.addMessage(t + 1, 0, 0x90, 1, 1));
    writer.setTrackEnd(t, 300);
    const TBytes expected = {
        'M',  'T',  'h',  'd',  0,    0,    0,    6,  0, 0, 0, 1, 0, 96, //
        'M',  'T',  'r',  'k',  0,    0,    0,    21,                    //
        0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,                        //
        0x00, 0x90, 0x3C, 0x64,                                          //
        0x60, 0x3C, 0x00,                                                //
        0x68, 0xC0, 0x05,                                                //
        0x64, 0xFF, 0x2F, 0x00,                                          //
    };
    EXPECT_EQ(writer.bytes(0), expected);
}

// Written and read back, events keep their order and times; format 0 and format 1 give
// the same merged list. Times in seconds are converted through the whole tempo map.
TEST(MidiFileWriter, RoundTripThroughTheReader) {
    TMidiFileWriter writer(480);
    const int a = writer.addTrack();
    const int b = writer.addTrack();
    // 500000 us per quarter up to tick 960 (1 s), then 250000 (1/1920 s per tick).
    writer.addMessage(a, 0, 0xB0, 7, 100);
    writer.addMessageAt(b, 1.25, 0x91, 64, 90); // tick 1440; added before its tempo
    writer.addMessage(a, 480, 0x90, 60, 100);
    writer.addMessage(b, 480, 0xE1, 0x00, 0x40);
    writer.addMessage(a, 960, 0x80, 60, 0);
    writer.addEvent(b, {1.5, 0x81, 64, 0, 3}); // tick 1920
    writer.addMessageAt(a, -1.0, 0xC0, 3);     // before the start: tick 0
    writer.addTempo(960, 250000);
    writer.setTrackEnd(b, 2880); // 1.5 + 960 / 1920 = 2 s

    const std::vector<TExpected> expected = {
        {0, 0xB0, 7, 100, 3},    {0, 0xC0, 3, 0, 2},    {0.5, 0x90, 60, 100, 3},
        {0.5, 0xE1, 0, 0x40, 3}, {1.0, 0x80, 60, 0, 3}, {1.25, 0x91, 64, 90, 3},
        {1.5, 0x81, 64, 0, 3},
    };
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const TMidiFile file = readOk(writer.bytes(format));
        EXPECT_EQ(file.format(), format);
        EXPECT_EQ(file.trackCount(), format == 0 ? 1 : 2);
        expectEvents(file, expected);
        EXPECT_DOUBLE_EQ(file.lengthSeconds(), 2.0);
    }
}

// Gaps wider than one delta can hold are bridged; the time stays exact.
TEST(MidiFileWriter, BridgesVeryLongGaps) {
    TMidiFileWriter writer(480);
    const int t = writer.addTrack();
    writer.addMessage(t, 0, 0x90, 60, 100);
    writer.addMessage(t, 0xFFFFFFFF, 0x90, 61, 100);
    const TMidiFile file = readOk(writer.bytes(1));
    ASSERT_EQ(file.events().size(), 2u);
    EXPECT_EQ(file.events()[1].status, 0x90); // status written again after the bridge
    EXPECT_DOUBLE_EQ(file.events()[1].seconds, 4294967295.0 / 960);
}

// Files written by an independent MIDI tool (kept as fuzz seeds), read with their times
// worked out by hand from the tick and tempo values they were made from.
std::string seedPath(const char* name) {
    const char* root = std::getenv("QUARVEL_SOURCE_DIR");
    std::string dir =
        root && *root ? std::string(root) + "/tests"
                      : std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/..";
    return dir + "/fuzz/corpus/midifile/" + name;
}

TEST(MidiFile, ReadsFilesMadeByAnotherProgram) {
    TMidiFile file;
    TStr error;
    // 384 ticks per quarter; 500000 us to tick 768 (1 s), 400000 to tick 1536 (1.8 s),
    // then 1000000; the last track ends at tick 2688, 1.8 + 1152 / 384 = 4.8 s.
    ASSERT_TRUE(file.readFile(TStr(seedPath("format1_tempo_map.mid").c_str()), error))
        << error.c_str();
    EXPECT_EQ(file.format(), 1);
    EXPECT_EQ(file.trackCount(), 3);
    expectEvents(file, {
                           {0, 0xC0, 5, 0, 2},
                           {0, 0x90, 60, 100, 3},
                           {0.5, 0x80, 60, 64, 3},
                           {0.5, 0xB0, 7, 90, 3},
                           {1.0, 0x90, 62, 100, 3},
                           {1.0, 0x99, 36, 127, 3},
                           {1.4, 0x90, 62, 0, 3},
                           {1.4, 0xE0, 0, 64, 3},
                           {1.8, 0xD0, 33, 0, 2},
                           {1.8, 0x89, 36, 0, 3},
                           {2.8, 0xA0, 62, 44, 3},
                       });
    EXPECT_NEAR(file.lengthSeconds(), 4.8, 1e-12);

    // 96 ticks per quarter at 250000 us (1/384 s per tick) to tick 96, then 750000 us
    // (1/128 s per tick); running status throughout.
    ASSERT_TRUE(file.readFile(TStr(seedPath("format0_running_status.mid").c_str()), error))
        << error.c_str();
    EXPECT_EQ(file.format(), 0);
    expectEvents(file, {
                           {0, 0x91, 48, 90, 3},
                           {0.125, 0x91, 52, 90, 3},
                           {0.25, 0x91, 48, 0, 3},
                           {0.25, 0x91, 52, 0, 3},
                           {1.0, 0x91, 55, 80, 3},
                           {1.75, 0x81, 55, 0, 3},
                       });
    EXPECT_DOUBLE_EQ(file.lengthSeconds(), 1.75);
}

class MidiFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(fFolder.path().empty()); }
    TTempFolder fFolder;
    const std::string& fDir = fFolder.path();
};

TEST_F(MidiFileOnDisk, WriteFileThenReadFile) {
    TMidiFileWriter writer(96);
    const int t = writer.addTrack();
    writer.addMessage(t, 96, 0x90, 60, 100);
    const TStr path((fDir + "/song.mid").c_str());
    TStr error;
    ASSERT_TRUE(writer.writeFile(path, 0, error)) << error.c_str();
    TMidiFile file;
    ASSERT_TRUE(file.readFile(path, error)) << error.c_str();
    expectEvents(file, {{0.5, 0x90, 60, 100, 3}});

    const TStr missing((fDir + "/missing.mid").c_str());
    EXPECT_FALSE(file.readFile(missing, error));
    EXPECT_EQ(std::string(error.c_str()), "Could not open the MIDI file " + fDir + "/missing.mid");
    EXPECT_FALSE(writer.writeFile(TStr((fDir + "/no/such/dir.mid").c_str()), 0, error));
    EXPECT_EQ(std::string(error.c_str()),
              "Could not write the MIDI file " + fDir + "/no/such/dir.mid");

    const TStr garbage((fDir + "/garbage.mid").c_str());
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("MThd", f);
    std::fclose(f);
    EXPECT_FALSE(file.readFile(garbage, error));
    EXPECT_EQ(std::string(error.c_str()), "Truncated MIDI file header");

    // One byte over the limit (a sparse file: only its last byte is written).
    f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, long(TMidiFile::kMaxFileSize), SEEK_SET), 0);
    std::fputc(0, f);
    std::fclose(f);
    EXPECT_FALSE(file.readFile(garbage, error));
    EXPECT_EQ(std::string(error.c_str()), "The MIDI file " + fDir + "/garbage.mid is too large");
    expectEvents(file, {{0.5, 0x90, 60, 100, 3}});
}

} // namespace
