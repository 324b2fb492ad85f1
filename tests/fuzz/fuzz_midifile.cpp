// fuzz-link: qv_midi
// Standard MIDI File reader on arbitrary bytes. Besides crashes, hangs and runaway memory
// it checks what the renderer relies on: a successful read gives well-formed short
// messages in time order within the file's length, no more events than half the file's
// bytes, and the channel messages survive the writer and a second read unchanged.

#include "midi/midifile.h"

#include "base/tstr.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool isChannelStatus(uint8_t status) {
    return status >= 0x80 && status < 0xF0;
}

void checkEvents(const TMidiFile& file, size_t fileSize) {
    const auto& events = file.events();
    check(events.size() <= fileSize / 2);
    check(std::isfinite(file.lengthSeconds()) && file.lengthSeconds() >= 0);
    double previous = 0;
    for (const TMidiFileEvent& e : events) {
        check(isChannelStatus(e.status) || e.status == 0xF8 || e.status == 0xFA ||
              e.status == 0xFB || e.status == 0xFC);
        check(e.size == TMidiFile::shortMessageSize(e.status));
        check(e.data1 < 0x80 && e.data2 < 0x80);
        check(e.size >= 2 || e.data1 == 0);
        check(e.size == 3 || e.data2 == 0);
        check(std::isfinite(e.seconds) && e.seconds >= previous);
        check(e.seconds <= file.lengthSeconds());
        previous = e.seconds;
    }
}

// Writes the channel messages at their times into a format 0 file (480 ticks per quarter,
// default tempo: ticks of 1/960 s) and reads it back.
void checkRoundTrip(const TMidiFile& file) {
    TMidiFileWriter writer(480);
    const int track = writer.addTrack();
    size_t channelCount = 0;
    for (const TMidiFileEvent& e : file.events()) {
        if (!isChannelStatus(e.status)) continue;
        check(writer.addEvent(track, e));
        ++channelCount;
    }
    const std::vector<uint8_t> bytes = writer.bytes(0);
    TMidiFile again;
    TStr error;
    check(again.read(bytes.data(), bytes.size(), error));
    check(again.events().size() == channelCount);
    size_t i = 0;
    for (const TMidiFileEvent& e : file.events()) {
        if (!isChannelStatus(e.status)) continue;
        const TMidiFileEvent& r = again.events()[i++];
        check(r.status == e.status && r.data1 == e.data1 && r.data2 == e.data2 && r.size == e.size);
        if (e.seconds < 4e6) // well below the writer's largest tick
            check(std::fabs(r.seconds - e.seconds) <= 0.5 / 960 + 1e-9 * e.seconds);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMidiFile file;
    TStr error;
    if (!file.read(data, size, error)) {
        check(!error.isEmpty());
        check(file.events().empty());
        return 0;
    }
    checkEvents(file, size);
    checkRoundTrip(file);
    return 0;
}
