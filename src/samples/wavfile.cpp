/*
 * TWAVFile opens or creates WAV files through the chunked-file base. buildTree describes the
 * chunks a new file gets: a RIFF chunk holding fmt, smpl and data, and also an analysis chunk when
 * one is held. openRead and createWrite keep the new object in a unique_ptr until open or create
 * returns, so a raise there deletes it.
 */
#include <memory>

#include "base/filename.h"
#include "samples/analchunk.h"
#include "samples/chunkedfile.h"
#include "samples/wavchunk.h"

int TWAVFile::fileType() const {
    return kFileWav;
}

TWAVFile* TWAVFile::openRead(const TStr& path) {
    std::unique_ptr<TWAVFile> file(new TWAVFile(path));
    file->open();
    return file.release();
}

TWAVFile* TWAVFile::createWrite(const TStr& path, int channels, int rate, int bits) {
    std::unique_ptr<TWAVFile> file(new TWAVFile(path));
    file->create(channels, rate, bits);
    return file.release();
}

TFileChunk* TWAVFile::buildTree() {
    auto top = std::make_unique<TRIFFChunk>();

    auto* fmt = new TWAVFormatChunk;
    top->addSubChunk(fmt);
    fmt->formatTag = 1;
    fmt->channels = uint16_t(channels());
    fmt->rate = uint32_t(rate());
    // Example: 44100 Hz stereo gives 44100 x 2 x 2 = 176400 bytes per second.
    fmt->bytesPerSecond = uint32_t(rate()) * uint32_t(channels()) * 2;
    fmt->blockAlign = uint16_t(channels() * 2);
    fmt->bits = 16;

    auto* smpl = new TWAVSampleChunk;
    top->addSubChunk(smpl);
    smpl->unityNote = uint32_t(m_loop.rootKey);
    TWAVSampleChunk::TLoop loop;
    loop.type = !m_loop.on           ? TWAVSampleChunk::kLoopOff
                : m_loop.alternating ? TWAVSampleChunk::kLoopAlternating
                                     : TWAVSampleChunk::kLoopForward;
    loop.start = uint32_t(m_loop.start);
    // m_loop.end is one past the loop, while smpl stores the last frame, the reverse of the +1 in
    // TWAVSampleChunk::apply. Example: end 1000 is stored as 999.
    loop.end = uint32_t(m_loop.end - 1);
    smpl->loops.push_back(loop);

    auto* data = new TWAVDataChunk;
    top->addSubChunk(data);
    // The size is in bytes at 2 bytes per value. Example: 1000 stereo frames give 4000.
    data->setLargeSize(uint32_t(frames()) * uint32_t(channels()) * 2);

    // The analysis chunk is added only when analysis data are held.
    if (m_analysis) top->addSubChunk(new TAnalysisChunk(*m_analysis));
    return top.release();
}
