#include <gtest/gtest.h>

#include <memory>

#include "base/file.h"
#include "base/filename.h"
#include "base/inout.h"
#include "samples/aiffchunk.h"
#include "samples/analchunk.h"
#include "samples/audiobuf.h"
#include "samples/chunk.h"
#include "samples/wavchunk.h"
#include "sampletest.h"

namespace {

std::unique_ptr<TFileChunk> readTree(const std::vector<uint8_t>& bytes,
                                     const char* name = "x.wav") {
    TMemInOut mem(bytes.data(), bytes.size(), name);
    TChunkStream in(mem, name);
    return std::unique_ptr<TFileChunk>(readChunkTree(in));
}

std::vector<TStr> ids(const TFileChunk& c) {
    std::vector<TStr> v;
    for (const TFileChunk* s : c.subChunks())
        v.push_back(s->idText());
    return v;
}

} // namespace

TEST(ChunkTree, SizesAndOffsetsOfABuiltTree) {
    TRIFFChunk riff;
    auto* fmt = new TWAVFormatChunk;
    auto* data = new TWAVDataChunk;
    riff.addSubChunk(fmt);
    riff.addSubChunk(data);
    data->setLargeSize(1000);
    // form type 4 + (16 + 8) + (1000 + 8)
    EXPECT_EQ(chunkTotalSize(riff), 1036u);
    EXPECT_EQ(chunkOffset(riff), 8u);
    EXPECT_EQ(chunkOffset(*fmt), 20u);        // RIFF header 8, form 4, fmt header 8
    EXPECT_EQ(chunkOffset(*data), 20u + 24u); // after fmt's body, then its own header
    EXPECT_EQ(riff.findSubChunk("data"), data);
    EXPECT_EQ(riff.findSubChunk("smpl"), nullptr);
    EXPECT_EQ(fmt->byteOrder(), TInOut::kLittleEndian);

    // An odd chunk is followed by a pad byte that its container counts.
    data->setLargeSize(1001);
    auto* after = new TUnknownFileChunk("LIST");
    riff.addSubChunk(after);
    after->setFixedSize(2);
    EXPECT_EQ(chunkTotalSize(riff), 4u + 24u + 1010u + 10u);
    EXPECT_EQ(chunkOffset(*after), 20u + 24u + 1001u + 1u + 8u);

    TAIFFFormChunk form;
    auto* comm = new TAIFFCommonChunk;
    form.addSubChunk(comm);
    EXPECT_EQ(comm->byteOrder(), TInOut::kBigEndian);
}

// An 8-bit mono file of 1001 frames: "data" of odd size, a pad byte, then "smpl".
TEST(ChunkTree, ReadsPadBytesBetweenChunks) {
    TBytes samples;
    for (int i = 0; i < 1001; ++i)
        samples.u8(unsigned(i));
    TBytes smpl;
    smpl.u32(0).u32(0).u32(0).u32(64).u32(0).u32(0).u32(0).u32(1).u32(0);
    smpl.u32(0).u32(0).u32(100).u32(199).u32(0).u32(0);
    TBytes chunks;
    chunks.chunk("fmt ", fmtBody(1, 22050, 8)).chunk("data", samples).chunk("smpl", smpl);
    const std::vector<uint8_t> file = riffFile(chunks);
    // The RIFF size counts the pad byte after the data.
    ASSERT_EQ(file.size(), 8u + 4 + 24 + 1001 + 1 + 8 + 60 + 8);

    std::unique_ptr<TFileChunk> top = readTree(file);
    EXPECT_EQ(ids(*top), (std::vector<TStr>{"fmt ", "data", "smpl"}));
    auto* data = static_cast<TWAVDataChunk*>(top->findSubChunk("data"));
    EXPECT_EQ(data->largeSize(), 1001u);
    EXPECT_EQ(chunkOffset(*data), 44u);
    auto* s = static_cast<TWAVSampleChunk*>(top->findSubChunk("smpl"));
    EXPECT_EQ(chunkOffset(*s), 44u + 1001 + 1 + 8);
    EXPECT_EQ(s->unityNote, 64u);
    ASSERT_EQ(s->loops.size(), 1u);
    EXPECT_EQ(s->loops[0].start, 100u);
    EXPECT_EQ(s->loops[0].end, 199u);
    EXPECT_EQ(chunkTotalSize(*top), file.size() - 8);
}

TEST(ChunkTree, RefusesSizesThatDoNotAddUp) {
    const std::vector<uint8_t> good =
        riffFile(TBytes().chunk("fmt ", fmtBody(1, 8000, 16)).chunk("data", TBytes().u32(7)));

    std::vector<uint8_t> riffTooSmall = good;
    riffTooSmall[4] = uint8_t(good[4] - 6); // declared size ends inside "data"
    std::vector<uint8_t> truncated(good.begin(), good.end() - 2);
    std::vector<uint8_t> formTypeOnly = riffFile(TBytes());
    formTypeOnly[4] = 2; // a container too small for its form type
    std::vector<uint8_t> headerCut = good;
    headerCut[4] = uint8_t(good[4] + 4); // 4 stray bytes: too few for a chunk header
    headerCut.insert(headerCut.end(), {'a', 'b', 'c', 'd'});
    std::vector<uint8_t> bodyCut = riffFile(TBytes().chunk("fmt ", TBytes().u32(1)));
    // Nested containers far deeper than any real file.
    TBytes nested;
    nested.id("RIFF").u32(12 * 40).id("WAVE");
    for (int i = 1; i < 40; ++i)
        nested.id("RIFF").u32(uint32_t(12 * (40 - i))).id("WAVE");

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"RIFF smaller than its chunks", riffTooSmall},
        {"file cut short", truncated},
        {"container smaller than its form type", formTypeOnly},
        {"stray bytes too few for a header", headerCut},
        {"fmt body shorter than its fields", bodyCut},
        {"nesting too deep", nested.b},
        {"empty file", {}},
    };
    EXPECT_NO_THROW(readTree(good));
    for (const auto& c : cases)
        EXPECT_EQ(raisedText([&] { readTree(c.bytes, "/x/bad.wav"); }), "/x/bad.wav is corrupt.")
            << c.what;
}

// Rewriting a tree over its own file after appending a chunk keeps every earlier
// chunk in place: the bodies of unknown chunks and of the data stay as they were.
TEST(ChunkTree, InPlaceRewriteKeepsUnknownChunksByteForByte) {
    TScratchDir dir;
    TBytes list;
    for (int i = 0; i < 26; ++i)
        list.u8(unsigned('A' + i));
    TBytes odd;
    for (int i = 0; i < 27; ++i)
        odd.u8(unsigned(200 + i % 50));
    TBytes chunks;
    chunks.chunk("fmt ", fmtBody(1, 8000, 16))
        .chunk("LIST", list)
        .chunk("data", TBytes().u16(1).u16(2).u16(3))
        .chunk("zzz1", odd);
    const std::vector<uint8_t> before = riffFile(chunks);
    const std::string path = dir.file("in place.wav");
    writeBytes(path, before);

    const std::unique_ptr<TAudioAnalysis> table = analysisTable(220, {0, 3, 6});
    {
        TFile f;
        f.openUpdate(TStr(path.c_str()));
        TChunkStream io(f, TStr(path.c_str()));
        std::unique_ptr<TFileChunk> top(readChunkTree(io));
        EXPECT_EQ(ids(*top), (std::vector<TStr>{"fmt ", "LIST", "data", "zzz1"}));
        top->addSubChunk(new TAnalysisChunk(*table));
        writeChunkTree(*top, io);
        f.close();
    }
    const std::vector<uint8_t> after = readBytes(path);
    const size_t analSize = 8 + 24 + 3 * 4;
    ASSERT_EQ(after.size(), before.size() + analSize);
    // Only the RIFF size changed in the old part.
    for (size_t i = 0; i < before.size(); ++i)
        if (i < 4 || i >= 8) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    EXPECT_EQ(after[4] | after[5] << 8, int(before.size() - 8 + analSize));

    std::unique_ptr<TFileChunk> reread = readTree(after);
    EXPECT_EQ(ids(*reread), (std::vector<TStr>{"fmt ", "LIST", "data", "zzz1", "Anal"}));
    EXPECT_EQ(reread->findSubChunk("zzz1")->fixedSize(), 27u);
}

TEST(ChunkTree, WritesFormTreesBigEndian) {
    TAIFFFormChunk form;
    auto* comm = new TAIFFCommonChunk;
    form.addSubChunk(comm);
    comm->channels = 2;
    comm->frames = 0x01020304;
    comm->bits = 16;
    comm->rate = 44100;
    TMemInOut mem("m.aif");
    TChunkStream out(mem, "m.aif");
    writeChunkTree(form, out);
    const std::vector<uint8_t> expected = {'F', 'O', 'R', 'M', 0, 0, 0, 30, 'A', 'I', 'F', 'F', 'C',
                                           'O', 'M', 'M', 0, 0, 0, 18, 0, 2, 1, 2, 3, 4, 0, 16,
                                           // 44100 as an 80-bit extended number
                                           0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(mem.data(), mem.data() + mem.size()), expected);
}

TEST(ChunkTree, FileTypeByTheFirstFifteenBytes) {
    TScratchDir dir;
    const struct {
        const char* head;
        size_t length;
        int type;
    } cases[] = {
        {"RIFF\x10\0\0\0WAVEfmt", 15, kFileWav},
        {"FORM\0\0\0\x10"
         "AIFFCOM",
         15, kFileAif},
        {"RIFF\x10\0\0\0WAVEfm", 14, kFileNone},
        {"RIFF\x10\0\0\0AIFFCOM", 15, kFileNone},
        {"FORM\0\0\0\x10WAVEfmt", 15, kFileNone},
        {"", 0, kFileNone},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("head");
        writeBytes(path, std::vector<uint8_t>(c.head, c.head + c.length));
        EXPECT_EQ(chunkFileType(TStr(path.c_str())), c.type) << c.head;
        EXPECT_EQ(chunkFileType(c.head, int64_t(c.length)), c.type) << c.head;
    }
    EXPECT_EQ(chunkFileType(TStr(dir.file("missing").c_str())), kFileNone);
}

// Files from other writers: the pad byte of the last chunk left out of the container's
// size is accepted; a container nested in another kind is written back in the byte
// order it was read in.
TEST(ChunkTree, OddTreesReadAndRewriteAlike) {
    TBytes last;
    last.big = true;
    last.chunk("zzzz", TBytes().u8(1).u8(2).u8(3)); // odd body, pad byte follows
    std::vector<uint8_t> padOutside = formFile(last);
    padOutside[7] = uint8_t(padOutside[7] - 1); // the FORM size leaves the pad out
    std::unique_ptr<TFileChunk> top = readTree(padOutside, "p.aif");
    EXPECT_EQ(ids(*top), std::vector<TStr>{"zzzz"});

    TBytes inner;
    inner.big = true;
    inner.id("FORM").u32(4 + 10).id("AIFF").chunk("zzzz", TBytes().u16(7));
    TBytes outer;
    outer.id("RIFF").u32(uint32_t(4 + inner.size())).id("WAVE").raw(inner.b);
    top = readTree(outer.b);
    ASSERT_EQ(ids(*top), std::vector<TStr>{"FORM"});
    // Rewritten in place over a copy whose header fields are scrambled.
    std::vector<uint8_t> scrambled = outer.b;
    for (size_t i : {4, 5, 16, 17, 18, 19, 28, 29, 30, 31})
        scrambled[i] = 0xEE;
    TMemInOut mem(scrambled.data(), scrambled.size(), "n.wav");
    TChunkStream out(mem, "n.wav");
    writeChunkTree(*top, out);
    EXPECT_EQ(std::vector<uint8_t>(mem.data(), mem.data() + mem.size()), outer.b);
}
