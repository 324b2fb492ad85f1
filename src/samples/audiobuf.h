// TAudioBuf: a block of sample frames in memory.
//
// The buffer knows its format (frames, channels, rate, bits, float or integer,
// interleaved or one block per channel) and keeps `margin` extra frames before the
// first and after the last frame, so that interpolating players may read a few frames
// past either end without a bounds test. Integer buffers hold 8-, 16- or 32-bit values
// that read as floats through scale() = 1 / (2^(bits-1) - 1).
//
// value() and setValue() are the checked accessors (index wrap, clipping); players use
// the raw blocks (data()) directly. Only allocate() and free() allocate; they take the
// memory from the sample heap and belong to the user-interface thread.
#pragma once

#include <cstdint>

#include "base/tlist.h"

class TInOut;

class TAudioBuf : public TBase {
  public:
    // Defaults: 2 channels, 44100 Hz, 32-bit float, not interleaved, no margin, empty.
    TAudioBuf() = default;
    ~TAudioBuf() override;
    TAudioBuf(const TAudioBuf&) = delete;
    TAudioBuf& operator=(const TAudioBuf&) = delete;

    // Sets the format and frees the data. bits is 8, 16 or 32; a float buffer has 32.
    void setFormat(int channels, int rate, int bits, bool isFloat, bool interleaved,
                   int margin = 0);
    void setRate(int rate) { m_rate = rate; }

    // Room for `frames` frames plus the margins, cleared to 0. Raises "Memory is low.
    // Cannot finish operation!" when the memory cannot be had; the buffer is then
    // empty with 0 frames.
    void allocate(int32_t frames);
    void free();
    // Exchanges format and data with other (no allocation).
    void swap(TAudioBuf& other) noexcept;

    int32_t frames() const { return m_frames; }
    int channels() const { return m_channels; }
    int rate() const { return m_rate; }
    bool interleaved() const { return m_interleaved; }
    int bits() const { return m_bits; }
    bool isFloat() const { return m_float; }
    int margin() const { return m_margin; }
    double scale() const { return m_scale; }
    int bytesPerValue() const { return (m_bits + 7) / 8; }
    bool hasData() const { return m_data != nullptr; }

    // The value at `frame` of `channel` as a float. The frame wraps into 0..frames-1
    // (negative frames count back from the end); channel -1 gives the mean of all
    // channels. A buffer without data reads 0.
    float value(int32_t frame, int channel) const;
    // Stores value clipped to -1 .. 32767/32768; integer buffers store value / scale
    // truncated toward zero. Frames outside -margin .. frames+margin-1 are ignored;
    // channel -1 writes every channel.
    void setValue(int32_t frame, int channel, float value);

    // Frame 0 (after the margin) of a channel's block; an interleaved buffer has one
    // block for all channels. Null without data.
    void* data(int channel = 0);
    const void* data(int channel = 0) const;
    float* floatData(int channel = 0) { return static_cast<float*>(data(channel)); }
    const float* floatData(int channel = 0) const {
        return static_cast<const float*>(data(channel));
    }

    // Serialized form: frames, channels, rate, interleaved, bits, float (int32 each)
    // and, for a buffer that is not interleaved, every channel's values in order, in
    // the stream's byte order.
    int64_t serializedSize() const;
    void write(TInOut& out) const;
    // Reads the serialized form. Its sample data may take at most maxDataBytes (what
    // the enclosing record has left), so a hostile header cannot make it allocate
    // more than the file holds. A format this buffer cannot hold, or data beyond the
    // limit, raises `corrupt` (its $1 already filled in). An interleaved record
    // carries no data and gives a buffer with its frame count but no data.
    void read(TInOut& in, int64_t maxDataBytes, const TParamStr& corrupt);

  protected:
    // The frame count of a buffer that describes data held elsewhere (an open file).
    void setFrameCount(int32_t frames) { m_frames = frames; }

  private:
    unsigned char* valuePtr(int32_t frame, int channel) const;
    float load(const unsigned char* p) const;
    void store(unsigned char* p, float v) const;

    int32_t m_frames = 0;
    int m_channels = 2;
    int m_rate = 44100;
    bool m_interleaved = false;
    int m_bits = 32;
    bool m_float = true;
    int m_margin = 0;
    double m_scale = 1.0;
    // One block (interleaved) or one block per channel laid end to end, each of
    // margin + frames + margin frames. From the sample heap.
    unsigned char* m_data = nullptr;
};
