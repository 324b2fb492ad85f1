#include "midi/midifile.h"

#include "base/tstr.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// A bounds-checked cursor over bytes held in memory; every read fails rather than passing
// the end.
class TByteCursor {
  public:
    TByteCursor(const uint8_t* data, size_t size) : fPos(data), fEnd(data + size) {}

    size_t remaining() const { return size_t(fEnd - fPos); }
    const uint8_t* pos() const { return fPos; }

    bool byte(uint8_t& value) {
        if (fPos == fEnd) return false;
        value = *fPos++;
        return true;
    }
    bool peek(uint8_t& value) const {
        if (fPos == fEnd) return false;
        value = *fPos;
        return true;
    }
    bool skip(size_t count) {
        if (count > remaining()) return false;
        fPos += count;
        return true;
    }
    bool bigEndian(int bytes, uint32_t& value) {
        if (remaining() < size_t(bytes)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | *fPos++;
        return true;
    }

  private:
    const uint8_t* fPos;
    const uint8_t* fEnd;
};

// A parsed event before the merge: its track-local tick and the short message.
struct TTickEvent {
    uint64_t tick;
    uint8_t status, data1, data2, size;
};

struct TTempoChange {
    uint64_t tick;
    uint32_t usPerQuarter;
};

// Maps ticks to seconds. Each segment starts at a tick, with the seconds reached there;
// within it a tick lasts numerator / denominator seconds. Keeping the two factors apart
// lets tick * tempo / (1e6 * division) round only once, so times on exact binary
// fractions come out exact.
class TTempoMap {
  public:
    // Ticks per quarter note: the tempo changes, sorted by tick, set the segments.
    TTempoMap(int ticksPerQuarter, const std::vector<TTempoChange>& tempos) {
        const double denominator = 1e6 * ticksPerQuarter;
        fSegments.push_back({0, 0.0, double(TMidiFile::kDefaultTempo), denominator});
        // Changes at one tick give empty segments; the lookup takes the last of them, so
        // the change that comes last in the file wins.
        for (const TTempoChange& change : tempos)
            fSegments.push_back({change.tick, secondsIn(fSegments.back(), change.tick),
                                 double(change.usPerQuarter), denominator});
    }
    // SMPTE: a fixed tick length of 1 / (frames per second * ticks per frame); 29 stands
    // for the drop-frame rate 30000 / 1001.
    TTempoMap(int framesPerSecond, int ticksPerFrame) {
        if (framesPerSecond == 29)
            fSegments.push_back({0, 0.0, 1001.0, 30000.0 * ticksPerFrame});
        else
            fSegments.push_back({0, 0.0, 1.0, double(framesPerSecond) * ticksPerFrame});
    }

    double seconds(uint64_t tick) const {
        auto after = std::upper_bound(fSegments.begin(), fSegments.end(), tick,
                                      [](uint64_t t, const TSegment& s) { return t < s.tick; });
        return secondsIn(*(after - 1), tick);
    }

  private:
    struct TSegment {
        uint64_t tick;
        double seconds;
        double numerator;
        double denominator;
    };
    static double secondsIn(const TSegment& s, uint64_t tick) {
        return s.seconds + double(tick - s.tick) * s.numerator / s.denominator;
    }
    std::vector<TSegment> fSegments;
};

// Reads a variable-length quantity of at most four bytes (up to 0x0FFFFFFF).
bool readVarLen(TByteCursor& in, uint32_t& value, TStr& error) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!in.byte(b)) {
            error = "Truncated MIDI track";
            return false;
        }
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    error = "Invalid variable-length number in MIDI track";
    return false;
}

// Parses one track chunk's body, appending its events and tempo changes. endTick receives
// the tick of its End of Track event, or of its last event when it has none.
bool parseTrack(TByteCursor in, std::vector<TTickEvent>& events, std::vector<TTempoChange>& tempos,
                uint64_t& endTick, TStr& error) {
    uint64_t tick = 0;
    // Running status survives meta and sysex events: the standard cancels it there, but
    // a conforming file never relies on either, and some writers do rely on it surviving.
    uint8_t runningStatus = 0;
    while (in.remaining() > 0) {
        uint32_t delta;
        if (!readVarLen(in, delta, error)) return false;
        tick += delta;
        uint8_t status;
        if (!in.byte(status)) {
            error = "Truncated MIDI track";
            return false;
        }
        uint8_t data[2] = {0, 0};
        int dataCount = 0;
        if (status < 0x80) {
            if (runningStatus == 0) {
                error = "MIDI track data without a status byte";
                return false;
            }
            data[dataCount++] = status;
            status = runningStatus;
        }
        if (status < 0xF0) {
            runningStatus = status;
            const int needed = TMidiFile::shortMessageSize(status) - 1;
            while (dataCount < needed) {
                if (!in.byte(data[dataCount])) {
                    error = "Truncated MIDI track";
                    return false;
                }
                if (data[dataCount] >= 0x80) {
                    error = "Invalid data byte in MIDI track";
                    return false;
                }
                ++dataCount;
            }
            events.push_back({tick, status, data[0], data[1], uint8_t(1 + needed)});
            continue;
        }
        if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!in.byte(type)) {
                error = "Truncated MIDI track";
                return false;
            }
            if (!readVarLen(in, length, error)) return false;
            const uint8_t* body = in.pos();
            if (!in.skip(length)) {
                error = "Truncated MIDI track";
                return false;
            }
            if (type == 0x2F) { // End of Track: whatever follows in the chunk is ignored
                endTick = tick;
                return true;
            }
            if (type == 0x51 && length >= 3) {
                const uint32_t tempo = uint32_t(body[0]) << 16 | uint32_t(body[1]) << 8 | body[2];
                if (tempo > 0) tempos.push_back({tick, tempo}); // zero would stop time
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) { // sysex and escaped bytes: skipped
            uint32_t length;
            if (!readVarLen(in, length, error)) return false;
            if (!in.skip(length)) {
                error = "Truncated MIDI track";
                return false;
            }
            continue;
        }
        // System messages do not belong in a file; the sync ones (clock, start, continue,
        // stop) are kept for a player that follows them, the others skipped with their data.
        switch (status) {
        case 0xF8:
        case 0xFA:
        case 0xFB:
        case 0xFC:
            events.push_back({tick, status, 0, 0, 1});
            break;
        case 0xF1:
        case 0xF2:
        case 0xF3:
            if (!in.skip(size_t(TMidiFile::shortMessageSize(status) - 1))) {
                error = "Truncated MIDI track";
                return false;
            }
            break;
        case 0xF6:
        case 0xF9:
        case 0xFD:
        case 0xFE:
            break;
        default: // 0xF4, 0xF5: undefined, their length is unknown
            error = "Invalid status byte in MIDI track";
            return false;
        }
    }
    endTick = tick;
    return true;
}

} // namespace

int TMidiFile::shortMessageSize(uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3; // 0xC0..0xDF carry one byte
    switch (status) {
    case 0xF0:
    case 0xF4:
    case 0xF5:
    case 0xF7:
        return 0;
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    default:
        return 1;
    }
}

bool TMidiFile::read(const uint8_t* data, size_t size, TStr& error) {
    TByteCursor in(data, data ? size : 0);
    uint32_t id, headerLength, format, trackCount, division;
    if (!in.bigEndian(4, id) || id != 0x4D546864) { // "MThd"
        error = "Not a MIDI file";
        return false;
    }
    if (!in.bigEndian(4, headerLength) || !in.bigEndian(2, format) ||
        !in.bigEndian(2, trackCount) || !in.bigEndian(2, division)) {
        error = "Truncated MIDI file header";
        return false;
    }
    if (headerLength < 6) {
        error = "Invalid MIDI file header";
        return false;
    }
    if (!in.skip(headerLength - 6)) {
        error = "Truncated MIDI file header";
        return false;
    }
    if (format == 2) {
        error = "MIDI file format 2 (independent sequences) is not supported";
        return false;
    }
    if (format > 2) {
        error = TStr::format("Unknown MIDI file format %u", format);
        return false;
    }
    if (trackCount == 0) {
        error = "MIDI file has no tracks";
        return false;
    }
    const bool smpte = division & 0x8000;
    const int framesPerSecond = -int(int8_t(division >> 8));
    const int ticksPerFrame = division & 0xFF;
    if (smpte && (ticksPerFrame == 0 || (framesPerSecond != 24 && framesPerSecond != 25 &&
                                         framesPerSecond != 29 && framesPerSecond != 30))) {
        error = "Invalid SMPTE time division in MIDI file";
        return false;
    }
    if (!smpte && division == 0) {
        error = "Invalid MIDI time division";
        return false;
    }

    // Tracks follow one another in file order, so a stable sort by tick keeps track order
    // for equal ticks. Chunks of other types are skipped, as the format asks.
    std::vector<TTickEvent> events;
    std::vector<TTempoChange> tempos;
    uint64_t endTick = 0;
    for (uint32_t track = 0; track < trackCount;) {
        uint32_t chunkId, chunkLength;
        if (!in.bigEndian(4, chunkId) || !in.bigEndian(4, chunkLength)) {
            error = TStr::format("Truncated MIDI file: track %u of %u is missing", track + 1,
                                 trackCount);
            return false;
        }
        const uint8_t* body = in.pos();
        if (!in.skip(chunkLength)) {
            error = chunkId == 0x4D54726B ? "Truncated MIDI track" : "Truncated MIDI file";
            return false;
        }
        if (chunkId != 0x4D54726B) continue; // "MTrk"
        uint64_t trackEnd = 0;
        if (!parseTrack(TByteCursor(body, chunkLength), events, tempos, trackEnd, error))
            return false;
        endTick = std::max(endTick, trackEnd);
        ++track;
    }

    auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(events.begin(), events.end(), byTick);
    std::stable_sort(tempos.begin(), tempos.end(), byTick);
    const TTempoMap map =
        smpte ? TTempoMap(framesPerSecond, ticksPerFrame) : TTempoMap(int(division), tempos);

    std::vector<TMidiFileEvent> merged;
    merged.reserve(events.size());
    for (const TTickEvent& e : events)
        merged.push_back({map.seconds(e.tick), e.status, e.data1, e.data2, e.size});

    fEvents = std::move(merged);
    fLengthSeconds = map.seconds(endTick);
    fFormat = int(format);
    fTrackCount = int(trackCount);
    return true;
}

bool TMidiFile::readFile(const TStr& path, TStr& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "Could not open the MIDI file " + path;
        return false;
    }
    // Read in blocks until the end rather than trusting a size reported beforehand; stop as
    // soon as the limit is passed.
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (data.size() + got > kMaxFileSize) {
            error = "The MIDI file " + path + " is too large";
            return false;
        }
        data.insert(data.end(), buffer, buffer + got);
    }
    if (std::ferror(file.get())) {
        error = "Could not read the MIDI file " + path;
        return false;
    }
    return read(data.data(), data.size(), error);
}
