// Step sequencers and the Demux: modules compiled through the structure model, audio
// inputs fed from test-owned values, one sample at a time, every send logged by taps.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"
#include "mod/instr.h"
#include "test_eventlogic_tap.h"

namespace {

constexpr float kNegZero = -0.0f;
const float kDenormal = std::numeric_limits<float>::denorm_min();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// --- Sequencer ---------------------------------------------------------------------

class Sequencers : public ModuleRig {
  protected:
    struct Taps {
        int32_t out, gate, step;
    };

    // A sequencer of `steps` steps whose "C", "Rst", "GA" and step inputs read the
    // members below; step k holds 10 k + 0.5 unless a test changes it.
    KSModul* sequencer(int32_t type, int32_t steps) {
        KSModul* m = add(0, type);
        if (!m || !m->run) return m;
        feed(m, "C", &clock);
        feed(m, "Rst", &reset);
        feed(m, "GA", &gateLevel);
        for (int32_t k = 0; k < steps; ++k) {
            stepValue[k] = 10.0f * static_cast<float>(k + 1) + 0.5f;
            const std::string label = "S" + std::to_string(k + 1);
            feed(m, label.c_str(), &stepValue[k]);
        }
        taps = {log.attach(m, outputNumber(m, "Out")), log.attach(m, outputNumber(m, "G")),
                log.attach(m, outputNumber(m, "Stp"))};
        return m;
    }
    // One sample with the clock at `c`.
    void clockAt(float c) {
        clock = c;
        run(1);
    }
    // A rising and a falling clock edge, one sample each.
    void pulse() {
        clockAt(1.0f);
        clockAt(0.0f);
    }

    float clock = 0.0f;
    float reset = 0.0f;
    float gateLevel = 0.8f;
    float stepValue[16] = {};
    Taps taps{};
    TEventLog log;
};

struct SizeCase {
    int32_t type;
    int32_t steps;
};

// Clocked S + 2 times without reset, a sequencer plays 1 .. S and wraps to 1 2 (the
// compile leaves the pointer at 0, which the first edge turns into step 1). "G" opens
// with "GA" at every rise and closes with 0 at every fall.
TEST_F(Sequencers, StepsPlayInOrderAndWrapAfterTheLast) {
    const SizeCase sizes[] = {{26, 6}, {27, 8}, {28, 12}, {29, 16}};
    for (const SizeCase& c : sizes) {
        KSModul* m = sequencer(c.type, c.steps);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->run, nullptr);
        log.clear();
        for (int32_t i = 0; i < c.steps + 2; ++i)
            pulse();
        std::vector<float> steps, outs, gates;
        for (int32_t i = 0; i < c.steps + 2; ++i) {
            const int32_t k = i % c.steps; // 0-based step
            steps.push_back(static_cast<float>(k + 1));
            outs.push_back(10.0f * static_cast<float>(k + 1) + 0.5f);
            gates.push_back(0.8f);
            gates.push_back(0.0f);
        }
        EXPECT_EQ(log.values(taps.step), steps) << c.steps << " steps";
        EXPECT_EQ(log.values(taps.out), outs) << c.steps << " steps";
        EXPECT_EQ(log.values(taps.gate), gates) << c.steps << " steps";
        EXPECT_EQ(out(m, "Stp"), 2.0f);
        EXPECT_EQ(out(m, "G"), 0.0f);
        // The next size gets the shared clock to itself.
        ens.top()->deleteChild(m);
    }
}

// One rising edge sends "Out", then "G", then "Stp".
TEST_F(Sequencers, EdgeSendsOutThenGateThenStep) {
    ASSERT_NE(sequencer(26, 6), nullptr);
    clockAt(1.0f);
    const std::vector<TTapEvent> expected{
        {taps.out, 0, 10.5f}, {taps.gate, 0, 0.8f}, {taps.step, 0, 1.0f}};
    EXPECT_EQ(log.events(), expected);
}

// A reset in the same sample as a clock edge plays step 1; a reset held high resets
// once; a reset that rises while the clock is high sends nothing and takes effect at
// the next edge; -0.0 on "Rst" counts as low, so the next rise resets again.
TEST_F(Sequencers, ResetActsOnItsRisingEdgeBeforeTheClock) {
    KSModul* m = sequencer(27, 8);
    ASSERT_NE(m, nullptr);
    pulse(); // 1
    pulse(); // 2
    reset = 1.0f;
    pulse();       // reset and clock together: 1
    pulse();       // reset still high: 2
    clockAt(1.0f); // 3
    const size_t sentWhileHigh = log.events().size();
    reset = kNegZero;
    run(1);
    reset = 1.0f; // rises again while the clock is high
    run(1);
    EXPECT_EQ(log.events().size(), sentWhileHigh);
    EXPECT_EQ(out(m, "Stp"), 3.0f);
    clockAt(0.0f);
    pulse(); // 1
    pulse(); // 2
    const std::vector<float> expected{1, 2, 1, 2, 3, 1, 2};
    EXPECT_EQ(log.values(taps.step), expected);
}

// The clock is read by its bit pattern: -0.0 and negative values are low, the smallest
// denormal is high; a clock that stays high sends nothing after its first edge.
TEST_F(Sequencers, ClockEdgesFollowTheBitTest) {
    ASSERT_NE(sequencer(26, 6), nullptr);
    clockAt(1.0f); // rise: step 1
    for (int i = 0; i < 100; ++i)
        clockAt(1.0f + static_cast<float>(i)); // stays high, value changing
    clockAt(kNegZero);                         // fall
    clockAt(kNegZero);
    clockAt(kDenormal); // rise: step 2
    clockAt(-1.0f);     // fall
    clockAt(0.5f);      // rise: step 3
    clockAt(0.0f);      // fall
    EXPECT_EQ(log.values(taps.step), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(log.values(taps.gate), (std::vector<float>{0.8f, 0, 0.8f, 0, 0.8f, 0}));
}

// Step values and the gate level are taken at the edge only: changing them while the
// clock is high sends nothing, and the changed value appears at the next edge.
TEST_F(Sequencers, StepValuesAreLatchedAtTheEdge) {
    KSModul* m = sequencer(26, 6);
    ASSERT_NE(m, nullptr);
    clockAt(1.0f);
    const size_t sent = log.events().size();
    stepValue[0] = -7.0f;
    stepValue[1] = 42.0f;
    gateLevel = 0.25f;
    run(10);
    EXPECT_EQ(log.events().size(), sent);
    EXPECT_EQ(out(m, "Out"), 10.5f);
    EXPECT_EQ(out(m, "G"), 0.8f);
    clockAt(0.0f);
    clockAt(1.0f);
    EXPECT_EQ(log.values(taps.out), (std::vector<float>{10.5f, 42.0f}));
    EXPECT_EQ(log.values(taps.gate), (std::vector<float>{0.8f, 0.0f, 0.25f}));
}

// --- Demux -------------------------------------------------------------------------

class Demuxes : public ModuleRig {
  protected:
    // A Demux whose value input k reads 100 + k, "Len" fed from `length` unless null.
    KSModul* demux(const float* length, KSModul* container = nullptr) {
        KSModul* m = add(0, 197, container);
        if (!m || !m->run) return m;
        for (int32_t k = 0; k < 16; ++k) {
            values[k] = 100.0f + static_cast<float>(k);
            feed(m, std::to_string(k).c_str(), &values[k]);
        }
        if (length) feed(m, "Len", length);
        return m;
    }
    float values[16] = {};
    float length = 0.0f; // what "Len" reads when wired: lives as long as the modules
    TEventLog log;
};

struct DemuxCase {
    bool lengthWired;
    float length;
    float position;
    float step; // expected "Stp"; "Out" is then value input `step`
    float bar;
};

TEST_F(Demuxes, PositionSplitsIntoStepAndBar) {
    const DemuxCase cases[] = {
        {true, 4.0f, 9.0f, 1, 2},
        {true, 4.0f, -3.0f, 0, 0}, // negative positions behave like 0
        {true, 4.0f, kNaN, 0, 0},  // so does NaN
        {true, 0.0f, 5.0f, 0, 5},  // lengths below 1 behave like 1
        {true, 0.5f, 5.0f, 0, 5},
        {true, -5.0f, 3.0f, 0, 3},
        {true, 3.9f, 7.9f, 1, 2},   // both truncated: 7 = 2 x 3 + 1
        {true, 20.0f, 37.0f, 5, 2}, // lengths above 16 behave like 16
        {false, 0.0f, 37.0f, 5, 2}, // unwired "Len" means 16
        {true, 0.0f, kNaN, 0, 0},
        {true, 16.0f, 1e12f, 15, 134217727.0f}, // clamped to 2^31 - 1 = 16 x 134217727 + 15
    };
    for (const DemuxCase& c : cases) {
        length = c.length;
        KSModul* m = demux(c.lengthWired ? &length : nullptr);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->run, nullptr);
        const int32_t stp = log.attach(m, outputNumber(m, "Stp"));
        const int32_t bar = log.attach(m, outputNumber(m, "Bar"));
        const int32_t val = log.attach(m, outputNumber(m, "Out"));
        log.clear();
        send(m, "Pos", c.position);
        const std::vector<TTapEvent> expected{
            {stp, 0, c.step}, {bar, 0, c.bar}, {val, 0, 100.0f + c.step}};
        EXPECT_EQ(log.events(), expected) << "Len " << c.length << " Pos " << c.position;
        EXPECT_EQ(out(m, "Stp"), c.step);
        EXPECT_EQ(out(m, "Bar"), c.bar);
        EXPECT_EQ(out(m, "Out"), 100.0f + c.step);
    }
}

// "Out" is the value input as it stands when "Pos" arrives; a later change of the
// input is not sent until the next "Pos".
TEST_F(Demuxes, OutIsReadWhenThePositionArrives) {
    length = 4.0f;
    KSModul* m = demux(&length);
    ASSERT_NE(m, nullptr);
    const int32_t val = log.attach(m, outputNumber(m, "Out"));
    send(m, "Pos", 6.0f);
    values[2] = -1.5f;
    run(5);
    send(m, "Pos", 2.0f);
    EXPECT_EQ(log.values(val), (std::vector<float>{102.0f, -1.5f}));
}

// A polyphonic Demux answers in the voice of the event only; a monophonic one sends
// voice to voice too, so it reaches voice 0 of a polyphonic target and no other.
TEST_F(Demuxes, SendsVoiceToVoiceAlsoWhenMonophonic) {
    KSModul* instrument = addInstrument();
    instrument->ownInstr()->setVoices(4);
    KSModul* m = demux(nullptr, instrument);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->run->voiceCount, 4);
    int32_t stp = log.attach(m, outputNumber(m, "Stp"), 4);
    send(m, "Pos", 19.0f, 2);
    EXPECT_EQ(log.events(), (std::vector<TTapEvent>{{stp, 2, 3.0f}}));
    EXPECT_EQ(out(m, "Stp", 2), 3.0f);
    EXPECT_EQ(out(m, "Stp", 1), 0.0f);

    ASSERT_TRUE(m->setMono(true));
    ASSERT_EQ(m->run->voiceCount, 1);
    for (int32_t k = 0; k < 16; ++k)
        feed(m, std::to_string(k).c_str(), &values[k]);
    log.clear();
    stp = log.attach(m, outputNumber(m, "Stp"), 4);
    send(m, "Pos", 19.0f);
    EXPECT_EQ(log.events(), (std::vector<TTapEvent>{{stp, 0, 3.0f}}));
}

} // namespace
