/*
 * Implements the buffer's storage and value conversion. setFormat() fixes the layout and scale and
 * drops the data, and allocate() takes margin + frames + margin frames per channel from the sample
 * heap. data() and valuePtr() turn a frame and channel into an address in either layout. load()
 * and store() convert single values between the stored form and floats, and value() and setValue()
 * build the checked accessors on them. write() and read() carry the six-int32 header and, for a
 * buffer that is not interleaved, each channel's block in turn; read() allocates only after the
 * whole record has been read.
 */
#include "samples/audiobuf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/heap.h"
#include "base/inout.h"
#include "samples/audiomsg.h"

namespace {
// The largest value a write keeps: 32767/32768.
constexpr float kMaxValue = 32767.0f / 32768.0f;
// See store(): in steps of the integer format.
constexpr double kRoundingSlack = 0.003;
} // namespace

TAudioBuf::~TAudioBuf() {
    free();
}

// Frees first because the layout and bytes per value change. An integer request for a size other
// than 8 or 16 bits becomes 32 bits, so 24 gives a 32-bit buffer with scale 1/2147483647; a
// negative margin becomes 0.
void TAudioBuf::setFormat(int channels, int rate, int bits, bool isFloat, bool interleaved,
                          int margin) {
    free();
    m_channels = channels < 1 ? 1 : channels;
    m_rate = rate;
    m_float = isFloat;
    m_bits = isFloat ? 32 : (bits == 8 || bits == 16) ? bits : 32;
    m_interleaved = interleaved;
    m_margin = margin < 0 ? 0 : margin;
    m_scale = m_float ? 1.0 : 1.0 / (std::ldexp(1.0, m_bits - 1) - 1.0);
}

// Size example: 100 frames, margin 4, 2 channels of 4-byte floats take (100 + 8) x 2 x 4 = 864
// bytes.
void TAudioBuf::allocate(int32_t frames) {
    free();
    if (frames < 0) frames = 0;
    const size_t bytes =
        (size_t(frames) + 2 * size_t(m_margin)) * size_t(m_channels) * size_t(bytesPerValue());
    try {
        m_data = static_cast<unsigned char*>(sampleHeap().alloc(bytes));
    } catch (const TError&) {
        m_data = nullptr;
        raiseError(msgAudioMemoryLow);
    }
    // Set only after the allocation succeeded, so a failure leaves the 0 that free() set.
    m_frames = frames;
}

// Keeps the format, so a later allocate() reuses it.
void TAudioBuf::free() {
    if (m_data) sampleHeap().free(m_data);
    m_data = nullptr;
    m_frames = 0;
}

// Every field, margin and scale included, changes sides, so each buffer stays consistent with its
// own data.
void TAudioBuf::swap(TAudioBuf& o) noexcept {
    std::swap(m_frames, o.m_frames);
    std::swap(m_channels, o.m_channels);
    std::swap(m_rate, o.m_rate);
    std::swap(m_interleaved, o.m_interleaved);
    std::swap(m_bits, o.m_bits);
    std::swap(m_float, o.m_float);
    std::swap(m_margin, o.m_margin);
    std::swap(m_scale, o.m_scale);
    std::swap(m_data, o.m_data);
}

void* TAudioBuf::data(int channel) {
    return const_cast<void*>(static_cast<const TAudioBuf*>(this)->data(channel));
}

// Interleaved: one block for all channels, past margin x channels values, so callers add the
// channel themselves. Separate blocks: channel c starts c x (frames + 2 x margin) values in, plus
// the margin; with 100 frames, margin 4 and floats, channel 1 starts at 108 x 4 + 16 = 448 bytes.
const void* TAudioBuf::data(int channel) const {
    if (!m_data || channel < 0 || channel >= m_channels) return nullptr;
    const size_t bpv = size_t(bytesPerValue());
    if (m_interleaved) return m_data + size_t(m_margin) * size_t(m_channels) * bpv;
    const size_t block = (size_t(m_frames) + 2 * size_t(m_margin)) * bpv;
    return m_data + size_t(channel) * block + size_t(m_margin) * bpv;
}

// Address of one value; frame may lie in the margins. Channel must be valid.
unsigned char* TAudioBuf::valuePtr(int32_t frame, int channel) const {
    const int64_t bpv = bytesPerValue();
    auto* base = static_cast<unsigned char*>(const_cast<void*>(data(m_interleaved ? 0 : channel)));
    // An interleaved frame is `channels` values wide; frame may be negative (in the front margin),
    // hence the 64-bit arithmetic.
    if (m_interleaved) return base + (int64_t(frame) * m_channels + channel) * bpv;
    return base + int64_t(frame) * bpv;
}

// Integers are multiplied by scale, so a 16-bit 32767 reads as 1.0 and -32768 as a little below
// -1.
float TAudioBuf::load(const unsigned char* p) const {
    if (m_float) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    switch (m_bits) {
    case 8:
        return float(int8_t(*p) * m_scale);
    case 16: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return float(v * m_scale);
    }
    default: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return float(v * m_scale);
    }
    }
}

// NaN stores as 0. Clipping to -1 means a 16-bit buffer stores at least trunc(-32767 - 0.003) =
// -32767, never -32768.
void TAudioBuf::store(unsigned char* p, float v) const {
    if (std::isnan(v))
        v = 0.0f;
    else if (v < -1.0f)
        v = -1.0f;
    else if (v > kMaxValue)
        v = kMaxValue;
    if (m_float) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
    // Truncated toward zero; but a value read from an integer (n * scale, rounded to
    // float) lands a hair below n, and plain truncation would take one step off every
    // such value on each load and save. A float holds 24 bits, so the tolerance of
    // 3/1000 step covers that rounding (at most 32767 x 2^-24 steps for 16 bits).
    const double exact = double(v) / m_scale;
    const double scaled = std::trunc(exact + (exact < 0 ? -kRoundingSlack : kRoundingSlack));
    switch (m_bits) {
    // Written as a signed byte, the form load() reads back with int8_t.
    case 8:
        *p = uint8_t(int8_t(scaled));
        break;
    case 16: {
        const int16_t s = int16_t(scaled);
        std::memcpy(p, &s, sizeof s);
        break;
    }
    default: {
        const int32_t s = int32_t(scaled);
        std::memcpy(p, &s, sizeof s);
        break;
    }
    }
}

// Wraps with % and then adds frames for negatives: with 100 frames, frame -1 gives -1 % 100 = -1,
// then 99; frame 250 gives 50.
float TAudioBuf::value(int32_t frame, int channel) const {
    if (!m_data || m_frames <= 0 || channel >= m_channels || channel < -1) return 0.0f;
    int32_t f = frame % m_frames;
    if (f < 0) f += m_frames;
    if (channel >= 0) return load(valuePtr(f, channel));
    float sum = 0.0f;
    for (int c = 0; c < m_channels; ++c)
        sum += load(valuePtr(f, c));
    return sum / float(m_channels);
}

// Unlike value() this does not wrap: frames inside the margins are written, anything further out
// is dropped.
void TAudioBuf::setValue(int32_t frame, int channel, float v) {
    if (!m_data || channel >= m_channels || channel < -1) return;
    if (frame < -m_margin || int64_t(frame) >= int64_t(m_frames) + m_margin) return;
    if (channel >= 0) {
        store(valuePtr(frame, channel), v);
        return;
    }
    for (int c = 0; c < m_channels; ++c)
        store(valuePtr(frame, c), v);
}

// Must match what write() emits: 24 header bytes, plus data only when not interleaved. For 2 float
// channels of 100 frames: 24 + 800 = 824.
int64_t TAudioBuf::serializedSize() const {
    int64_t size = 6 * 4;
    if (!m_interleaved) size += int64_t(m_frames) * m_channels * bytesPerValue();
    return size;
}

void TAudioBuf::write(TInOut& out) const {
    const int32_t head[6] = {m_frames, m_channels,     m_rate, m_interleaved ? 1 : 0,
                             m_bits,   m_float ? 1 : 0};
    out.writeInt32s(head, 6);
    if (m_interleaved) return;
    for (int c = 0; c < m_channels; ++c) {
        const void* block = data(c);
        if (!block) {
            // A described but empty buffer still writes its frame count of zeros.
            for (int64_t i = 0; i < int64_t(m_frames) * bytesPerValue(); ++i)
                out.writeByte(0);
            continue;
        }
        // Chosen by value width so the stream's typed writers put each value in the stream's byte
        // order.
        switch (bytesPerValue()) {
        case 1:
            out.writeBytes(static_cast<const uint8_t*>(block), m_frames);
            break;
        case 2:
            out.writeInt16s(static_cast<const int16_t*>(block), m_frames);
            break;
        default:
            out.writeInt32s(static_cast<const int32_t*>(block), m_frames);
            break;
        }
    }
}

void TAudioBuf::read(TInOut& in, int64_t maxDataBytes, const TParamStr& corrupt) {
    int32_t head[6];
    for (int32_t& v : head)
        v = in.readInt32();
    const int32_t frames = head[0], channels = head[1], rate = head[2];
    const int32_t interleaved = head[3], bits = head[4], isFloat = head[5];
    // A float record must say 32 bits; integer records may say 8, 16 or 32.
    const bool bitsOk = isFloat == 1 ? bits == 32 : (bits == 8 || bits == 16 || bits == 32);
    if (frames < 0 || channels < 1 || channels > 64 || (interleaved != 0 && interleaved != 1) ||
        (isFloat != 0 && isFloat != 1) || !bitsOk)
        raiseError(corrupt);
    // Keeps this buffer's own margin, which the record does not carry.
    setFormat(channels, rate, bits, isFloat == 1, interleaved == 1, m_margin);
    // An interleaved record has no data: only the frame count is kept and m_data stays null.
    if (interleaved) {
        m_frames = frames;
        return;
    }
    const int bpv = bytesPerValue();
    const int64_t total = int64_t(frames) * channels * bpv;
    if (total > maxDataBytes) raiseError(corrupt);
    // The sizes come from the data being read and may lie: the values are first taken
    // in pieces, so that memory grows only with what the stream really holds, and the
    // buffer is allocated once they are all there.
    constexpr int kPiece = 1 << 18; // values per read
    std::vector<unsigned char> staged;
    for (int64_t done = 0; done < total;) {
        // The piece size is counted in values. Example: 2,000,000 bytes of 4-byte values are
        // 500,000 values, read as 262,144 and then 237,856.
        const int count = int(std::min<int64_t>(kPiece, (total - done) / bpv));
        staged.resize(size_t(done + int64_t(count) * bpv));
        unsigned char* at = staged.data() + done;
        const int got = bpv == 1   ? in.readBytes(at, count)
                        : bpv == 2 ? in.readInt16s(reinterpret_cast<int16_t*>(at), count)
                                   : in.readInt32s(reinterpret_cast<int32_t*>(at), count);
        // A short read means the stream ended before the header's size.
        if (got != count) raiseError(corrupt);
        done += int64_t(count) * bpv;
    }
    allocate(frames);
    const size_t channelBytes = size_t(frames) * size_t(bpv);
    // The staged bytes lie channel after channel, as write() emitted them; a 0-frame record copies
    // nothing.
    for (int c = 0; c < channels && channelBytes; ++c)
        std::memcpy(data(c), staged.data() + size_t(c) * channelBytes, channelBytes);
}
