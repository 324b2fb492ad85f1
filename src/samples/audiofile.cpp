/*
 * Chooses the concrete file class for a path and moves frames between callers and the file through
 * an interleaved integer block buffer, keeping the next read position and the count of frames
 * written.
 */
#include "samples/audiofile.h"

#include <cstring>

#include "base/filename.h"
#include "samples/audiomsg.h"
#include "samples/chunkedfile.h"

TAudioFile::TAudioFile(const TStr& path) : m_path(path) {}

TAudioFile::~TAudioFile() = default;

void TAudioFile::setAnalysis(std::unique_ptr<TAudioAnalysis> table) {
    m_analysis = std::move(table);
}

namespace {
int typeOf(const TStr& path) {
    return TFileName(path).typeByContents();
}
} // namespace

// The type comes from the file's contents; anything but WAV or AIFF raises.
TAudioFile* TAudioFile::openRead(const TStr& path) {
    switch (typeOf(path)) {
    case kFileWav:
        return TWAVFile::openRead(path);
    case kFileAif:
        return TAIFFFile::openRead(path);
    default:
        raiseAudioError(msgAudioNotWave, path);
    }
}

// Any type other than kFileAif gives a WAV file.
TAudioFile* TAudioFile::createWrite(const TStr& path, int type, int channels, int rate, int bits) {
    if (type == kFileAif) return TAIFFFile::createWrite(path, channels, rate, bits);
    return TWAVFile::createWrite(path, channels, rate, bits);
}

// Interleaved integer values in the file's own format, kBlockFrames frames.
void TAudioFile::prepareBlock() {
    m_block.setFormat(channels(), rate(), bits(), false, true);
    m_block.allocate(kBlockFrames);
}

void TAudioFile::setBlockFrames16(const int16_t* frames, int32_t count) {
    if (bits() != 16 || count <= 0) return;
    if (count > kBlockFrames) count = kBlockFrames;
    std::memcpy(m_block.data(), frames, sizeof(int16_t) * size_t(count) * size_t(channels()));
}

// Any negative start continues at m_position. Example: 2500 frames, start 2048 gives 452 frames
// and m_position 2500; a following readBlock() returns 0.
int32_t TAudioFile::readBlock(int32_t start) {
    if (start < 0) start = m_position;
    int32_t count = frames() - start;
    if (count > kBlockFrames) count = kBlockFrames;
    if (count <= 0) return 0;
    readFrames(start, count);
    m_position = start + count;
    return count;
}

// Frames go at m_written; the frame count grows when writing passes the previous end.
void TAudioFile::writeBlock(int32_t count) {
    if (count <= 0) return;
    if (count > kBlockFrames) count = kBlockFrames;
    writeFrames(m_written, count);
    m_written += count;
    if (m_written > frames()) setFrameCount(m_written);
}
