/*
 * Opens AIFF files for reading or creates them for writing, and builds the chunk tree written for
 * one. The tree is a form chunk holding COMM, MARK, INST and SSND, plus the analysis chunk when an
 * analysis is present.
 */
#include <memory>

#include "base/filename.h"
#include "samples/aiffchunk.h"
#include "samples/analchunk.h"
#include "samples/chunkedfile.h"

int TAIFFFile::fileType() const {
    return kFileAif;
}

TAIFFFile* TAIFFFile::openRead(const TStr& path) {
    // The unique_ptr deletes the file if open throws; on success ownership passes to the caller.
    std::unique_ptr<TAIFFFile> file(new TAIFFFile(path));
    file->open();
    return file.release();
}

TAIFFFile* TAIFFFile::createWrite(const TStr& path, int channels, int rate, int bits) {
    std::unique_ptr<TAIFFFile> file(new TAIFFFile(path));
    file->create(channels, rate, bits);
    return file.release();
}

TFileChunk* TAIFFFile::buildTree() {
    auto top = std::make_unique<TAIFFFormChunk>();

    auto* comm = new TAIFFCommonChunk;
    top->addSubChunk(comm);
    comm->channels = int16_t(channels());
    comm->frames = uint32_t(frames());
    // Always 16-bit, whatever depth was given to create; SSND's size below assumes 2 bytes per
    // sample.
    comm->bits = 16;
    comm->rate = rate();

    auto* mark = new TAIFFMarkerChunk;
    top->addSubChunk(mark);
    // Marker ids 1 and 2 carry the loop start and end, and both INST loops refer to them.
    mark->markers.resize(2);
    mark->markers[0].id = 1;
    mark->markers[0].position = uint32_t(m_loop.start);
    mark->markers[1].id = 2;
    mark->markers[1].position = uint32_t(m_loop.end);

    auto* inst = new TAIFFInstrumentChunk;
    top->addSubChunk(inst);
    inst->baseNote = int8_t(m_loop.rootKey);
    inst->sustain.playMode = !m_loop.on           ? TAIFFInstrumentChunk::kNoLoop
                             : m_loop.alternating ? TAIFFInstrumentChunk::kAlternating
                                                  : TAIFFInstrumentChunk::kForward;
    inst->sustain.beginMarker = 1;
    inst->sustain.endMarker = 2;
    inst->release.playMode = TAIFFInstrumentChunk::kForward;
    inst->release.beginMarker = 1;
    inst->release.endMarker = 2;

    auto* ssnd = new TAIFFDataChunk;
    top->addSubChunk(ssnd);
    // Example: 1000 stereo frames give 1000 * 2 * 2 = 4000 bytes.
    ssnd->setLargeSize(uint32_t(frames()) * uint32_t(channels()) * 2);

    if (m_analysis) top->addSubChunk(new TAnalysisChunk(*m_analysis));
    return top.release();
}
