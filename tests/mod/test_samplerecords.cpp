// Sample maps of sample-player nodes inside ensemble files: made at binding, saved
// and loaded with their entries, embedded samples, and refused map records.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../base/tempfolder.h"
#include "base/filename.h"
#include "mod/nodemap.h"
#include "mod/noderecording.h"
#include "mod/structfile.h"
#include "modfixture.h"
#include "samples/audiofile.h"
#include "test_structfile_util.h"

namespace {

// A 16-bit mono WAV whose frame i holds (i % 100 - 50) / 64.
std::string writeWav(const TTempFolder& tmp, const std::string& name, int32_t frames,
                     int rate = 22050) {
    // Frame i holds (i % 100 - 50)/64. For example, frame 0 is -0.78125 and frame 149 is -1/64.
    // Frames are written in blocks of at most kBlockFrames until the requested count is reached.
    const std::string path = tmp.file(name);
    std::unique_ptr<TAudioFile> f(TAudioFile::createWrite(TStr(path.c_str()), kFileWav, 1, rate));
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min<int32_t>(TAudioFile::kBlockFrames, frames - done);
        for (int32_t i = 0; i < n; ++i)
            f->setBlockValue(i, 0, float((done + i) % 100 - 50) / 64.0f);
        f->writeBlock(n);
        done += n;
    }
    // finish completes the file before the path is returned for loading.
    f->finish();
    return path;
}

// The same formula as writeWav. Readers compare within one 16-bit step, 1/32767.
float expectedFrame(int32_t i) {
    return float(i % 100 - 50) / 64.0f;
}

// Only direct children of top are searched, matching group 0 and the given type. The result is
// null when there is none.
KSModul* firstOfType(const KEnsemble& doc, int32_t type) {
    for (int32_t i = 0; i < doc.top()->childCount(); ++i)
        if (doc.top()->child(i)->group == 0 && doc.top()->child(i)->type == type)
            return doc.top()->child(i);
    return nullptr;
}

// A "Sampler" whose map holds two samples with edited settings.
KSModul* addSampler(KEnsemble& doc, const std::string& low, const std::string& high) {
    // Each map entry gets distinct edited values, so a save and load that loses or swaps any of
    // them fails expectSamplerMap.
    KSModul* sampler = add(doc.top(), {0, 130});
    TAudioFileMap& map = sampler->sampleMap()->map;
    TAudioFileMapEntry* a = map.addSample(TStr(low.c_str()));
    a->values.leftSplit = 36;
    a->values.tune = -3;
    a->values.pan = 0.25f;
    a->values.setting16 = 7;
    TAudioFileMapEntry* b = map.addSample(TStr(high.c_str()));
    b->values.leftSplit = 60;
    b->values.fineTune = 42;
    b->values.reverse = 1;
    // sort runs once both entries exist, before any key lookup on the map.
    map.sort();
    return sampler;
}

// Key 40 lies in the low zone, which starts at split 36. Key 100 lies in the high zone, which
// starts at 60. Keys 0 and 59 also play the low entry and 60 plays the high one. Frame counts 300
// and 1500 come from the two files writeWav made.
void expectSamplerMap(const KSModul* sampler, const std::string& low, const std::string& high) {
    ASSERT_NE(sampler, nullptr);
    ASSERT_NE(sampler->sampleMap(), nullptr);
    const TAudioFileMap& map = sampler->sampleMap()->map;
    ASSERT_EQ(map.count(), 2);
    const TAudioFileMapEntry* a = map.entryForKey(40);
    const TAudioFileMapEntry* b = map.entryForKey(100);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->sample().path(), TStr(low.c_str()));
    EXPECT_EQ(b->sample().path(), TStr(high.c_str()));
    EXPECT_EQ(a->values.leftSplit, 36);
    EXPECT_EQ(a->values.tune, -3);
    EXPECT_EQ(a->values.pan, 0.25f);
    EXPECT_EQ(a->values.setting16, 7);
    EXPECT_EQ(b->values.leftSplit, 60);
    EXPECT_EQ(b->values.fineTune, 42);
    EXPECT_EQ(b->values.reverse, 1);
    EXPECT_EQ(map.entryForKey(0), a); // keys below the first zone play the first entry
    EXPECT_EQ(map.entryForKey(59), a);
    EXPECT_EQ(map.entryForKey(60), b);
    // The data are the files' frames (16-bit, so within one step).
    EXPECT_EQ(a->sample().buffer().frames(), 300);
    EXPECT_EQ(b->sample().buffer().frames(), 1500);
    for (int32_t i : {0, 1, 149, 299})
        EXPECT_NEAR(a->sample().buffer().value(i, 0), expectedFrame(i), 1.0 / 32767);
}

// The whole file as bytes, for exact comparison with a fresh serialization.
std::vector<uint8_t> fileBytes(const std::string& path) {
    const std::string s = TTempFolder::contents(path);
    return {s.begin(), s.end()};
}

} // namespace

// The listed sample-player types get a sample map when bound. The map's owner points back to the
// node's map record, the map starts empty, and embedding is off. Only some of these types want
// analysis. The last two types get no map.
TEST(SampleRecords, SamplePlayersOwnAMapFromBinding) {
    struct Case {
        std::pair<int, int> type;
        bool map;
        bool analysis;
    };
    const Case cases[] = {
        {{0, 130}, true, false}, {{0, 131}, true, false},      {{0, 135}, true, false},
        {{0, 136}, true, false}, {{0, 173}, true, true},       {{0, 174}, true, true},
        {{0, 170}, true, true},  {types::kSine, false, false}, {{0, 80}, false, false},
    };
    KEnsemble doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type.first << "." << c.type.second);
        KSModul* node = add(doc.top(), c.type);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->sampleMap() != nullptr, c.map);
        if (!c.map) continue;
        EXPECT_EQ(node->sampleMap()->wantsAnalysis(), c.analysis);
        EXPECT_EQ(node->sampleMap()->map.owner(), node->sampleMap());
        EXPECT_EQ(node->sampleMap()->map.count(), 0);
        EXPECT_FALSE(node->sampleMap()->backupSound);
    }
}

// Re-serializing the loaded document gives the saved file byte for byte. So every written field,
// including each entry's settings, survives the round trip, and the samples are read from disk
// (state kLoaded).
TEST(SampleRecords, MapEntriesSaveAndLoadBack) {
    TTempFolder tmp;
    const std::string low = writeWav(tmp, "low.wav", 300);
    const std::string high = writeWav(tmp, "high.wav", 1500);
    const std::string ens = tmp.file("song.ens");
    std::vector<uint8_t> saved;
    {
        KEnsemble doc;
        addSampler(doc, low, high);
        saveEnsemble(doc, TStr(ens.c_str()));
        saved = fileBytes(ens);
    }
    KEnsemble loaded;
    loadEnsemble(loaded, TStr(ens.c_str()));
    expectSamplerMap(firstOfType(loaded, 130), low, high);
    EXPECT_EQ(firstOfType(loaded, 130)->sampleMap()->map.entryForKey(40)->sample().state(),
              TAudioFileBuf::kLoaded);
    EXPECT_EQ(ensembleBytes(loaded), saved);
}

// With high.wav deleted, loading asks to locate the file and then shows a summary that starts with
// the checked text. MessageCapture answers neither Yes nor No, which stops further questions. An
// undo snapshot, written and read with restoring set on both documents, shows no message at all.
TEST(SampleRecords, MissingSamplesAreReportedAfterAnEnsembleIsRead) {
    TTempFolder tmp;
    const std::string low = writeWav(tmp, "low.wav", 300);
    const std::string high = writeWav(tmp, "high.wav", 1500);
    const std::string ens = tmp.file("song.ens");
    {
        KEnsemble doc;
        addSampler(doc, low, high);
        saveEnsemble(doc, TStr(ens.c_str()));
    }
    std::remove(high.c_str());
    MessageCapture messages; // answers neither Yes nor No: no more questions
    KEnsemble loaded;
    loadEnsemble(loaded, TStr(ens.c_str()));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0],
              high + " could not be found.\nWould you like to locate / replace this file now?");
    EXPECT_EQ(messages.shown[1].rfind("A Soundfile was referenced but not found.", 0), 0u);

    // Undo and redo read the program's own snapshots: no questions again.
    loaded.restoring = true;
    TMemInOut snapshot;
    writeEnsemble(loaded, snapshot);
    snapshot.seek(0);
    messages.shown.clear();
    KEnsemble restored;
    restored.restoring = true;
    loadEnsemble(restored, snapshot, KStructSource{"undo1", true});
    EXPECT_TRUE(messages.shown.empty());
}

// With backupSound on, the saved file embeds the sample data. It is larger than the plain save by
// at least (300 + 1500) frames times 4 bytes. After both WAVs are deleted, the loaded samples come
// from the embedded copy (kFromBackup), and the map keeps embedding.
TEST(SampleRecords, EmbeddedSamplesLoadWithoutTheirFiles) {
    TTempFolder tmp;
    const std::string low = writeWav(tmp, "low.wav", 300);
    const std::string high = writeWav(tmp, "high.wav", 1500);
    const std::string ens = tmp.file("song.ens");
    size_t plainSize = 0;
    std::vector<uint8_t> saved;
    {
        KEnsemble doc;
        KSModul* sampler = addSampler(doc, low, high);
        plainSize = ensembleBytes(doc).size();
        sampler->sampleMap()->backupSound = true;
        saveEnsemble(doc, TStr(ens.c_str()));
        saved = fileBytes(ens);
        // Saving again embeds again: the once-per-save mark is reset by each save.
        EXPECT_EQ(ensembleBytes(doc), saved);
    }
    // 1800 frames of float data at least.
    EXPECT_GT(saved.size(), plainSize + 1800 * 4);
    ASSERT_EQ(std::remove(low.c_str()), 0);
    ASSERT_EQ(std::remove(high.c_str()), 0);

    KEnsemble loaded;
    loadEnsemble(loaded, TStr(ens.c_str()));
    const KSModul* sampler = firstOfType(loaded, 130);
    expectSamplerMap(sampler, low, high);
    EXPECT_EQ(sampler->sampleMap()->map.entryForKey(40)->sample().state(),
              TAudioFileBuf::kFromBackup);
    // The loaded map keeps embedding, so saving it again gives the same file.
    EXPECT_TRUE(sampler->sampleMap()->backupSound);
    EXPECT_EQ(ensembleBytes(loaded), saved);
}

// The test first checks that the empty map record occurs exactly once in the saved bytes, so the
// patch offset points into that record only. Each case overwrites one int32 in host byte order.
// The load must then raise the heading plus the case's message and leave the already populated
// document's bytes unchanged.
TEST(SampleRecords, CorruptMapRecordIsRefusedAndTheDocumentKept) {
    std::vector<uint8_t> good;
    {
        KEnsemble doc;
        add(doc.top(), {0, 130});
        good = ensembleBytes(doc);
    }
    // The empty map record: byte order 0, version 200, count 0, constant 1, two settings.
    const uint8_t record[] = {0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    auto at = std::search(good.begin(), good.end(), std::begin(record), std::end(record));
    ASSERT_NE(at, good.end());
    ASSERT_EQ(std::search(at + 1, good.end(), std::begin(record), std::end(record)), good.end());
    const size_t map = size_t(at - good.begin());

    const std::string heading = "Error while reading file bad.ens:\n";
    struct Case {
        const char* what;
        size_t offset; // of the int32 changed, from the map record
        int32_t value;
        const char* message;
    };
    // Offset 4 is the record's version and offset 8 is its entry count. A count of 1 with no entry
    // following gets the file error, while 129 and -1 are refused as a corrupt map.
    const Case cases[] = {
        {"newer map version", 4, 201,
         "File Version is more recent than Program Version.\nSorry - can't read Data"},
        {"entry missing", 8, 1, "Not a valid Quarvel Demo file."},
        {"too many entries", 8, 129, "Sample map is corrupt."},
        {"negative count", 8, -1, "Sample map is corrupt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + map + c.offset, &c.value, 4);

        KEnsemble doc;
        add(doc.top(), types::kSine);
        const std::vector<uint8_t> before = ensembleBytes(doc);
        TMemInOut in(bad.data(), bad.size());
        const std::string text = raisedText([&] {
            loadEnsemble(doc, in, KStructSource{"bad.ens", false});
        });
        EXPECT_EQ(text, heading + c.message);
        EXPECT_EQ(ensembleBytes(doc), before);
    }
}

// A new tapedeck gets a buffer of 20 s at the engine rate, one channel per input.
TEST(SampleRecords, TapedecksOwnARecordingBufferFromBinding) {
    KEnsemble doc;
    for (int type : {80, 81}) {
        KSModul* deck = add(doc.top(), {0, type});
        ASSERT_NE(deck->recording(), nullptr);
        const TAudioBuf& b = deck->recording()->buffer.buffer();
        const int rate = deck->recording()->engineRate();
        EXPECT_EQ(deck->maxValue, 20.0f);
        EXPECT_EQ(b.channels(), type == 80 ? 1 : 2);
        EXPECT_EQ(b.bits(), 16);
        EXPECT_EQ(b.rate(), rate);
        EXPECT_EQ(b.frames(), 20 * rate);
        EXPECT_FALSE(deck->recording()->buffer.hasFile());
    }
}

// A tapedeck bound to its recording file is stored as that file; loading takes the
// file's frames as the buffer's length and recording, and saving keeps the binding.
TEST(SampleRecords, TapedeckRecordingFileGivesItsLengthOnLoad) {
    // The take is written at the deck's engine rate and loaded into the deck's buffer. On reload,
    // the buffer length and the recorded count both become the file's 1500 frames, and the file
    // name is kept. Saving the loaded document gives the same bytes.
    TTempFolder tmp;
    const std::string ens = tmp.file("deck.ens");
    std::string take;
    std::vector<uint8_t> saved;
    {
        KEnsemble doc;
        KSModul* deck = add(doc.top(), {0, 80});
        take = writeWav(tmp, "take.wav", 1500, deck->recording()->engineRate());
        deck->recording()->buffer.load(TStr(take.c_str()));
        saveEnsemble(doc, TStr(ens.c_str()));
        saved = fileBytes(ens);
    }
    KEnsemble loaded;
    loadEnsemble(loaded, TStr(ens.c_str()));
    const KSModul* deck = firstOfType(loaded, 80);
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(deck->recording(), nullptr);
    const TRecordBuffer& rec = deck->recording()->buffer;
    EXPECT_EQ(rec.buffer().frames(), 1500);
    EXPECT_EQ(rec.recordedFrames(), 1500);
    EXPECT_EQ(rec.fileName(), TStr(take.c_str()));
    for (int32_t i : {0, 1, 777, 1499})
        EXPECT_NEAR(rec.buffer().value(i, 0), expectedFrame(i), 1.0 / 32767);
    EXPECT_EQ(ensembleBytes(loaded), saved);
}
