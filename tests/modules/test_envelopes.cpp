// Envelopes, LFO and Slow Random: stage lengths in samples at 44100 and 33075 Hz
// against t x fs, exponential stages against (1 - rate/fs)^n, gate re-triggering from
// the current level, ramp stages and breakpoint spacing, the control-rate sources tick
// by tick, and the display-changed flag.
//
// Time 27 (log units) is 22.3872 ms: 987.27 samples at 44100 Hz and 740.46 at 33075
// Hz, safely between whole samples. Time 40 is 100 ms (rate 10/s), time 0 is 1 ms.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/modrun.h"
#include "engine/routines.h"
#include "fixture.h"

namespace {

double secondsOf(double time) {
    return 0.001 * std::pow(10.0, time / 20.0);
}

class Envelopes : public ModuleRig {
  protected:
    static float& word(KSModul* m, int32_t w, int32_t voice = 0) { return m->run->out(voice, w); }
    static int32_t intWord(KSModul* m, int32_t w) { return m->run->word(0, w).i; }
    // Runs until the predicate holds; returns the number of samples run (limit + 1
    // when it never held).
    template <class P> int runUntil(P holds, int limit) {
        for (int n = 1; n <= limit; ++n) {
            run(1);
            if (holds()) return n;
        }
        return limit + 1;
    }
    float one = 1.0f;
};

// Stage lengths at both rates: the linear attack of 1 ms reaches its peak at sample
// floor(0.001 fs) + 1, a hold of t lasts trunc(t fs) samples, the linear D1 stage
// and a ramp of time t end at the first sample past t fs.
TEST_F(Envelopes, StageLengthsInSamples) {
    struct Rate {
        float fs;
        int attack; // floor(0.001 fs) + 1
        int hold;   // trunc(t27 fs)
        int linear; // ceil(t27 fs)
    };
    for (const Rate& r : {Rate{44100.0f, 45, 987, 988}, Rate{33075.0f, 34, 740, 741}}) {
        setEngineSampleRate(r.fs);
        const double t27 = secondsOf(27) * r.fs;
        ASSERT_EQ(r.hold, static_cast<int>(t27));
        ASSERT_EQ(r.linear, static_cast<int>(std::ceil(t27)));

        KSModul* adsr = add(0, 38);
        send(adsr, "A", 0.0f);
        send(adsr, "S", 0.5f);
        send(adsr, "G", 1.0f);
        EXPECT_EQ(runUntil([&] { return out(adsr, "Out") == 1.0f; }, 100), r.attack) << r.fs;

        KSModul* hold = add(0, 32);
        float trig = 0.0f, amp = 0.7f;
        feed(hold, "Trig", &trig);
        feed(hold, "A", &amp);
        send(hold, "H", 27.0f);
        EXPECT_EQ(intWord(hold, 1), r.hold);
        run(3);
        trig = 1.0f;
        run(1);
        EXPECT_FLOAT_EQ(out(hold, "Out"), 0.7f);
        EXPECT_EQ(runUntil([&] { return out(hold, "Out") == 0.0f; }, 5000), r.hold) << r.fs;

        // DBDR: the gate sets the level to the peak at once, then D1 falls linearly
        // to b x p = 0.5 in t fs samples.
        KSModul* dbdr = add(0, 95);
        send(dbdr, "D1", 27.0f);
        send(dbdr, "B", 0.5f);
        send(dbdr, "G", 1.0f);
        run(1);
        EXPECT_EQ(out(dbdr, "Out"), 1.0f);
        EXPECT_EQ(runUntil([&] { return out(dbdr, "Out") == 0.5f; }, 5000), r.linear) << r.fs;
        EXPECT_EQ(intWord(dbdr, 2), 2); // on to the second decay

        // 4-Ramp: the first ramp to L1 x p ends at the first sample past t fs.
        KSModul* ramp = add(0, 183);
        send(ramp, "T1", 27.0f);
        send(ramp, "L1", 1.0f);
        send(ramp, "G", 1.0f);
        EXPECT_EQ(runUntil([&] { return word(ramp, 0) == 2.0f; }, 5000), r.linear) << r.fs;
        EXPECT_EQ(out(ramp, "Out"), 1.0f);
    }
}

// ADSR with a gate of 0.5: peak and sustain halve; the decay toward s x p and the
// release follow (1 - rate/fs)^n, the 1e-12 guard aside.
TEST_F(Envelopes, AdsrDecaysAndReleasesExponentially) {
    KSModul* m = add(0, 38);
    send(m, "A", 0.0f);
    send(m, "D", 40.0f);
    send(m, "S", 0.5f);
    send(m, "R", 40.0f);
    send(m, "G", 0.5f);
    ASSERT_EQ(runUntil([&] { return out(m, "Out") == 0.5f; }, 100), 45);
    const double f = 1.0 - 10.0 / 44100.0;
    run(4410);
    EXPECT_NEAR(out(m, "Out"), 0.25 + 0.25 * std::pow(f, 4410), 1e-4);
    run(44100);
    EXPECT_NEAR(out(m, "Out"), 0.25, 1e-5);
    const double held = out(m, "Out");
    send(m, "G", 0.0f);
    run(2205);
    EXPECT_NEAR(out(m, "Out"), held * std::pow(f, 2205), 1e-4);
}

// A second gate below the current level skips the attack: the envelope continues
// from where it is and decays toward s x L (no jump to zero).
TEST_F(Envelopes, GateRetriggersFromTheCurrentLevel) {
    KSModul* m = add(0, 38);
    send(m, "A", 0.0f);
    send(m, "D", 40.0f);
    send(m, "S", 0.5f);
    send(m, "G", 1.0f);
    ASSERT_EQ(runUntil([&] { return out(m, "Out") == 1.0f; }, 100), 45);
    ASSERT_LT(runUntil([&] { return out(m, "Out") < 0.8f; }, 100000), 100000);
    const double level = out(m, "Out");
    send(m, "G", 0.3f);
    EXPECT_EQ(intWord(m, 2), 1);                            // decay, not attack
    EXPECT_FLOAT_EQ(word(m, 3), static_cast<float>(level)); // the peak is the level
    run(1);
    const double f = 1.0 - 10.0 / 44100.0;
    EXPECT_NEAR(out(m, "Out"), 0.5 * level + 0.5 * level * f, 1e-5);
    run(88200);
    EXPECT_NEAR(out(m, "Out"), 0.5 * level, 1e-5);

    // A gate above the level attacks from the level, toward the new peak.
    send(m, "G", 0.9f);
    EXPECT_EQ(intWord(m, 2), 3);
    run(1);
    EXPECT_NEAR(out(m, "Out"), 0.5 * level + 0.9 * 1000.0 / 44100.0, 1e-4);
}

// -0.0 releases (the gate is compared as an integer); a decay shorter than a sample
// gives the factor 0, so the level drops to its end in one sample.
TEST_F(Envelopes, NegativeZeroGateAndInstantDecay) {
    KSModul* m = add(0, 36); // DR
    send(m, "D", -60.0f);    // 1 microsecond: rate/fs > 1
    send(m, "R", 40.0f);
    EXPECT_EQ(word(m, 1), 0.0f);
    send(m, "G", 0.8f);
    run(1);
    EXPECT_EQ(out(m, "Out"), 0.8f); // attack stage: the peak at once
    run(1);
    EXPECT_EQ(out(m, "Out"), 0.0f);
    send(m, "G", 1.0f);
    run(1);
    send(m, "G", -0.0f);
    EXPECT_EQ(intWord(m, 2), 0);
    run(1);
    EXPECT_NEAR(out(m, "Out"), 1.0 - 10.0 / 44100.0, 1e-6);
}

// While the engine distributes initial values, an upstream event module may turn the
// initial 0.0 into a positive gate: every gate envelope takes any gate then as a
// release, whether it was idle or running.
TEST_F(Envelopes, GatesDuringTheInitialValuePhaseRelease) {
    for (int32_t type : {34, 36, 38, 97}) { // AR, DR, ADSR, ADBDSR
        KSModul* m = add(0, type);
        {
            TInitialValuesScope phase;
            send(m, "G", 1.0f);
        }
        EXPECT_EQ(intWord(m, 2), 0) << type;
        run(100);
        EXPECT_LT(out(m, "Out"), 1e-9f) << type; // release from 0: the 1e-12 guard only

        send(m, "G", 1.0f);
        run(10);
        ASSERT_GT(out(m, "Out"), 0.0f) << type;
        {
            TInitialValuesScope phase;
            send(m, "G", 0.7f);
        }
        EXPECT_EQ(intWord(m, 2), 0) << type;
    }
}

// Breakpoint members: B is capped at 1; with a sustain the second decay heads for
// s x p from b x p.
TEST_F(Envelopes, BreakpointThenSustain) {
    KSModul* m = add(0, 97); // ADBDSR
    send(m, "A", 0.0f);
    send(m, "D1", 27.0f);
    send(m, "B", 1.7f);
    EXPECT_EQ(word(m, 6), 1.0f);
    send(m, "B", 0.6f);
    send(m, "D2", 40.0f);
    send(m, "S", 0.2f);
    send(m, "G", 1.0f);
    ASSERT_EQ(runUntil([&] { return out(m, "Out") == 1.0f; }, 100), 45);
    ASSERT_EQ(runUntil([&] { return out(m, "Out") == 0.6f; }, 5000), 988);
    EXPECT_FLOAT_EQ(word(m, 11), 0.6f - 0.2f); // distance to the sustain level
    run(4410);
    EXPECT_NEAR(out(m, "Out"), 0.2 + 0.4 * std::pow(1.0 - 10.0 / 44100.0, 4410), 1e-4);
}

// AR holds its peak while the gate is on; the voices of a polyphonic envelope are
// gated one by one.
TEST_F(Envelopes, AttackReleaseHoldsThePeakPerVoice) {
    KSModul* instr = addInstrument();
    KSModul* m = add(0, 34, instr);
    ASSERT_GT(m->run->voiceCount, 1);
    send(m, "A", 0.0f);
    send(m, "R", 40.0f);
    send(m, "G", 0.6f, 1);
    run(1000);
    EXPECT_EQ(out(m, "Out", 1), 0.6f);
    EXPECT_EQ(intWord(m, 2), 0); // voice 0 untouched, in release
    EXPECT_LT(out(m, "Out", 0), 1e-9f);
    send(m, "G", 0.0f, 1);
    run(4410);
    EXPECT_NEAR(out(m, "Out", 1), 0.6 * std::pow(1.0 - 10.0 / 44100.0, 4410), 1e-4);
}

// The ramp envelope walks its stages, reporting each on "St": ramps 1, 2, 3, the
// sustain stage 4, release -1, finished 0.
TEST_F(Envelopes, RampEnvelopeReportsItsStages) {
    KSModul* m = add(0, 183);
    for (const char* t : {"T1", "T2", "T3", "TR"})
        send(m, t, 27.0f);
    send(m, "L1", 1.0f);
    send(m, "L2", 0.5f);
    send(m, "LS", 0.25f);
    send(m, "G", 0.8f);
    EXPECT_EQ(out(m, "St"), 1.0f);
    std::vector<std::pair<int, float>> changes;
    float stage = 1.0f;
    for (int n = 1; n <= 4000; ++n) {
        run(1);
        if (out(m, "St") != stage) {
            stage = out(m, "St");
            changes.emplace_back(n, stage);
        }
    }
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], std::make_pair(988, 2.0f));
    EXPECT_EQ(changes[1], std::make_pair(2 * 988, 3.0f));
    EXPECT_EQ(changes[2], std::make_pair(3 * 988, 4.0f));
    EXPECT_FLOAT_EQ(out(m, "Out"), 0.8f * 0.25f);
    send(m, "G", 0.0f);
    EXPECT_EQ(out(m, "St"), -1.0f);
    EXPECT_EQ(runUntil([&] { return out(m, "St") == 0.0f; }, 5000), 988);
    EXPECT_EQ(out(m, "Out"), 0.0f);
}

// Every ramp envelope, once at its sustain stage, holds the sustain level exactly and
// reports no further stage while the gate stays on, however long; the gate's end
// then releases it to 0.
TEST_F(Envelopes, RampEnvelopesHoldTheirSustainWhileTheGateIsOn) {
    const struct {
        int32_t type;
        int ramps;
    } members[] = {{183, 3}, {184, 4}, {185, 5}};
    for (const auto& c : members) {
        SCOPED_TRACE(c.type);
        KSModul* m = add(0, c.type);
        for (int k = 1; k <= c.ramps; ++k)
            send(m, ("T" + std::to_string(k)).c_str(), 20.0f);
        for (int k = 1; k < c.ramps; ++k)
            send(m, ("L" + std::to_string(k)).c_str(), k % 2 ? 1.0f : 0.5f);
        send(m, "TR", 20.0f);
        send(m, "LS", 0.25f);
        send(m, "G", 0.8f);
        const float sustainStage = static_cast<float>(c.ramps + 1);
        ASSERT_GT(runUntil([&] { return out(m, "St") == sustainStage; }, 44100), 0);
        for (int n = 0; n < 2 * 44100; ++n) {
            run(1);
            ASSERT_FLOAT_EQ(out(m, "Out"), 0.8f * 0.25f) << "sample " << n;
            ASSERT_EQ(out(m, "St"), sustainStage) << "sample " << n;
        }
        send(m, "G", 0.0f);
        EXPECT_GT(runUntil([&] { return out(m, "St") == 0.0f; }, 44100), 0);
        EXPECT_EQ(out(m, "Out"), 0.0f);
    }
}

// Levels closer than 0.004 to the level before (0 before L1), then to the one after,
// move to exactly 0.004 from it on their own side.
TEST_F(Envelopes, RampLevelsKeepTheirSpacing) {
    KSModul* m = add(0, 184); // 5-Ramp: L1 word 7, L2 9, L3 11, LS 13
    send(m, "L1", 0.002f);
    EXPECT_FLOAT_EQ(word(m, 7), 0.004f);
    send(m, "L2", 0.004f);
    EXPECT_FLOAT_EQ(word(m, 9), 0.008f);
    send(m, "L2", 0.003f);
    EXPECT_FLOAT_EQ(word(m, 9), 0.0f);
    send(m, "L2", 0.5f);
    send(m, "L1", 0.499f); // after the "before" check, too close to L2: below it
    EXPECT_FLOAT_EQ(word(m, 7), 0.496f);
    send(m, "L3", 0.2f);
    send(m, "LS", 0.201f);
    EXPECT_FLOAT_EQ(word(m, 13), 0.204f);
    send(m, "LS", 0.9f); // the last level has no level after it
    EXPECT_FLOAT_EQ(word(m, 13), 0.9f);
}

// A record built by hand for the trigger envelopes whose catalogue entries lack the
// separate level word (the catalogue gives D 3, AD 5, HR 5 words; the level and the
// output L x A need one more).
class HandRun {
  public:
    HandRun(int32_t type, int32_t words, int32_t inputs)
        : m_state(words * kVoiceLanes), m_inputs(inputs * kVoiceLanes, &gConsts.zeroSource) {
        m_run.state = m_state.data();
        m_run.inputs = m_inputs.data();
        m_run.voiceCount = 1;
        m_run.voiceStride = kVoiceLanes;
        m_run.stateCount = words;
        m_run.inputCount = inputs;
        m_run.routines = findRoutines(0, type);
        m_audio = m_run.routines ? audioRoutineFor(*m_run.routines, m_run) : nullptr;
    }
    bool runnable() const { return m_audio != nullptr; }
    void step() {
        KModRun* saved = gAudioList.run[0];
        const int32_t savedEntry = gConsts.currentEntry;
        gAudioList.run[0] = &m_run;
        gConsts.currentEntry = 0;
        m_audio();
        gAudioList.run[0] = saved;
        gConsts.currentEntry = savedEntry;
    }
    void event(int32_t id, float value) { eventRoutine(id)(&m_run, 0, value); }
    void feed(int32_t input, float* source) { m_run.inputPtr(0, input) = source; }
    float out() { return m_run.out(0, 0); }

  private:
    std::vector<TWord> m_state;
    std::vector<float*> m_inputs;
    KModRun m_run{};
    TAudioRoutine m_audio = nullptr;
};

TEST_F(Envelopes, TriggerEnvelopes) {
    // Records as short as the catalogue's get no audio routine rather than writing
    // past their state.
    EXPECT_FALSE(HandRun(35, 3, 2).runnable());
    EXPECT_FALSE(HandRun(132, 5, 2).runnable());
    EXPECT_FALSE(HandRun(33, 5, 2).runnable());

    const double fD = 1.0 - 10.0 / 44100.0;
    float trig = 0.0f, amp = 0.5f;

    HandRun d(35, 4, 2); // D - Env
    ASSERT_TRUE(d.runnable());
    d.feed(0, &trig);
    d.feed(1, &amp);
    d.event(68, 40.0f);
    d.step();
    EXPECT_NEAR(d.out(), 0.0f, 1e-11); // only the denormal guard
    trig = 1.0f;
    d.step();
    EXPECT_EQ(d.out(), 0.5f);
    for (int n = 0; n < 100; ++n)
        d.step();
    EXPECT_NEAR(d.out(), 0.5 * std::pow(fD, 100), 1e-5);

    // AD - Env: the attack runs from the current level; 1 ms is 44.1 samples for 0 .. 1.
    trig = 0.0f;
    HandRun ad(132, 6, 2);
    ad.feed(0, &trig);
    ad.feed(1, &amp);
    ad.event(67, 0.0f);
    ad.event(68, 40.0f);
    trig = 1.0f;
    int n = 0;
    do {
        ad.step();
        ++n;
    } while (ad.out() < 0.5f && n < 100);
    EXPECT_EQ(n, 45);
    trig = 0.0f;
    while (ad.out() > 0.25f)
        ad.step(); // decayed to a level of 0.5
    trig = 1.0f;
    n = 0;
    do {
        ad.step();
        ++n;
    } while (ad.out() < 0.5f && n < 100);
    EXPECT_EQ(n, 23); // ceil((1 - 0.5) x 44.1)

    // HR - Env: 1 for the hold plus the start sample, then the release factor.
    trig = 0.0f;
    HandRun hr(33, 6, 2);
    hr.feed(0, &trig);
    hr.feed(1, &amp);
    hr.event(66, 27.0f);
    hr.event(70, 40.0f);
    trig = 1.0f;
    for (int i = 0; i <= 987; ++i) {
        hr.step();
        ASSERT_EQ(hr.out(), 0.5f) << i;
    }
    hr.step();
    EXPECT_NEAR(hr.out(), 0.5 * fD, 1e-7);
}

// LFO with F = cr/8 (an eighth of a period per tick), W = 0: the phase runs 0.25,
// 0.5 ... and the outputs follow the triangle through x = -+0.5 and its parabolic
// rounding; the pulse switches only at x < w (up) and x >= w (down).
TEST_F(Envelopes, LfoTicks) {
    KSModul* m = add(0, 190);
    float f = 25.0f, a = 1.0f, w = 0.0f, snc = 0.0f, ph = 0.5f;
    feed(m, "F", &f);
    feed(m, "A", &a);
    feed(m, "W", &w);
    feed(m, "Snc", &snc);
    feed(m, "Ph", &ph);
    const TTickRoutine tick = findRoutines(0, 190)->control;
    const float tri[8] = {-0.5f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    const float sine[8] = {-0.75f, -1.0f, -0.75f, 0.0f, 0.75f, 1.0f, 0.75f, 0.0f};
    const float pulse[8] = {0, 0, 0, 0, 1, 1, 1, -1};
    for (int i = 0; i < 8; ++i) {
        tick(m->run);
        EXPECT_FLOAT_EQ(out(m, "Tri"), tri[i]) << i;
        EXPECT_FLOAT_EQ(out(m, "Sin"), sine[i]) << i;
        EXPECT_FLOAT_EQ(out(m, "Pls"), pulse[i]) << i;
    }
    // Sync on the rising edge: x = Ph - 1.
    snc = 1.0f;
    tick(m->run);
    EXPECT_FLOAT_EQ(word(m, 3), -0.5f);
    tick(m->run);
    EXPECT_FLOAT_EQ(word(m, 3), -0.25f); // held high: no new sync
    // Above cr/2 the step is capped at 1: one period per two ticks.
    f = 1000.0f;
    snc = 0.0f;
    word(m, 3) = 0.0f;
    std::vector<float> x;
    for (int i = 0; i < 4; ++i) {
        tick(m->run);
        x.push_back(word(m, 3));
    }
    EXPECT_EQ(x, (std::vector<float>{1, 0, 1, 0}));
}

// Slow Random: F = 0 sends 0; F above cr sends the raw value c = u x 3.0518e-05 - 1
// (u from x = r ^ (r >> 6) ^ (r >> 13), first 33027, then 49281); in between the
// smoothed value with its make-up gain.
TEST_F(Envelopes, SlowRandomTicks) {
    KSModul* m = add(0, 194);
    float f = 0.0f, a = 1.0f;
    feed(m, "F", &f);
    feed(m, "A", &a);
    const TTickRoutine tick = findRoutines(0, 194)->control;
    tick(m->run);
    EXPECT_EQ(out(m, "Out"), 0.0f);
    const double c2 = 49281 * 3.0518e-05 - 1.0; // the register stepped once
    f = 400.0f;
    tick(m->run);
    EXPECT_NEAR(out(m, "Out"), c2, 1e-6);

    KSModul* s = add(0, 194);
    float slow = 20.0f; // b = 0.1
    feed(s, "F", &slow);
    feed(s, "A", &a);
    tick(s->run);
    const double c1 = 33027 * 3.0518e-05 - 1.0;
    EXPECT_NEAR(out(s, "Out"), (0.07 / 0.1025 + 0.93) * 0.1 * c1, 1e-6);
}

// Time and level events mark the graph; the refresh routine turns the mark into a
// repaint request. Gate events do not mark it.
TEST_F(Envelopes, DisplayChangedFlag) {
    KSModul* m = add(0, 38);
    const TTickRoutine refresh = findRoutines(0, 38)->refresh;
    ASSERT_NE(refresh, nullptr);
    m->displayChanged = kDisplayIdle;
    send(m, "G", 1.0f);
    EXPECT_EQ(m->displayChanged, kDisplayIdle);
    send(m, "S", 0.3f);
    EXPECT_EQ(m->displayChanged, kDisplayChanged);
    refresh(m->run);
    EXPECT_EQ(m->displayChanged, kDisplayRepaintDue);
}

} // namespace
