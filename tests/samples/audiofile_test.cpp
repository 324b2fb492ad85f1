/*
 * Checks TAudioFile reading and writing of WAV and AIFF. Read values are compared with what sox
 * decodes from files it made. Hand-built files (TBytes with riffFile, formFile and chunk) cover
 * 8-bit coding, loop and root-key metadata, refusal messages and damaged analysis tables. Reading
 * goes through openRead, then readBlock until it returns 0, with blockValue for each frame and
 * channel. Writing goes through createWrite, sets loop() through its reference, calls
 * setBlockValue and writeBlock per block, then finish; without finish the target file is left as
 * it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <memory>

#include "base/filename.h"
#include "base/inout.h"
#include "samples/aiffchunk.h"
#include "samples/audiofile.h"
#include "samples/chunk.h"
#include "samples/wavchunk.h"
#include "sampletest.h"

namespace {

// openRead hands over a raw pointer that the caller then owns; failures arrive as raised errors,
// which the tests catch with raisedText.
std::unique_ptr<TAudioFile> openFile(const std::string& path) {
    return std::unique_ptr<TAudioFile>(TAudioFile::openRead(TStr(path.c_str())));
}

// Every value of the file as its blocks give them, interleaved.
std::vector<float> readAll(TAudioFile& f) {
    // readBlock() returns the frame count of the next block and 0 at the end, so each value lands
    // at frame x channels + channel, the order in which it is compared index by index with
    // soxSamples.
    std::vector<float> v;
    for (int32_t n; (n = f.readBlock()) > 0;)
        for (int32_t i = 0; i < n; ++i)
            for (int c = 0; c < f.channels(); ++c)
                v.push_back(f.blockValue(i, c));
    return v;
}

std::vector<TStr> treeIds(const std::string& path) {
    // Parses the file as a chunk tree and lists the top id followed by the ids of its direct
    // subchunks in file order, so tests can check which chunks a writer emits and in what order.
    const std::vector<uint8_t> bytes = readBytes(path);
    TMemInOut mem(bytes.data(), bytes.size(), "t");
    TChunkStream in(mem, "t");
    std::unique_ptr<TFileChunk> top(readChunkTree(in));
    std::vector<TStr> ids{top->idText()};
    for (const TFileChunk* c : top->subChunks())
        ids.push_back(c->idText());
    return ids;
}

} // namespace

// Files made by sox in every layout the reader supports: the values must be those
// sox itself reads from them, as fractions of 127 or 32767.
TEST(AudioFileRead, SoxFilesInEveryLayout) {
    requireSox();
    TScratchDir dir;
    for (const char* ext : {"wav", "aif"})
        for (int bits : {8, 16})
            for (int channels : {1, 2})
                for (int frames : {2501, 6}) {
                    // Each layout is tried at two lengths: 2501 frames, and a file of just 6.
                    const std::string path =
                        dir.file("s" + std::to_string(bits) + "_" + std::to_string(channels) + "_" +
                                 std::to_string(frames) + "." + ext);
                    // The path is quoted because it becomes part of a shell command.
                    const std::string make = "sox -r 22050 -n -b " + std::to_string(bits) + " -c " +
                                             std::to_string(channels) + " " + shellQuote(path) +
                                             " synth " + std::to_string(frames) +
                                             "s sine 300 sine 1234 vol 0.95";
                    ASSERT_EQ(runCommand(make), 0) << make;
                    SCOPED_TRACE(path);
                    std::unique_ptr<TAudioFile> f = openFile(path);
                    EXPECT_EQ(f->channels(), channels);
                    EXPECT_EQ(f->rate(), 22050);
                    EXPECT_EQ(f->bits(), bits);
                    EXPECT_EQ(f->frames(), frames);
                    EXPECT_EQ(f->frames(), soxInfo(path, "-s"));
                    // Without loop data in the file, the loop is off and spans the whole file, 0
                    // to frames, with root key 60.
                    EXPECT_FALSE(f->loop().on);
                    EXPECT_EQ(f->loop().start, 0);
                    EXPECT_EQ(f->loop().end, frames);
                    EXPECT_EQ(f->loop().rootKey, 60);
                    const std::vector<int> expected = soxSamples(path, bits);
                    const std::vector<float> got = readAll(*f);
                    ASSERT_EQ(got.size(), expected.size());
                    const double full = bits == 8 ? 127.0 : 32767.0;
                    for (size_t i = 0; i < got.size(); ++i)
                        ASSERT_FLOAT_EQ(got[i], float(expected[i] / full)) << "value " << i;
                    // Blocks can be read again from any start.
                    ASSERT_EQ(f->readBlock(frames - 1), 1);
                    EXPECT_FLOAT_EQ(f->blockValue(0, channels - 1), got.back());
                }
}

TEST(AudioFileRead, EightBitValues) {
    TScratchDir dir;
    const std::string wav = dir.file("b.wav"), aif = dir.file("b.aif");
    // WAV 8-bit data is unsigned around 0x80: 0x80 reads 0, 0xFF reads 127/127 = 1, and 0x00 reads
    // -128/127, slightly below -1, since reading does not clip.
    writeBytes(wav, riffFile(TBytes()
                                 .chunk("fmt ", fmtBody(1, 8000, 8))
                                 .chunk("data", TBytes().u8(0x80).u8(0xFF).u8(0x00))));
    TBytes comm;
    comm.big = true;
    // COMM holds one channel, 3 frames and 8 bits, then the rate as a 10-byte extended float.
    comm.u16(1).u32(3).u16(8).raw({0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}); // 8000 Hz
    TBytes ssnd;
    ssnd.big = true;
    // SSND starts with a zero offset and a zero block size, then signed bytes: 0x7F reads 1 and
    // 0x80 reads -128/127.
    ssnd.u32(0).u32(0).u8(0x7F).u8(0x00).u8(0x80);
    TBytes chunks;
    chunks.big = true;
    chunks.chunk("COMM", comm).chunk("SSND", ssnd);
    writeBytes(aif, formFile(chunks));

    std::unique_ptr<TAudioFile> w = openFile(wav);
    EXPECT_EQ(readAll(*w), (std::vector<float>{0.0f, 1.0f, -128.0f / 127.0f}));
    std::unique_ptr<TAudioFile> a = openFile(aif);
    EXPECT_EQ(a->rate(), 8000);
    EXPECT_EQ(readAll(*a), (std::vector<float>{1.0f, 0.0f, -128.0f / 127.0f}));
}

TEST(AudioFileRead, LoopsAndRootKeyFromTheHeader) {
    TScratchDir dir;
    TBytes data;
    // 400 frames of a 16-bit ramp; only the header fields matter here.
    for (int i = 0; i < 400; ++i)
        data.u16(unsigned(i));
    for (uint32_t type : {0u, 1u, 255u}) {
        TBytes smpl;
        // In the smpl head, the fourth field is the root key (48) and the eighth the loop count
        // (1); one loop follows with id, type, start 100, end 199 and two zero fields.
        smpl.u32(0).u32(0).u32(0).u32(48).u32(0).u32(0).u32(0).u32(1).u32(0);
        smpl.u32(0).u32(type).u32(100).u32(199).u32(0).u32(0);
        const std::string path = dir.file("loop.wav");
        writeBytes(path, riffFile(TBytes()
                                      .chunk("fmt ", fmtBody(1, 8000, 16))
                                      .chunk("data", data)
                                      .chunk("smpl", smpl)));
        std::unique_ptr<TAudioFile> f = openFile(path);
        SCOPED_TRACE(type);
        // Type 0 plays forward, 1 alternates and 255 turns the loop off; the stored end 199 is
        // inclusive and reads back as the exclusive end 200.
        EXPECT_EQ(f->loop().on, type != 255);
        EXPECT_EQ(f->loop().alternating, type == 1);
        EXPECT_EQ(f->loop().start, 100);
        EXPECT_EQ(f->loop().end, 200);
        EXPECT_EQ(f->loop().rootKey, 48);
    }

    // AIFF: the sustain loop's markers give the loop, INST the root key and mode.
    for (int mode : {0, 1, 2}) {
        TBytes comm, mark, inst, ssnd, chunks;
        comm.big = mark.big = inst.big = ssnd.big = chunks.big = true;
        // COMM holds two channels, 400 frames and 16 bits, then the rate bytes, which are expected
        // to read as 44100.
        comm.u16(2).u32(400).u16(16).raw({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
        // Two markers, each an id, a position and a counted name padded to an even length: 1 + 3
        // bytes for beg needs no pad, while 1 + 2 for en gets one zero byte.
        mark.u16(2);
        mark.u16(7).u32(50).u8(3).raw({'b', 'e', 'g'}); // even total: no pad
        mark.u16(9).u32(300).u8(2).raw({'e', 'n'}).u8(0);
        // In INST, the base note 72 becomes the root key; then come detune, a note range of
        // 0..127, a velocity range of 1..127 and a zero gain.
        inst.u8(72).u8(0).u8(0).u8(127).u8(1).u8(127).u16(0);
        // The sustain loop holds the play mode, begin marker 7 (frame 50) and end marker 9 (frame
        // 300); the release loop is left empty.
        inst.u16(unsigned(mode)).u16(7).u16(9).u16(0).u16(0).u16(0);
        ssnd.u32(0).u32(0);
        // 800 values fill 400 frames of two channels.
        for (int i = 0; i < 800; ++i)
            ssnd.u16(unsigned(i));
        chunks.chunk("COMM", comm).chunk("MARK", mark).chunk("INST", inst).chunk("SSND", ssnd);
        const std::string path = dir.file("loop.aif");
        writeBytes(path, formFile(chunks));
        std::unique_ptr<TAudioFile> f = openFile(path);
        SCOPED_TRACE(mode);
        EXPECT_EQ(f->rate(), 44100);
        EXPECT_EQ(f->frames(), 400);
        // Mode 0 is off, 1 is forward and 2 is alternating; the AIFF end marker at 300 is taken as
        // the end as it stands, unlike the inclusive WAV end.
        EXPECT_EQ(f->loop().on, mode != 0);
        EXPECT_EQ(f->loop().alternating, mode == 2);
        EXPECT_EQ(f->loop().start, 50);
        EXPECT_EQ(f->loop().end, 300);
        EXPECT_EQ(f->loop().rootKey, 72);
    }
}

TEST(AudioFileRead, RefusesWhatItCannotRead) {
    requireSox();
    TScratchDir dir;
    const std::string bits24 = dir.file("b24.wav"), ch3 = dir.file("c3.wav");
    ASSERT_EQ(runCommand("sox -r 8000 -n -b 24 -c 1 " + bits24 + " synth 10s sine 300"), 0);
    ASSERT_EQ(runCommand("sox -r 8000 -n -b 16 -c 3 " + ch3 + " synth 10s sine 300"), 0);
    const std::string empty = dir.file("empty.wav"), noData = dir.file("nodata.wav"),
                      text = dir.file("text.wav"), other = dir.file("other.txt"),
                      offset = dir.file("offset.aif"), zeroRate = dir.file("rate0.wav"),
                      floats = dir.file("float.wav");
    // A data chunk of length zero, and then a file with no data chunk at all.
    writeBytes(empty, riffFile(TBytes().chunk("fmt ", fmtBody(1, 8000, 16)).chunk("data", {})));
    writeBytes(noData, riffFile(TBytes().chunk("fmt ", fmtBody(1, 8000, 16))));
    // Forty bytes of text, not a RIFF file.
    writeBytes(text, std::vector<uint8_t>(40, 'x'));
    // The same bytes as noData under a .txt name, and it gets the same refusal.
    writeBytes(other, riffFile(TBytes().chunk("fmt ", fmtBody(1, 8000, 16))));
    writeBytes(zeroRate,
               riffFile(TBytes().chunk("fmt ", fmtBody(1, 0, 16)).chunk("data", TBytes().u16(1))));
    ASSERT_EQ(runCommand("sox -r 8000 -n -e float -b 32 -c 1 " + floats + " synth 10s sine 300"),
              0);
    TBytes comm, ssnd, chunks;
    comm.big = ssnd.big = chunks.big = true;
    comm.u16(1).u32(2).u16(16).raw({0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
    // SSND with an offset of 4 before its data, which the reader refuses.
    ssnd.u32(4).u32(0).u32(0).u32(0);
    chunks.chunk("COMM", comm).chunk("SSND", ssnd);
    writeBytes(offset, formFile(chunks));

    // Each refusal is a raised message with the path inside it: 24-bit and 32-bit float data share
    // the bit-depth text, while a nonzero SSND offset and a zero rate give the bare format text.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {bits24, "Unable to read file " + bits24 + ".\nOnly 8-bit or 16-bit files can be read."},
        {floats, "Unable to read file " + floats + ".\nOnly 8-bit or 16-bit files can be read."},
        {ch3,
         "Format of " + ch3 + " is not supported.\nOnly 1-channel or 2-channel files can be read."},
        {empty, "File " + empty + " contains no data."},
        {noData, "The file " + noData + "\nis not a waveform-audio file."},
        {text, "The file " + text + "\nis not a waveform-audio file."},
        {other, "The file " + other + "\nis not a waveform-audio file."},
        {offset, "Format of " + offset + " is not supported."},
        {zeroRate, "Format of " + zeroRate + " is not supported."},
        {dir.file("missing.wav"), "Cannot open file " + dir.file("missing.wav") + "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raisedText([&] { openFile(c.path); }), c.message);
}

namespace {
// The value written at frame i of channel c: exact binary fractions, so that the
// expected 16-bit value is the truncation of value x 32767 in integer arithmetic.
int sixtyFourths(int i, int c) {
    // Values run from -64 to 63 sixty-fourths; i and c are never negative, so % yields 0..127
    // before the shift.
    return (i * 7 + c * 13) % 128 - 64;
}
int expected16(int i, int c) {
    // Integer division truncates toward zero, as the writer does: frame 0 of channel 1 is 13 - 64
    // = -51, and -51 x 32767 / 64 = -26111.2, giving -26111.
    return sixtyFourths(i, c) * 32767 / 64;
}
} // namespace

TEST(AudioFileWrite, SixteenBitFilesThatSoxReads) {
    requireSox();
    TScratchDir dir;
    // createWrite without a bit depth writes 16-bit files, which sox confirms below.
    for (int type : {kFileWav, kFileAif})
        for (int channels : {1, 2})
            for (int loopMode : {0, 1, 2}) {
                const std::string path =
                    dir.file("w" + std::to_string(channels) + std::to_string(loopMode) +
                             (type == kFileWav ? ".wav" : ".aif"));
                SCOPED_TRACE(path);
                const int frames = 2500;
                {
                    std::unique_ptr<TAudioFile> f(
                        TAudioFile::createWrite(TStr(path.c_str()), type, channels, 32000));
                    // Loop settings go through the loop() reference before writing; even with the
                    // loop off, a smpl chunk or MARK and INST chunks are written, as the chunk
                    // lists below show.
                    f->loop().on = loopMode != 0;
                    f->loop().alternating = loopMode == 2;
                    f->loop().start = 100;
                    f->loop().end = 200;
                    f->loop().rootKey = 57;
                    for (int done = 0; done < frames;) {
                        // Blocks hold at most kBlockFrames frames, and the last one takes the
                        // remainder.
                        const int n = std::min(frames - done, int(TAudioFile::kBlockFrames));
                        for (int i = 0; i < n; ++i)
                            for (int c = 0; c < channels; ++c)
                                f->setBlockValue(i, c, sixtyFourths(done + i, c) / 64.0f);
                        f->writeBlock(n);
                        done += n;
                    }
                    // frames() counts what has been written so far.
                    EXPECT_EQ(f->frames(), frames);
                    // Finished inside the scope, so the complete file exists before sox reads it.
                    f->finish();
                }
                EXPECT_EQ(soxInfo(path, "-c"), channels);
                EXPECT_EQ(soxInfo(path, "-r"), 32000);
                EXPECT_EQ(soxInfo(path, "-b"), 16);
                EXPECT_EQ(soxInfo(path, "-s"), frames);
                const std::vector<int> samples = soxSamples(path, 16);
                ASSERT_EQ(samples.size(), size_t(frames * channels));
                for (int i = 0; i < frames; ++i)
                    for (int c = 0; c < channels; ++c)
                        ASSERT_EQ(samples[size_t(i * channels + c)], expected16(i, c))
                            << "frame " << i << " channel " << c;

                // WAV puts smpl between fmt and data; AIFF writes MARK and INST before SSND.
                EXPECT_EQ(treeIds(path),
                          type == kFileWav
                              ? (std::vector<TStr>{"RIFF", "fmt ", "smpl", "data"})
                              : (std::vector<TStr>{"FORM", "COMM", "MARK", "INST", "SSND"}));
                std::unique_ptr<TAudioFile> back = openFile(path);
                EXPECT_EQ(back->loop().on, loopMode != 0);
                EXPECT_EQ(back->loop().alternating, loopMode == 2);
                EXPECT_EQ(back->loop().start, 100);
                EXPECT_EQ(back->loop().end, 200);
                EXPECT_EQ(back->loop().rootKey, 57);
            }
}

// The fields of the written WAV header, checked against the layout byte by byte.
TEST(AudioFileWrite, WavHeaderFields) {
    TScratchDir dir;
    const std::string path = dir.file("h.wav");
    {
        std::unique_ptr<TAudioFile> f(
            TAudioFile::createWrite(TStr(path.c_str()), kFileWav, 2, 44100));
        f->loop() = TLoopInfo{true, false, 100, 200, 61};
        // Three frames with no values set are written as zeros: 3 x 2 channels x 2 bytes = 12
        // bytes of data.
        f->writeBlock(3);
        f->finish();
    }
    const std::vector<uint8_t> b = readBytes(path);
    TBytes expect;
    TBytes smpl;
    smpl.u32(0).u32(0).u32(0).u32(61).u32(0).u32(0).u32(0).u32(1).u32(0);
    // Loop type 0 (forward), with the exclusive end 200 stored inclusive as 199.
    smpl.u32(0).u32(0).u32(100).u32(199).u32(0).u32(0);
    // PCM format 1, two channels, a byte rate of 44100 x 4 and a block align of 4 for 16-bit
    // stereo.
    expect.chunk("fmt ", TBytes().u16(1).u16(2).u32(44100).u32(44100 * 4).u16(4).u16(16))
        .chunk("smpl", smpl)
        .chunk("data", TBytes().raw(std::vector<uint8_t>(12, 0)));
    EXPECT_EQ(b, riffFile(expect));
}

TEST(AudioFileWrite, AFailedWriteLeavesTheOldFile) {
    TScratchDir dir;
    const std::string path = dir.file("keep.wav");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    // Three bytes that are not audio, so it is plain to see whether they survive.
    writeBytes(path, old);
    {
        std::unique_ptr<TAudioFile> f(
            TAudioFile::createWrite(TStr(path.c_str()), kFileWav, 1, 8000));
        f->writeBlock(100);
        // Destroyed without finish, as when an error ends a save half-way.
    }
    EXPECT_EQ(readBytes(path), old);
    // Counts visible entries only; testing the first character also drops . and ..
    int entries = 0;
    if (DIR* d = opendir(dir.path().c_str())) {
        while (dirent* e = readdir(d))
            entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    // A bit depth of 8 is refused at creation, and the old file is left untouched.
    EXPECT_EQ(
        raisedText([&] { TAudioFile::createWrite(TStr(path.c_str()), kFileWav, 1, 8000, 8); }),
        "Format of " + path + " is not supported.");
    const std::string nowhere = dir.file("no/such/folder.wav");
    // A folder that does not exist must raise, though the text is not fixed here.
    EXPECT_NE(
        raisedText([&] { TAudioFile::createWrite(TStr(nowhere.c_str()), kFileWav, 1, 8000); }),
        "(nothing raised)");
    // Neither refused creation changed the old file.
    EXPECT_EQ(readBytes(path), old);
}

// An "Anal" chunk that is damaged, or whose table is not the sample's, costs only the
// table: the file opens with its audio and the sample is analysed again when wanted.
// The sample: 441 frames at 44100 Hz, a step of 220, so a table of 4 entries ending
// at 441.
TEST(AudioFileRead, DamagedOrForeignAnalysisTablesAreDropped) {
    TScratchDir dir;
    const auto table = [](std::vector<uint32_t> head, std::vector<uint32_t> entries) {
        TBytes b;
        for (uint32_t v : head)
            b.u32(v);
        for (uint32_t v : entries)
            b.u32(v);
        return b;
    };
    // The head that fits the sample is 4 entries, 1 channel, step 220, then 0, 32 and 1, since 441
    // / 220 + 2 = 4 entries is the count to match.
    const std::vector<uint32_t> head4 = {4, 1, 220, 0, 32, 1};
    // A table may run past its count by one trailing 0. A head cut short, zero channels, a count
    // beyond the chunk's bytes, a count far from frames / step + 2, or a last entry other than the
    // frame count each cost the table.
    const struct {
        const char* what;
        TBytes body;
        bool kept;
    } cases[] = {
        {"a table of the sample", table(head4, {0, 220, 440, 441}), true},
        {"the spare 0 after the end", table({5, 1, 220, 0, 32, 1}, {0, 220, 440, 441, 0}), true},
        {"shorter than its head", table({4, 1, 220}, {}), false},
        {"no channels", table({4, 0, 220, 0, 32, 1}, {0, 220, 440, 441}), false},
        {"more entries than the chunk holds", table({400, 1, 220, 0, 32, 1}, {0, 220, 440, 441}),
         false},
        {"entry count far from frames / step + 2",
         table({10, 1, 220, 0, 32, 1}, {0, 40, 80, 120, 160, 200, 240, 280, 320, 441}), false},
        {"last entry not the frame count", table(head4, {0, 220, 440, 500}), false},
        {"a falling last entry", table(head4, {0, 220, 440, 300}), false},
    };
    TBytes data;
    for (int k = 0; k < 441; ++k)
        data.u16(unsigned(int16_t(k * 50 - 11000)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBytes chunks;
        chunks.chunk("fmt ", fmtBody(1, 44100, 16)).chunk("Anal", c.body).chunk("data", data);
        const std::string path = dir.file("anal.wav");
        writeBytes(path, riffFile(chunks));
        std::unique_ptr<TAudioFile> f;
        // Opening must not raise in any case; a rejected table only leaves analysis() empty.
        ASSERT_EQ(raisedText([&] { f = openFile(path); }), "(nothing raised)");
        EXPECT_EQ(f->frames(), 441);
        const std::vector<float> values = readAll(*f);
        ASSERT_EQ(values.size(), 441u);
        EXPECT_FLOAT_EQ(values[440], (440 * 50 - 11000) / 32767.0f);
        EXPECT_EQ(f->analysis() != nullptr, c.kept);
    }
}
