// Sample maps: zones and the key table, adding and arranging entries, MAP files and
// map records of every version, and the old single-sample form.
#include <cmath>

#include "base/file.h"
#include "base/inout.h"
#include "samples/audiomsg.h"
#include "samples/filemap.h"
#include "sampletest.h"

namespace {

// Stands in for the map's owner. Tests change mode, rate or reference and then call
// rebuildKeyTable or recomputeAll so the map picks up the new values.
class FakeOwner : public IAudioFileMapOwner {
  public:
    int mode = 2;
    double rate = 44100.0;
    double reference = 1.0;
    int keyTableMode() const override { return mode; }
    double engineRate() const override { return rate; }
    double referenceValue() const override { return reference; }
    bool wantsAnalysis() const override { return false; }
};

class Answer : public IMessageBox {
  public:
    // Installs itself as the message box for its lifetime and restores the previous one when
    // destroyed, so nested scopes unwind correctly. Every shown text is recorded and the fixed
    // answer is returned.
    explicit Answer(int answer) : m_answer(answer) { m_previous = setMessageBox(this); }
    ~Answer() override { setMessageBox(m_previous); }
    int show(const TStr& text, const TStr&, int) override {
        shown.emplace_back(text.c_str());
        return m_answer;
    }
    std::vector<std::string> shown;

  private:
    int m_answer;
    IMessageBox* m_previous = nullptr;
};

// A 16-bit mono WAV of `frames` frames (value i * 100) at `rate`; with a "smpl" chunk
// naming `unity` and one forward loop over the whole sample when unity >= 0.
std::string makeWav(const TScratchDir& dir, const std::string& name, int rate, int frames,
                    int unity = -1) {
    TBytes chunks;
    chunks.chunk("fmt ", fmtBody(1, rate, 16));
    if (unity >= 0) {
        TBytes smpl;
        // In the smpl header the fourth word is the unity note and the eighth the loop count (1
        // here), the same layout ReadsPadBytesBetweenChunks reads back.
        smpl.u32(0).u32(0).u32(0).u32(uint32_t(unity)).u32(0).u32(0).u32(0).u32(1).u32(0);
        // In the loop record the third and fourth words are start and end, so the loop spans
        // frames 0 to frames - 1.
        smpl.u32(0).u32(0).u32(0).u32(uint32_t(frames - 1)).u32(0).u32(0);
        chunks.chunk("smpl", smpl);
    }
    TBytes data;
    for (int i = 0; i < frames; ++i)
        data.u16(uint16_t(int16_t(i * 100)));
    chunks.chunk("data", data);
    const std::string path = dir.file(name);
    writeBytes(path, riffFile(chunks));
    return path;
}

std::vector<int32_t> splits(const TAudioFileMap& map) {
    std::vector<int32_t> out;
    for (const TAudioFileMapEntry* e : map.entries())
        out.push_back(e->values.leftSplit);
    return out;
}

class FileMap : public ::testing::Test {
  protected:
    // Maps are locals of the test body and are gone before TearDown, so any sample buffer still
    // registered here has leaked.
    void TearDown() override { EXPECT_EQ(TAudioFileBuf::all().count(), 0); }
    TScratchDir dir;
    FakeOwner owner;
};

} // namespace

TEST_F(FileMap, KeyTableByMode) {
    const std::string a = makeWav(dir, "a.wav", 44100, 10, 36);
    const std::string b = makeWav(dir, "b.wav", 44100, 10, 60);
    TAudioFileMap map(&owner);
    // b (unity 60) is added before a (unity 36). The swap below renames the pointers so that low
    // holds a's entry at 36 and high holds b's at 60, while the map itself already lists them by
    // split.
    TAudioFileMapEntry* low = map.addSample(TStr(b.c_str())); // added first, sorted later
    TAudioFileMapEntry* high = map.addSample(TStr(a.c_str()));
    std::swap(low, high);
    ASSERT_EQ(splits(map), (std::vector<int32_t>{36, 60}));
    // In mode 2 an entry plays from its left split up to the next split, and the lowest entry also
    // covers the keys below it: key 10 plays low and key 60 plays high.
    for (int key = 0; key < 128; ++key)
        EXPECT_EQ(map.entryForKey(key), key < 60 ? low : high) << key;

    owner.mode = 1;
    map.rebuildKeyTable();
    // In mode 1 each tested key, below, at and above the second split, plays the lowest entry.
    for (int key : {0, 59, 60, 127})
        EXPECT_EQ(map.entryForKey(key), low) << key;
    owner.mode = 0;
    map.rebuildKeyTable();
    // In mode 0 none of the tested keys has an entry.
    for (int key : {0, 60, 127})
        EXPECT_EQ(map.entryForKey(key), nullptr) << key;
    // Keys outside 0..127 give null instead of reaching into the table.
    EXPECT_EQ(map.entryForKey(128), nullptr);
    EXPECT_EQ(map.entryForKey(-1), nullptr);
}

TEST_F(FileMap, AddTakesRootKeyAndLoopAndShufflesTakenSplits) {
    const std::string rooted = makeWav(dir, "rooted.wav", 44100, 100, 36);
    const std::string zero = makeWav(dir, "zero.wav", 44100, 100, 0);
    const std::string plain = makeWav(dir, "plain.wav", 44100, 100);
    TAudioFileMap map(&owner);
    TAudioFileMapEntry* e1 = map.addSample(TStr(rooted.c_str()));
    // The smpl unity note becomes the left split, and the file's loop turns looping on, in release
    // as well.
    EXPECT_EQ(e1->values.leftSplit, 36);
    EXPECT_EQ(e1->values.loopOn, 1);
    EXPECT_EQ(e1->values.loopInRelease, 1);
    // A unity note of 0 is not used as a split; the entry gets 60, the same key a file without
    // smpl gets.
    EXPECT_EQ(map.addSample(TStr(zero.c_str()))->values.leftSplit, 60);  // reports 0
    // Without a smpl chunk the entry wants 60, which is taken, so the next free key, 61, is
    // chosen.
    EXPECT_EQ(map.addSample(TStr(plain.c_str()))->values.leftSplit, 61); // 60 is taken
    TAudioFileMapEntry* again = map.addSample(TStr(rooted.c_str()));     // 36 taken
    // The same file again wants 36, which is taken; 60 and 61 are taken as well, so 62 is used.
    EXPECT_EQ(again->values.leftSplit, 62);
    EXPECT_EQ(&again->sample(), &e1->sample()); // one shared buffer
    // The second add of the same path reuses the first buffer, and userCount counts both entries
    // sharing it.
    EXPECT_EQ(e1->sample().userCount(), 2);
    EXPECT_TRUE(map.changed());
    EXPECT_FALSE(map.anyStereo());
}

TEST_F(FileMap, RefusalsLeaveTheMapUnchanged) {
    const std::string wav = makeWav(dir, "s.wav", 44100, 4);
    TAudioFileMap map(&owner);
    // 128 entries of one file fill the map; the 129th add raises and leaves the count at 128.
    for (int i = 0; i < 128; ++i)
        map.addSample(TStr(wav.c_str()));
    EXPECT_EQ(raisedText([&] { map.addSample(TStr(wav.c_str())); }),
              "Sorry - map cannot hold more than 128 samples");
    EXPECT_EQ(map.count(), 128);
    map.clear();

    const std::string missing = dir.file("missing.wav");
    // Seven bytes: a RIFF identifier followed by an incomplete size field.
    writeBytes(dir.file("bad.wav"), {'R', 'I', 'F', 'F', 1, 2, 3});
    for (const std::string& path : {missing, dir.file("bad.wav")}) {
        EXPECT_NE(raisedText([&] { map.addSample(TStr(path.c_str())); }), "(nothing raised)");
        EXPECT_EQ(map.count(), 0);
        // A failed add must leave no buffer registered, whether the file is missing or corrupt.
        EXPECT_EQ(TAudioFileBuf::all().count(), 0) << path;
    }
}

TEST_F(FileMap, DisplayNames) {
    const std::string a = makeWav(dir, "first.wav", 44100, 4);
    const std::string b = makeWav(dir, "second.wav", 44100, 4);
    TAudioFileMap map(&owner);
    // The display name follows the content: "empty", then the single sample's file name, then
    // "untitled Map" for several entries, then the map file's name once the map is saved.
    EXPECT_EQ(std::string(map.displayName().c_str()), "empty");
    TAudioFileMapEntry* e = map.addSample(TStr(a.c_str()));
    EXPECT_EQ(std::string(map.displayName().c_str()), "first.wav");
    map.addSample(TStr(b.c_str()));
    EXPECT_EQ(std::string(map.displayName().c_str()), "untitled Map");
    // save asks whether to embed the audio; this answer declines it for the rest of the test.
    Answer no(kAnswerNo);
    map.save(TStr(dir.file("zones.map").c_str()));
    EXPECT_EQ(std::string(map.displayName().c_str()), "zones.map");
    map.deleteEntry(e);
    EXPECT_EQ(std::string(map.displayName().c_str()), "zones.map");
    map.deleteEntry(map.entries().first());
    // Deleting the last entry also clears the map file, so a later name can no longer come from
    // it.
    EXPECT_TRUE(map.mapFile().isEmpty()); // an empty map forgets its file
}

TEST_F(FileMap, SortIsStableAndApplyToAllCopiesOnlyPlayback) {
    const std::string wav = makeWav(dir, "s.wav", 44100, 4);
    TAudioFileMap map(&owner);
    TAudioFileMapEntry* e[4];
    for (auto& p : e)
        p = map.addSample(TStr(wav.c_str()));
    const int32_t keys[4] = {50, 40, 50, 30};
    for (int i = 0; i < 4; ++i)
        e[i]->values.leftSplit = keys[i];
    // sort orders by left split and keeps equal splits in insertion order: 30 (e[3]), 40 (e[1]),
    // 50 (e[0]), 50 (e[2]).
    map.sort();
    std::vector<TAudioFileMapEntry*> order;
    for (TAudioFileMapEntry* x : map.entries())
        order.push_back(x);
    EXPECT_EQ(order, (std::vector<TAudioFileMapEntry*>{e[3], e[1], e[0], e[2]}));
    // Key 55 lies above both entries at 50, and the later of the two in sorted order is the one
    // that plays.
    EXPECT_EQ(map.entryForKey(55), e[2]); // of equal splits, the later one plays

    TMapEntryValues& s = e[0]->values;
    s.reverse = 1, s.loopOn = 1, s.loopInRelease = 0, s.alternating = 1;
    s.tune = 5, s.gain = -6, s.pan = 0.5f;
    // applyToAll copies reverse, loopOn, loopInRelease and alternating to every entry, while tune
    // and gain stay at each entry's own value (0 for the others).
    map.applyToAll(*e[0]);
    for (TAudioFileMapEntry* x : e) {
        EXPECT_EQ(x->values.reverse, 1);
        EXPECT_EQ(x->values.loopOn, 1);
        EXPECT_EQ(x->values.loopInRelease, 0);
        EXPECT_EQ(x->values.alternating, 1);
        if (x == e[0]) continue;
        EXPECT_EQ(x->values.tune, 0);
        EXPECT_EQ(x->values.gain, 0);
    }
}

TEST_F(FileMap, DragExchangesKeysWhileItStays) {
    const std::string wav = makeWav(dir, "s.wav", 44100, 4);
    TAudioFileMap map(&owner);
    TAudioFileMapEntry* e[3];
    for (auto& p : e)
        p = map.addSample(TStr(wav.c_str()));
    e[0]->values.leftSplit = 36, e[1]->values.leftSplit = 48, e[2]->values.leftSplit = 60;
    map.sort();
    // While a drag runs, moving onto another entry's split gives that entry the dragged entry's
    // split from the start of the drag. Moving on again gives it its own split back.
    map.beginDrag(e[0]);
    map.dragLeftSplit(e[0], 48);
    EXPECT_EQ(e[0]->values.leftSplit, 48);
    EXPECT_EQ(e[1]->values.leftSplit, 36);
    // The key table follows the exchange at once: with e[1] at 36 and e[0] at 48, key 40 plays
    // e[1].
    EXPECT_EQ(map.entryForKey(40), e[1]);
    map.dragLeftSplit(e[0], 50);
    EXPECT_EQ(e[1]->values.leftSplit, 48); // its own key back
    map.dragLeftSplit(e[0], 60);
    // e[2] receives 36, the split e[0] had at beginDrag, not the 50 it held a step earlier.
    EXPECT_EQ(e[2]->values.leftSplit, 36); // the key from the start of the drag
    map.endDrag();
    // Splits are now e[2] 36, e[1] 48, e[0] 60, and the map lists them in that order, so key 60
    // plays e[0].
    EXPECT_EQ(splits(map), (std::vector<int32_t>{36, 48, 60}));
    EXPECT_EQ(map.entryForKey(60), e[0]);
}

TEST_F(FileMap, DerivedValues) {
    const std::string wav = makeWav(dir, "s.wav", 22050, 22050); // one second
    owner.reference = 100.0;                                     // 600 ms per block
    TAudioFileMap map(&owner);
    TAudioFileMapEntry* e = map.addSample(TStr(wav.c_str()));
    e->values.rootKey = 60, e->values.tune = 2, e->values.fineTune = -50;
    e->recompute();
    // The expected 10.5 semitones are 69 - 60 + 2 - 0.5: the distance from root key 60 to 69, plus
    // tune and half a semitone of fine tune down.
    EXPECT_NEAR(e->pitchFactor(), 22050.0 * std::pow(2.0, 10.5 / 12.0) / 44100.0 / 440.0, 1e-12);
    EXPECT_EQ(e->blockFactor(), 8); // 1000 ms needs d = 2
    owner.rate = 88200.0;
    owner.reference = 30.0; // 2000 ms: d = 1
    // recomputeAll applies the owner's new rate and reference to every entry; doubling the engine
    // rate halves the pitch factor.
    map.recomputeAll();
    EXPECT_NEAR(e->pitchFactor(), 22050.0 * std::pow(2.0, 10.5 / 12.0) / 88200.0 / 440.0, 1e-12);
    EXPECT_EQ(e->blockFactor(), 4);
}

TEST_F(FileMap, MapFileRoundTripsEveryField) {
    const std::string a = makeWav(dir, "a.wav", 44100, 50, 40);
    const std::string b = makeWav(dir, "b.wav", 44100, 50, 70);
    const std::string mapPath = dir.file("set.map");
    {
        TAudioFileMap map(&owner);
        map.addSample(TStr(a.c_str()));
        TAudioFileMapEntry* e = map.addSample(TStr(b.c_str()));
        // Every value is distinct, so two fields swapped on save or load would show in the
        // comparison below.
        e->values = {70, 65, -3, 25, -12, -0.75f, 7, 8, 1, 1, 1, 0, 13, 14, 1, 16};
        map.oscilMode = 11, map.noStereo = -22;
        Answer no(kAnswerNo);
        map.save(TStr(mapPath.c_str()));
        EXPECT_FALSE(map.changed());
        // Saving clears the changed flag, and the first question save asks is about embedding the
        // audio.
        EXPECT_EQ(no.shown.at(0),
                  "Would you like to save a Backup-Copy of your Audio Data with the MAP-File?");
    }
    const std::vector<uint8_t> bytes = readBytes(mapPath);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<uint8_t>{0, 0, 0, 0, 0xC8, 0, 0, 0, 2, 0, 0, 0}));

    TAudioFileMap back(&owner);
    back.load(TStr(mapPath.c_str()));
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.oscilMode, 11);
    EXPECT_EQ(back.noStereo, -22);
    EXPECT_EQ(std::string(back.mapFile().c_str()), mapPath);
    // Loading also records the folder of the samples it names as the last sample folder.
    EXPECT_EQ(std::string(TAudioFileMap::lastSampleFolder().c_str()), dir.path());
    EXPECT_FALSE(back.changed());
    const TMapEntryValues& v = back.entries().last()->values;
    const int32_t ints[] = {v.leftSplit,     v.rootKey,   v.tune,      v.fineTune, v.gain,
                            v.setting7,      v.setting8,  v.reverse,   v.loopOn,   v.alternating,
                            v.loopInRelease, v.setting13, v.setting14, v.informed, v.setting16};
    EXPECT_EQ(std::vector<int32_t>(std::begin(ints), std::end(ints)),
              (std::vector<int32_t>{70, 65, -3, 25, -12, 7, 8, 1, 1, 1, 0, 13, 14, 1, 16}));
    EXPECT_EQ(v.pan, -0.75f);
    EXPECT_EQ(std::string(back.entries().last()->sample().path().c_str()), b);
}

TEST_F(FileMap, BackupEmbedsSharedSampleOnce) {
    const std::string a = makeWav(dir, "a.wav", 44100, 200);
    const std::string mapPath = dir.file("backup.map");
    {
        TAudioFileMap map(&owner);
        map.addSample(TStr(a.c_str()));
        map.addSample(TStr(a.c_str()));
        Answer yes(kAnswerYes);
        map.save(TStr(mapPath.c_str()));
    }
    // Two entries of one sample: 200 frames embedded once (800 bytes of floats).
    const size_t size = readBytes(mapPath).size();
    EXPECT_GT(size, 800u);
    EXPECT_LT(size, 1600u);
    // With the source file gone, the load can only take the sample from the copy embedded in the
    // map file.
    std::remove(a.c_str());
    TAudioFileMap back(&owner);
    back.load(TStr(mapPath.c_str()));
    ASSERT_EQ(back.count(), 2);
    const TAudioFileBuf& s = back.entries().first()->sample();
    EXPECT_EQ(s.state(), TAudioFileBuf::kFromBackup);
    ASSERT_EQ(s.buffer().frames(), 200);
    // Embedded frames come back as floats scaled by 1/32767: frame 3 held 300.
    EXPECT_NEAR(s.buffer().value(3, 0), 300 / 32767.0, 1e-6);
}

TEST_F(FileMap, OldAndForeignRecords) {
    const std::string wav = makeWav(dir, "s.wav", 44100, 8);
    struct Case {
        const char* name;
        bool orderWord;
        int order;
        int32_t version;
        bool hasPan, hasLoop, hasName;
    } cases[] = {
        {"v161 without order word", false, 0, 161, false, false, false},
        {"v162 loop fields", false, 0, 162, false, true, false},
        {"v191 big-endian", true, 1, 191, true, true, true},
        {"v200 little-endian", true, 0, 200, true, true, true},
    };
    for (const Case& c : cases) {
        // Builds one record in the case's byte order: an optional order word, the version, four
        // header words, an optional map name, the sample path and a word, the settings, and then
        // the pan and loop fields only when the case's version has them.
        TMemInOut m;
        m.setByteOrder(c.order);
        if (c.orderWord) m.writeInt32(c.order);
        m.writeInt32(c.version);
        m.writeInt32(1), m.writeInt32(1), m.writeInt32(3), m.writeInt32(4);
        if (c.hasName) m.writeStr("named.map");
        m.writeStr(wav.c_str()), m.writeInt32(0);
        for (int32_t v : {50, 62, 1, 2, 3})
            m.writeInt32(v);
        if (c.hasPan) m.writeFloat(0.25f);
        m.writeInt32(7), m.writeInt32(8);
        if (c.hasLoop)
            for (int32_t v : {1, 1, 1, 0})
                m.writeInt32(v);
        for (int32_t v : {13, 14, 1, 16})
            m.writeInt32(v);
        m.writeInt32(0x5a5a5a5a); // what follows the record in its file

        TMemInOut in(m.data(), m.size());
        // The outer stream is big-endian. read must use the record's own order and leave the
        // stream's order as it found it, which is checked below.
        in.setByteOrder(TInOut::kBigEndian); // an enclosing file's order is kept
        TAudioFileMap map(&owner);
        map.read(in);
        ASSERT_EQ(map.count(), 1) << c.name;
        const TMapEntryValues& v = map.entries().first()->values;
        EXPECT_EQ(v.rootKey, 62) << c.name;
        EXPECT_EQ(v.pan, c.hasPan ? 0.25f : 0.0f) << c.name;
        // Records without loop fields leave reverse at 0 and loop in release at 1.
        EXPECT_EQ(v.reverse, c.hasLoop ? 1 : 0) << c.name;
        EXPECT_EQ(v.loopInRelease, c.hasLoop ? 0 : 1) << c.name;
        EXPECT_EQ(v.setting16, 16) << c.name;
        // The fourth header word, 4, is read into noStereo.
        EXPECT_EQ(map.noStereo, 4) << c.name;
        EXPECT_EQ(std::string(map.mapFile().c_str()), c.hasName ? "named.map" : "") << c.name;
        EXPECT_EQ(in.byteOrder(), TInOut::kBigEndian);
        in.setByteOrder(c.order);
        // Reading the trailing word in the record's order shows that read stopped exactly at the
        // end of the record.
        EXPECT_EQ(in.readInt32(), 0x5a5a5a5a) << c.name;
    }
}

TEST_F(FileMap, RefusedFilesKeepTheLoadedMap) {
    const std::string wav = makeWav(dir, "s.wav", 44100, 8);
    auto record = [&](int32_t version, int32_t count, bool truncate) {
        TMemInOut m;
        // Order word 0, the case's version and count, then header words and an empty name string,
        // followed by one sample record.
        m.writeInt32(0), m.writeInt32(version), m.writeInt32(count), m.writeInt32(1);
        m.writeInt32(0), m.writeInt32(0), m.writeStr("");
        m.writeStr(wav.c_str()), m.writeInt32(0);
        // truncate ends the data after three setting words, partway through the record.
        for (int i = 0; i < (truncate ? 3 : 16); ++i)
            m.writeInt32(0);
        return std::vector<uint8_t>(m.data(), m.data() + m.size());
    };
    TAudioFileMap map(&owner);
    map.addSample(TStr(wav.c_str()));
    const struct {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {record(201, 1, false),
         "File Version is more recent than Program Version.\nSorry - can't read Data"},
        {record(200, 129, false), nullptr},
        {record(200, -1, false), nullptr},
        {record(200, 1, true), nullptr},
        {record(200, 2, false), nullptr},
    };
    // The cases are a version newer than 200, a count of 129, a negative count, a cut-off record
    // and a count of 2 with one record. Each must raise and leave the earlier entry and its one
    // buffer in place.
    for (const auto& c : cases) {
        writeBytes(dir.file("bad.map"), c.bytes);
        const std::string text = raisedText([&] { map.load(TStr(dir.file("bad.map").c_str())); });
        if (c.message) {
            EXPECT_EQ(text, c.message);
        }
        EXPECT_NE(text, "(nothing raised)");
        EXPECT_EQ(map.count(), 1);
        EXPECT_EQ(TAudioFileBuf::all().count(), 1);
    }
}

TEST_F(FileMap, LoadAsksBeforeDiscardingChanges) {
    const std::string a = makeWav(dir, "a.wav", 44100, 8);
    const std::string b = makeWav(dir, "b.wav", 44100, 8);
    TAudioFileMap map(&owner);
    map.addSample(TStr(a.c_str()));
    map.addSample(TStr(a.c_str()));
    {
        Answer no(kAnswerNo);
        // Two adds of one file leave unsaved changes, so load asks first. The answer no keeps both
        // entries, and no other question is shown.
        map.load(TStr(b.c_str()));
        ASSERT_EQ(no.shown.size(), 1u);
        EXPECT_EQ(no.shown[0], "Are you sure you want to discard changes made to untitled Map?");
        EXPECT_EQ(map.count(), 2);
    }
    Answer yes(kAnswerYes);
    map.load(TStr(b.c_str()));
    ASSERT_EQ(map.count(), 1);
    // Loading a sound file replaces the map with a single entry named after that file.
    EXPECT_EQ(std::string(map.displayName().c_str()), "b.wav");
    EXPECT_FALSE(map.changed()); // loading clears it
}

TEST_F(FileMap, OldSingleSampleForm) {
    const std::string wav = makeWav(dir, "s.wav", 44100, 8);
    TMemInOut m;
    // Each record holds a root key, a float count and a name. An empty name is followed by a rate
    // and that many 16-bit frames; a non-empty name loads the named file.
    m.writeInt32(48), m.writeFloat(3.0f), m.writeStr(""), m.writeInt32(22050);
    const int16_t frames[3] = {16384, -32768, 0};
    m.writeInt16s(frames, 3);
    m.writeInt32(72), m.writeFloat(8.0f), m.writeStr(wav.c_str());
    TMemInOut in(m.data(), m.size());
    TAudioFileMap unnamed(&owner), other(&owner), named(&owner);
    unnamed.readSingleSample(in);
    // named reads the second record from the same stream, which works only if the first read
    // consumed exactly its three frames.
    named.readSingleSample(in);
    ASSERT_EQ(unnamed.count(), 1);
    const TAudioFileMapEntry& e = *unnamed.entries().first();
    EXPECT_EQ(e.values.rootKey, 48);
    // A record with an empty name gets the path "Unnamed".
    EXPECT_EQ(std::string(e.sample().path().c_str()), "Unnamed");
    const TAudioBuf& buf = e.sample().buffer();
    ASSERT_EQ(buf.frames(), 3);
    EXPECT_EQ(buf.rate(), 22050);
    // Inline frames are scaled by 1/32768: 16384 gives 0.5 and -32768 gives -1.
    EXPECT_EQ(buf.value(0, 0), 0.5f);
    EXPECT_EQ(buf.value(1, 0), -1.0f);
    EXPECT_EQ(named.entries().first()->sample().buffer().frames(), 8);
    EXPECT_EQ(named.entries().first()->values.rootKey, 72);

    // A second unnamed sample never shares the first one's data.
    TMemInOut m2;
    m2.writeInt32(60), m2.writeFloat(1.0f), m2.writeStr(""), m2.writeInt32(44100);
    m2.writeInt16(100);
    TMemInOut in2(m2.data(), m2.size());
    other.readSingleSample(in2);
    EXPECT_NE(&other.entries().first()->sample(), &e.sample());

    // A frame count beyond the data is refused without allocating for it.
    TMemInOut m3;
    m3.writeInt32(60), m3.writeFloat(1.0e9f), m3.writeStr(""), m3.writeInt32(44100);
    TMemInOut in3(m3.data(), m3.size());
    TAudioFileMap huge(&owner);
    EXPECT_NE(raisedText([&] { huge.readSingleSample(in3); }), "(nothing raised)");
    EXPECT_EQ(huge.count(), 0);
}
