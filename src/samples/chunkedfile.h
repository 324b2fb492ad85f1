// Sound files whose header is a chunk tree: the two kinds TWAVFile and TAIFFFile.
// Internal to the samples layer; others use TAudioFile.
#pragma once

#include "base/tlist.h"
#include "samples/audiofile.h"

class IFile;
class TFileChunk;

class TChunkedAudioFile : public TAudioFile {
  public:
    ~TChunkedAudioFile() override;

    // Reading: the header values the chunks hand over while the tree is visited.
    void takeFormat(int channels, uint32_t rate, int bits);
    void takeData(uint64_t offset, uint32_t bytes);
    void takeFrameLimit(uint32_t frames) { m_frameLimit = frames; }
    void takeAnalysis(std::unique_ptr<TAudioAnalysis> table) { m_analysis = std::move(table); }
    int32_t dataFrames() const;
    [[noreturn]] void raise(TParamStr& msg) const;

    void finish() override;

  protected:
    explicit TChunkedAudioFile(const TStr& path);
    void open();
    void create(int channels, int rate, int bits);
    // A new tree for the header of the file being written.
    virtual TFileChunk* buildTree() = 0;
    // WAV keeps 8-bit values unsigned.
    virtual bool unsignedBytes() const = 0;

    void readFrames(int32_t start, int32_t count) override;
    void writeFrames(int32_t start, int32_t count) override;

  private:
    int64_t frameBytes() const { return int64_t(channels()) * bytesPerValue(); }

    EPtr<IFile> m_file; // a TFile when reading, a TSafeFile when writing
    bool m_writing = false;
    int m_channelsRead = 0, m_bitsRead = 0;
    uint32_t m_rateRead = 0;
    uint64_t m_dataOffset = 0;
    uint32_t m_dataBytes = 0;
    bool m_hasData = false;
    int64_t m_frameLimit = -1;
};

class TWAVFile : public TChunkedAudioFile {
  public:
    explicit TWAVFile(const TStr& path) : TChunkedAudioFile(path) {}
    static TWAVFile* openRead(const TStr& path);
    static TWAVFile* createWrite(const TStr& path, int channels, int rate, int bits);
    int fileType() const override;

  protected:
    TFileChunk* buildTree() override;
    bool unsignedBytes() const override { return true; }
};

class TAIFFFile : public TChunkedAudioFile {
  public:
    explicit TAIFFFile(const TStr& path) : TChunkedAudioFile(path) {}
    static TAIFFFile* openRead(const TStr& path);
    static TAIFFFile* createWrite(const TStr& path, int channels, int rate, int bits);
    int fileType() const override;

  protected:
    TFileChunk* buildTree() override;
    bool unsignedBytes() const override { return false; }
};
