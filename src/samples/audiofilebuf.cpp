/*
 * Keeps one shared float copy of each sound file, found by path in a static list, made by obtain()
 * and deleted when its last user detaches. load() reads the file, or the second path, into a fresh
 * buffer and swaps it in only when complete, taking over the file's loop and analysis; reload()
 * then notifies each user. Analysis tables come from a replaceable analyser function and may be
 * stored into the file. Tables also travel with the buffer into saved files and ensemble records:
 * writeToEnsemble() embeds a buffer once per save pass, and readFromEnsemble() either loads the
 * file or reads the embedded copy.
 */
#include "samples/audiofilebuf.h"

#include <algorithm>

#include "base/filename.h"
#include "base/inout.h"
#include "base/progress.h"
#include "samples/audiomsg.h"

TParamStr msgLoadingSound("Loading Your Sound..");
TParamStr msgAnalysedSaveQuestion(
    "Your sound has been analysed. Analysis data can be saved now by overwriting the "
    "soundfile to avoid waiting times when re-loading the file.\n\nWARNING: Header data "
    "written by other programs may be discarded when saving soundfiles. Make sure you have "
    "backups of important soundfiles before saving them.\n\nWould you like to save the "
    "analysed file?");

namespace {
EList<TAudioFileBuf>& bufferList() {
    static EList<TAudioFileBuf> list;
    return list;
}

// Replaced by setAnalyser(); a null analyser restores this default.
TAnalyser gAnalyser = &TAudioAnalysis::analyse;

// Reads the whole file into a new float buffer; the caller swaps it in on success.
void readWholeFile(TAudioFile& file, TAudioBuf& into, int& state) {
    // Float blocks with kMargin, the layout the rest of this file expects of m_buffer.
    into.setFormat(file.channels(), file.rate(), 32, true, false, TAudioFileBuf::kMargin);
    try {
        into.allocate(file.frames());
    } catch (const TError&) {
        // Reported back through state so load() can record the out-of-memory case before
        // rethrowing.
        state = TAudioFileBuf::kNoMemory;
        throw;
    }
    std::unique_ptr<IProgress> progress(createProgress(msgLoadingSound.expand(), 0, 100, false));
    const int channels = file.channels();
    int32_t done = 0;
    // Each block is read at an explicit start; the loop stops when readBlock() returns 0 at the
    // end.
    for (int32_t n; (n = file.readBlock(done)) > 0; done += n) {
        for (int c = 0; c < channels; ++c) {
            float* out = into.floatData(c) + done;
            for (int32_t i = 0; i < n; ++i)
                out[i] = file.blockValue(i, c);
        }
        // Percent of frames done; with 3000 frames the second block (done 2048, n 952) reports
        // 100.
        progress->setPos(int(int64_t(done + n) * 100 / file.frames()));
    }
    progress->finish();
}
} // namespace

TAudioFileBuf::TAudioFileBuf(const TStr& path) : m_path(path) {
    m_buffer.setFormat(2, 44100, 32, true, false, kMargin);
}

TAudioFileBuf::~TAudioFileBuf() = default;

const EList<TAudioFileBuf>& TAudioFileBuf::all() {
    return bufferList();
}

TAudioFileBuf* TAudioFileBuf::find(const TStr& path) {
    for (TAudioFileBuf* b : bufferList())
        if (b->m_path == path) return b;
    return nullptr;
}

TAudioFileBuf* TAudioFileBuf::obtain(const TStr& path) {
    if (TAudioFileBuf* b = find(path)) return b;
    auto* b = new TAudioFileBuf(path);
    bufferList().append(b);
    return b;
}

void TAudioFileBuf::attach(IAudioFileBufUser* user) {
    // A user already attached is not added twice.
    if (std::find(m_users.begin(), m_users.end(), user) == m_users.end()) m_users.push_back(user);
}

// The last user to detach deletes the buffer; no caller may touch it afterwards.
void TAudioFileBuf::detach(IAudioFileBufUser* user) {
    m_users.erase(std::remove(m_users.begin(), m_users.end(), user), m_users.end());
    if (!m_users.empty()) return;
    bufferList().remove(this);
    delete this;
}

void TAudioFileBuf::setAnalyser(TAnalyser analyser) {
    gAnalyser = analyser ? analyser : &TAudioAnalysis::analyse;
}

// Computes the table on first demand, which may ask the user whether to save it.
const TAudioAnalysis* TAudioFileBuf::analysisWanted() {
    if (!m_analysis) analyse();
    return m_analysis.get();
}

void TAudioFileBuf::load() {
    TStr from = m_path;
    int loadedState = kLoaded;
    if (!TFileName(m_path).exists()) {
        if (m_secondPath.isEmpty() || !TFileName(m_secondPath).exists()) {
            // With neither file present, an already loaded buffer keeps its data and state.
            if (m_state != kLoaded && m_state != kFromBackup) m_state = kNotFound;
            return;
        }
        from = m_secondPath;
        loadedState = kFromBackup;
    }
    std::unique_ptr<TAudioFile> file(TAudioFile::openRead(from));
    TAudioBuf fresh;
    // Only a failure writes this working copy back to m_state.
    int state = m_state;
    try {
        readWholeFile(*file, fresh, state);
    } catch (const TError&) {
        m_state = state;
        throw;
    }
    // Complete: take it over.
    m_buffer.swap(fresh);
    m_loop = file->loop();
    m_analysis = file->takeAnalysis();
    m_state = loadedState;
}

void TAudioFileBuf::reload() {
    const bool hadAnalysis = m_analysis != nullptr;
    load();
    // A table is recomputed only when one was held before and the file brought none.
    if (hadAnalysis && !m_analysis && m_buffer.hasData()) m_analysis = gAnalyser(m_buffer);
    // A user may detach (and so destroy this buffer) only from elsewhere; copy the
    // list so that a user changing its own registration does not upset the walk.
    const std::vector<IAudioFileBufUser*> users = m_users;
    for (IAudioFileBufUser* u : users)
        u->sampleChanged(*this);
}

// False without data or when the analyser gives no table; the held table then stays.
bool TAudioFileBuf::computeAnalysis() {
    if (!m_buffer.hasData()) return false;
    std::unique_ptr<TAudioAnalysis> table = gAnalyser(m_buffer);
    if (!table) return false;
    m_analysis = std::move(table);
    return true;
}

void TAudioFileBuf::analyse() {
    if (!computeAnalysis()) return;
    // Storing is offered only for a sample read from its own path, not from the second path.
    if (m_state != kLoaded || showMessage(msgAnalysedSaveQuestion, kMsgYesNo) != kAnswerYes) return;
    storeAnalysis();
}

void TAudioFileBuf::storeAnalysis() {
    if (!m_analysis) return;
    // Appending keeps whatever other programs wrote into the file, and its audio.
    appendAnalysisToFile(m_path, *m_analysis);
}

void TAudioFileBuf::save() {
    const int type = TFileName(m_path).typeByContents();
    // Every type but AIFF is saved as WAV.
    saveAs(m_path, type == kFileAif ? kFileAif : kFileWav);
}

void TAudioFileBuf::saveAs(const TStr& path, int type) {
    const int channels = m_buffer.channels();
    std::unique_ptr<TAudioFile> file(
        TAudioFile::createWrite(path, type, channels, m_buffer.rate()));
    file->loop() = m_loop;
    const int32_t frames = m_buffer.hasData() ? m_buffer.frames() : 0;
    // Unset bounds are written as the whole sample; m_loop itself is left unset.
    if (file->loop().start < 0) file->loop().start = 0;
    if (file->loop().end < 0) file->loop().end = frames;
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min<int32_t>(TAudioFile::kBlockFrames, frames - done);
        for (int c = 0; c < channels; ++c) {
            const float* in = m_buffer.floatData(c) + done;
            for (int32_t i = 0; i < n; ++i)
                file->setBlockValue(i, c, in[i]);
        }
        file->writeBlock(n);
        done += n;
    }
    if (m_analysis) {
        // The file writes the table it holds; lend it ours for the header.
        file->setAnalysis(std::move(m_analysis));
        try {
            file->finish();
        } catch (const TError&) {
            m_analysis = file->takeAnalysis();
            throw;
        }
        m_analysis = file->takeAnalysis();
    } else {
        file->finish();
    }
}

// Clears every buffer's flag so each is embedded at most once per save pass.
void TAudioFileBuf::beginSave() {
    for (TAudioFileBuf* b : bufferList())
        b->m_written = false;
}

void TAudioFileBuf::writeToEnsemble(TInOut& out, bool backup) {
    TFileName(m_path).writeTo(out);
    // Size 0 means no embedded copy: not a backup, or already written in this pass.
    if (!backup || m_written) {
        out.writeInt32(0);
        return;
    }
    const int64_t analysisSize = m_analysis ? m_analysis->serializedSize() : 0;
    // The 16 bytes are the four trailing int32s. Example: 2 float channels of 1000 frames without
    // a table: 24 + 8000 + 16 = 8040.
    const int64_t size = m_buffer.serializedSize() + analysisSize + 16;
    out.writeInt32(int32_t(size));
    m_buffer.write(out);
    out.writeInt32(m_loop.start);
    out.writeInt32(m_loop.end);
    out.writeInt32(m_loop.rootKey);
    out.writeInt32(int32_t(analysisSize));
    if (m_analysis) m_analysis->write(out);
    m_written = true;
}

TAudioFileBuf* TAudioFileBuf::readFromEnsemble(TInOut& in, bool analyseIfMissing) {
    TFileName name;
    name.readFrom(in);
    const int32_t size = in.readInt32();
    // Tells whether this call made the buffer, so a failure deletes only a buffer it created.
    const bool created = find(name.fullPath()) == nullptr;
    TAudioFileBuf* b = obtain(name.fullPath());
    const bool isNew = b->m_state != kLoaded && b->m_state != kFromBackup;
    try {
        if (size < 0) raiseAudioError(msgAudioCorrupt, b->m_path);
        // No embedded copy: an unloaded buffer is read from disk, and its failures become states
        // instead of errors.
        if (size == 0) {
            if (isNew) {
                try {
                    b->load();
                } catch (const TError&) {
                    // Recorded in the state; the missing-file pass reports it.
                    if (b->m_state != kNoMemory) b->m_state = kNotFound;
                }
            }
            return b;
        }
        if (!isNew) {
            // Already loaded and shared: the embedded copy is not needed.
            for (int32_t left = size; left > 0; --left)
                in.readByte();
            return b;
        }
        b->readEmbedded(in, size);
        // A missing table is computed here only when the caller asks for it.
        if (!b->m_analysis && analyseIfMissing) b->m_analysis = gAnalyser(b->m_buffer);
    } catch (...) {
        if (created) {
            bufferList().remove(b);
            delete b;
        }
        throw;
    }
    return b;
}

void TAudioFileBuf::readEmbedded(TInOut& in, int32_t size) {
    TAudioBuf fresh;
    fresh.setFormat(2, 44100, 32, true, false, kMargin);
    msgAudioCorrupt.setParam(1, m_path);
    // What the record holds beyond the buffer's own six fields and the four trailing
    // int32 bounds the sample data.
    fresh.read(in, int64_t(size) - 24 - 16, msgAudioCorrupt);
    // Only float, non-interleaved buffers of one or two channels are taken.
    if (!fresh.isFloat() || fresh.interleaved() || fresh.channels() > 2)
        raiseError(msgAudioCorrupt);
    TLoopInfo loop = m_loop;
    loop.start = in.readInt32();
    loop.end = in.readInt32();
    loop.rootKey = in.readInt32();
    const int32_t analysisSize = in.readInt32();
    const int64_t left = int64_t(size) - fresh.serializedSize() - 16;
    // The table must fill exactly what the record has left after the buffer and the four int32s.
    if (analysisSize < 0 || analysisSize != left) raiseError(msgAudioCorrupt);
    std::unique_ptr<TAudioAnalysis> table;
    if (analysisSize > 0) {
        table = std::make_unique<TAudioAnalysis>();
        // The limit subtracts the table's own 24 header bytes.
        table->read(in, int64_t(analysisSize) - 24, msgAudioCorrupt);
        if (table->serializedSize() != analysisSize) raiseError(msgAudioCorrupt);
        // A table that cannot be looked up, or is not this sample's, is made anew
        // when a player wants one.
        if (!table->fits(fresh.frames())) table.reset();
    }
    const int32_t frames = fresh.frames();
    // Bounds are forced into the sample: with 1000 frames a loop end of 5000 becomes 1000, and
    // root key 200 becomes 127.
    loop.start = std::clamp(loop.start, 0, frames);
    loop.end = std::clamp(loop.end, 0, frames);
    loop.rootKey = std::clamp(loop.rootKey, 0, 127);
    // Swapped in only after every check passed, so a corrupt record leaves the old data.
    m_buffer.swap(fresh);
    m_loop = loop;
    m_analysis = std::move(table);
    m_state = kFromBackup;
}
