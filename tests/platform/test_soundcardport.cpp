// The sound-card port's ticks over fake wave devices, ticked by the test (no timer,
// no clock): block sizes per resolution, the play-ahead silence at start, the choice
// of small and large blocks that holds the queue at its target, the play-ahead
// adjustment while streaming, the averages, and input read record-ahead behind the
// card into the engine's Audio In.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/message.h"
#include "base/settings.h"
#include "base/tempfolder.h"
#include "base/tstr.h"
#include "engine/enginelock.h"
#include "fakewave.h"
#include "mod/modfixture.h"
#include "soundcardrig.h"

namespace {

bool silent(const std::vector<int16_t>& block) {
    return std::all_of(block.begin(), block.end(), [](int16_t v) { return v == 0; });
}

class SoundCardPort : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QUARVEL_CONFIG_DIR", m_folder.path().c_str(), 1);
        TSettings::close();
        TSettings::writeText("MmeOutPort", TStr("card")); // the entry without its prefix
        TSettings::writeText("MmeInPort", TStr("capture"));
    }
    void TearDown() override {
        if (port) port->stop();
        ensemble.reset(); // the structure leaves the engine first
        port.reset();
        TSettings::close();
    }

    // The port over the fakes, streaming (the first ticks are the test's).
    void start(bool withAudioIn = false) {
        TMultiMediaDevices devices;
        devices.lists.inputs = {TStr("None"), TStr("ALSA: capture")};
        devices.lists.outputs = {TStr("None"), TStr("ALSA: card"), TStr("ALSA: other")};
        devices.lists.alsaOutputs = 2;
        devices.waveOut = [this] {
            auto o = std::make_unique<TFakeWaveOut>();
            out = o.get();
            return o;
        };
        devices.waveIn = [this] {
            auto i = std::make_unique<TFakeWaveIn>();
            in = i.get();
            in->recorded = recorded;
            in->busy = busyInputs;
            return i;
        };
        devices.timer = false;
        ensemble = std::make_unique<KEnsemble>();
        port = makeSoundCardPort(*ensemble, std::move(devices));
        if (withAudioIn) addInputToOutput(*ensemble);
        port->start();
        ASSERT_NE(out, nullptr) << "the output was not opened";
    }

    // One tick; the blocks it queued.
    std::vector<std::vector<int16_t>> tick() {
        const size_t before = out->blocks.size();
        port->tick();
        return {out->blocks.begin() + static_cast<long>(before), out->blocks.end()};
    }
    // One tick with `ahead` blocks still queued at the device.
    std::vector<std::vector<int16_t>> tickAhead(uint32_t ahead) {
        out->leaveAhead(port->blocksWritten(), ahead);
        return tick();
    }

    TTempFolder m_folder;
    std::deque<int16_t> recorded; // what the input device will have recorded
    std::set<std::string> busyInputs;
    std::unique_ptr<KEnsemble> ensemble;
    std::unique_ptr<TMultiMedia> port;
    TFakeWaveOut* out = nullptr;
    TFakeWaveIn* in = nullptr;
};

TEST_F(SoundCardPort, BlockSizesAndThePlayAheadSilencePerResolution) {
    const struct {
        int32_t resolution, small, large, target;
    } cases[] = {{5, 216, 224, 80}, {10, 432, 448, 40}, {20, 864, 896, 20}};
    for (const auto& c : cases) {
        TSettings::writeNumber("MmeResolution", c.resolution);
        start();
        EXPECT_EQ(port->resolution(), c.resolution);
        EXPECT_EQ(port->smallBlock(), c.small) << c.resolution << " ms";
        EXPECT_EQ(port->largeBlock(), c.large) << c.resolution << " ms";
        EXPECT_EQ(port->playAheadBlocks(), c.target) << "400 ms at " << c.resolution << " ms";
        EXPECT_EQ(out->opened, std::vector<std::string>{"card"});
        EXPECT_EQ(out->rate, 44100);
        // Before the first tick: the target in silent large blocks, then the device starts.
        ASSERT_EQ(out->blocks.size(), static_cast<size_t>(c.target));
        for (const auto& b : out->blocks) {
            EXPECT_EQ(b.size(), static_cast<size_t>(2 * c.large));
            EXPECT_TRUE(silent(b));
        }
        EXPECT_EQ(out->starts, 1);
        EXPECT_EQ(port->blocksWritten(), static_cast<uint32_t>(c.target));
        TearDown();
        out = nullptr;
        SetUp();
    }
}

TEST_F(SoundCardPort, SmallOrLargeBlocksHoldTheQueueAtItsTarget) {
    start();
    // Blocks still queued at the device when the tick comes, and what the tick queues.
    const struct {
        uint32_t ahead;
        size_t frames;      // 0: the tick does nothing
        size_t silentFirst; // blocks of silence queued before it (a refill)
    } cases[] = {
        {60, 224, 0}, {79, 224, 0},  {80, 224, 0}, // at or below the target: a large block
        {81, 216, 0}, {100, 216, 0},               // above: a small one
        {101, 0, 0},  {150, 0, 0},                 // more than 20 over: the tick waits
        {59, 224, 0}, {0, 224, 0},                 // far under: large blocks catch up
    };
    for (const auto& c : cases) {
        const uint32_t written = port->blocksWritten();
        const auto queued = tickAhead(c.ahead);
        if (c.frames == 0) {
            EXPECT_TRUE(queued.empty()) << c.ahead << " ahead";
            EXPECT_EQ(port->blocksWritten(), written);
        } else {
            ASSERT_EQ(queued.size(), c.silentFirst + 1) << c.ahead << " ahead";
            for (size_t i = 0; i < c.silentFirst; ++i)
                EXPECT_TRUE(silent(queued[i])) << c.ahead << " ahead, refill block " << i;
            EXPECT_EQ(queued.back().size(), 2 * c.frames) << c.ahead << " ahead";
            EXPECT_EQ(port->blocksWritten(), written + c.silentFirst + 1);
            EXPECT_EQ(port->adjustment(), 0);
        }
    }
}

TEST(SoundCardBlocks, ASmallBlockPlaysLessAndALargeOneMoreThanATickAtEveryRate) {
    for (const int32_t rate : {44100, 48000, 96000}) {
        for (const int32_t resolution : {5, 10, 20}) {
            const TCardBlocks b = cardBlockFrames(rate, resolution);
            const double tick = rate * resolution / 1000.0; // frames one tick plays
            const std::string where =
                std::to_string(rate) + " Hz, " + std::to_string(resolution) + " ms";
            EXPECT_LT(b.small, tick) << where;
            EXPECT_GT(b.large, tick) << where << ": the queue could never fill up";
            EXPECT_LE(b.large, TMultiMedia::kMaxBlockFrames) << where;
            EXPECT_EQ(b.small % 4, 0) << where << ": whole conversion cycles";
            EXPECT_EQ(b.large % 4, 0) << where << ": whole conversion cycles";
            // A few per cent either side at most: the queue settles within a few ticks.
            EXPECT_GT(b.small, tick * 0.95) << where;
            EXPECT_LT(b.large, tick * 1.05) << where;
        }
    }
    // At the card's own rate, the sizes every sound card has played with.
    for (const int32_t a : {1, 2, 4}) {
        EXPECT_EQ(cardBlockFrames(44100, 5 * a).small, 216 * a);
        EXPECT_EQ(cardBlockFrames(44100, 5 * a).large, 224 * a);
    }
}

TEST_F(SoundCardPort, PlayAheadAndRecordAheadStayWithinTheirRings) {
    TSettings::writeNumber("MmeOutDelay", 5000);
    TSettings::writeNumber("MmeInDelay", 5000);
    start(true);
    const struct {
        int32_t resolution, playAhead, recordAhead; // ms asked for
    } cases[] = {{5, 3000, 3000}, {10, 3000, 2000}, {20, 6000, 6000}, {5, 200, 100}};
    for (const auto& c : cases) {
        port->setResolution(c.resolution);
        port->setPlayAhead(c.playAhead);
        port->setRecordAhead(c.recordAhead);
        const std::string where = std::to_string(c.resolution) + " ms";
        // A queue at its target plus its slack, and the block being filled, never
        // reuse an output buffer still queued.
        EXPECT_LE(port->playAheadBlocks() + TMultiMedia::kQueueSlack + 2,
                  TMultiMedia::kBuffersPerClass)
            << where;
        EXPECT_LE(port->playAhead(), c.playAhead) << where;
        // The input runs record ahead (and a little) in front of the engine.
        EXPECT_LE((port->recordAhead() / c.resolution + 2) * port->largeBlock(), kWaveInRingFrames)
            << where;
        EXPECT_LE(port->recordAhead(), c.recordAhead) << where;
        while (port->adjustment() > 0)
            tickAhead(static_cast<uint32_t>(port->playAheadBlocks()));
        tickAhead(static_cast<uint32_t>(port->playAheadBlocks()));
    }
    // What was asked for within the limits is kept exactly.
    EXPECT_EQ(port->playAhead(), 200);
    EXPECT_EQ(port->recordAhead(), 100);
}

// The user-interface thread holds the engine lock (a structure compiles) while a
// tick comes: with a queue to play from, the tick waits for it and computes its
// block; with (nearly) nothing queued it gives up after half a tick, queueing silence.
TEST_F(SoundCardPort, ATickWaitsForTheEngineLockWhileTheQueueHoldsEnough) {
    for (int32_t i = 0; i < 224 * 200; ++i) {
        recorded.push_back(1000);
        recorded.push_back(-1000);
    }
    TSettings::writeNumber("MmeInDelay", 5);    // one block of silence in front
    TSettings::writeNumber("MmeOutDelay", 100); // a target of 20 blocks
    start(true);
    ASSERT_NE(in, nullptr);
    tickAhead(20);
    tickAhead(20); // past the record-ahead silence: every block now sounds
    const struct {
        uint32_t ahead;
        bool sounds;
    } cases[] = {{20, true}, {1, false}, {2, false}, {40, true}};
    for (const auto& c : cases) {
        out->leaveAhead(port->blocksWritten(), c.ahead);
        const size_t before = out->blocks.size();
        lockEngine();
        std::thread ticking([this] { port->tick(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // six ticks
        if (c.sounds) {
            EXPECT_EQ(out->blocks.size(), before) << "queued before it had the lock";
            unlockEngine(); // the waiting tick goes on
            ticking.join();
        } else {
            ticking.join(); // it gave up while the lock was held
            unlockEngine();
        }
        ASSERT_EQ(out->blocks.size(), before + 1) << c.ahead << " ahead";
        EXPECT_EQ(!silent(out->blocks.back()), c.sounds) << c.ahead << " blocks ahead";
    }
}

TEST_F(SoundCardPort, LoweringPlayAheadSkipsTicksRaisingItQueuesSilence) {
    start();
    tickAhead(80);
    port->setPlayAhead(200);
    EXPECT_EQ(port->playAhead(), 200);
    EXPECT_EQ(port->playAheadBlocks(), 40);
    EXPECT_EQ(port->adjustment(), 40);
    for (int32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(tickAhead(80).empty()) << "tick " << i << " of the 40 to skip";
    EXPECT_EQ(port->adjustment(), 0);
    EXPECT_EQ(tickAhead(40).size(), 1u);

    port->setPlayAhead(400);
    EXPECT_EQ(port->adjustment(), -40);
    const auto queued = tickAhead(40);
    ASSERT_EQ(queued.size(), 41u) << "40 silent blocks, then the processed one";
    for (size_t i = 0; i < 40; ++i)
        EXPECT_TRUE(silent(queued[i])) << "extra block " << i;
    EXPECT_EQ(port->adjustment(), 0);
    EXPECT_EQ(tickAhead(80).size(), 1u) << "the next tick is an ordinary one";
    // The same ms again changes nothing.
    port->setPlayAhead(400);
    EXPECT_EQ(port->adjustment(), 0);
}

TEST_F(SoundCardPort, AveragesSinceLastAskedInMilliseconds) {
    for (int32_t i = 0; i < 224 * 30; ++i) { // 30 large blocks recorded at start
        recorded.push_back(1);
        recorded.push_back(-1);
    }
    TSettings::writeNumber("MmeInDelay", 20); // 4 blocks of record ahead
    start(true);
    ASSERT_NE(in, nullptr) << "a structure with Audio In opens the input";
    EXPECT_EQ(port->averagePlayAhead(), 0.0f) << "nothing ticked yet";
    tickAhead(80);
    tickAhead(82);
    tickAhead(84);
    EXPECT_FLOAT_EQ(port->averagePlayAhead(), 82 * 5.0f);
    EXPECT_EQ(port->averagePlayAhead(), 0.0f) << "asking resets the sums";
    // Record ahead: the blocks waiting at the input when a tick's block has been read.
    // The record-ahead silence (4 x 224 frames) is not used up yet: nothing is read.
    tickAhead(80);
    EXPECT_FLOAT_EQ(port->averageRecordAhead(), 30 * 5.0f);

    // A new resolution rescales the sums with the counts: the averages stay in ms.
    tickAhead(80);
    tickAhead(80);
    port->setResolution(10);
    EXPECT_EQ(port->playAheadBlocks(), 40);
    EXPECT_EQ(port->recordAhead(), 20);
    EXPECT_FLOAT_EQ(port->averagePlayAhead(), 400.0f);
}

TEST_F(SoundCardPort, InputArrivesRecordAheadBehindTheCardInOrder) {
    constexpr int32_t kFrames = 3000;
    for (int32_t i = 0; i < kFrames; ++i) {
        recorded.push_back(static_cast<int16_t>(i * 7 - 10000));
        recorded.push_back(static_cast<int16_t>(10000 - i * 3));
    }
    TSettings::writeNumber("MmeInDelay", 50); // 10 blocks: 2240 frames of silence first
    start(true);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->opened, std::vector<std::string>{"capture"});
    const size_t playAhead = out->blocks.size();
    std::vector<int16_t> played;
    while (played.size() < 2 * (2240 + kFrames + 224))
        for (const auto& b : tickAhead(80))
            played.insert(played.end(), b.begin(), b.end());
    EXPECT_EQ(playAhead, 80u);
    for (size_t f = 0; f < 2240; ++f)
        ASSERT_EQ(played[2 * f], 0) << "record-ahead frame " << f << " is not silent";
    for (int32_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(played[2 * (2240 + i)], static_cast<int16_t>(i * 7 - 10000)) << "frame " << i;
        ASSERT_EQ(played[2 * (2240 + i) + 1], static_cast<int16_t>(10000 - i * 3)) << "frame " << i;
    }
    EXPECT_EQ(played[2 * (2240 + kFrames)], 0) << "nothing more was recorded";
}

// The same at an engine rate of 88200 Hz (two engine samples per card frame), with
// the queue now below, now above its target so that small and large blocks mix and
// the record-ahead silence ends inside a block: the input goes in through the
// factor's conversion and comes out through the output's, which together give each
// frame the mean of it and the frame before.
TEST_F(SoundCardPort, InputArrivesRecordAheadBehindAtOtherRatesAndMixedBlocks) {
    constexpr int32_t kFrames = 3000;
    std::vector<int16_t> left, right;
    for (int32_t i = 0; i < kFrames; ++i) {
        left.push_back(static_cast<int16_t>(i * 7 - 10000));
        right.push_back(static_cast<int16_t>(10000 - i * 3));
        recorded.push_back(left.back());
        recorded.push_back(right.back());
    }
    TSettings::writeNumber("MmeInDelay", 50); // 10 large blocks: 2240 frames of silence
    start(true);
    ASSERT_NE(in, nullptr);
    gSampleRateFactor.set(2.0f);
    std::vector<int16_t> played;
    std::vector<size_t> sizes;
    for (int n = 0; played.size() < 2 * (2240 + kFrames + 224); ++n)
        for (const auto& b : tickAhead(n % 3 == 0 ? 81 : 80)) {
            played.insert(played.end(), b.begin(), b.end());
            sizes.push_back(b.size() / 2);
        }
    ASSERT_NE(std::count(sizes.begin(), sizes.end(), size_t(216)), 0) << "small blocks too";
    size_t edge = 0;
    bool silenceEndsInABlock = true;
    for (size_t z : sizes) {
        edge += z;
        if (edge == 2240) silenceEndsInABlock = false;
    }
    EXPECT_TRUE(silenceEndsInABlock);
    for (size_t f = 0; f < 2240; ++f)
        ASSERT_EQ(played[2 * f], 0) << "record-ahead frame " << f << " is not silent";
    const auto mean = [](const std::vector<int16_t>& v, int32_t i) {
        return static_cast<int16_t>((i > 0 ? v[size_t(i - 1)] + v[size_t(i)] : v[0]) / 2);
    };
    for (int32_t i = 0; i < kFrames; ++i) {
        ASSERT_NEAR(played[2 * (2240 + i)], mean(left, i), 1) << "frame " << i;
        ASSERT_NEAR(played[2 * (2240 + i) + 1], mean(right, i), 1) << "frame " << i;
    }
    gSampleRateFactor.set(1.0f);
}

TEST_F(SoundCardPort, AStructureWithoutAudioInNeverOpensTheInput) {
    start(false);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(port->selectedInput(), 1);
    EXPECT_EQ(port->inputChannelCount(), 2);
}

TEST_F(SoundCardPort, ADeviceInUseFallsBackToThePreviousSelection) {
    start(true);
    MessageCapture shown;
    out->busy.insert("other");
    EXPECT_FALSE(port->selectOutput(2));
    EXPECT_EQ(shown.shown,
              std::vector<std::string>{"Audio outport is in use by another application."});
    EXPECT_EQ(port->selectedOutput(), 1);
    EXPECT_EQ(out->opened.back(), "card") << "the previous device is open again";

    // The stored selection itself busy: both go to "None" without a message.
    shown.shown.clear();
    out->busy.insert("card");
    port->suspend();
    port->resume();
    EXPECT_TRUE(shown.shown.empty());
    EXPECT_EQ(port->selectedOutput(), 0);
    EXPECT_EQ(port->selectedInput(), 0);
    EXPECT_EQ(port->outputChannelCount(), 0);
    const size_t queued = out->blocks.size();
    port->tick(); // "None": nothing is queued anywhere
    EXPECT_EQ(out->blocks.size(), queued);
}

TEST_F(SoundCardPort, AnInputInUseIsNamedAndTheOutputKept) {
    busyInputs.insert("capture");
    TSettings::writeText("MmeInPort", TStr("None"));
    start(true);
    MessageCapture shown;
    EXPECT_FALSE(port->selectInput(1));
    EXPECT_EQ(shown.shown,
              std::vector<std::string>{"Audio inport is in use by another application."});
    EXPECT_EQ(port->selectedInput(), 0);
    EXPECT_EQ(port->selectedOutput(), 1);
}

} // namespace
