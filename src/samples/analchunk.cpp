#include "samples/analchunk.h"

#include "samples/analysis.h"
#include "samples/audiomsg.h"
#include "samples/chunkedfile.h"

TAnalysisChunk::TAnalysisChunk() : TFileChunk("Anal", 24) {}

TAnalysisChunk::TAnalysisChunk(const TAudioAnalysis& table)
    : TFileChunk("Anal", 24), m_table(&table) {}

TAnalysisChunk::~TAnalysisChunk() = default;

void TAnalysisChunk::readBody(TChunkStream& in) {
    // A damaged table costs only itself: the audio is intact, and the chunk reader
    // skips whatever of the body is left unread.
    if (m_fixedSize < 24) return;
    auto table = std::make_unique<TAudioAnalysis>();
    try {
        table->read(in.io(), int64_t(m_fixedSize) - 24, msgAudioCorrupt);
    } catch (const TError&) {
        return;
    }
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
