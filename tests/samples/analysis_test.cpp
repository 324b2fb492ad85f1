// Period analysis: the tables the search builds, the lookups, the "Anal" chunk in
// both file kinds, analysis on demand with the analysed-file question, and batch
// analysis of a folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "base/filename.h"
#include "base/inout.h"
#include "base/msgscript.h"
#include "base/progress.h"
#include "samples/audiofile.h"
#include "samples/audiofilebuf.h"
#include "samples/batchanalysis.h"
#include "sampletest.h"

namespace {

// A float sample of `frames` frames at `rate` Hz, value(n) per frame, channel 0 (and
// silence in a second channel, which the analysis must ignore).
std::unique_ptr<TAudioBuf> floatSample(int rate, int32_t frames, double (*value)(int32_t)) {
    auto s = std::make_unique<TAudioBuf>();
    s->setFormat(2, rate, 32, true, false, 4);
    s->allocate(frames);
    for (int32_t n = 0; n < frames; ++n)
        s->floatData(0)[n] = float(value(n));
    return s;
}

// Exactly periodic: every period holds the same values, so equal correlations tie.
double tone441(int32_t n) {
    return 0.7 * std::sin(2 * M_PI * (n % 441) / 441.0);
}
double silence(int32_t) {
    return 0.0;
}

std::vector<int32_t> entries(const TAudioAnalysis& t) {
    std::vector<int32_t> v;
    for (int32_t k = 0; k < t.frames(); ++k)
        v.push_back(t.entry(k));
    return v;
}

// A 16-bit mono WAV file of the 441-frame tone, written by hand.
std::vector<uint8_t> toneWav(int32_t frames) {
    TBytes data;
    for (int32_t n = 0; n < frames; ++n)
        data.u16(unsigned(int16_t(std::lround(tone441(n) * 32767))));
    TBytes chunks;
    chunks.chunk("fmt ", fmtBody(1, 44100, 16)).chunk("data", data);
    return riffFile(chunks);
}

struct TUser : IAudioFileBufUser {
    void sampleChanged(TAudioFileBuf&) override {}
};

} // namespace

TEST(Analysis, PureToneGivesMarksOnePeriodApart) {
    const auto sample = floatSample(44100, 11025, tone441);
    const std::unique_ptr<TAudioAnalysis> t = TAudioAnalysis::analyse(*sample);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->step(), 220);
    EXPECT_EQ(t->frames(), 11025 / 220 + 2);
    const std::vector<int32_t> marks = t->marks();
    // 441 apart wherever a whole period follows the mark; in the last period the
    // search sees only the rest of the data and steps on to the end.
    ASSERT_EQ(marks.size(), size_t(26));
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(marks[i], int32_t(441 * (i + 1))) << i;
    EXPECT_GT(marks[24], 10584);
    EXPECT_LT(marks[25], 11025);
    // Entry k holds the mark current when the search passed 220 k: entries 2 and 3
    // belong to the search from 441, 4 and 5 to the one from 882.
    EXPECT_EQ(t->entry(1), 0);
    EXPECT_EQ(t->entry(3), 441);
    EXPECT_EQ(t->entry(4), 882);
    EXPECT_EQ(t->entry(t->frames() - 1), 11025);

    int32_t index = -1;
    EXPECT_EQ(t->markAt(1000, &index), 882);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(t->markAt(-3, &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(t->markAt(20000, &index), 11025);
    EXPECT_EQ(index, t->frames() - 1);
    EXPECT_EQ(t->periodAt(1000, 0), 441);
    EXPECT_EQ(t->periodAt(1000, 441), 441);
    EXPECT_EQ(t->periodAt(1000, 800), 441); // entry 7 (1540..): still the mark 1323
    EXPECT_EQ(t->periodAt(1000, 900), 882); // entry 8: the mark 1764
}

TEST(Analysis, SilenceAndShortSamples) {
    const struct {
        const char* what;
        int32_t frames;
        std::vector<int32_t> table;
    } cases[] = {
        {"silence: one step per mark", 1000, {0, 220, 440, 660, 880, 1000}},
        // A whole number of steps: one spare entry stays 0 after the end.
        {"silence of five whole steps", 1100, {0, 220, 440, 660, 880, 1100, 0}},
        {"shorter than one step", 100, {0, 100}},
        {"one frame", 1, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TAudioAnalysis> t =
            TAudioAnalysis::analyse(*floatSample(44100, c.frames, silence));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(entries(*t), c.table);
        ASSERT_TRUE(t->usable());
        // Beyond the last mark every lookup gives the end, spare entry or not.
        EXPECT_EQ(t->markAt(c.frames), c.frames);
        EXPECT_EQ(t->markAt(c.frames - 1), c.table[size_t((c.frames - 1) / 220)]);
        EXPECT_EQ(t->periodAt(0, 0), c.table[1]);
    }
}

TEST(Analysis, LookupsOnHandMadeTables) {
    // All later entries equal the current mark: no next mark, the period is 5.
    const auto flat = analysisTable(10, {0, 40, 40, 40, 40});
    EXPECT_EQ(flat->markAt(15), 40);
    EXPECT_EQ(flat->periodAt(15, 5), 5);
    EXPECT_EQ(flat->periodAt(0, 3), 40);
    // Tables a file may carry that cannot be looked up.
    EXPECT_FALSE(analysisTable(0, {0, 10})->usable());
    EXPECT_FALSE(analysisTable(10, {0, 30, 20, 40})->usable());
    EXPECT_FALSE(analysisTable(10, {-5, 30})->usable());
    EXPECT_FALSE(analysisTable(10, {7})->usable());
    EXPECT_TRUE(analysisTable(10, {0, 30, 40, 0})->usable());
}

TEST(Analysis, OnlyFloatSamplesAreAnalysed) {
    TAudioBuf ints;
    ints.setFormat(1, 44100, 16, false, false);
    ints.allocate(5000);
    EXPECT_EQ(TAudioAnalysis::analyse(ints), nullptr);
    TAudioBuf empty;
    EXPECT_EQ(TAudioAnalysis::analyse(empty), nullptr);
}

namespace {
struct TProgressLog : IProgress {
    static inline std::vector<TStr> titles;
    static inline std::vector<int> positions;
    static inline int finished = 0;
    void setPos(int pos) override { positions.push_back(pos); }
    void finish() override { ++finished; }
};
IProgress* logProgress(const TStr& title, int low, int high, bool) {
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    TProgressLog::titles.push_back(title);
    return new TProgressLog;
}
} // namespace

TEST(Analysis, ReportsProgressOncePerMark) {
    setProgressFactory(logProgress);
    const std::unique_ptr<TAudioAnalysis> t =
        TAudioAnalysis::analyse(*floatSample(44100, 4410, tone441));
    setProgressFactory(nullptr);
    EXPECT_EQ(TProgressLog::titles, std::vector<TStr>{"Analysing Your Sound.."});
    EXPECT_EQ(TProgressLog::positions.size(), t->marks().size());
    EXPECT_EQ(TProgressLog::positions.front(), 220 * 100 / 4410);
    EXPECT_TRUE(std::is_sorted(TProgressLog::positions.begin(), TProgressLog::positions.end()));
    EXPECT_LE(TProgressLog::positions.back(), 100);
    EXPECT_EQ(TProgressLog::finished, 1);
}

// A player asking for the analysis of a file without one: analysed, the question
// asked, and on Yes the chunk appended; the file then reads back the same table in
// both file kinds, and a table that cannot be used is dropped on reading.
TEST(Analysis, OnDemandWithTheAnalysedFileQuestion) {
    requireSox();
    TScratchDir dir;
    const std::string wav = dir.file("tone.wav");
    writeBytes(wav, toneWav(5000));
    const std::vector<uint8_t> before = readBytes(wav);
    std::vector<int32_t> table;
    {
        TUser user;
        TAudioFileBuf* s = TAudioFileBuf::obtain(TStr(wav.c_str()));
        s->attach(&user);
        s->load();
        TScriptedMessageBox box;
        box.answer(kAnswerYes);
        const TAudioAnalysis* a = s->analysisWanted();
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(box.shown().size(), 1u);
        EXPECT_EQ(box.shown()[0].text, msgAnalysedSaveQuestion.expand());
        table = entries(*a);
        EXPECT_EQ(a->marks().front(), 441);
        // Asked again: the analysis is there, no second question.
        EXPECT_EQ(s->analysisWanted(), a);
        EXPECT_EQ(box.shown().size(), 1u);

        s->saveAs(TStr(dir.file("tone.aif").c_str()), kFileAif);
        s->detach(&user);
    }
    const std::vector<uint8_t> after = readBytes(wav);
    ASSERT_EQ(after.size(), before.size() + 8 + 24 + 4 * table.size());
    EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), after.begin() + 8));
    for (const std::string& path : {wav, dir.file("tone.aif")}) {
        std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(path.c_str())));
        ASSERT_NE(f->analysis(), nullptr) << path;
        EXPECT_EQ(entries(*f->analysis()), table) << path;
        EXPECT_EQ(f->analysis()->step(), 220);
    }

    // A table whose step is 0 would divide by zero in every lookup.
    TBytes anal;
    anal.u32(2).u32(1).u32(0).u32(0).u32(32).u32(1).u32(0).u32(100);
    TBytes chunks;
    chunks.chunk("fmt ", fmtBody(1, 8000, 16)).chunk("data", TBytes().u16(1).u16(2));
    chunks.chunk("Anal", anal);
    const std::string bad = dir.file("bad table.wav");
    writeBytes(bad, riffFile(chunks));
    std::unique_ptr<TAudioFile> f(TAudioFile::openRead(TStr(bad.c_str())));
    EXPECT_EQ(f->analysis(), nullptr);
}

TEST(BatchAnalysis, WalksWavThenAiffAddingWhatIsMissing) {
    requireSox();
    TScratchDir dir;
    std::filesystem::create_directories(dir.file("sub/deeper"));
    writeBytes(dir.file("b.wav"), toneWav(3000));
    writeBytes(dir.file("sub/deeper/a.wav"), toneWav(2000));
    // AIFF files by either extension (".aiff" is sox's own).
    for (const char* aiff : {"sub/c.aif", "sub/d.aiff"})
        ASSERT_EQ(
            runCommand("sox " + shellQuote(dir.file("b.wav")) + " " + shellQuote(dir.file(aiff))),
            0);
    writeBytes(dir.file("sub/broken.wav"), {'R', 'I', 'F', 'F', 1, 2});
    writeBytes(dir.file("notes.txt"), {'x'});

    std::vector<TSoundFileReport> seen;
    const TBatchCounts first = batchAnalyse(TStr(dir.path().c_str()), true,
                                            [&](const TSoundFileReport& r) { seen.push_back(r); });
    EXPECT_EQ(first.investigated, 4);
    EXPECT_EQ(first.analysed, 4);
    EXPECT_EQ(first.failed, 1);
    std::vector<std::string> order;
    for (const TSoundFileReport& r : seen)
        order.push_back(std::filesystem::path(r.path.c_str()).lexically_relative(dir.path()));
    EXPECT_EQ(order, (std::vector<std::string>{"b.wav", "sub/broken.wav", "sub/deeper/a.wav",
                                               "sub/c.aif", "sub/d.aiff"}));
    EXPECT_FALSE(seen[1].readable);
    EXPECT_FALSE(seen[1].error.isEmpty());
    EXPECT_EQ(seen[0].frames, 3000);
    EXPECT_EQ(seen[0].marks, 3000 / 441 + 1); // and one in the last, partial period
    EXPECT_EQ(seen[0].medianSpacing, 441);
    EXPECT_TRUE(seen[0].written);

    // Everything now carries its analysis: nothing left to analyse or write.
    const std::vector<uint8_t> kept = readBytes(dir.file("sub/c.aif"));
    const TBatchCounts second = batchAnalyse(TStr(dir.path().c_str()), true);
    EXPECT_EQ(second.investigated, 4);
    EXPECT_EQ(second.analysed, 0);
    EXPECT_EQ(readBytes(dir.file("sub/c.aif")), kept);
}

TEST(BatchAnalysis, MenuCommandAsksThenCounts) {
    requireSox();
    TScratchDir dir;
    writeBytes(dir.file("one.wav"), toneWav(1500));
    static std::string start;
    start = dir.file("one.wav");
    setFileDialogHandler([](bool save, const TStr& title, int filter, TStr& path) {
        EXPECT_FALSE(save);
        EXPECT_EQ(title, msgBatchStart.expand());
        EXPECT_EQ(filter, kFilterAudio);
        path = TStr(start.c_str());
        return true;
    });
    {
        TScriptedMessageBox no;
        no.answer(kAnswerNo);
        runBatchAnalysis();
        ASSERT_EQ(no.shown().size(), 1u);
        EXPECT_EQ(no.shown()[0].text, msgBatchQuestion.expand());
        EXPECT_EQ(no.shown()[0].buttons, kMsgYesNo);
    }
    TScriptedMessageBox yes;
    yes.answer(kAnswerYes);
    yes.answer(kAnswerOk);
    runBatchAnalysis();
    setFileDialogHandler(nullptr);
    ASSERT_EQ(yes.shown().size(), 2u);
    EXPECT_EQ(yes.shown()[1].text,
              TStr("Batch Analysis done: investigated 1 soundfiles; analysed 1 soundfiles."));
    EXPECT_EQ(yes.shown()[1].buttons, kMsgOk);
}

// Embedded in an ensemble: a table that cannot be looked up is not taken over, and
// a sample read without one is analysed when analysis is wanted.
TEST(Analysis, EmbeddedSamplesCarryOrGetTheirAnalysis) {
    const TStr path("/nowhere/embedded tone.wav");
    TMemInOut out("ens");
    {
        TUser user;
        TAudioFileBuf* s = TAudioFileBuf::obtain(path);
        s->attach(&user);
        TAudioBuf& b = s->buffer();
        b.setFormat(1, 44100, 32, true, false, TAudioFileBuf::kMargin);
        b.allocate(3000);
        for (int32_t n = 0; n < 3000; ++n)
            b.floatData(0)[n] = float(tone441(n));
        s->setAnalysis(analysisTable(0, {0, 3000})); // a step of 0
        TAudioFileBuf::beginSave();
        s->writeToEnsemble(out, true);
        s->detach(&user);
    }
    for (bool wanted : {false, true}) {
        TMemInOut in(out.data(), out.size(), "ens");
        TUser user;
        TAudioFileBuf* s = TAudioFileBuf::readFromEnsemble(in, wanted);
        s->attach(&user);
        EXPECT_EQ(s->state(), TAudioFileBuf::kFromBackup);
        if (wanted) {
            ASSERT_NE(s->analysis(), nullptr);
            EXPECT_EQ(s->analysis()->marks().front(), 441);
        } else {
            EXPECT_EQ(s->analysis(), nullptr);
        }
        s->detach(&user);
    }
}
