/*
 * Reads and writes the big-endian bodies of the AIFF COMM, MARK, INST and SSND chunks and hands
 * what they hold to the audio file being read. COMM gives the format and the frame limit, SSND the
 * place and size of the data, and INST whether the loop is on, its mode and its root key. The form
 * chunk turns the sustain loop's marker ids into start and end frames by looking them up in MARK.
 * The two free functions at the top convert the 80-bit extended sample rate.
 */
#include "samples/aiffchunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "samples/audiomsg.h"
#include "samples/chunkedfile.h"

double extendedToDouble(const uint8_t b[10]) {
    const int sign = b[0] & 0x80;
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | b[i];
    if (exponent == 0 && mantissa == 0) return 0.0;
    // An all-ones exponent (infinity or NaN) becomes an infinity of the same sign.
    if (exponent == 0x7FFF) return sign ? -HUGE_VAL : HUGE_VAL;
    const double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return sign ? -v : v;
}

void doubleToExtended(double value, uint8_t b[10]) {
    std::memset(b, 0, 10);
    // Zero, infinities and NaN are all written as ten zero bytes, which read back as 0.
    if (value == 0.0 || !std::isfinite(value)) return;
    if (value < 0) {
        b[0] = 0x80;
        value = -value;
    }
    int exp2;
    const double fraction = std::frexp(value, &exp2); // value = fraction * 2^exp2, 0.5 <= f < 1
    // frexp's fraction lies in [0.5, 1), so scaling it by 2^64 sets the mantissa's top bit, and
    // the exponent is exp2 - 1. Example: 44100 gives exp2 16, exponent 16398 and mantissa 0xAC44
    // << 48.
    const int exponent = exp2 - 1 + 16383;
    const uint64_t mantissa = uint64_t(std::ldexp(fraction, 64));
    b[0] |= uint8_t((exponent >> 8) & 0x7F);
    b[1] = uint8_t(exponent);
    for (int i = 0; i < 8; ++i)
        b[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

// The fields are read in file order, 2 + 4 + 2 + 10 bytes, which is the 18 given to the
// constructor.
void TAIFFCommonChunk::readBody(TChunkStream& in) {
    channels = int16_t(in.readU16());
    frames = in.readU32();
    bits = int16_t(in.readU16());
    uint8_t ext[10];
    in.readRaw(ext, 10);
    rate = extendedToDouble(ext);
}

void TAIFFCommonChunk::writeBody(TChunkStream& out) {
    out.writeU16(uint16_t(channels));
    out.writeU32(frames);
    out.writeU16(uint16_t(bits));
    uint8_t ext[10];
    doubleToExtended(rate, ext);
    out.writeRaw(ext, 10);
}

void TAIFFCommonChunk::apply(TChunkedAudioFile& file) {
    // Truncated to whole Hz; a rate no int can hold is passed on as 0 (refused later).
    const uint32_t r = rate >= 1.0 && rate < 2147483648.0 ? uint32_t(rate) : 0;
    file.takeFormat(channels, r, bits);
    file.takeFrameLimit(frames);
}

void TAIFFMarkerChunk::readBody(TChunkStream& in) {
    const uint16_t count = in.readU16();
    // Each marker takes at least 8 bytes: refuse a count the chunk cannot hold before
    // making room for it.
    in.need(int64_t(count) * 8);
    markers.resize(count);
    // Each marker is an id (2 bytes), a position (4), a length byte and the name. A pad byte
    // follows when the length is even, so length byte plus name is even. Example: "loop" takes 2 +
    // 4 + 1 + 4 + 1 = 12 bytes.
    for (TMarker& m : markers) {
        m.id = in.readU16();
        m.position = in.readU32();
        const uint8_t length = in.readU8();
        // 256 bytes hold any length a uint8_t can give.
        char text[256];
        in.readRaw(text, length);
        m.name = TStr(text, length);
        if ((length & 1) == 0) in.readU8(); // pad to an even total length
    }
}

void TAIFFMarkerChunk::writeBody(TChunkStream& out) {
    out.writeU16(uint16_t(markers.size()));
    for (const TMarker& m : markers) {
        out.writeU16(m.id);
        out.writeU32(m.position);
        // Names are cut to 255 bytes, the most a length byte holds; the pad rule matches readBody.
        const int length = m.name.length() > 255 ? 255 : m.name.length();
        out.writeU8(uint8_t(length));
        out.writeRaw(m.name.c_str(), size_t(length));
        if ((length & 1) == 0) out.writeU8(0);
    }
}

void TAIFFMarkerChunk::computeFixedSize() {
    uint32_t size = 2;
    for (const TMarker& m : markers) {
        const int length = m.name.length() > 255 ? 255 : m.name.length();
        // Must agree byte for byte with writeBody. Example: a 5-byte name adds 6 + 5 + 1 + 0 = 12,
        // and an empty name adds 6 + 0 + 1 + 1 = 8, the minimum that readBody's need assumes.
        size += 6 + uint32_t(length + 1 + ((length & 1) == 0 ? 1 : 0));
    }
    m_fixedSize = size;
}

// When ids repeat, the first marker with the id wins; null when none has it.
const TAIFFMarkerChunk::TMarker* TAIFFMarkerChunk::find(int id) const {
    for (const TMarker& m : markers)
        if (m.id == id) return &m;
    return nullptr;
}

// Six signed note and velocity bytes, the gain, then two loops of three 16-bit fields each: 20
// bytes in all.
void TAIFFInstrumentChunk::readBody(TChunkStream& in) {
    baseNote = int8_t(in.readU8());
    detune = int8_t(in.readU8());
    lowNote = int8_t(in.readU8());
    highNote = int8_t(in.readU8());
    lowVelocity = int8_t(in.readU8());
    highVelocity = int8_t(in.readU8());
    gain = int16_t(in.readU16());
    for (TLoop* l : {&sustain, &release}) {
        l->playMode = int16_t(in.readU16());
        l->beginMarker = int16_t(in.readU16());
        l->endMarker = int16_t(in.readU16());
    }
}

void TAIFFInstrumentChunk::writeBody(TChunkStream& out) {
    for (int8_t v : {baseNote, detune, lowNote, highNote, lowVelocity, highVelocity})
        out.writeU8(uint8_t(v));
    out.writeU16(uint16_t(gain));
    for (const TLoop* l : {&sustain, &release}) {
        out.writeU16(uint16_t(l->playMode));
        out.writeU16(uint16_t(l->beginMarker));
        out.writeU16(uint16_t(l->endMarker));
    }
}

void TAIFFInstrumentChunk::apply(TChunkedAudioFile& file) {
    TLoopInfo& loop = file.loop();
    // Any play mode other than 0 turns the loop on. Only mode 2 makes it alternate, so an unknown
    // mode plays forward.
    loop.on = sustain.playMode != kNoLoop;
    loop.alternating = sustain.playMode == kAlternating;
    // A MIDI note: a negative byte is not one and is kept in range.
    loop.rootKey = baseNote < 0 ? 0 : baseNote;
}

void TAIFFDataChunk::readHeader(TChunkStream& in) {
    offset = in.readU32();
    blockSize = in.readU32();
}

void TAIFFDataChunk::writeHeader(TChunkStream& out) {
    out.writeU32(offset);
    out.writeU32(blockSize);
}

void TAIFFDataChunk::apply(TChunkedAudioFile& file) {
    // A nonzero offset or block size is reported as msgAudioFormat.
    if (offset != 0 || blockSize != 0) file.raise(msgAudioFormat);
    file.takeData(chunkOffset(*this) + 8, largeSize());
}

void TAIFFFormChunk::apply(TChunkedAudioFile& file) {
    auto* marks = static_cast<const TAIFFMarkerChunk*>(findSubChunk("MARK"));
    auto* inst = static_cast<const TAIFFInstrumentChunk*>(findSubChunk("INST"));
    TLoopInfo& loop = file.loop();
    // Without both MARK and INST the loop is turned off. A marker id that is not found leaves its
    // end at -1, and positions above INT32_MAX are clamped.
    if (!marks || !inst) {
        loop.on = false;
        return;
    }
    const TAIFFMarkerChunk::TMarker* begin = marks->find(inst->sustain.beginMarker);
    const TAIFFMarkerChunk::TMarker* end = marks->find(inst->sustain.endMarker);
    loop.start = begin ? int32_t(std::min<uint32_t>(begin->position, INT32_MAX)) : -1;
    loop.end = end ? int32_t(std::min<uint32_t>(end->position, INT32_MAX)) : -1;
}
