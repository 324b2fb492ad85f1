// The card input conversion at every sample-rate factor, driven directly through
// the Audio In routines with a hand-built record. Expected values come from the
// conversion formulas in double precision.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sampleconv.h"
#include "engine/enginelock.h"
#include "engine/lists.h"

namespace {

// Card frames: left a ramp, right its negation.
std::vector<int16_t> cardFrames(int n) {
    std::vector<int16_t> f;
    for (int i = 0; i < n; ++i) {
        // The left ramp stays in -30000..29999 and the right is its negation. For example, i=0
        // gives -30000 and 30000, and i=1 gives -29023 and 29023.
        const int16_t v = static_cast<int16_t>(((i * 977) % 60000) - 30000);
        f.push_back(v);
        f.push_back(static_cast<int16_t>(-v));
    }
    return f;
}

// Reference model for the left channel of each factor. It consumes frames in the same order as the
// routine and keeps its filter history in prev, kept, a, b and cur, all starting at zero.
std::vector<double> expectedLeft(int fi, const std::vector<int16_t>& in, int samples) {
    std::vector<double> out;
    size_t next = 0;
    // Takes the next frame's left sample scaled by 1/32768, and gives 0.0 once every frame is
    // used, matching the silence the routine reads past the block.
    auto read = [&] { return next < in.size() / 2 ? in[2 * next++] / 32768.0 : 0.0; };
    double prev = 0, kept = 0, a = 0, b = 0, cur = 0;
    for (int n = 0; n < samples; ++n) {
        // The position within the factor's cycle picks the formula and decides whether a frame is
        // read.
        const int phase = n % kSamplesPerCycle[fi];
        double y = 0;
        switch (fi) {
        case 0: {
            // Two frames are taken per sample and smoothed 1/4, 1/2, 1/4 with the previous pair's
            // second frame.
            const double first = read(), second = read();
            y = 0.25 * prev + 0.5 * first + 0.25 * second;
            prev = second;
            break;
        }
        case 1: {
            const double x = read();
            if (phase == 0)
                y = (x + kept) / 2, kept = x;
            else if (phase == 1)
                y = 0.25 * kept + 0.75 * x;
            else {
                // Every phase past 1 reads a second frame and keeps it for the next cycle's phase
                // 0.
                const double nx = read();
                y = 0.75 * x + 0.25 * nx;
                kept = nx;
            }
            break;
        }
        case 2:
            y = read();
            break;
        case 3:
            if (phase == 0) {
                const double x = read();
                y = (x + b) / 2;
                a = x;
            } else if (phase == 1) {
                const double x = read();
                y = 0.75 * a + 0.25 * x;
                b = x;
            } else {
                // Phases past 1 read nothing and interpolate between the two frames already held.
                y = 0.25 * a + 0.75 * b;
            }
            break;
        case 4:
            if (phase == 0) {
                const double x = read();
                y = (x + prev) / 2;
                prev = x;
            } else {
                // Holds the last frame on every phase except 0.
                y = prev;
            }
            break;
        case 5:
            if (phase == 0) {
                cur = read();
                y = 0.667 * prev + 0.333 * cur;
            } else if (phase == 1) {
                y = 0.333 * prev + 0.667 * cur;
            } else {
                y = cur;
                prev = cur;
            }
            break;
        }
        out.push_back(y);
    }
    return out;
}

TEST(CardInput, ConvertsAtEveryFactor) {
    TEngineLock lock; // the lists and the stream are the engine's
    const KAudioList saved = gAudioList;
    for (int fi = 0; fi < kFactorCount; ++fi) {
        // State is zeroed for each factor so the routine's history starts at zero like the
        // reference's.
        TWord state[6] = {};
        KModRun run{};
        run.voiceCount = run.voiceStride = 1;
        run.stateCount = 6;
        run.state = state;
        gAudioList.count = 1;
        gAudioList.run[0] = &run;
        gAudioList.routine[0] = cardInRoutine(fi);
        gConsts.currentEntry = 0;

        const int samples = 60;
        // Whole cycles only; for example, 3 samples and 4 frames per cycle give 60/3*4 = 80
        // frames.
        const int frames = samples / kSamplesPerCycle[fi] * kFramesPerCycle[fi];
        const std::vector<int16_t> in = cardFrames(frames);
        setStreamBlock(in.data(), frames, nullptr, 0);
        // Starts at phase 0, as the reference assumes.
        resetStreamPhases();
        const std::vector<double> expected = expectedLeft(fi, in, samples);
        for (int n = 0; n < samples; ++n) {
            gAudioList.routine[0]();
            ASSERT_NEAR(run.out(0, 0), expected[n], 1e-5)
                << "factor " << kFactors[fi] << " sample " << n;
            ASSERT_NEAR(run.out(0, 1), -expected[n], 1e-4) << "right is the negated left";
        }
        EXPECT_EQ(gPortStream.inRead, gPortStream.inEnd) << "every frame consumed";
        // Past the end of the block the input reads silence.
        for (int n = 0; n < 3 * kSamplesPerCycle[fi]; ++n)
            gAudioList.routine[0]();
        // Three cycles of silence drain every formula's history to zero.
        EXPECT_NEAR(run.out(0, 0), 0.0f, 1e-6) << kFactors[fi];
        // 30000 is the largest magnitude the ramp produces.
        EXPECT_NEAR(takeInputPeak(0), 30000 / 32768.0 * 1.0204081, 1e-3);
    }
    // Restores the shared list for later tests.
    gAudioList = saved;
}

} // namespace
