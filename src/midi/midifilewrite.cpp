/*
 * Builds a Standard MIDI File in memory from what a TMidiFileWriter has collected, and can write
 * it to disk. The add methods only check and store; bytes() does all the work when it is called,
 * so tempo changes may arrive in any order. It sorts the tempo map and converts items placed in
 * seconds to ticks through it with ticksAt. It then puts the tempo changes at the front of the
 * first output track and, for format 0, merges all tracks into one. Finally it writes the header
 * and passes each track to putTrack, which encodes deltas through putDelta and putVarLen, uses
 * running status, and patches the chunk length once the track is complete.
 */
#include "midi/midifile.h"

#include "base/tstr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// putDelta never passes putVarLen more than this. Wider gaps are split into steps of this size.
constexpr uint32_t kMaxDelta = 0x0FFFFFFF; // largest four-byte variable-length number

// One event of an output track; usPerQuarter != 0 marks a tempo change.
struct TOutEvent {
    uint32_t tick;
    // addTempo refuses a tempo of 0, so 0 is free to mark channel messages.
    uint32_t usPerQuarter;
    uint8_t status, data1, data2;
};

// Writes the most significant byte first and drops bytes above the count. For example, 0x07A120
// with bytes 3 gives 07 A1 20.
void putBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Splits value into seven-bit groups, lowest first, then emits them highest first with the top bit
// set on all but the last. For example, 200 gives groups 0x48 and 0x01, written as 0x81 0x48, and
// 0 gives the single byte 0x00. Only the low 28 bits survive the four-group limit.
void putVarLen(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value && count < 4);
    while (count > 1)
        out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

// Writes the delta from tick to next. A gap wider than one variable-length number can hold
// is bridged by empty text events, which every reader skips; returns whether it took any.
bool putDelta(std::vector<uint8_t>& out, uint32_t& tick, uint32_t next) {
    bool bridged = false;
    // The subtraction is unsigned, so callers pass next >= tick; sorted events and the std::max at
    // the track end keep this. For example, a gap of 0x10000005 becomes one empty text event at
    // kMaxDelta, then a delta of 6.
    while (next - tick > kMaxDelta) {
        putVarLen(out, kMaxDelta);
        out.insert(out.end(), {0xFF, 0x01, 0x00});
        tick += kMaxDelta;
        bridged = true;
    }
    putVarLen(out, next - tick);
    tick = next;
    return bridged;
}

void putTrack(std::vector<uint8_t>& out, const std::vector<TOutEvent>& events, uint32_t endTick) {
    putBigEndian(out, 0x4D54726B, 4); // "MTrk"
    const size_t lengthAt = out.size();
    putBigEndian(out, 0, 4);
    uint32_t tick = 0;
    uint8_t runningStatus = 0; // cleared by meta events, as the format asks
    for (const TOutEvent& e : events) {
        // A bridging text event is a meta event, so the next message must state its status again.
        if (putDelta(out, tick, e.tick)) runningStatus = 0;
        if (e.usPerQuarter) {
            out.insert(out.end(), {0xFF, 0x51, 0x03});
            putBigEndian(out, e.usPerQuarter, 3);
            runningStatus = 0;
            continue;
        }
        // Running status: a message with the same status as the one before omits its status byte.
        if (e.status != runningStatus) out.push_back(e.status);
        runningStatus = e.status;
        out.push_back(e.data1);
        // Program change and channel pressure carry one data byte, so data2 is dropped for them.
        if (TMidiFile::shortMessageSize(e.status) == 3) out.push_back(e.data2);
    }
    // End of Track goes at endTick, or at the last event when that is later, so its delta never
    // underflows.
    putDelta(out, tick, std::max(tick, endTick));
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    // The length counts the bytes after the four-byte length field. It is known only now, so the
    // placeholder is overwritten in big-endian order.
    const uint32_t length = uint32_t(out.size() - lengthAt - 4);
    for (int i = 0; i < 4; ++i)
        out[lengthAt + i] = uint8_t(length >> (8 * (3 - i)));
}

} // namespace

// The header's division field holds ticks per quarter in 15 bits. For example, 0 becomes 1 and
// 40000 becomes 32767.
TMidiFileWriter::TMidiFileWriter(int ticksPerQuarter)
    : fTicksPerQuarter(std::clamp(ticksPerQuarter, 1, 0x7FFF)) {}

int TMidiFileWriter::addTrack() {
    if (fTracks.size() >= 0xFFFF) return -1; // the header counts tracks in 16 bits
    fTracks.emplace_back();
    return int(fTracks.size()) - 1;
}

void TMidiFileWriter::addTempo(uint32_t tick, uint32_t usPerQuarter) {
    // The tempo meta event has three data bytes, so values above 24 bits cannot be stored.
    if (usPerQuarter == 0 || usPerQuarter > 0xFFFFFF) return;
    fTempos.push_back({tick, usPerQuarter});
}

bool TMidiFileWriter::addMessage(int track, uint32_t tick, uint8_t status, uint8_t data1,
                                 uint8_t data2) {
    // Data bytes are masked here; add checks the status and the track.
    return add(track, {0.0, tick, false, status, uint8_t(data1 & 0x7F), uint8_t(data2 & 0x7F)});
}

bool TMidiFileWriter::addMessageAt(int track, double seconds, uint8_t status, uint8_t data1,
                                   uint8_t data2) {
    return add(track, {seconds, 0, true, status, uint8_t(data1 & 0x7F), uint8_t(data2 & 0x7F)});
}

bool TMidiFileWriter::add(int track, const TItem& item) {
    if (track < 0 || track >= int(fTracks.size())) return false;
    // Only channel messages are accepted, because putTrack sizes messages from the status alone.
    if (item.status < 0x80 || item.status >= 0xF0) return false;
    fTracks[size_t(track)].items.push_back(item);
    return true;
}

void TMidiFileWriter::setTrackEnd(int track, uint32_t tick) {
    if (track < 0 || track >= int(fTracks.size())) return;
    TTrack& t = fTracks[size_t(track)];
    // std::max makes this move the end later only, never earlier than an earlier call set it.
    t.endTick = std::max(t.endTick, tick);
}

// The tick nearest to seconds under the tempo map (tempos sorted by tick); times before
// the start, and NaN, give tick 0, times past the last tick the last tick.
uint32_t TMidiFileWriter::ticksAt(double seconds, const std::vector<TTempo>& tempos) const {
    // The negated comparison also sends NaN to tick 0.
    if (!(seconds > 0)) return 0;
    const double usPerSecondTicks = 1e6 * fTicksPerQuarter;
    uint32_t tick = 0;
    double start = 0;
    double tempo = TMidiFile::kDefaultTempo;
    for (const TTempo& change : tempos) {
        // The time of this change under the tempo in force before it; tempos are sorted, so the
        // tick difference is never negative. For example, at 480 ticks per quarter and the default
        // tempo, a change at tick 960 falls at 960 * 500000 / 480e6 = 1.0 s.
        const double at = start + double(change.tick - tick) * tempo / usPerSecondTicks;
        // A change at exactly seconds is taken, so its tempo applies to that instant.
        if (at > seconds) break;
        tick = change.tick;
        start = at;
        tempo = change.usPerQuarter;
    }
    // Rounds to the nearest tick. For example, 1.5 s at 480 ticks per quarter with no changes
    // gives 1.5 * 480e6 / 500000 = 1440.
    const double ticks = std::floor(tick + (seconds - start) * usPerSecondTicks / tempo + 0.5);
    // Times beyond the range of uint32_t saturate instead of wrapping.
    return ticks >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(ticks);
}

std::vector<uint8_t> TMidiFileWriter::bytes(int format) const {
    std::vector<TTempo> tempos = fTempos;
    // A stable sort keeps changes at equal ticks in the order added, so the one added last is
    // written last.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TTempo& a, const TTempo& b) { return a.tick < b.tick; });

    // Each output track in tick order; tempo changes lead the first track, so that at equal
    // ticks they come before its messages.
    const size_t trackCount = std::max<size_t>(fTracks.size(), 1);
    // At least one track, so a writer with no tracks still yields a valid file.
    std::vector<std::vector<TOutEvent>> tracks(trackCount);
    std::vector<uint32_t> endTicks(trackCount, 0);
    for (const TTempo& t : tempos)
        tracks[0].push_back({t.tick, t.usPerQuarter, 0, 0, 0});
    for (size_t i = 0; i < fTracks.size(); ++i) {
        for (const TItem& item : fTracks[i].items) {
            // Each conversion uses the whole sorted map, whatever order the tempos were added in.
            const uint32_t tick = item.atSeconds ? ticksAt(item.seconds, tempos) : item.tick;
            tracks[i].push_back({tick, 0, item.status, item.data1, item.data2});
        }
        endTicks[i] = fTracks[i].endTick;
    }
    if (format == 0) {
        for (size_t i = 1; i < trackCount; ++i) {
            // Tracks are appended in order; the stable sort below then keeps track order among
            // equal ticks.
            tracks[0].insert(tracks[0].end(), tracks[i].begin(), tracks[i].end());
            endTicks[0] = std::max(endTicks[0], endTicks[i]);
        }
        tracks.resize(1);
    }

    std::vector<uint8_t> out;
    putBigEndian(out, 0x4D546864, 4); // "MThd"
    putBigEndian(out, 6, 4);
    // Any format value other than 0 is written as format 1.
    putBigEndian(out, format == 0 ? 0 : 1, 2);
    // addTrack refuses more than 65535 tracks, so the count fits in 16 bits.
    putBigEndian(out, uint32_t(tracks.size()), 2);
    putBigEndian(out, uint32_t(fTicksPerQuarter), 2);
    for (size_t i = 0; i < tracks.size(); ++i) {
        std::stable_sort(tracks[i].begin(), tracks[i].end(),
                         [](const TOutEvent& a, const TOutEvent& b) { return a.tick < b.tick; });
        putTrack(out, tracks[i], endTicks[i]);
    }
    return out;
}

bool TMidiFileWriter::writeFile(const TStr& path, int format, TStr& error) const {
    const std::vector<uint8_t> data = bytes(format);
    // The unique_ptr closes the file on every early return.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    // release() hands the file to fclose so its result is checked and the deleter does not close
    // it again.
    if (!file || std::fwrite(data.data(), 1, data.size(), file.get()) != data.size() ||
        std::fclose(file.release()) != 0) {
        error = "Could not write the MIDI file " + path;
        return false;
    }
    return true;
}
