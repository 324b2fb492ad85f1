#include "samples/analchunk.h"

#include "samples/analysis.h"
#include "samples/audiomsg.h"
#include "samples/chunkedfile.h"

TAnalysisChunk::TAnalysisChunk() : TFileChunk("Anal", 24) {}

TAnalysisChunk::TAnalysisChunk(const TAudioAnalysis& table)
    : TFileChunk("Anal", 24), m_table(&table) {}

TAnalysisChunk::~TAnalysisChunk() = default;

void TAnalysisChunk::readBody(TChunkStream& in) {
    in.need(24);
    auto table = std::make_unique<TAudioAnalysis>();
    msgAudioCorrupt.setParam(1, in.name());
    table->read(in.io(), int64_t(m_fixedSize) - 24, msgAudioCorrupt);
    if (!table->usable()) return;
    m_read = std::move(table);
    m_table = m_read.get();
}

void TAnalysisChunk::writeBody(TChunkStream& out) {
    if (m_table) m_table->write(out.io());
}

void TAnalysisChunk::computeFixedSize() {
    if (m_table) m_fixedSize = uint32_t(m_table->serializedSize());
}

void TAnalysisChunk::apply(TChunkedAudioFile& file) {
    if (m_read) file.takeAnalysis(std::move(m_read));
    m_table = nullptr;
}
