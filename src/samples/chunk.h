// Chunk files: WAV (a RIFF chunk of form "WAVE") and AIFF (a FORM chunk of form
// "AIFF") are trees of chunks, each a four-character identifier, a 32-bit size and a
// body. A chunk of odd size is followed by one pad byte that its own size leaves out
// and its container's size counts.
//
// TFileChunk is a node of such a tree. Reading builds the tree from a stream and
// checks that every size adds up; writing writes the headers and bodies back, moving
// over the bodies of TLargeFileChunks (sample data, unknown chunks) without touching
// them, so that rewriting a tree in place keeps those bytes as they are.
//
// Every failure raises an audio-file message with the stream's file name: sizes that
// do not add up (or a file cut short) "$1 is corrupt.", memory exhausted "Memory is
// low. Cannot finish operation!".
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>

#include "base/tlist.h"

class IFile;
class TInOut;
class TMemInOut;
class TChunkedAudioFile;
class TFileChunk;

// The stream a chunk tree is read from or written to: a file or a block of memory,
// with the position and length the chunk reader needs and the name its messages use.
// While a body is read, reads beyond the chunk's end raise "$1 is corrupt.".
class TChunkStream {
  public:
    TChunkStream(IFile& file, const TStr& name);
    TChunkStream(TMemInOut& memory, const TStr& name);

    TInOut& io() { return m_io; }
    const TStr& name() const { return m_name; }
    int64_t position();
    void seek(int64_t offset);
    int64_t size();

    // Checks that `bytes` more bytes lie within the current limit (the body being
    // read, and the end of the data); raises "$1 is corrupt." when they do not.
    void need(int64_t bytes);
    // Reads checked values in the stream's byte order.
    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    void readRaw(void* data, int64_t bytes);
    void writeRaw(const void* data, int64_t bytes);
    void writeU8(uint8_t v);
    void writeU16(uint16_t v);
    void writeU32(uint32_t v);

    [[noreturn]] void raiseCorrupt() const;

    // The end of the body being read (-1: only the end of the data); returns the
    // previous limit. Used by the chunk reader.
    int64_t setLimit(int64_t end);
    // Nesting depth and count of the chunks read, bounded so that hostile files
    // cannot exhaust the stack or the memory.
    int depth = 0;
    int64_t chunksRead = 0;

  private:
    TInOut& m_io;
    IFile* m_file;
    TMemInOut* m_memory;
    TStr m_name;
    int64_t m_limit = -1;    // end of the body being read; -1 = only the end of the data
    int64_t m_fileSize = -1; // the file's length once asked
};

class TFileChunk : public TLink {
  public:
    // id: the four identifier characters (need not be zero-terminated).
    explicit TFileChunk(const char* id, uint32_t fixedSize = 0);
    // Destroys the sub-chunks.
    ~TFileChunk() override;
    TFileChunk(const TFileChunk&) = delete;
    TFileChunk& operator=(const TFileChunk&) = delete;

    // Reads the chunk's own body; fixedSize() already holds the size read for a chunk
    // that is not a container. The default reads nothing (the rest is skipped).
    virtual void readBody(TChunkStream& in);
    // Writes the body of fixedSize() bytes. The default writes nothing.
    virtual void writeBody(TChunkStream& out);
    // Hands the chunk's values to the audio file being read. The default does nothing.
    virtual void apply(TChunkedAudioFile& file);
    virtual bool isContainer() const { return false; }
    // Appends a sub-chunk; this chunk owns it from now on.
    virtual void addSubChunk(TFileChunk* chunk);
    // Unlinks a sub-chunk; the caller owns it from now on.
    void removeSubChunk(TFileChunk* chunk);
    // The first direct sub-chunk with this identifier (four characters), or null.
    virtual TFileChunk* findSubChunk(const char* id) const;
    // The parent's byte order; a top chunk is little-endian unless it says otherwise.
    virtual int byteOrder() const;
    // The identifier as text.
    virtual TStr idText() const;
    // Recomputes fixedSize() from the chunk's contents before it is written. The
    // default keeps the size it has.
    virtual void computeFixedSize() {}

    const char* id() const { return m_id; }
    bool hasId(const char* id) const;
    uint32_t fixedSize() const { return m_fixedSize; }
    void setFixedSize(uint32_t size) { m_fixedSize = size; }
    TFileChunk* parent() const { return m_parent; }
    const EList<TFileChunk>& subChunks() const { return m_subs; }

  protected:
    uint32_t m_fixedSize;

  private:
    char m_id[5];
    TFileChunk* m_parent = nullptr;
    EList<TFileChunk> m_subs;
};

// A chunk whose body (or the part beyond its header fields) stays in the file:
// reading and writing move the position over it.
class TLargeFileChunk : public TFileChunk {
  public:
    // headerBytes: the leading body bytes that readBody/writeBody handle themselves.
    TLargeFileChunk(const char* id, uint32_t headerBytes = 0);
    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    // The body bytes after the header fields (the sample data of "data" and "SSND").
    uint32_t largeSize() const { return m_fixedSize - m_headerBytes; }
    void setLargeSize(uint32_t bytes) { m_fixedSize = m_headerBytes + bytes; }

  protected:
    virtual void readHeader(TChunkStream& in) {}
    virtual void writeHeader(TChunkStream& out) {}

  private:
    uint32_t m_headerBytes;
};

// Any chunk this program does not know: kept by identifier and size, its bytes left
// in the file.
class TUnknownFileChunk : public TLargeFileChunk {
  public:
    explicit TUnknownFileChunk(const char* id) : TLargeFileChunk(id) {}
};

// The containers at the top of the two file kinds; the body is the form type.
class TFormContainerChunk : public TFileChunk {
  public:
    TFormContainerChunk(const char* id, const char* form, int order);
    bool isContainer() const override { return true; }
    void readBody(TChunkStream& in) override;
    void writeBody(TChunkStream& out) override;
    int byteOrder() const override { return m_order; }
    const char* form() const { return m_form; }

  private:
    char m_form[5];
    int m_order;
};

class TRIFFChunk : public TFormContainerChunk {
  public:
    TRIFFChunk();
    void apply(TChunkedAudioFile& file) override;
};

class TAIFFFormChunk : public TFormContainerChunk {
  public:
    TAIFFFormChunk();
    void apply(TChunkedAudioFile& file) override;
};

// The factory: reads four identifier bytes and creates the matching chunk; an
// unknown identifier gives a TUnknownFileChunk. "RIFF" sets the stream to
// little-endian, "FORM" to big-endian.
TFileChunk* createChunk(TChunkStream& in);
// Reads a chunk whose identifier the factory has read: size, body, sub-chunks.
void readChunk(TFileChunk& chunk, TChunkStream& in);
// Creates and reads a whole tree from the current position. The caller owns it.
TFileChunk* readChunkTree(TChunkStream& in);
// Writes the chunk (identifier, total size, body, sub-chunks with their pad bytes) at
// the current position.
void writeChunk(TFileChunk& chunk, TChunkStream& out);
// Sets the stream's byte order from the top chunk and writes it at position 0.
void writeChunkTree(TFileChunk& top, TChunkStream& out);

// fixed size + the sub-chunks' total sizes, each with its 8 header bytes and pad.
uint64_t chunkTotalSize(const TFileChunk& chunk);
// The stream position of the chunk's body (8 for the top chunk).
uint64_t chunkOffset(const TFileChunk& chunk);
// Calls apply on the chunk and then on every sub-chunk, depth first in file order.
void visitChunks(TFileChunk& chunk, TChunkedAudioFile& file);

// kFileWav when the first 15 bytes hold "RIFF" at 0 and "WAVE" at 8, kFileAif for
// "FORM" and "AIFF", else 0 (also when fewer than 15 bytes can be read).
int chunkFileType(const TStr& path);
int chunkFileType(const void* head, int64_t bytes);
