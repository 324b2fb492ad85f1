#pragma once
// Standard MIDI Files for offline rendering: a reader that turns a format 0 or 1 file into
// one time-ordered list of short messages in seconds, and a writer for tests and tools.
//
// The reader trusts nothing in the file: every length is checked against the bytes that
// are really there, nothing is allocated from a count the file declares, and the number of
// events is bounded by the file size (each stored event takes at least two bytes of the
// file). Bad input gives a clear error text and leaves the object as it was.
//
// Neither class touches the engine; both run on whatever thread calls them (the renderer's
// or the user interface's), never on the audio thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class TStr;

// One short message of the file at its time from the start of the file.
struct TMidiFileEvent {
    double seconds = 0; // through the file's tempo map
    uint8_t status = 0; // 0x80..0xEF, or a sync real-time byte 0xF8, 0xFA, 0xFB, 0xFC
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    int size = 0; // bytes of the short message in use: 1, 2 or 3
};

class TMidiFile {
  public:
    // Tempo until the file's first tempo event, in microseconds per quarter note.
    static constexpr uint32_t kDefaultTempo = 500000;
    // readFile refuses larger files. Songs are far below 1 MiB; a read may take about 24
    // times the file size while it merges, so the limit keeps hostile files affordable.
    static constexpr size_t kMaxFileSize = size_t(16) << 20;

    // Parses a whole file held in memory. On failure returns false, sets error and keeps
    // the events of the last successful read.
    bool read(const uint8_t* data, size_t size, TStr& error);
    bool readFile(const TStr& path, TStr& error);

    // All tracks merged, ordered by time; equal times keep track order, then file order.
    const std::vector<TMidiFileEvent>& events() const { return fEvents; }
    // Time of the latest track end (its End of Track event, else its last event).
    double lengthSeconds() const { return fLengthSeconds; }
    int format() const { return fFormat; }
    int trackCount() const { return fTrackCount; }

    // Bytes of a short message with this status, status included: 3 for note off, note on,
    // poly pressure, control change and pitch bend, 2 for program change and channel
    // pressure, 2 or 3 for the system common messages that carry data, 1 for the rest of
    // 0xF1..0xFF; 0 for data bytes, sysex (0xF0, 0xF7) and the undefined 0xF4 and 0xF5.
    static int shortMessageSize(uint8_t status);

  private:
    std::vector<TMidiFileEvent> fEvents;
    double fLengthSeconds = 0;
    int fFormat = 0;
    int fTrackCount = 0;
};

// Builds a format 0 or format 1 file from channel messages placed at ticks or at seconds.
// Tempo changes form one tempo map for the whole file and are stored in the first track.
class TMidiFileWriter {
  public:
    // Ticks per quarter note are clamped to 1..32767, the range a file can state.
    explicit TMidiFileWriter(int ticksPerQuarter = 480);

    int ticksPerQuarter() const { return fTicksPerQuarter; }
    // Adds an empty track and returns its index (tracks are numbered from 0), or -1 when
    // the file already has the most tracks its header can count (65535).
    int addTrack();
    // A tempo change at tick (microseconds per quarter note, 1..0xFFFFFF; others ignored).
    void addTempo(uint32_t tick, uint32_t usPerQuarter);
    // A channel message (status 0x80..0xEF; its size comes from the status, data bytes are
    // masked to 7 bits). Returns false, adding nothing, for other status bytes or a track
    // that does not exist.
    bool addMessage(int track, uint32_t tick, uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0);
    // The same at a time in seconds, converted to ticks through the complete tempo map
    // when the file is built, so tempo changes may be added in any order.
    bool addMessageAt(int track, double seconds, uint8_t status, uint8_t data1 = 0,
                      uint8_t data2 = 0);
    bool addEvent(int track, const TMidiFileEvent& event) {
        return addMessageAt(track, event.seconds, event.status, event.data1, event.data2);
    }
    // Moves a track's End of Track to at least tick (by default it follows its last event).
    void setTrackEnd(int track, uint32_t tick);

    // The file's bytes. Format 0 merges all tracks into one (tick order, track order for
    // equal ticks); any other value writes format 1, each track as added. With no track
    // added, one empty track is written. Messages at equal ticks keep the order added.
    std::vector<uint8_t> bytes(int format) const;
    bool writeFile(const TStr& path, int format, TStr& error) const;

  private:
    struct TItem {
        double seconds; // used when atSeconds
        uint32_t tick;  // used otherwise
        bool atSeconds;
        uint8_t status, data1, data2;
    };
    struct TTrack {
        std::vector<TItem> items;
        uint32_t endTick = 0;
    };
    struct TTempo {
        uint32_t tick;
        uint32_t usPerQuarter;
    };

    bool add(int track, const TItem& item);
    uint32_t ticksAt(double seconds, const std::vector<TTempo>& tempos) const;

    int fTicksPerQuarter;
    std::vector<TTrack> fTracks;
    std::vector<TTempo> fTempos;
};
