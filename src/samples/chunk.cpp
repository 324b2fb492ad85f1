/*
 * Reads and writes the chunk trees of WAV and AIFF files over a file or a memory block.
 * createChunk reads an identifier and builds the matching node. readChunk then reads its size,
 * body and sub-chunks recursively, while the stream's limit keeps each body reader inside its
 * chunk and the depth and chunk counters bound the nesting. Writing first recomputes fixed sizes
 * bottom-up, then writes each identifier, its total from chunkTotalSize, the body and the pad
 * bytes, and checks that the chunk ended where its size said. chunkOffset uses the same
 * padded-size arithmetic to locate bodies.
 */
#include "samples/chunk.h"

#include <cstring>
#include <new>

#include "base/file.h"
#include "base/filename.h"
#include "samples/aiffchunk.h"
#include "samples/analchunk.h"
#include "samples/audiomsg.h"
#include "samples/wavchunk.h"

namespace {
// Real files nest two levels (form, chunks); anything deeper is hostile.
constexpr int kMaxDepth = 8;
// Far more than any real file holds; each chunk costs memory, so a file made of
// millions of empty chunks is refused rather than held.
constexpr int64_t kMaxChunks = 100000;
} // namespace

// ---- TChunkStream ---------------------------------------------------------------

TChunkStream::TChunkStream(IFile& file, const TStr& name)
    : m_io(file), m_file(&file), m_memory(nullptr), m_name(name) {}

// Exactly one of m_file and m_memory is set; position, seek and size choose their path by testing
// m_file.
TChunkStream::TChunkStream(TMemInOut& memory, const TStr& name)
    : m_io(memory), m_file(nullptr), m_memory(&memory), m_name(name) {}

int64_t TChunkStream::position() {
    return m_file ? m_file->position() : int64_t(m_memory->position());
}

// A negative offset can only come from sizes that do not add up, so it is reported as corruption
// instead of reaching the stream.
void TChunkStream::seek(int64_t offset) {
    if (offset < 0) raiseCorrupt();
    if (m_file)
        m_file->seek(offset);
    else
        m_memory->seek(size_t(offset));
}

int64_t TChunkStream::size() {
    if (!m_file) return int64_t(m_memory->size());
    // A file is read or written through one stream at a time: its length is asked
    // once (each ask is a system call, and need() asks for every field).
    if (m_fileSize < 0) m_fileSize = m_file->size();
    return m_fileSize;
}

// Callers keep the returned limit and restore it after a body, so limits nest: a sub-chunk's limit
// replaces its container's only while that sub-chunk is read.
int64_t TChunkStream::setLimit(int64_t end) {
    const int64_t previous = m_limit;
    m_limit = end;
    return previous;
}

void TChunkStream::raiseCorrupt() const {
    msgAudioCorrupt.setParam(1, m_name);
    raiseError(msgAudioCorrupt);
}

// Example: at position 100 with limit 120, need(24) gives end 124 and raises. A negative count, or
// an end past the data's size, raises as well.
void TChunkStream::need(int64_t bytes) {
    const int64_t end = position() + bytes;
    if (bytes < 0 || (m_limit >= 0 && end > m_limit) || end > size()) raiseCorrupt();
}

void TChunkStream::readRaw(void* data, int64_t bytes) {
    need(bytes);
    if (m_io.read(data, size_t(bytes)) != size_t(bytes)) raiseCorrupt();
}

uint8_t TChunkStream::readU8() {
    uint8_t v;
    readRaw(&v, 1);
    return v;
}

// The value is read as signed in the stream's current byte order; the cast to unsigned keeps its
// bits.
uint16_t TChunkStream::readU16() {
    need(2);
    int16_t v;
    if (m_io.readInt16s(&v, 1) != 1) raiseCorrupt();
    return uint16_t(v);
}

uint32_t TChunkStream::readU32() {
    need(4);
    int32_t v;
    if (m_io.readInt32s(&v, 1) != 1) raiseCorrupt();
    return uint32_t(v);
}

// Writes are not checked against the limit or the size; writeChunkSized checks the position once
// the whole chunk is written.
void TChunkStream::writeRaw(const void* data, int64_t bytes) {
    m_io.write(data, size_t(bytes));
}
void TChunkStream::writeU8(uint8_t v) {
    m_io.writeByte(v);
}
void TChunkStream::writeU16(uint16_t v) {
    m_io.writeInt16(int16_t(v));
}
void TChunkStream::writeU32(uint32_t v) {
    m_io.writeInt32(int32_t(v));
}

// ---- TFileChunk -----------------------------------------------------------------

TFileChunk::TFileChunk(const char* id, uint32_t fixedSize) : m_fixedSize(fixedSize) {
    // Only four bytes are copied, so the argument need not be terminated; the terminator makes
    // id() usable as text.
    std::memcpy(m_id, id, 4);
    m_id[4] = 0;
}

TFileChunk::~TFileChunk() {
    // Sub-chunks are owned, so deleting the top chunk frees the whole tree.
    m_subs.deleteAll();
}

void TFileChunk::readBody(TChunkStream&) {}
void TFileChunk::writeBody(TChunkStream&) {}
void TFileChunk::apply(TChunkedAudioFile&) {}

void TFileChunk::addSubChunk(TFileChunk* chunk) {
    chunk->m_parent = this;
    m_subs.append(chunk);
}

void TFileChunk::removeSubChunk(TFileChunk* chunk) {
    m_subs.remove(chunk);
    chunk->m_parent = nullptr;
}

TFileChunk* TFileChunk::findSubChunk(const char* id) const {
    for (TFileChunk* c : m_subs)
        if (c->hasId(id)) return c;
    return nullptr;
}

// Walks up to the top chunk. A form container overrides this with its own order, so every chunk
// under a RIFF is little-endian and every chunk under a FORM is big-endian.
int TFileChunk::byteOrder() const {
    return m_parent ? m_parent->byteOrder() : int(TInOut::kLittleEndian);
}

TStr TFileChunk::idText() const {
    return TStr(m_id, 4);
}

bool TFileChunk::hasId(const char* id) const {
    return std::memcmp(m_id, id, 4) == 0;
}

// ---- TLargeFileChunk ------------------------------------------------------------

TLargeFileChunk::TLargeFileChunk(const char* id, uint32_t headerBytes)
    : TFileChunk(id, headerBytes), m_headerBytes(headerBytes) {}

void TLargeFileChunk::readBody(TChunkStream& in) {
    // A size below the header length would make largeSize() wrap around, so such a chunk is
    // refused before its header is read.
    if (m_fixedSize < m_headerBytes) in.raiseCorrupt();
    readHeader(in);
    // The rest stays in the file; readChunk moves to the chunk's end.
}

void TLargeFileChunk::writeBody(TChunkStream& out) {
    writeHeader(out);
    // Seeking instead of writing leaves the bytes already at those positions untouched, which
    // keeps sample data when a tree is rewritten in place.
    out.seek(out.position() + largeSize());
}

// ---- containers -----------------------------------------------------------------

TFormContainerChunk::TFormContainerChunk(const char* id, const char* form, int order)
    : TFileChunk(id, 4), m_order(order) {
    std::memcpy(m_form, form, 4);
    m_form[4] = 0;
}

// The fixed size is 4, the form type; readChunk limits this read to those four bytes.
void TFormContainerChunk::readBody(TChunkStream& in) {
    in.readRaw(m_form, 4);
}

void TFormContainerChunk::writeBody(TChunkStream& out) {
    out.writeRaw(m_form, 4);
}

TRIFFChunk::TRIFFChunk() : TFormContainerChunk("RIFF", "WAVE", TInOut::kLittleEndian) {}

TAIFFFormChunk::TAIFFFormChunk() : TFormContainerChunk("FORM", "AIFF", TInOut::kBigEndian) {}

// ---- reading and writing --------------------------------------------------------

namespace {

// Searches the table in order, comparing exactly four bytes because the identifier is not
// zero-terminated.
TFileChunk* newChunk(const char* id) {
    struct Entry {
        const char* id;
        TFileChunk* (*make)();
    };
    static const Entry kTable[] = {
        {"RIFF", [] { return static_cast<TFileChunk*>(new TRIFFChunk); }},
        {"FORM", [] { return static_cast<TFileChunk*>(new TAIFFFormChunk); }},
        {"fmt ", [] { return static_cast<TFileChunk*>(new TWAVFormatChunk); }},
        {"smpl", [] { return static_cast<TFileChunk*>(new TWAVSampleChunk); }},
        {"data", [] { return static_cast<TFileChunk*>(new TWAVDataChunk); }},
        {"COMM", [] { return static_cast<TFileChunk*>(new TAIFFCommonChunk); }},
        {"MARK", [] { return static_cast<TFileChunk*>(new TAIFFMarkerChunk); }},
        {"INST", [] { return static_cast<TFileChunk*>(new TAIFFInstrumentChunk); }},
        {"SSND", [] { return static_cast<TFileChunk*>(new TAIFFDataChunk); }},
        {"Anal", [] { return static_cast<TFileChunk*>(new TAnalysisChunk); }},
    };
    for (const Entry& e : kTable)
        if (std::memcmp(e.id, id, 4) == 0) return e.make();
    return new TUnknownFileChunk(id);
}

// Example: a body of 3 bytes takes 3 + 8 header + 1 pad = 12 bytes in its container, and a body of
// 4 also takes 12.
uint64_t paddedSize(uint64_t total) {
    return total + 8 + (total & 1);
}

// Children are done first, so a chunk whose fixed size depends on its sub-chunks sees their new
// sizes.
void computeSizes(TFileChunk& chunk) {
    for (TFileChunk* c : chunk.subChunks())
        computeSizes(*c);
    chunk.computeFixedSize();
}

void writeChunkSized(TFileChunk& chunk, TChunkStream& out);

} // namespace

TFileChunk* createChunk(TChunkStream& in) {
    char id[4];
    in.readRaw(id, 4);
    // The count is taken before any node is allocated, so a file of endless tiny chunks stops at
    // kMaxChunks.
    if (++in.chunksRead > kMaxChunks) in.raiseCorrupt();
    TFileChunk* chunk;
    try {
        chunk = newChunk(id);
    } catch (const std::bad_alloc&) {
        msgAudioMemoryLow.setParam(1, in.name());
        raiseError(msgAudioMemoryLow);
    }
    // The byte order changes right after the top identifier, so the size field that follows is
    // read in the file's own order.
    if (chunk->hasId("RIFF")) in.io().setByteOrder(TInOut::kLittleEndian);
    if (chunk->hasId("FORM")) in.io().setByteOrder(TInOut::kBigEndian);
    return chunk;
}

void readChunk(TFileChunk& chunk, TChunkStream& in) {
    // depth rises once per nesting level, so recursion through nested containers stops at
    // kMaxDepth.
    if (in.depth >= kMaxDepth) in.raiseCorrupt();
    const uint32_t size = in.readU32();
    const int64_t start = in.position();
    const int64_t end = start + int64_t(size);
    // The chunk must lie within its container and within the data.
    in.need(int64_t(size));
    ++in.depth;
    if (chunk.isContainer()) {
        // While readBody reads the form type, the limit is the 4-byte fixed part; it then widens
        // to the container's end for the sub-chunks.
        const int64_t outer = in.setLimit(start + chunk.fixedSize());
        chunk.readBody(in);
        in.setLimit(end);
        int64_t remaining = int64_t(size) - int64_t(chunk.fixedSize());
        while (remaining > 0) {
            TFileChunk* sub = createChunk(in);
            chunk.addSubChunk(sub);
            readChunk(*sub, in);
            const uint64_t total = chunkTotalSize(*sub);
            // Example: size 26 = 4 form + (8+3) + 1 pad + (8+2). After the first sub-chunk
            // remaining is 22 - 11 = 11; it is odd and nonzero, so the pad is skipped, leaving 10,
            // and the second sub-chunk brings it to 0. With size 15 and only the 3-byte chunk,
            // remaining reaches 0 and no pad is read.
            remaining -= int64_t(total) + 8;
            // Some writers leave the pad byte of the last chunk out of the container's
            // size: a chunk that ends exactly at the container's end takes no pad inside.
            if ((total & 1) && remaining != 0) {
                in.seek(in.position() + 1);
                remaining -= 1;
            }
        }
        in.setLimit(outer);
        // A negative remainder means the last sub-chunk ran past the container's stated size.
        if (remaining < 0) in.raiseCorrupt();
    } else {
        // The size read becomes fixedSize before readBody, so body readers and largeSize() know
        // the body's length.
        chunk.setFixedSize(size);
        const int64_t outer = in.setLimit(end);
        chunk.readBody(in);
        in.setLimit(outer);
        // A body reader that took less leaves the rest unread.
        if (in.position() > end) in.raiseCorrupt();
        // Seeking to the end passes over any unread bytes, including the large bodies that stay in
        // the file.
        in.seek(end);
    }
    --in.depth;
    // Applies to both branches: the position reached must match the stated end exactly.
    if (in.position() != end) in.raiseCorrupt();
}

TFileChunk* readChunkTree(TChunkStream& in) {
    TFileChunk* top = createChunk(in);
    // On failure the partly built tree is deleted through its top, which owns every sub-chunk
    // added so far.
    try {
        readChunk(*top, in);
    } catch (...) {
        delete top;
        throw;
    }
    return top;
}

namespace {
void writeChunkSized(TFileChunk& chunk, TChunkStream& out) {
    const uint64_t total = chunkTotalSize(chunk);
    // The size field has 32 bits, so a larger tree cannot be written; this is reported as a lack
    // of space for the named file.
    if (total > 0xFFFFFFFFu) {
        msgAudioNoSpace.setParam(1, out.name());
        raiseError(msgAudioNoSpace);
    }
    out.writeRaw(chunk.id(), 4);
    // The mirror of createChunk: the reader switches the byte order at these
    // identifiers, so the writer does too, and a tree reads back as it was written.
    if (chunk.hasId("RIFF")) out.io().setByteOrder(TInOut::kLittleEndian);
    if (chunk.hasId("FORM")) out.io().setByteOrder(TInOut::kBigEndian);
    // The size written is the total computed beforehand, so body writers must produce exactly
    // fixedSize bytes, and the check at the end enforces this.
    out.writeU32(uint32_t(total));
    const int64_t start = out.position();
    chunk.writeBody(out);
    for (TFileChunk* c : chunk.subChunks()) {
        writeChunkSized(*c, out);
        // The pad byte belongs to the container's total, via paddedSize, and not to the
        // sub-chunk's own size.
        if (chunkTotalSize(*c) & 1) out.writeU8(0);
    }
    if (out.position() != start + int64_t(total)) out.raiseCorrupt();
}
} // namespace

void writeChunk(TFileChunk& chunk, TChunkStream& out) {
    // Sizes must be known before any byte goes out, because each header stores its total ahead of
    // the body.
    computeSizes(chunk);
    writeChunkSized(chunk, out);
}

void writeChunkTree(TFileChunk& top, TChunkStream& out) {
    // The top chunk's order is set before the first write; writeChunkSized then keeps it in step
    // at RIFF and FORM.
    out.io().setByteOrder(top.byteOrder());
    out.seek(0);
    writeChunk(top, out);
}

// Example: a container with fixed size 4 and sub-chunks of 16 and 3 bytes totals 4 + 24 + 12 = 40.
uint64_t chunkTotalSize(const TFileChunk& chunk) {
    uint64_t total = chunk.fixedSize();
    for (const TFileChunk* c : chunk.subChunks())
        total += paddedSize(chunkTotalSize(*c));
    return total;
}

// Example for a WAV file: the RIFF body is at 8 with fixed size 4, so a first "fmt " body is at 8
// + 4 + 8 = 20. If "fmt " holds 16 bytes, the next chunk's body is at 8 + 4 + 24 + 8 = 44.
uint64_t chunkOffset(const TFileChunk& chunk) {
    const TFileChunk* parent = chunk.parent();
    if (!parent) return 8;
    uint64_t offset = chunkOffset(*parent) + parent->fixedSize();
    for (const TFileChunk* c : parent->subChunks()) {
        if (c == &chunk) break;
        offset += paddedSize(chunkTotalSize(*c));
    }
    return offset + 8;
}

// Pre-order: a container is applied before its sub-chunks, and the sub-chunks are applied in file
// order.
void visitChunks(TFileChunk& chunk, TChunkedAudioFile& file) {
    chunk.apply(file);
    for (TFileChunk* c : chunk.subChunks())
        visitChunks(*c, file);
}

int chunkFileType(const void* head, int64_t bytes) {
    const char* h = static_cast<const char*>(head);
    // The identifiers checked are the file's first identifier and the form type that follows the
    // 4-byte size.
    if (bytes < 15) return kFileNone;
    if (!std::memcmp(h, "RIFF", 4) && !std::memcmp(h + 8, "WAVE", 4)) return kFileWav;
    if (!std::memcmp(h, "FORM", 4) && !std::memcmp(h + 8, "AIFF", 4)) return kFileAif;
    return kFileNone;
}

int chunkFileType(const TStr& path) {
    TFile file;
    // A failure to open or read the file is treated the same as a file that is not a chunk file.
    try {
        file.openRead(path);
        char head[15];
        const size_t got = file.read(head, sizeof head);
        return chunkFileType(head, int64_t(got));
    } catch (const TError&) {
        return kFileNone;
    }
}
