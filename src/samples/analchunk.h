// "Anal": the sample's analysis table (a serialized TAudioBuf) in its sound file.
#pragma once

#include <memory>

#include "samples/chunk.h"

class TAudioBuf;

class TAnalysisChunk : public TFileChunk {
  public:
    TAnalysisChunk();
    // For writing: the table stays the caller's and must outlive the chunk.
    explicit TAnalysisChunk(const TAudioBuf& table);
    ~TAnalysisChunk() override;

    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    void apply(TChunkedAudioFile& file) override;
    void computeFixedSize() override;

  private:
    std::unique_ptr<TAudioBuf> m_read; // the table read from the file, until applied
    const TAudioBuf* m_table = nullptr;
};
