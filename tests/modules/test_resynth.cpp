// "Resynth" and "Pitch Former": grain start times and traversal positions from the
// countdown and carry rules, worked out here in double precision; the frames each
// grain reads, told by ramp samples whose value names the frame; defaults of unwired
// inputs; grains on the period marks of the sample's analysis.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/msgscript.h"
#include "mod/nodemap.h"
#include "modules/playerrun.h"
#include "samplerig.h"
#include "samples/filemap.h"
#include "test_eventlogic_tap.h"

namespace {

constexpr int kResynth = 173;
constexpr int kPitchFormer = 174;
constexpr double kFs = 44100.0;

// One grain start: the output sample it sounds from, and the traversal's position
// (frame and fraction) it was taken at.
struct GrainStart {
    int time;
    double traversal;
};

// "Resynth" without analysis: a grain covers `frames` frames read at j frames per
// sample; the traversal moves `perSample` frames for each sample of a grain.
std::vector<GrainStart> resynthSchedule(double j, double frames, double perSample, double start,
                                        int count) {
    std::vector<GrainStart> out;
    double carry = 0.0, traversal = start;
    int time = 0;
    for (int k = 0; k < count; ++k) {
        out.push_back({time, traversal});
        const double n = frames / j + carry;
        const int countdown = static_cast<int>(n);
        carry = n - countdown;
        traversal += countdown * perSample;
        time += countdown;
    }
    return out;
}

// "Pitch Former": a grain per period fs / hz; the traversal moves by the period at
// `perSample` frames per sample.
std::vector<GrainStart> formerSchedule(double hz, double perSample, double start, int count) {
    std::vector<GrainStart> out;
    const double period = kFs / hz;
    double carry = 0.0, traversal = start;
    int time = 0;
    for (int k = 0; k < count; ++k) {
        out.push_back({time, traversal});
        const int countdown = static_cast<int>(period + carry);
        carry = period + carry - countdown;
        traversal += period * perSample;
        time += countdown;
    }
    return out;
}

class Resynthesis : public SampleRig {
  protected:
    // A ramp: frame k holds (k + 1) / 32767 (scaled by `scale`).
    std::string ramp(const std::string& name, int frames, int rate) {
        std::vector<int> v;
        for (int k = 0; k < frames; ++k)
            v.push_back(k + 1);
        return soxFile(name, v, 1, rate);
    }
    KSModul* player(int type, const std::string& path, int quality = 1) {
        KSModul* m = add(0, type);
        addSample(m, path);
        setQuality(m, quality);
        return m;
    }
    TAudioFileMapEntry& entry(KSModul* m) { return *m->sampleMap()->map.entries().first(); }
    // Watches "Pos" (after the last structure change and before the gate).
    void watch(KSModul* m) { posTap = log.attach(m, 1); }

    // What a ramp player did: the frame (and fraction) its left output read at each
    // sample, at the centre pan and amplitude 1 (gain 0.75), and the grain starts
    // as "Pos" told them (events before the first sample count as time 0).
    struct Played {
        std::vector<double> frames;
        std::vector<int> grainTimes;
        std::vector<float> pos;
    };
    Played play(KSModul* m, int samples) {
        Played p;
        auto take = [&](int time) {
            for (float v : log.values(posTap)) {
                p.grainTimes.push_back(time);
                p.pos.push_back(v);
            }
            log.clear();
        };
        take(0);
        for (int n = 0; n < samples; ++n) {
            run(1);
            take(n);
            p.frames.push_back(out(m, "L") / 0.75 * 32767.0 - 1.0);
        }
        return p;
    }

    // Plays the grains `want` (the last one only tells when the one before ends) and
    // checks their times, the traversal frames sent on "Pos" (framesPerMs frames a ms)
    // and the frame read at every sample: from the grain's start (the traversal
    // position, or its whole frame) on at j frames per sample.
    void playSchedule(KSModul* m, const std::vector<GrainStart>& want, double framesPerMs, double j,
                      bool wholeFrame) {
        const Played p = play(m, want.back().time);
        ASSERT_EQ(p.grainTimes.size(), want.size() - 1);
        for (size_t k = 0; k + 1 < want.size(); ++k) {
            EXPECT_EQ(p.grainTimes[k], want[k].time) << "grain " << k;
            const double frame = std::floor(want[k].traversal);
            EXPECT_NEAR(p.pos[k] * framesPerMs, frame, wholeFrame ? 0.01 : 1.0) << "grain " << k;
            const double start = wholeFrame ? frame : want[k].traversal;
            for (int n = want[k].time; n < want[k + 1].time; ++n)
                ASSERT_NEAR(p.frames[static_cast<size_t>(n)], start + (n - want[k].time) * j,
                            0.02 * (1 + j) + 1e-5 * n)
                    << "grain " << k << " sample " << n;
        }
    }

    TEventLog log;
    int posTap = -1;
};

// Every input unwired but the gate: P 60 is the root key, A 1, "Gr" 5 ms, "Sm" 0.1 and
// the traversal following the pitch. The sample (22050 Hz, so half a frame per
// sample) plays at its own speed through crossfaded grains of 220.5 samples, to its
// end, and the voice then falls silent.
TEST_F(Resynthesis, UnwiredInputsPlayTheSampleAtItsOwnSpeedToItsEnd) {
    requireSox();
    constexpr int kFrames = 3000;
    KSModul* m = player(kResynth, ramp("ramp.wav", kFrames, 22050));
    watch(m);
    const int lengthTap = log.attach(m, 0);
    send(m, "G", 1.0f);
    const std::vector<float> lengths = log.values(lengthTap);
    const Played p = play(m, 2 * kFrames + 500);
    for (int n = 0; n < 2 * kFrames - 2; ++n)
        ASSERT_NEAR(p.frames[static_cast<size_t>(n)], 0.5 * n, 0.01 + 1e-5 * n) << "sample " << n;
    ASSERT_GE(p.grainTimes.size(), 20u);
    for (size_t k = 0; k < 20; ++k)
        EXPECT_NEAR(p.grainTimes[k], 220.5 * k, 1.0) << "grain " << k;
    EXPECT_NEAR(out(m, "L"), 0.0, 1e-6);
    EXPECT_NEAR(out(m, "R"), 0.0, 1e-6);
    EXPECT_LT(p.grainTimes.back(), 2 * kFrames + 300) << "the grains stop with the traversal";
    // "Lng" at the gate (before play() cleared the log) and at every grain start.
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_FLOAT_EQ(lengths[0], kFrames / 22.05f);
}

// Grain gains: "A" times the entry's level, at "Pan" plus the entry's pan offset
// through the pan law (p = (pan + 1) / 2, left 1 - p^2, right 1 - (1 - p)^2).
TEST_F(Resynthesis, AmplitudeEntryLevelAndPanSetTheGrainGains) {
    requireSox();
    const std::string path = ramp("ramp.wav", 4000, 22050);
    const struct {
        int levelDb;
        float entryPan;
        bool panWired;
        float pan;
        float amp;
    } cases[] = {
        {0, 0.0f, false, 0.0f, 1.0f}, {-6, 0.0f, false, 0.0f, 1.0f},  {0, 0.5f, false, 0.0f, 0.5f},
        {6, 0.5f, true, -1.5f, 2.0f}, {0, -0.25f, true, 0.75f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.levelDb << " dB, entry pan " << c.entryPan);
        for (int type : {kResynth, kPitchFormer}) {
            KSModul* m = player(type, path);
            entry(m).values.gain = c.levelDb;
            entry(m).values.pan = c.entryPan;
            samplePlayerMapChanged(*m);
            float amp = c.amp, pan = c.pan, st = 50.0f, sm = 1e-5f;
            feed(m, "A", &amp);
            feed(m, "Sm", &sm);
            feed(m, "St", &st);
            if (c.panWired) feed(m, "Pan", &pan);
            send(m, "G", 1.0f);
            run(2);
            double p = (c.pan + c.entryPan + 1.0) / 2.0;
            p = std::clamp(p, 0.0, 1.0);
            const double a = c.amp * std::pow(10.0, c.levelDb / 20.0);
            // The second sample of the first grain: frame 1102 and a half.
            const double x = out(m, "L") / (1.0 - p * p) / a;
            EXPECT_NEAR(x * 32767.0, 1103.5, 0.01) << "type " << type;
            EXPECT_NEAR(out(m, "R"), a * (1.0 - (1.0 - p) * (1.0 - p)) * x, 1e-6)
                << "type " << type;
        }
    }
}

// A looped entry, "LS" 40 ms and "LL" 30 ms: while the gate is held the traversal
// stays inside the loop; after the gate closes (the entry does not loop in release)
// it plays out to the sample's end and the voice falls silent.
TEST_F(Resynthesis, GateHeldLoopsThenPlaysOutAfterRelease) {
    requireSox();
    constexpr int kFrames = 4000;
    KSModul* m = player(kResynth, ramp("ramp.wav", kFrames, 22050));
    entry(m).values.loopOn = 1;
    entry(m).values.loopInRelease = 0;
    samplePlayerMapChanged(*m);
    float ls = 40.0f, ll = 30.0f;
    feed(m, "LS", &ls);
    feed(m, "LL", &ll);
    watch(m);
    send(m, "G", 1.0f);
    const Played held = play(m, 8000);
    const double start = std::floor(40.0 * 22.05), end = start + std::floor(30.0 * 22.05);
    size_t inside = 0; // the traversal runs from frame 0 into the loop
    while (inside < held.pos.size() && held.pos[inside] * 22.05 < start - 0.01)
        ++inside;
    ASSERT_LT(inside + 20, held.pos.size());
    for (size_t k = inside; k < held.pos.size(); ++k) {
        EXPECT_GE(held.pos[k] * 22.05, start - 0.01) << "grain " << k;
        EXPECT_LT(held.pos[k] * 22.05, end) << "grain " << k;
    }
    send(m, "G", 0.0f);
    const Played released = play(m, 2 * kFrames);
    EXPECT_GT(released.pos.back() * 22.05, kFrames - 120.0);
    EXPECT_NEAR(out(m, "L"), 0.0, 1e-6);
}

// A map change while a voice plays: the voice takes its entry again and a new grain
// starts on the next sample, from where the traversal stood: where the grain that was
// playing would have taken it (5 ms of material on from that grain's start).
TEST_F(Resynthesis, MapChangeStartsANewGrainWhereTheTraversalStands) {
    requireSox();
    KSModul* m = player(kResynth, ramp("ramp.wav", 8000, 22050));
    watch(m);
    send(m, "G", 1.0f);
    const Played before = play(m, 1000);
    samplePlayerMapChanged(*m);
    const Played after = play(m, 1);
    ASSERT_EQ(after.grainTimes.size(), 1u);
    ASSERT_FALSE(before.pos.empty());
    EXPECT_NEAR(after.pos[0] * 22.05, before.pos.back() * 22.05 + 5.0 * 22.05, 1.0);
    // The old level goes on as the residual (the old grains' data may be gone) and the
    // new grain fades in over a tenth of its 220.5 samples.
    const double level = before.frames.back() + 1.0;
    EXPECT_NEAR(after.frames[0] + 1.0, level * 0.998 + (after.pos[0] * 22.05 + 1.0) / 22.05, 1.0);
}

// "Pitch Former" too goes on from its level after a map change: the dropped grains'
// level fades as the residual while the new grain fades in, so the output never
// falls below the faded old level.
TEST_F(Resynthesis, PitchFormerMapChangeFadesFromItsLevel) {
    requireSox();
    KSModul* m = player(kPitchFormer, ramp("ramp.wav", 8000, 22050));
    send(m, "G", 1.0f);
    run(1000);
    const float level = out(m, "L");
    ASSERT_GT(level, 0.005f);
    samplePlayerMapChanged(*m);
    for (int n = 1; n <= 50; ++n) {
        run(1);
        ASSERT_GE(out(m, "L"), level * std::pow(0.998f, float(n)) - 1e-6f) << n;
    }
}

// "Gr" 10.01 ms at a 22050 Hz ramp, start 20.01 ms, a crossfade too short to hear, so the
// output reads the current grain alone: by pitch and "Sp", the grain times, the
// traversal positions sent on "Pos" and the frame read at every sample.
TEST_F(Resynthesis, GrainScheduleFollowsPitchAndSpeed) {
    requireSox();
    const std::string path = ramp("ramp.wav", 20000, 22050);
    const struct {
        const char* name;
        float pitch;
        bool spWired;
        float sp;
        double j;         // frames per sample read by a grain
        double perSample; // traversal frames per sample of a grain
    } cases[] = {
        {"root key, Sp unwired", 60.0f, false, 0.0f, 0.5, 0.5},
        {"octave up, Sp unwired", 72.0f, false, 0.0f, 1.0, 1.0},
        {"octave up, Sp 1", 72.0f, true, 1.0f, 1.0, 0.5},
        {"octave down, Sp 2", 48.0f, true, 2.0f, 0.25, 1.0},
        {"Sp 0 freezes", 60.0f, true, 0.0f, 0.5, 0.0},
    };
    constexpr double kGrainFrames = 10.01 * 22.05;
    const double kStart = std::floor(20.01 * 22.05);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KSModul* m = player(kResynth, path);
        float pitch = c.pitch, sp = c.sp, gr = 10.01f, sm = 1e-5f, st = 20.01f;
        feed(m, "P", &pitch);
        feed(m, "Gr", &gr);
        feed(m, "Sm", &sm);
        feed(m, "St", &st);
        if (c.spWired) feed(m, "Sp", &sp);
        watch(m);
        send(m, "G", 1.0f);
        const std::vector<GrainStart> want =
            resynthSchedule(c.j, kGrainFrames, c.perSample, kStart, 7);
        // Each grain starts at the traversal's frame and fraction.
        playSchedule(m, want, 22.05, c.j, false);
    }
}

// "Sp" 0 keeps sounding the same spot long after the sample would have ended.
TEST_F(Resynthesis, FrozenTraversalKeepsSounding) {
    requireSox();
    KSModul* m = player(kResynth, ramp("ramp.wav", 2000, 22050));
    float sp = 0.0f, st = 30.0f;
    feed(m, "Sp", &sp);
    feed(m, "St", &st);
    watch(m);
    send(m, "G", 1.0f);
    const Played p = play(m, 20000);
    const double start = std::floor(30.0 * 22.05);
    for (float pos : p.pos)
        ASSERT_FLOAT_EQ(pos * 22.05f, static_cast<float>(start));
    for (size_t n = 19000; n < p.frames.size(); ++n) {
        ASSERT_GE(p.frames[n], start - 0.01);
        ASSERT_LE(p.frames[n], start + 5.0 * 22.05 + 0.01);
    }
}

// "LL" wired to 0: the traversal runs from "St" 0 into "LS" 50 ms and stays there.
TEST_F(Resynthesis, EmptyLoopHoldsTheTraversalAtLoopStart) {
    requireSox();
    KSModul* m = player(kResynth, ramp("ramp.wav", 8000, 22050));
    float ls = 50.0f, ll = 0.0f;
    feed(m, "LS", &ls);
    feed(m, "LL", &ll);
    watch(m);
    send(m, "G", 1.0f);
    const Played p = play(m, 30000);
    const float hold = std::floor(50.0f * 22.05f);
    ASSERT_GT(p.pos.size(), 20u);
    for (float pos : p.pos)
        ASSERT_LE(pos * 22.05f, hold + 0.01f);
    for (size_t k = p.pos.size() - 10; k < p.pos.size(); ++k)
        EXPECT_FLOAT_EQ(p.pos[k] * 22.05f, hold);
    EXPECT_GT(p.frames.back(), hold - 0.01) << "still sounding";
}

// P 69: a grain every fs / 440 output samples whatever the sample's rate and root
// key; inside each grain the material reads at 2^(FS / 12) times its own speed, from
// the traversal frame, which moves a period's worth of material per grain.
TEST_F(Resynthesis, PitchFormerGrainsFollowThePitchAndReadAtTheFormantSpeed) {
    requireSox();
    const struct {
        int rate;
        int root;
        float fs;
        double j;
    } cases[] = {
        {44100, 60, 0.0f, 1.0},
        {22050, 60, 0.0f, 0.5},
        {44100, 60, 12.0f, 2.0},
        {22050, 45, -12.0f, 0.25},
        {44100, 81, 7.0f, std::pow(2.0, 7.0 / 12.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, root " << c.root << ", FS " << c.fs);
        KSModul* m =
            player(kPitchFormer, ramp("ramp" + std::to_string(c.rate) + ".wav", 20000, c.rate));
        entry(m).values.rootKey = c.root;
        entry(m).recompute();
        samplePlayerMapChanged(*m);
        float pitch = 69.0f, fs = c.fs, sm = 1e-5f, st = 20.01f;
        feed(m, "P", &pitch);
        feed(m, "FS", &fs);
        feed(m, "Sm", &sm);
        feed(m, "St", &st);
        watch(m);
        send(m, "G", 1.0f);
        const double perSample = c.rate / kFs;
        const std::vector<GrainStart> want =
            formerSchedule(440.0, perSample, std::floor(20.01 * c.rate / 1000.0), 7);
        // Each grain starts at the traversal's frame, fraction 0.
        playSchedule(m, want, c.rate / 1000.0, c.j, true);
    }
}

// A sawtooth of period 441 frames (10 ms at 44100 Hz) whose value names the phase.
// With the entry's analysis switch on, every grain starts on a period mark, so at
// the same phase, wherever the traversal (from 100 ms, past the first mark) stands;
// with it off the phases wander.
TEST_F(Resynthesis, AnalysedEntriesStartGrainsOnPeriodMarks) {
    requireSox();
    std::vector<int> saw;
    for (int k = 0; k < 44100; ++k)
        saw.push_back(50 * (k % 441) + 100);
    const std::string path = soxFile("saw.wav", saw, 1, 44100);
    for (int type : {kResynth, kPitchFormer}) {
        for (bool informed : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "type " << type << ", analysis " << informed);
            KSModul* m = add(0, type);
            TScriptedMessageBox box;
            box.answer(kAnswerNo); // the analysed-file question
            addSample(m, path);
            entry(m).values.informed = informed ? 1 : 0;
            samplePlayerMapChanged(*m);
            setQuality(m, 1);
            float sp = 0.37f, sm = 1e-5f, pitch = 57.0f, st = 100.0f;
            feed(m, "Sp", &sp);
            feed(m, "St", &st);
            feed(m, "Sm", &sm);
            feed(m, "P", &pitch);
            watch(m);
            send(m, "G", 1.0f);
            std::vector<double> phases;
            size_t seen = log.values(posTap).size();
            for (int n = 0; n < 20000; ++n) {
                run(1);
                const size_t now = log.values(posTap).size();
                if (now == seen && n > 0) continue;
                seen = now;
                const double value = out(m, "L") / 0.75 * 32767.0;
                phases.push_back((value - 100.0) / 50.0);
            }
            ASSERT_GT(phases.size(), 10u);
            if (informed) {
                ASSERT_NE(entry(m).sample().analysis(), nullptr);
                const std::vector<int32_t> marks = entry(m).sample().analysis()->marks();
                ASSERT_GT(marks.size(), 2u);
                for (size_t k = 1; k < marks.size() - 1; ++k)
                    EXPECT_EQ(marks[k] % 441, marks[0] % 441) << "mark " << k;
                for (size_t k = 0; k < phases.size(); ++k)
                    EXPECT_NEAR(phases[k], marks[0] % 441, 0.01) << "grain " << k;
            } else {
                int differing = 0;
                for (size_t k = 1; k < phases.size(); ++k)
                    differing += std::fabs(phases[k] - phases[1]) > 1.0;
                EXPECT_GT(differing, 3);
            }
        }
    }
}

} // namespace
