/*
 * Reads and writes the bodies of the WAV "fmt ", "smpl" and "data" chunks and applies what was
 * read to a TChunkedAudioFile. The format fields go to takeFormat. The unity note and the first
 * smpl loop go to file.loop(). The data chunk's offset and size go to takeData. TRIFFChunk::apply
 * requires a fmt and a data subchunk, and it turns the loop off when no smpl chunk was found. Each
 * writeBody writes its fields in the same order its readBody reads them.
 */
#include "samples/wavchunk.h"

#include <algorithm>

#include "samples/audiomsg.h"
#include "samples/chunkedfile.h"

// Six fields totalling 16 bytes (2+2+4+4+2+2), the fixed size given to this chunk.
void TWAVFormatChunk::readBody(TChunkStream& in) {
    formatTag = in.readU16();
    channels = in.readU16();
    rate = in.readU32();
    bytesPerSecond = in.readU32();
    blockAlign = in.readU16();
    bits = in.readU16();
}

void TWAVFormatChunk::writeBody(TChunkStream& out) {
    out.writeU16(formatTag);
    out.writeU16(channels);
    out.writeU32(rate);
    out.writeU32(bytesPerSecond);
    out.writeU16(blockAlign);
    out.writeU16(bits);
}

void TWAVFormatChunk::apply(TChunkedAudioFile& file) {
    file.takeFormat(channels, rate, bits);
}

void TWAVSampleChunk::readBody(TChunkStream& in) {
    manufacturer = in.readU32();
    product = in.readU32();
    samplePeriod = in.readU32();
    unityNote = in.readU32();
    pitchFraction = in.readU32();
    smpteFormat = in.readU32();
    smpteOffset = in.readU32();
    const uint32_t count = in.readU32();
    const uint32_t samplerBytes = in.readU32();
    // Each loop takes 24 bytes of the chunk: a count the chunk cannot hold is corrupt
    // (need raises) before anything is allocated for it.
    in.need(int64_t(count) * 24);
    loops.resize(count);
    for (TLoop& l : loops) {
        l.cueId = in.readU32();
        l.type = in.readU32();
        l.start = in.readU32();
        l.end = in.readU32();
        l.fraction = in.readU32();
        l.playCount = in.readU32();
    }
    // Other programs do not always count the sampler data right: keep what the chunk
    // really holds of it.
    const int64_t held = std::min<int64_t>(samplerBytes, int64_t(m_fixedSize) - 36 - 24 * count);
    if (held > 0) {
        samplerData.resize(size_t(held));
        in.readRaw(samplerData.data(), held);
    }
}

void TWAVSampleChunk::writeBody(TChunkStream& out) {
    const uint32_t head[9] = {manufacturer,
                              product,
                              samplePeriod,
                              unityNote,
                              pitchFraction,
                              smpteFormat,
                              smpteOffset,
                              uint32_t(loops.size()),
                              uint32_t(samplerData.size())};
    // Nine uint32 values, the 36 bytes that computeFixedSize counts before the loops.
    for (uint32_t v : head)
        out.writeU32(v);
    for (const TLoop& l : loops) {
        out.writeU32(l.cueId);
        out.writeU32(l.type);
        out.writeU32(l.start);
        out.writeU32(l.end);
        out.writeU32(l.fraction);
        out.writeU32(l.playCount);
    }
    if (!samplerData.empty()) out.writeRaw(samplerData.data(), samplerData.size());
}

void TWAVSampleChunk::computeFixedSize() {
    // Example: one loop and no sampler data give 36 + 24 = 60.
    m_fixedSize = uint32_t(36 + 24 * loops.size() + samplerData.size());
}

void TWAVSampleChunk::apply(TChunkedAudioFile& file) {
    TLoopInfo& loop = file.loop();
    // A MIDI note: anything beyond 0..127 is not one and is kept in range.
    loop.rootKey = int(std::min<uint32_t>(unityNote, 127));
    if (loops.empty()) {
        loop.on = false;
        return;
    }
    const TLoop& l = loops.front();
    // Only kLoopOff (255) turns the loop off. Type 1 is alternating, and every other type plays as
    // a forward loop.
    loop.on = l.type != kLoopOff;
    loop.alternating = l.type == kLoopAlternating;
    loop.start = int32_t(std::min<uint32_t>(l.start, INT32_MAX));
    // smpl stores the last frame of the loop, and the +1 turns it into an end past the loop.
    // Example: 999 becomes 1000. Widening to uint64 keeps 0xFFFFFFFF + 1 from wrapping to 0; the
    // result is clamped to INT32_MAX instead.
    loop.end = int32_t(std::min<uint64_t>(uint64_t(l.end) + 1, INT32_MAX));
}

void TWAVDataChunk::apply(TChunkedAudioFile& file) {
    // The sample frames are not read here; only their position and byte count are handed to the
    // file.
    file.takeData(chunkOffset(*this), largeSize());
}

void TRIFFChunk::apply(TChunkedAudioFile& file) {
    if (!findSubChunk("fmt ") || !findSubChunk("data")) file.raise(msgAudioNotWave);
    if (!findSubChunk("smpl")) file.loop().on = false;
}
