// The stereo card output conversion at factor one, driven directly through the Audio
// Out routine with a hand-built record: every 16-bit value, the last frame and the
// meters match the sample-by-sample formula, whatever the block length, the stage's
// fill and the room left in the output block.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sampleconv.h"
#include "engine/lists.h"

namespace {

// Input values (full scale 1.0) that reach every branch of the conversion: inside the
// range, the edges, beyond them, signed zero and NaN.
const float kValues[] = {0.0f,      -0.0f,   0.5f,     -0.5f,
                         0.99997f,  -1.0f,   1.0f,     1.5f,
                         -1.5f,     1.0e-6f, -1.0e-6f, 0.123456f,
                         -0.76543f, 1.0e30f, -1e30f,   std::numeric_limits<float>::quiet_NaN()};
constexpr int32_t kValueCount = sizeof kValues / sizeof kValues[0];

int16_t expectedValue(float x, float level) {
    float v = x * 32768.0f * level;
    v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
    if (std::isnan(v)) return 0;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

struct TCase {
    int32_t samples; // engine samples computed
    int32_t room;    // frames the output block holds
    float level;
};

TEST(StereoOutput, EveryFrameMeterAndLastValueAsSampleBySample) {
    const TCase cases[] = {{1, 1, 1.0f},     {63, 63, 1.0f},   {64, 64, 0.7f}, {65, 65, 1.0f},
                           {130, 130, 2.0f}, {131, 100, 1.0f}, {64, 0, 1.0f},  {200, 65, 0.25f}};
    const KAudioList saved = gAudioList;
    for (const TCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.samples << " samples, room " << k.room);
        float left = 0.0f, right = 0.0f;
        float* inputs[2] = {&left, &right};
        TWord state[7] = {};
        state[kAudioOutLevelWord].f = k.level;
        KModRun run{};
        run.voiceCount = run.voiceStride = 1;
        run.inputCount = 2;
        run.stateCount = 7;
        run.state = state;
        run.inputs = inputs;
        gAudioList.count = 1;
        gAudioList.run[0] = &run;
        gAudioList.routine[0] = cardOutRoutine(factorIndex(1.0f));
        gConsts.currentEntry = 0;
        clearLastOutput();
        takeOutputPeak(0);
        takeOutputPeak(1);
        gPortStream.outMin[0] = gPortStream.outMin[1] = 0.0f;
        gPortStream.outMax[0] = gPortStream.outMax[1] = 0.0f;

        // Guard values after the block show that nothing is written past it.
        std::vector<int16_t> out(2 * k.room + 4, 777);
        setStreamBlock(nullptr, 0, out.data(), k.room);
        std::vector<int16_t> expected(2 * k.room + 4, 777);
        float lo[2] = {0, 0}, hi[2] = {0, 0};
        int16_t last[2] = {0, 0};
        for (int32_t n = 0; n < k.samples; ++n) {
            left = kValues[n % kValueCount];
            right = kValues[(n * 7 + 3) % kValueCount];
            gAudioList.routine[0]();
            const float xs[2] = {left, right};
            for (int c = 0; c < 2; ++c) {
                const int16_t v = expectedValue(xs[c], k.level);
                float clipped = xs[c] * 32768.0f * k.level;
                clipped =
                    clipped > 32767.0f ? 32767.0f : (clipped < -32768.0f ? -32768.0f : clipped);
                if (clipped < lo[c]) lo[c] = clipped;
                if (clipped > hi[c]) hi[c] = clipped;
                if (n < k.room) expected[2 * n + c] = last[c] = v;
            }
        }
        finishStreamBlock();
        EXPECT_EQ(out, expected);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(lastOutputValue(c), last[c]) << "channel " << c;
            EXPECT_EQ(gPortStream.outMin[c].load(), lo[c]) << "channel " << c;
            EXPECT_EQ(gPortStream.outMax[c].load(), hi[c]) << "channel " << c;
        }
        EXPECT_EQ(gPortStream.outWrite, out.data() + 2 * std::min(k.samples, k.room));
    }
    gAudioList = saved;
    setStreamBlock(nullptr, 0, nullptr, 0);
}

} // namespace
