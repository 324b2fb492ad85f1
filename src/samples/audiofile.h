// TAudioFile: a WAV or AIFF file opened for block-wise reading or writing.
//
// The file's format (frames, channels, rate, bits) is the TAudioBuf it derives from;
// that buffer holds no data itself. Samples move through an integer block buffer of
// kBlockFrames frames in the file's format: readBlock fills it, blockValue reads it as
// floats (8-bit values / 127, 16-bit / 32767); setBlockValue and writeBlock go the
// other way. Only 16-bit files are written.
//
// Writing never destroys the previous file: the new file is written beside it and
// renamed over it by finish(); a file destroyed without finish() leaves the old one.
//
// Thread: user-interface thread only.
#pragma once

#include <memory>

#include "samples/analysis.h"

class IFile;

// Loop settings and root key as sound files and samples keep them.
struct TLoopInfo {
    bool on = false;
    bool alternating = false;
    int32_t start = -1; // -1: unset
    int32_t end = -1;   // exclusive; -1: unset
    int rootKey = 60;
};

class TAudioFile : public TAudioBuf {
  public:
    enum { kBlockFrames = 1024 };

    ~TAudioFile() override;

    // Opens a WAV or AIFF file (by the name's type, or by its contents when the name
    // has no known extension), reads its header and checks that it can be read: 1 or 2
    // channels, at least one frame, 8 or 16 bits. Raises the audio-file message for
    // the fault (or the file message when it cannot be opened). The caller owns it.
    static TAudioFile* openRead(const TStr& path);
    // Starts a new 16-bit file of `type` (kFileWav or kFileAif) for `path`. Other
    // sample sizes raise "Format of $1 is not supported.".
    static TAudioFile* createWrite(const TStr& path, int type, int channels, int rate,
                                   int bits = 16);

    const TStr& path() const { return m_path; }
    virtual int fileType() const = 0;

    TLoopInfo& loop() { return m_loop; }
    const TLoopInfo& loop() const { return m_loop; }
    // The analysis table, or null.
    const TAudioAnalysis* analysis() const { return m_analysis.get(); }
    std::unique_ptr<TAudioAnalysis> takeAnalysis() { return std::move(m_analysis); }
    void setAnalysis(std::unique_ptr<TAudioAnalysis> table);

    // Reads min(kBlockFrames, frames - start) frames from `start` (-1: where the last
    // block ended) into the block buffer; returns the count.
    int32_t readBlock(int32_t start = -1);
    float blockValue(int frame, int channel) const { return m_block.value(frame, channel); }
    void setBlockValue(int frame, int channel, float v) { m_block.setValue(frame, channel, v); }
    // Fills the first `count` frames (at most kBlockFrames) of a 16-bit file's block
    // with interleaved 16-bit values exactly as given, -32768 included (the float path
    // stops at -32767).
    void setBlockFrames16(const int16_t* frames, int32_t count);
    // Appends `count` frames (at most kBlockFrames) of the block buffer to the data.
    // Any failure raises "Not enough space to write file\n$1.".
    void writeBlock(int32_t count);
    int32_t framesWritten() const { return m_written; }
    // Writes the header (with the loop settings and analysis held now) and puts the
    // new file in place of the old one.
    virtual void finish() = 0;

  protected:
    TAudioFile(const TStr& path);
    // Reads or writes raw frames at a frame index of the data.
    virtual void readFrames(int32_t start, int32_t count) = 0;
    virtual void writeFrames(int32_t start, int32_t count) = 0;
    // Sets up the block buffer for the format now held.
    void prepareBlock();

    TStr m_path;
    TLoopInfo m_loop;
    std::unique_ptr<TAudioAnalysis> m_analysis;
    TAudioBuf m_block;
    int32_t m_position = 0; // next frame readBlock(-1) reads
    int32_t m_written = 0;
};

// Adds the analysis table as an "Anal" chunk at the end of an existing WAV or AIFF
// file, keeping every other chunk byte for byte in its place (an "Anal" chunk already
// at the end is replaced; one before other chunks, which could not be read as a table
// for the sample, stays where it is and the last table read counts). The file is
// rewritten safely: a copy beside it is changed and renamed over it. Raises the
// audio-file messages, leaving the file alone, when it cannot be read or written.
void appendAnalysisToFile(const TStr& path, const TAudioAnalysis& table);
