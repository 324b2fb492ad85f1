// The offline port renders through the card conversion at every sample-rate factor.
// Expected frames are computed here in double precision from the conversion
// formulas; the port computes in float, so a frame may differ by one step where the
// value lands next to an integer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../base/tempfolder.h"

#include "audio/offline.h"
#include "audio/sampleconv.h"
#include "base/filename.h"
#include "base/msgscript.h"
#include "base/shared.h"
#include "engine/enginelock.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "modules/maths.h"
#include "samples/analysis.h"
#include "samples/audiofile.h"
#include "samples/audiofilebuf.h"
#include "samples/filemap.h"

namespace {

// The test signal: overdriven at times, so clipping is exercised.
double signal(long n) {
    return 1.3 * std::sin(n * 0.05) * std::cos(n * 0.0031);
}

long gSample = 0;

// Stands in for an oscillator: writes the test signal to its output word 2.
void testSource() {
    KModRun& r = *currentRun();
    r.out(0, 2) = static_cast<float>(signal(gSample++));
}

// The Audio Out "Lvl" input: dB to linear gain in word 0.
void levelEvent(KModRun* t, int32_t v, float db) {
    t->out(v, 0) = levelToAmp(db);
}

// The Sine (0.140) stands in as the source, and event routine 43 sets the level.
const KRoutineBinding kBindings[] = {{.group = 0, .type = 140, .audio = testSource}};
const KEventBinding kEvents[] = {{43, levelEvent}};
const KRoutineFamily kFamily = {"offline tests", kBindings, 1, kEvents, 1};

double clip(double v) {
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}
int16_t frame(double v) {
    return static_cast<int16_t>(std::trunc(v));
}

// Left-channel frames for `samples` engine samples of the signal at factor index fi.
std::vector<int16_t> expectedFrames(int fi, long samples) {
    std::vector<int16_t> f;
    double p = 0, x0 = 0, x1 = 0;
    for (long n = 0; n < samples; ++n) {
        const double x = signal(n);
        const double c = clip(x * 32768);
        const int phase = static_cast<int>(n % kSamplesPerCycle[fi]);
        switch (fi) {
        case 0: // 1/2
            f.push_back(frame((p + c) / 2));
            f.push_back(frame(c));
            p = c;
            break;
        case 1: // 3/4
            if (phase == 0) {
                f.push_back(frame(0.618042 * p + 0.381958 * c));
                x0 = c;
            } else if (phase == 1) {
                f.push_back(frame(0.048625 * p + 0.778138 * x0 + 0.173237 * c));
                x1 = c;
            } else {
                f.push_back(frame(0.173237 * x0 + 0.778138 * x1 + 0.048625 * c));
                f.push_back(frame(0.381958 * x1 + 0.618042 * c));
                p = c;
            }
            break;
        case 2: // 1
            f.push_back(frame(c));
            break;
        case 3: // 3/2
            if (phase == 0)
                x0 = x;
            else if (phase == 1)
                x1 = x;
            else {
                f.push_back(frame(clip(16384 * (p + x0))));
                f.push_back(frame(clip(21846.4256 * (0.25 * (x0 + x) + x1))));
                p = x;
            }
            break;
        case 4: // 2
            if (phase == 0)
                x0 = x;
            else {
                f.push_back(frame(clip(16384 * ((p + x) / 2 + x0))));
                p = x;
            }
            break;
        case 5: // 3
            if (phase == 0)
                x0 = x;
            else if (phase == 1)
                x1 = x;
            else {
                f.push_back(frame(clip(10921.5744 * ((p + x) / 2 + x0 + x1))));
                p = x;
            }
            break;
        }
    }
    return f;
}

// One ensemble with a source wired to the left channel of the Audio Out, rendered
// by an offline port at one factor.
class OfflineRender {
  public:
    OfflineRender(float factor, bool withOutput = true) {
        ens = std::make_unique<KEnsemble>();
        gSampleRateFactor.set(factor);
        port = std::make_unique<TOfflineAudio>(ens.get());
        ens->setEngine(port.get());
        ens->setAudioPort(port.get());
        KSModul* src = ens->top()->createChild(0, 140);
        if (withOutput) {
            KSModul* out = ens->top()->createChild(0, 114);
            EXPECT_TRUE(out->in(2)->connect(*src->out(0)));
        } else {
            KChangeBracket b(ens.get());
            src->flags |= kModForcedSink;
        }
        port->start();
        gSample = 0;
    }
    ~OfflineRender() {
        port->stop();
        ens.reset(); // leaves the engine before the port goes
        port.reset();
    }
    // First in, last out: the stand-ins are bound while the ensemble lives.
    KAddedRoutineFamily standIns{&kFamily};
    std::unique_ptr<KEnsemble> ens;
    std::unique_ptr<TOfflineAudio> port;
};

TEST(OfflinePort, ConvertsLikeTheCardAtEveryFactor) {
    for (int fi = 0; fi < kFactorCount; ++fi) {
        OfflineRender r(kFactors[fi]);
        EXPECT_EQ(gConsts.sampleRate, 44100.0f * kFactors[fi]);
        const int32_t frames = 1000; // a multiple of every cycle's frame count
        std::vector<int16_t> out(2 * frames + 2, 12345);
        // Two calls of odd sizes: the conversion cycle carries across blocks.
        const int32_t first = r.port->render(out.data(), 300);
        const int32_t second = r.port->render(out.data() + 2 * first, frames - first);
        ASSERT_EQ(first + second, frames) << kFactors[fi];
        EXPECT_EQ(out[2 * frames], 12345) << "nothing written past the request";

        const long samples = frames / kFramesPerCycle[fi] * kSamplesPerCycle[fi];
        EXPECT_EQ(gSample, samples) << kFactors[fi];
        const std::vector<int16_t> expected = expectedFrames(fi, samples);
        ASSERT_EQ(static_cast<int32_t>(expected.size()), frames) << kFactors[fi];
        int worst = 0;
        for (int32_t i = 0; i < frames; ++i) {
            worst = std::max(worst, std::abs(out[2 * i] - expected[i]));
            ASSERT_EQ(out[2 * i + 1], 0) << "right channel unwired, frame " << i;
        }
        EXPECT_LE(worst, 1) << "factor " << kFactors[fi];
        EXPECT_NEAR(r.port->levelOutLeft(), 1.0f, 1e-3) << "the overdriven signal clips";
        EXPECT_EQ(r.port->levelOutLeft(), 0.0f);
        EXPECT_EQ(r.port->levelOutRight(), 0.0f);
    }
}

// Offline blocks take as long as they take: with a usage limit of 0 % every block is
// "too slow", yet after far more than the 100000 samples of a measuring window the
// output is still the signal, never silence.
TEST(OfflinePort, NeverSilencesForOverload) {
    OfflineRender r(1.0f);
    r.port->setMaxUsage(0);
    const int32_t frames = 250000;
    std::vector<int16_t> out(2 * frames);
    for (int32_t done = 0; done < frames;)
        done += r.port->render(out.data() + 2 * done, std::min(frames - done, 4410));
    const std::vector<int16_t> expected = expectedFrames(2, frames);
    int worst = 0;
    for (int32_t i = frames - 44100; i < frames; ++i)
        worst = std::max(worst, std::abs(out[2 * i] - expected[static_cast<size_t>(i)]));
    EXPECT_LE(worst, 1);
    EXPECT_TRUE(r.port->running());
}

TEST(OfflinePort, RoundsRequestsDownToWholeCycles) {
    OfflineRender r(0.75f);
    std::vector<int16_t> out(2 * 10);
    EXPECT_EQ(r.port->render(out.data(), 7), 4);
    EXPECT_EQ(r.port->render(out.data(), 3), 0);
}

TEST(OfflinePort, WithoutAnAudioOutTheBlockIsSilent) {
    OfflineRender r(1.0f, false);
    std::vector<int16_t> out(2 * 500, 777);
    EXPECT_EQ(r.port->render(out.data(), 500), 500);
    EXPECT_GT(gSample, 0) << "the structure still runs";
    for (int16_t v : out)
        ASSERT_EQ(v, 0);
}

TEST(OfflinePort, StoppedOrSuspendedRendersNothing) {
    OfflineRender r(1.0f);
    std::vector<int16_t> out(2 * 100);
    r.port->suspend();
    EXPECT_EQ(r.port->render(out.data(), 100), 0);
    r.port->resume();
    EXPECT_EQ(r.port->render(out.data(), 100), 100);
}

TEST(OfflinePort, FactorChangeReinstallsTheConversion) {
    OfflineRender r(1.0f);
    gSampleRateFactor.set(2.0f); // the port's slot follows
    EXPECT_EQ(gConsts.sampleRate, 88200.0f);
    std::vector<int16_t> out(2 * 100);
    gSample = 0;
    EXPECT_EQ(r.port->render(out.data(), 100), 100);
    EXPECT_EQ(gSample, 200) << "two engine samples per card frame";
}

// A factor change takes the Audio Out out of the engine while the device reopens and
// compiles it again for the new rate; below factor 1 its history starts from the last
// value the card got. Sample players take the new engine rate.
TEST(OfflinePort, FactorChangeRecompilesTheAudioOutAndRetunesTheSamplePlayers) {
    TTempFolder tmp;
    const std::string wav = tmp.file("one.wav");
    {
        std::unique_ptr<TAudioFile> f(
            TAudioFile::createWrite(TStr(wav.c_str()), kFileWav, 1, 44100));
        f->writeBlock(100);
        f->finish();
    }
    OfflineRender r(1.0f);
    KSModul* out = nullptr;
    for (int32_t i = 0; i < r.ens->top()->childCount(); ++i)
        if (r.ens->top()->child(i)->isAudioOut()) out = r.ens->top()->child(i);
    ASSERT_NE(out, nullptr);
    r.ens->audioOut = out;
    KSModul* sampler = r.ens->top()->createChild(0, 130);
    TAudioFileMapEntry* entry = sampler->sampleMap()->map.addSample(TStr(wav.c_str()));
    const double pitchAtOne = entry->pitchFactor();

    std::vector<int16_t> frames(2 * 300);
    ASSERT_EQ(r.port->render(frames.data(), 300), 300);
    const int16_t last = frames[2 * 299];
    ASSERT_NE(last, 0);
    gSampleRateFactor.set(0.5f);
    EXPECT_FALSE(out->isMuted());
    ASSERT_NE(out->run, nullptr);
    for (int32_t w = 1; w <= 3; ++w)
        EXPECT_EQ(out->run->out(0, w), float(last)) << "history word " << w;
    EXPECT_DOUBLE_EQ(entry->pitchFactor(), 2.0 * pitchAtOne);

    // An Audio Out the user muted stays muted.
    out->setMuted(true);
    gSampleRateFactor.set(1.0f);
    EXPECT_TRUE(out->isMuted());
    EXPECT_EQ(out->run, nullptr);
}

// A factor change builds the analyses that players want and lack before its change
// bracket takes the engine lock: an analysis takes a while and may ask a question.
bool gAnalysedUnderLock = false;
int gAnalyses = 0;
std::unique_ptr<TAudioAnalysis> lockWatchingAnalyser(const TAudioBuf& sample) {
    ++gAnalyses;
    gAnalysedUnderLock = gAnalysedUnderLock || engineLockedHere();
    return TAudioAnalysis::analyse(sample);
}

TEST(OfflinePort, FactorChangeBuildsMissingAnalysesBeforeTheLock) {
    TTempFolder tmp;
    const std::string wav = tmp.file("tone.wav");
    {
        std::unique_ptr<TAudioFile> f(
            TAudioFile::createWrite(TStr(wav.c_str()), kFileWav, 1, 44100));
        for (int32_t i = 0; i < 1000; ++i)
            f->setBlockValue(i, 0, 0.5f * static_cast<float>(std::sin(i * 0.07)));
        f->writeBlock(1000);
        f->finish();
    }
    TScriptedMessageBox box;
    box.answer(kAnswerNo); // the analysed-file question
    OfflineRender r(1.0f);
    KSModul* resynth = r.ens->top()->createChild(0, 173);
    TAudioFileMapEntry* entry = resynth->sampleMap()->map.addSample(TStr(wav.c_str()));
    ASSERT_EQ(entry->sample().analysis(), nullptr);
    entry->values.informed = 1;
    TAudioFileBuf::setAnalyser(lockWatchingAnalyser);
    gAnalyses = 0;
    gAnalysedUnderLock = false;
    gSampleRateFactor.set(0.5f);
    TAudioFileBuf::setAnalyser(nullptr);
    EXPECT_EQ(gAnalyses, 1);
    EXPECT_FALSE(gAnalysedUnderLock);
    EXPECT_NE(entry->sample().analysis(), nullptr);
}

} // namespace
