// The chunks of AIFF files ("COMM", "MARK", "INST", "SSND"), big-endian.
#pragma once

#include <vector>

#include "samples/chunk.h"

class TAIFFCommonChunk : public TFileChunk {
  public:
    TAIFFCommonChunk() : TFileChunk("COMM", 18) {}
    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    void apply(TChunkedAudioFile& file) override;

    int16_t channels = 0;
    uint32_t frames = 0;
    int16_t bits = 0;
    double rate = 0.0; // stored as an 80-bit IEEE extended number
};

class TAIFFMarkerChunk : public TFileChunk {
  public:
    struct TMarker {
        uint16_t id = 0;
        uint32_t position = 0; // in frames
        TStr name;
    };

    TAIFFMarkerChunk() : TFileChunk("MARK", 2) {}
    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    void computeFixedSize() override;
    const TMarker* find(int id) const;

    std::vector<TMarker> markers;
};

class TAIFFInstrumentChunk : public TFileChunk {
  public:
    struct TLoop {
        int16_t playMode = 0, beginMarker = 0, endMarker = 0;
    };
    enum : int16_t { kNoLoop = 0, kForward = 1, kAlternating = 2 };

    TAIFFInstrumentChunk() : TFileChunk("INST", 20) {}
    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    void apply(TChunkedAudioFile& file) override;

    int8_t baseNote = 60, detune = 0, lowNote = 0, highNote = 127;
    int8_t lowVelocity = 0, highVelocity = 127;
    int16_t gain = 0;
    TLoop sustain, release;
};

// Offset and block size, then the interleaved sample data, left in the file.
class TAIFFDataChunk : public TLargeFileChunk {
  public:
    TAIFFDataChunk() : TLargeFileChunk("SSND", 8) {}
    void apply(TChunkedAudioFile& file) override;

    uint32_t offset = 0, blockSize = 0;

  protected:
    void readHeader(TChunkStream& in) override;
    void writeHeader(TChunkStream& out) override;
};

// 80-bit IEEE extended numbers (big-endian), as COMM stores the sample rate.
double extendedToDouble(const uint8_t bytes[10]);
void doubleToExtended(double value, uint8_t bytes[10]);
