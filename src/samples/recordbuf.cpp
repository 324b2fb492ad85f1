/*
 * TRecordBuffer keeps a tapedeck module's 16-bit interleaved recording memory, together with the
 * count of frames that hold audio, and moves those frames to and from WAV or AIFF files. setLength
 * and take each put a complete new TAudioBuf in place with swap, set the recorded count, and call
 * the host's recordBufferChanged. Loading is split in two: readFile only builds the new frames,
 * and take swaps them in and binds the path. save and writeTo both check the target with
 * mayWriteTo before anything is created. m_unsaved is an atomic flag: setRecordedFrames sets it,
 * and take, save and bindTo clear it.
 */
#include "samples/recordbuf.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "base/filename.h"
#include "samples/audiofile.h"
#include "samples/audiomsg.h"

TParamStr msgTapedeckRateChanged("Tapedeck Module contains Audio Data recorded at another "
                                 "Sample Rate.\nAudio will be played back at new Sample Rate");
TParamStr msgRecordingNotOverSound("$1\nis not a WAV or AIFF file. The tapedeck's recording "
                                   "is not written over it.");

TRecordBuffer::TRecordBuffer(IRecordBufferHost& host, int channels, int32_t lengthMs)
    : m_host(host) {
    m_buffer.setFormat(channels, host.engineRate(), 16, false, true);
    // A TError from setLength is shown here rather than passed on, so a failed allocation still
    // leaves a constructed buffer with the format set above.
    try {
        setLength(lengthMs);
    } catch (const TError&) {
        showCurrentError();
    }
}

void TRecordBuffer::setLength(int32_t ms) {
    // Worked example: 44100 Hz for 2000 ms gives 88200.0 frames. 1001 ms at 22050 Hz gives
    // 22072.05, which the int32 cast below truncates to 22072.
    const double frames = double(m_buffer.rate()) * ms * 0.001;
    TAudioBuf fresh;
    fresh.setFormat(m_buffer.channels(), m_buffer.rate(), 16, false, true);
    // The test is written as !(frames < limit), so a NaN raises as well as a value that is too
    // large. A negative ms gives negative frames, which the max below turns into 0.
    if (!(frames < 2147483647.0)) raiseError(msgAudioMemoryLow);
    fresh.allocate(std::max<int32_t>(0, int32_t(frames)));
    // The new memory is allocated before the swap, so when allocate raises, m_buffer and
    // m_recorded are still the old ones.
    m_buffer.swap(fresh);
    m_recorded = 0;
    m_host.recordBufferChanged();
}

void TRecordBuffer::setRecordedFrames(int32_t frames) {
    // Example: 100000 frames on an 88200-frame buffer gives 88200, and any negative count gives 0.
    // Only the flag is atomic, and it is stored with relaxed order.
    m_recorded = std::clamp(frames, int32_t(0), m_buffer.frames());
    m_unsaved.store(true, std::memory_order_relaxed);
}

void TRecordBuffer::readFile(const TStr& path, TAudioBuf& fresh) const {
    std::unique_ptr<TAudioFile> file(TAudioFile::openRead(path));
    // A differing rate is only reported. fresh is given the buffer's rate below, so the file's
    // frames are kept as they are and play at that rate.
    if (file->rate() != m_buffer.rate()) {
        msgAudioRateDiffers.setParam(1, path);
        showMessage(msgAudioRateDiffers);
    }
    const int channels = m_buffer.channels();
    fresh.setFormat(channels, m_buffer.rate(), 16, false, true);
    fresh.allocate(file->frames());
    // A mono file feeds every channel; a stereo file feeds a mono buffer its mean.
    const int from = file->channels();
    int32_t done = 0;
    // readBlock(done) returns the number of frames in the next block. A result of 0 or less ends
    // the loop, and done advances by each block's count.
    for (int32_t n; (n = file->readBlock(done)) > 0; done += n)
        for (int32_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) {
                // When the channel counts match, c reads c. A mono file gives source 0 for every
                // channel. Any other mix passes -1 to blockValue.
                const int source = from == channels ? c : from == 1 ? 0 : -1;
                fresh.setValue(done + i, c, file->blockValue(i, source));
            }
}

void TRecordBuffer::take(TAudioBuf& recording, const TStr& path) {
    // After the swap, the caller's recording holds the frames that were here before.
    m_buffer.swap(recording);
    m_recorded = m_buffer.frames();
    m_file = path;
    m_unsaved = false;
    m_host.recordBufferChanged();
}

void TRecordBuffer::load(const TStr& path) {
    TAudioBuf fresh;
    readFile(path, fresh);
    take(fresh, path);
}

bool TRecordBuffer::mayWriteTo(const TStr& path) {
    std::error_code error;
    // The error_code overload makes a missing path or a failed lookup set a status instead of
    // throwing. not_found counts as free to write.
    const auto status = std::filesystem::status(path.c_str(), error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    // Only a regular file is read for its kind: opening a pipe would wait for a writer.
    return status.type() == std::filesystem::file_type::regular &&
           fileTypeOfContents(path) != kFileNone;
}

void TRecordBuffer::save() {
    if (!hasFile()) return;
    // m_unsaved is cleared only after writeTo returns, so a write that raises keeps the buffer
    // marked unsaved.
    writeTo(m_file);
    m_unsaved = false;
}

void TRecordBuffer::bindTo(const TStr& path) {
    m_file = path;
    m_unsaved = false;
}

void TRecordBuffer::writeTo(const TStr& path) const {
    if (!mayWriteTo(path)) raiseAudioError(msgRecordingNotOverSound, path);
    // The name alone picks the type: only an AIFF name gives AIFF, and every other name is written
    // as WAV.
    const int type = TFileName(path).type() == kFileAif ? kFileAif : kFileWav;
    std::unique_ptr<TAudioFile> file(
        TAudioFile::createWrite(path, type, m_buffer.channels(), m_buffer.rate()));
    const int channels = m_buffer.channels();
    // Only the recorded frames are written, never the rest of the buffer. They go in blocks of at
    // most kBlockFrames.
    for (int32_t done = 0; done < m_recorded;) {
        const int32_t n = std::min<int32_t>(TAudioFile::kBlockFrames, m_recorded - done);
        for (int32_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                file->setBlockValue(i, c, m_buffer.value(done + i, c));
        file->writeBlock(n);
        done += n;
    }
    TLoopInfo& loop = file->loop();
    loop.on = false;
    loop.alternating = false;
    loop.start = 0;
    // Example: 88200 recorded frames give end 88199.
    loop.end = m_recorded - 1;
    loop.rootKey = 60;
    file->finish();
}

void TRecordBuffer::sampleRateChanged() {
    const int rate = m_host.engineRate();
    if (rate == m_buffer.rate()) return;
    // The frames themselves are not changed; only the rate they are played at is. The message is
    // shown only when something has been recorded.
    if (m_recorded > 0) showMessage(msgTapedeckRateChanged);
    m_buffer.setRate(rate);
}
