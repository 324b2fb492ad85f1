// Adding the analysis to a sound file from elsewhere: every chunk already in the file
// keeps its bytes and its place, and sox still reads the same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "samples/audiofile.h"
#include "samples/batchanalysis.h"
#include "sampletest.h"

namespace {

struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* name;
    int frames;
};

// 16-bit values of a little tune, in the given byte order.
TBytes samples(int values, bool big) {
    TBytes d;
    d.big = big;
    for (int i = 0; i < values; ++i)
        d.u16(unsigned(int16_t((i * 977) % 20000 - 10000)));
    return d;
}

TBytes oddUnknown(int size) {
    TBytes u;
    for (int i = 0; i < size; ++i)
        u.u8(unsigned(i * 37 + 11));
    return u;
}

std::vector<TCase> handMadeFiles() {
    std::vector<TCase> cases;
    {
        // "fmt " with the 2-byte extension size many programs write; a "smpl" chunk
        // whose sampler data is followed by bytes its fields do not count.
        TBytes fmt = fmtBody(1, 22050, 16);
        fmt.u16(0);
        TBytes smpl;
        smpl.u32(0).u32(0).u32(45351).u32(64).u32(0).u32(0).u32(0).u32(1).u32(4);
        smpl.u32(7).u32(0).u32(20).u32(150).u32(0).u32(0);
        smpl.u32(0xDEADBEEF).u32(0x01020304).u32(0x05060708).u16(0x0A0B);
        TBytes chunks;
        chunks.chunk("fmt ", fmt).chunk("smpl", smpl).chunk("data", samples(301, false));
        chunks.chunk("zzzz", oddUnknown(5));
        cases.push_back(
            {"18-byte fmt, long smpl, odd unknown chunk last", riffFile(chunks), "fmt18.wav", 301});
    }
    {
        // The extensible form (40 bytes): stereo 16-bit PCM; the trailing unknown chunk
        // is odd and its pad byte is missing, as some writers leave the last one out.
        TBytes fmt;
        fmt.u16(0xFFFE).u16(2).u32(44100).u32(44100 * 4).u16(4).u16(16);
        fmt.u16(22).u16(16).u32(3);
        fmt.u32(1).u16(0).u16(0x10).raw({0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
        TBytes chunks;
        chunks.chunk("fmt ", fmt).chunk("data", samples(2 * 257, false));
        chunks.chunk("LIST", oddUnknown(13));
        std::vector<uint8_t> file = riffFile(chunks);
        file.pop_back();
        const uint32_t riff = uint32_t(file.size() - 8);
        for (int i = 0; i < 4; ++i)
            file[4 + i] = uint8_t(riff >> (8 * i));
        cases.push_back({"40-byte fmt, unknown chunk without its pad", file, "fmt40.wav", 257});
    }
    {
        // AIFF: a 44100.5 Hz rate (its COMM would not survive being written anew) and
        // an unknown chunk after the data.
        TBytes comm;
        comm.big = true;
        comm.u16(1).u32(199).u16(16).raw({0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0});
        TBytes ssnd;
        ssnd.big = true;
        ssnd.u32(0).u32(0).raw(samples(199, true).b);
        TBytes chunks;
        chunks.big = true;
        chunks.chunk("COMM", comm).chunk("SSND", ssnd).chunk("APPL", oddUnknown(9));
        cases.push_back({"AIFF with an unknown chunk last", formFile(chunks), "tail.aif", 199});
    }
    return cases;
}

// A table that fits a sample of `frames` frames: a mark every step, then the end.
std::unique_ptr<TAudioAnalysis> fittingTable(int frames, int step) {
    std::vector<int32_t> marks;
    for (int k = 0; k <= frames / step; ++k)
        marks.push_back(k * step);
    marks.push_back(frames);
    return analysisTable(step, marks);
}

uint32_t sizeField(const std::vector<uint8_t>& b, size_t at, bool big) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(b[at + size_t(i)]) << (big ? 24 - 8 * i : 8 * i);
    return v;
}

} // namespace

TEST(AnalysisAppend, KeepsEveryChunkOfFilesFromElsewhere) {
    requireSox();
    TScratchDir dir;
    for (const TCase& c : handMadeFiles()) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(c.name);
        writeBytes(path, c.bytes);
        const bool big = c.bytes[0] == 'F';
        const std::vector<int> soxBefore = soxSamples(path, 16);
        ASSERT_FALSE(soxBefore.empty());

        const std::unique_ptr<TAudioAnalysis> table = fittingTable(c.frames, 110);
        const int entries = table->frames();
        EXPECT_EQ(raisedText([&] { appendAnalysisToFile(TStr(path.c_str()), *table); }),
                  "(nothing raised)");

        const std::vector<uint8_t> after = readBytes(path);
        // The old part: identical but for the container's size; a missing last pad
        // byte is supplied (0) before the new chunk.
        const size_t oldEnd = c.bytes.size() + (c.bytes.size() & 1);
        const size_t analBytes = 8 + 24 + size_t(entries) * 4;
        ASSERT_EQ(after.size(), oldEnd + analBytes);
        EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.begin() + 4, after.begin()));
        EXPECT_TRUE(std::equal(c.bytes.begin() + 8, c.bytes.end(), after.begin() + 8));
        EXPECT_EQ(sizeField(after, 4, big), after.size() - 8);
        EXPECT_TRUE(
            std::equal(after.begin() + long(oldEnd), after.begin() + long(oldEnd) + 4, "Anal"));
        EXPECT_EQ(sizeField(after, oldEnd + 4, big), 24u + uint32_t(entries) * 4);

        EXPECT_EQ(soxSamples(path, 16), soxBefore);
        std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(path.c_str())));
        ASSERT_NE(f->analysis(), nullptr);
        EXPECT_EQ(f->analysis()->frames(), entries);
        EXPECT_EQ(f->analysis()->rate(), 110);
        EXPECT_EQ(f->analysis()->entry(1), 110);
        EXPECT_EQ(f->analysis()->entry(entries - 1), c.frames);

        // Again: the analysis now last is replaced, nothing else moves.
        const std::unique_ptr<TAudioAnalysis> other = fittingTable(c.frames, 55);
        appendAnalysisToFile(TStr(path.c_str()), *other);
        const std::vector<uint8_t> again = readBytes(path);
        ASSERT_EQ(again.size(), oldEnd + 8 + 24 + size_t(other->frames()) * 4);
        EXPECT_TRUE(std::equal(c.bytes.begin() + 8, c.bytes.end(), again.begin() + 8));
        EXPECT_EQ(sizeField(again, 4, big), again.size() - 8);
        EXPECT_EQ(soxSamples(path, 16), soxBefore);
    }
}

// A damaged "Anal" chunk before other chunks: adding the analysis keeps every byte of
// the file (its 8-bit audio, the old chunk, the LIST after it) and appends the new
// table at the end, which is the one read from then on.
TEST(AnalysisAppend, DamagedAnalysisBeforeOtherChunksStaysAndTheNewOneFollows) {
    requireSox();
    TScratchDir dir;
    const std::string path = dir.file("eight.wav");
    TBytes data;
    for (int k = 0; k < 1001; ++k)
        data.u8(unsigned(128 + int(100 * std::sin(k * 0.13))));
    TBytes damaged; // channels 0
    damaged.u32(3).u32(0).u32(220).u32(0).u32(32).u32(1).u32(0).u32(500).u32(1001);
    TBytes chunks;
    chunks.chunk("fmt ", fmtBody(1, 44100, 8)).chunk("data", data).chunk("Anal", damaged);
    chunks.chunk("LIST", oddUnknown(26));
    const std::vector<uint8_t> before = riffFile(chunks);
    writeBytes(path, before);
    const std::vector<int> soxBefore = soxSamples(path, 8);

    const TSoundFileReport r = analyseSoundFile(TStr(path.c_str()), true);
    EXPECT_EQ(r.error.c_str(), std::string());
    EXPECT_TRUE(r.analysed);
    EXPECT_TRUE(r.written);
    const std::vector<uint8_t> after = readBytes(path);
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), after.begin() + 8));
    EXPECT_TRUE(std::equal(after.begin() + long(before.size()),
                           after.begin() + long(before.size()) + 4, "Anal"));
    EXPECT_EQ(soxInfo(path, "-b"), 8);
    EXPECT_EQ(soxSamples(path, 8), soxBefore);
    std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(path.c_str())));
    ASSERT_NE(f->analysis(), nullptr);
    EXPECT_EQ(f->analysis()->entry(f->analysis()->frames() - 1), 1001);
}
