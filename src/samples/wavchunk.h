// The chunks of WAV files ("fmt ", "smpl", "data"), little-endian.
#pragma once

#include <vector>

#include "samples/chunk.h"

class TWAVFormatChunk : public TFileChunk {
  public:
    // The fixed body is 16 bytes, the sum of the six fields below.
    TWAVFormatChunk() : TFileChunk("fmt ", 16) {}
    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    void apply(TChunkedAudioFile& file) override;

    // Format tag 1 is the PCM tag, the same value buildTree writes.
    uint16_t formatTag = 1;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

class TWAVSampleChunk : public TFileChunk {
  public:
    struct TLoop {
        uint32_t cueId = 0, type = 0, start = 0, end = 0, fraction = 0, playCount = 0;
    };
    // Loop types as stored in smpl. apply treats every value other than kLoopOff as a loop that is
    // on.
    enum : uint32_t { kLoopForward = 0, kLoopAlternating = 1, kLoopOff = 255 };

    // 36 bytes is the nine uint32 fields written before the loop records.
    TWAVSampleChunk() : TFileChunk("smpl", 36) {}
    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    void apply(TChunkedAudioFile& file) override;
    void computeFixedSize() override;

    // unityNote starts at 60, the root key used when nothing else sets one.
    uint32_t manufacturer = 0, product = 0, samplePeriod = 0, unityNote = 60, pitchFraction = 0;
    uint32_t smpteFormat = 0, smpteOffset = 0;
    std::vector<TLoop> loops;
    std::vector<uint8_t> samplerData; // kept and written back unchanged
};

// The interleaved sample data, left in the file.
class TWAVDataChunk : public TLargeFileChunk {
  public:
    // The data size is set through setLargeSize rather than a fixed body size.
    TWAVDataChunk() : TLargeFileChunk("data") {}
    void apply(TChunkedAudioFile& file) override;
};
