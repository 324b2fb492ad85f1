// Tapedecks: 16-bit recording with the input clamped, playback, looping, the end of
// the buffer, input monitoring, and the stereo deck's interleaved frames.
#include <cmath>
#include <vector>

#include "mod/noderecording.h"
#include "samplerig.h"

namespace {

class Tapedecks : public SampleRig {
  protected:
    // Feeds each value for one sample while recording, then ends the recording.
    // The input stays fed from recordIn afterwards.
    void record(KSModul* deck, const std::vector<float>& values) {
        float& in = recordIn;
        in = 0.0f;
        feed(deck, deck->type == 80 ? "In" : "In L", &in);
        send(deck, "R", 1.0f);
        for (float v : values) {
            in = v;
            run(1);
        }
        send(deck, "R", 0.0f);
    }
    static TRecordBuffer& buffer(KSModul* deck) { return deck->recording()->buffer; }
    static const int16_t* frames(KSModul* deck) {
        return static_cast<const int16_t*>(buffer(deck).buffer().data());
    }
    float recordIn = 0.0f;
};

// Stored value: trunc(x x 32768) of x clamped to -1 .. 32767/32768; played back as
// stored / 32768.
TEST_F(Tapedecks, RecordsClampedSixteenBitValuesAndPlaysThemBack) {
    KSModul* deck = add(0, 80);
    const struct {
        float in;
        int stored;
    } cases[] = {{0.5f, 16384},   {1.5f, 32767},   {0.99999f, 32767},
                 {-2.0f, -32768}, {-0.25f, -8192}, {0.0001f, 3},
                 {-0.0001f, -3},  {NAN, -32768},   {0.999969482421875f, 32767}};
    std::vector<float> in;
    for (const auto& c : cases)
        in.push_back(c.in);
    record(deck, in);
    ASSERT_EQ(buffer(deck).recordedFrames(), int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(frames(deck)[i], cases[i].stored) << "frame " << i;

    float monitor = 0.125f;
    feed(deck, "In", &monitor);
    send(deck, "P", 1.0f);
    for (const auto& c : cases) {
        run(1);
        EXPECT_EQ(out(deck, "Out"), c.stored / 32768.0f);
    }
    run(1); // the end of the recording: playback stops, the input passes
    EXPECT_EQ(out(deck, "Out"), 0.125f);
}

TEST_F(Tapedecks, LoopingRestartsAtTheBufferStart) {
    KSModul* deck = add(0, 80);
    record(deck, {0.25f, 0.5f, 0.75f});
    send(deck, "Lp", 1.0f);
    send(deck, "P", 1.0f);
    std::vector<float> got;
    for (int n = 0; n < 7; ++n) {
        run(1);
        got.push_back(out(deck, "Out"));
    }
    EXPECT_EQ(got, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.25f, 0.5f, 0.75f, 0.25f}));
    send(deck, "P", 0.0f);
    recordIn = -0.125f;
    run(1);
    EXPECT_EQ(out(deck, "Out"), -0.125f); // the input again
}

TEST_F(Tapedecks, PlayWithoutARecordingOnlyMonitorsTheInput) {
    KSModul* deck = add(0, 80);
    float in = -0.5f;
    feed(deck, "In", &in);
    send(deck, "P", 1.0f);
    run(3);
    EXPECT_EQ(out(deck, "Out"), -0.5f);
}

// A full buffer fixes the recorded length at its end and stops the recording.
TEST_F(Tapedecks, RecordingStopsAtTheBufferEnd) {
    KSModul* deck = add(0, 80);
    buffer(deck).setLength(1); // 44 frames at 44100 Hz
    ASSERT_EQ(buffer(deck).buffer().frames(), 44);
    record(deck, std::vector<float>(100, 0.5f));
    EXPECT_EQ(buffer(deck).recordedFrames(), 44);
    EXPECT_EQ(frames(deck)[43], 16384);
}

// Initial values do not start anything.
TEST_F(Tapedecks, InitialValuesLeaveTheDeckStopped) {
    KSModul* deck = add(0, 80);
    record(deck, {0.5f});
    float in = 0.25f;
    feed(deck, "In", &in);
    engine.sendInitialValues(*deck);
    run(1);
    EXPECT_EQ(out(deck, "Out"), 0.25f);
    EXPECT_EQ(buffer(deck).recordedFrames(), 1);
}

TEST_F(Tapedecks, StereoDeckInterleavesItsChannels) {
    KSModul* deck = add(0, 81);
    float left = 0.0f, right = 0.0f;
    feed(deck, "In L", &left);
    feed(deck, "In R", &right);
    send(deck, "R", 1.0f);
    for (int n = 0; n < 4; ++n) {
        left = 0.125f * n;
        right = -0.125f * n;
        run(1);
    }
    send(deck, "R", 0.0f);
    ASSERT_EQ(buffer(deck).recordedFrames(), 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(frames(deck)[2 * n], 4096 * n);
        EXPECT_EQ(frames(deck)[2 * n + 1], -4096 * n);
    }
    send(deck, "P", 1.0f);
    run(3);
    EXPECT_EQ(out(deck, "L"), 0.25f);
    EXPECT_EQ(out(deck, "R"), -0.25f);
}

} // namespace
