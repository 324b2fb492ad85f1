// "Anal": the sample's analysis table (a serialized TAudioBuf) in its sound file.
// A table that cannot be read or looked up (TAudioAnalysis::usable) is dropped on
// reading, and so is one that does not fit the file's sample (TAudioAnalysis::fits,
// checked by the file once its frames are known): the sample is then analysed again
// when a player needs it. The file's audio is read all the same.
#pragma once

#include <memory>

#include "samples/chunk.h"

class TAudioAnalysis;

class TAnalysisChunk : public TFileChunk {
  public:
    TAnalysisChunk();
    // For writing: the table stays the caller's and must outlive the chunk.
    explicit TAnalysisChunk(const TAudioAnalysis& table);
    ~TAnalysisChunk() override;

    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    void apply(TChunkedAudioFile& file) override;
    void computeFixedSize() override;

  private:
    std::unique_ptr<TAudioAnalysis> m_read; // the table read from the file, until applied
    const TAudioAnalysis* m_table = nullptr;
};
