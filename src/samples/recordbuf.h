// TRecordBuffer: the recording memory of a tapedeck module.
//
// One 16-bit interleaved buffer with the module's channel count, at the engine rate
// the buffer was made for, and the number of frames that hold recorded or loaded
// audio. The buffer can be bound to a sound file, from which it is loaded and to
// which it is saved with the ensemble.
//
// Thread: user-interface thread for everything here; the tapedeck routine reads and
// writes the frames on the audio thread. Every reallocation builds the new memory
// first and swaps it in, so the owner suspends the engine around these calls.
#pragma once

#include <atomic>
#include <cstdint>

#include "samples/audiobuf.h"

extern TParamStr msgTapedeckRateChanged;   // "Tapedeck Module contains Audio Data recorded ..."
extern TParamStr msgRecordingNotOverSound; // "$1\nis not a WAV or AIFF file. ..."

// What a record buffer asks of the tapedeck module that owns it.
class IRecordBufferHost {
  public:
    virtual int engineRate() const = 0;     // Hz, now
    virtual void recordBufferChanged() = 0; // new frames: the module takes them over

  protected:
    ~IRecordBufferHost() = default;
};

class IRecordBuffer {
  public:
    virtual ~IRecordBuffer() = default;
    virtual void setLength(int32_t ms) = 0;
    virtual bool hasFile() const = 0;
    virtual void load(const TStr& path) = 0;
    virtual void save() = 0;
    virtual void sampleRateChanged() = 0;
};

class TRecordBuffer : public TBase, public IRecordBuffer {
  public:
    // Creates the buffer at the engine rate and sets the length. A failure (no memory)
    // is shown and leaves the buffer empty.
    TRecordBuffer(IRecordBufferHost& host, int channels, int32_t lengthMs);

    // frames = trunc(rate x ms x 0.001); new cleared memory (nothing recorded); tells
    // the module. Out of memory raises and keeps the old memory.
    void setLength(int32_t ms) override;
    bool hasFile() const override { return !m_file.isEmpty(); }
    const TStr& fileName() const { return m_file; }
    // Reads the whole sound file (its frames become the length and the recorded
    // length) and binds the buffer to it. A rate other than the buffer's is reported
    // and ignored. A file that cannot be read raises its message; nothing changes.
    void load(const TStr& path) override;
    // load() in two halves, so that an editor reads the file (and shows the rate
    // message) before it takes the engine lock: readFile makes the new frames and
    // changes nothing here; take swaps them in and binds the buffer to the file.
    void readFile(const TStr& path, TAudioBuf& recording) const;
    void take(TAudioBuf& recording, const TStr& path);
    // Writes the recorded frames to the bound file (16-bit, loop off, loop 0 ..
    // recorded - 1, root key 60); does nothing when unbound. The file is written
    // beside the old one and renamed over it, so a failed write keeps the old file.
    // A path that holds something other than a WAV or AIFF file is never written
    // over (a bound name may come from someone else's ensemble): that raises
    // "$1\nis not a WAV or AIFF file. ..." and nothing changes.
    void save() override;
    // The same to another file (WAV, or AIFF by the name); the binding stays.
    void writeTo(const TStr& path) const;
    // Binds the buffer to a file that holds its recording now (as writeTo left it).
    void bindTo(const TStr& path);
    // Whether a recording may be written to path: nothing is there yet, or a WAV or
    // AIFF file is.
    static bool mayWriteTo(const TStr& path);
    // Recorded since the buffer was last loaded or saved.
    bool unsaved() const { return m_unsaved.load(std::memory_order_relaxed); }
    // The engine rate changed: the data stay and play at the new rate. When the
    // buffer holds recorded audio made at another rate the user is told.
    void sampleRateChanged() override;

    TAudioBuf& buffer() { return m_buffer; }
    const TAudioBuf& buffer() const { return m_buffer; }
    int32_t recordedFrames() const { return m_recorded; }
    // Set by the tapedeck as it records (clamped to the buffer's frames); marks the
    // buffer unsaved. Audio or MIDI thread.
    void setRecordedFrames(int32_t frames);

  private:
    IRecordBufferHost& m_host;
    TAudioBuf m_buffer;
    TStr m_file;
    int32_t m_recorded = 0;
    std::atomic<bool> m_unsaved{false};
};
