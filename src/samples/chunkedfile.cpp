#include "samples/chunkedfile.h"

#include <algorithm>

#include "base/file.h"
#include "base/filename.h"
#include "samples/aiffchunk.h"
#include "samples/analchunk.h"
#include "samples/analysis.h"
#include "samples/audiomsg.h"
#include "samples/chunk.h"

TChunkedAudioFile::TChunkedAudioFile(const TStr& path) : TAudioFile(path) {}

TChunkedAudioFile::~TChunkedAudioFile() = default;

void TChunkedAudioFile::raise(TParamStr& msg) const {
    raiseAudioError(msg, m_path);
}

void TChunkedAudioFile::takeFormat(int channels, uint32_t rate, int bits) {
    m_channelsRead = channels;
    m_rateRead = rate;
    m_bitsRead = bits;
}

void TChunkedAudioFile::takeData(uint64_t offset, uint32_t bytes) {
    m_dataOffset = offset;
    m_dataBytes = bytes;
    m_hasData = true;
}

int32_t TChunkedAudioFile::dataFrames() const {
    const int64_t frameBytes = int64_t(m_channelsRead) * ((m_bitsRead + 7) / 8);
    if (!m_hasData || frameBytes <= 0) return 0;
    int64_t frames = m_dataBytes / frameBytes;
    if (m_frameLimit >= 0) frames = std::min(frames, m_frameLimit);
    return int32_t(std::min<int64_t>(frames, INT32_MAX));
}

void TChunkedAudioFile::open() {
    auto* file = new TFile;
    m_file = EPtr<IFile>(file);
    file->openRead(m_path);
    TChunkStream in(*file, m_path);
    const bool wav = fileType() == kFileWav;
    // Only a tree of the right kind is read: anything else is not a sound file, whatever
    // its name says.
    if (in.size() < 12) raise(msgAudioNotWave);
    std::unique_ptr<TFileChunk> top(createChunk(in));
    if (!top->hasId(wav ? "RIFF" : "FORM")) raise(msgAudioNotWave);
    readChunk(*top, in);
    if (TStr(static_cast<TFormContainerChunk*>(top.get())->form(), 4) != (wav ? "WAVE" : "AIFF"))
        raise(msgAudioNotWave);
    visitChunks(*top, *this);
    // The samples are in the file kind's order, whatever chunks inside may have claimed.
    file->setByteOrder(wav ? TInOut::kLittleEndian : TInOut::kBigEndian);

    if (m_channelsRead != 1 && m_channelsRead != 2) raise(msgAudioChannels);
    const int32_t frames = dataFrames();
    if (frames < 1) raise(msgAudioNoData);
    if (m_bitsRead != 8 && m_bitsRead != 16) raise(msgAudioBits);
    // A rate of 0 Hz (or one beyond int) cannot be played or converted.
    if (m_rateRead < 1 || m_rateRead > INT32_MAX) raise(msgAudioFormat);

    setFormat(m_channelsRead, int(m_rateRead), m_bitsRead, false, true);
    setFrameCount(frames);
    if (m_analysis && !m_analysis->fits(frames)) m_analysis.reset();
    if (!wav && m_loop.end == 0) m_loop.end = frames;
    if (m_loop.start < 0 && m_loop.end < 0) {
        m_loop.start = 0;
        m_loop.end = frames;
    }
    // Players index the sample by the loop points: keep them inside the data.
    m_loop.start = std::clamp(m_loop.start, 0, frames);
    m_loop.end = std::clamp(m_loop.end, 0, frames);
    if (m_loop.start >= m_loop.end) {
        m_loop.start = 0;
        m_loop.end = frames;
    }
    prepareBlock();
}

void TChunkedAudioFile::readFrames(int32_t start, int32_t count) {
    const int64_t bytes = int64_t(count) * frameBytes();
    m_file->seek(int64_t(m_dataOffset) + int64_t(start) * frameBytes());
    void* block = m_block.data();
    const int values = count * channels();
    int got;
    if (bits() == 8) {
        got = m_file->readBytes(static_cast<uint8_t*>(block), values);
        if (unsignedBytes()) {
            auto* p = static_cast<uint8_t*>(block);
            for (int i = 0; i < got; ++i)
                p[i] = uint8_t(p[i] - 128);
        }
    } else {
        got = m_file->readInt16s(static_cast<int16_t*>(block), values);
    }
    // The header said the data are there: a short read means the file was cut short.
    if (int64_t(got) * bytesPerValue() != bytes) raise(msgAudioCorrupt);
}

void TChunkedAudioFile::writeFrames(int32_t start, int32_t count) {
    const int64_t end = m_dataOffset + (int64_t(start) + count) * frameBytes();
    try {
        // The whole file must stay within the 32-bit sizes of its chunks.
        if (end > int64_t(0xFFFF0000u)) raiseError(msgAudioNoSpace);
        m_file->seek(int64_t(m_dataOffset) + int64_t(start) * frameBytes());
        m_file->writeInt16s(static_cast<const int16_t*>(m_block.data()), count * channels());
    } catch (const TError&) {
        raise(msgAudioNoSpace);
    }
}

void TChunkedAudioFile::create(int channels, int rate, int bits) {
    if (bits != 16 || channels < 1 || channels > 2) raise(msgAudioFormat);
    setFormat(channels, rate, 16, false, true);
    setFrameCount(0);
    prepareBlock();
    auto* file = new TSafeFile;
    m_file = EPtr<IFile>(file);
    m_writing = true;
    file->createWrite(m_path);
    // The header before the data has the same size whatever the loop and length are,
    // so the data start is known now and the header is written last, by finish().
    std::unique_ptr<TFileChunk> top(buildTree());
    TChunkStream out(*file, m_path);
    try {
        writeChunkTree(*top, out);
    } catch (const TError&) {
        raise(msgAudioNoSpace);
    }
    const TFileChunk* data = top->findSubChunk(fileType() == kFileWav ? "data" : "SSND");
    m_dataOffset = chunkOffset(*data) + (fileType() == kFileWav ? 0 : 8);
}

void TChunkedAudioFile::finish() {
    if (!m_writing) return;
    auto* file = static_cast<TSafeFile*>(m_file.get());
    std::unique_ptr<TFileChunk> top(buildTree());
    TChunkStream out(*file, m_path);
    try {
        writeChunkTree(*top, out);
        const TFileChunk* data = top->findSubChunk(fileType() == kFileWav ? "data" : "SSND");
        if (chunkOffset(*data) + (fileType() == kFileWav ? 0 : 8) != m_dataOffset)
            raise(msgAudioCorrupt);
        file->commit();
    } catch (const TError&) {
        raise(msgAudioNoSpace);
    }
    m_writing = false;
}
