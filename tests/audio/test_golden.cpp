// Golden renders: the demo ensembles and small rigs rendered offline through the
// whole chain (MIDI file, channel dispatch, engine, card conversion) and checked
// against values computed here from the module formulas; each demo's held note is
// compared with the spectrum its patch should give (demomodels.h). The stored levels
// in golden/renders.txt then pin the demos' sound; QUARVEL_GOLDEN=1 rewrites them
// (only after the independent checks of this file have passed in the same run).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/demos.h"
#include "audio/render.h"
#include "base/tstr.h"
#include "demomodels.h"
#include "midi/midifile.h"
#include "mod/mod.h"
#include "songmidi.h"
#include "stereorender.h"

namespace {

constexpr double kFs = kRenderRate;
constexpr double kFullScale = 32768.0; // the card conversion: value x 32768

struct TNote {
    double on, off;
    int key, velocity;
};

// The notes of a list, besides what a writer makes.
using ::midiOf;
std::vector<TMidiFileEvent> midiOf(const std::vector<TNote>& notes) {
    return midiOf([&](TMidiFileWriter& w) {
        const int t = w.addTrack();
        for (const TNote& n : notes) {
            w.addMessageAt(t, n.on, 0x90, n.key, n.velocity);
            w.addMessageAt(t, n.off, 0x80, n.key, 0);
        }
    });
}

TStereo render(const std::function<void(KEnsemble&)>& build,
               const std::vector<TMidiFileEvent>& events, double seconds,
               const std::function<void(KEnsemble&)>& alter = nullptr) {
    TOfflineRenderer r;
    build(r.ensemble());
    if (alter) alter(r.ensemble());
    r.setMidi(events);
    r.start();
    return renderStereo(r, seconds);
}

double rms(const std::vector<double>& x, double from, double to) {
    const size_t a = static_cast<size_t>(from * kFs), b = static_cast<size_t>(to * kFs);
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

// Frequency from rising zero crossings between the first and the last one found.
double pitchHz(const std::vector<double>& x, double from, double to) {
    const size_t a = static_cast<size_t>(from * kFs), b = static_cast<size_t>(to * kFs);
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = (i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]); // interpolated
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * kFs / (last - first) : 0;
}

size_t firstNonZero(const std::vector<double>& x) {
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0) return i;
    return x.size();
}

double keyHz(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// A test voice: note pitch -> Sawtooth (A 1) x ADSR (gate velocity / 127) -> voices
// summed -> both channels.
constexpr TAdsr kRigEnv{10, 100, 0.5, 100};

void buildRig(KEnsemble& ens) {
    ens.top()->ownInstr()->setVoices(4);
    KChangeBracket bracket(&ens);
    KSModul* top = ens.top();
    auto constant = [&](float v) {
        KSModul* f = top->createChild(1, 12);
        f->setRange(0, 127, v, v, 0.0);
        return f;
    };
    KSModul* pitch = top->createChild(1, 7);
    pitch->setRange(0, 127, 0.0f, 127.0f, 0.0);
    KSModul* gate = top->createChild(1, 6);
    gate->setRange(0, 127, 0.0f, 1.0f, 0.0);
    KSModul* saw = top->createChild(0, 88);
    ASSERT_TRUE(saw->in(0)->connect(*pitch->out(0)));
    ASSERT_TRUE(saw->in(1)->connect(*constant(1.0f)->out(0)));
    KSModul* env = top->createChild(0, 38);
    ASSERT_TRUE(env->in(0)->connect(*gate->out(0)));
    const float values[4] = {timeUnits(kRigEnv.aMs), timeUnits(kRigEnv.dMs),
                             static_cast<float>(kRigEnv.s), timeUnits(kRigEnv.rMs)};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(env->in(1 + i)->connect(*constant(values[i])->out(0)));
    KSModul* vca = top->createChild(0, 9);
    ASSERT_TRUE(vca->in(0)->connect(*saw->out(0)));
    ASSERT_TRUE(vca->in(1)->connect(*env->out(0)));
    KSModul* sum = top->createChild(0, 69);
    ASSERT_TRUE(sum->in(0)->connect(*vca->out(0)));
    KSModul* out = top->createChild(0, 114);
    ASSERT_TRUE(out->in(2)->connect(*sum->out(0)));
    ASSERT_TRUE(out->in(3)->connect(*sum->out(0)));
}

TEST(GoldenRender, NoteStartsOnItsFrameAtItsPitchAndFollowsTheEnvelope) {
    const double on = 0.1, off = 0.6;
    const TStereo s = render(buildRig, midiOf({{on, off, 69, 127}}), 1.0);
    const size_t onset = firstNonZero(s.left);
    EXPECT_GE(onset, static_cast<size_t>(on * kFs));
    EXPECT_LE(onset, static_cast<size_t>(on * kFs) + 2) << "sample-accurate note start";
    EXPECT_EQ(s.left, s.right);

    EXPECT_NEAR(pitchHz(s.left, 0.3, 0.6), 440.0, 440.0 * 0.003);

    // A sawtooth of amplitude A has the RMS A / sqrt(3); the envelope scales it.
    const std::vector<double> env = adsrLevels(kRigEnv, 1.0, on, off, s.left.size());
    struct TWindow {
        double from, to;
        const char* what;
    } windows[] = {{0.112, 0.14, "decay"},
                   {0.45, 0.6, "sustain"},
                   {0.62, 0.66, "release"},
                   {0.70, 0.74, "late release"},
                   {0.95, 1.0, "end of release"}};
    for (const TWindow& w : windows) {
        double sum = 0;
        const size_t a = static_cast<size_t>(w.from * kFs), b = static_cast<size_t>(w.to * kFs);
        for (size_t i = a; i < b; ++i)
            sum += env[i] * env[i];
        const double expected = std::sqrt(sum / (b - a)) / std::sqrt(3.0) * kFullScale;
        EXPECT_NEAR(rms(s.left, w.from, w.to), expected, expected * 0.03) << w.what;
    }
}

TEST(GoldenRender, VelocityScalesThePeakAndVoicesSum) {
    // Two keys a semitone apart (no shared harmonics) at velocities 127 and 64: in the
    // sustain their saws are uncorrelated, so their powers add.
    const TStereo s = render(buildRig, midiOf({{0.0, 0.5, 69, 127}, {0.0, 0.5, 70, 64}}), 0.5);
    const double g1 = 1.0, g2 = 64.0 / 127.0;
    const double expected = kRigEnv.s * std::sqrt(g1 * g1 + g2 * g2) / std::sqrt(3.0) * kFullScale;
    EXPECT_NEAR(rms(s.left, 0.3, 0.5), expected, expected * 0.03);
}

TEST(GoldenRender, BenchmarkVoicePlaysItsKeys) {
    // Voice i plays 36 + 3i; a single key of the workload sounds at its own pitch.
    for (int key : {45, 57, 69}) {
        const TStereo s = render(buildBenchWorkload, midiOf({{0.0, 0.75, key, 127}}), 0.8);
        // Resonant low-pass at 200 + 1200 Hz in the sustain: the fundamental dominates.
        EXPECT_NEAR(pitchHz(s.left, 0.3, 0.7), keyHz(key), keyHz(key) * 0.01) << key;
        EXPECT_GT(rms(s.left, 0.3, 0.7), 0.0);
        EXPECT_LT(rms(s.left, 0.3, 0.7), TDemoValues::kBenchVoiceGain * 0.7 * kFullScale);
    }
}

TEST(GoldenRender, EchoTapsRepeatTheDrySignalAtTheirTimesAndLevels) {
    const auto events = midiOf({{0.05, 0.15, 60, 127}});
    const TStereo wet = render(buildDelayDemo, events, 1.0);
    const TStereo dry = render(buildDelayDemo, events, 1.0, [](KEnsemble& ens) {
        KChangeBracket bracket(&ens);
        for (int32_t i = ens.top()->childCount() - 1; i >= 0; --i)
            if (ens.top()->child(i)->type == 79 && ens.top()->child(i)->group == 0)
                ens.top()->deleteChild(ens.top()->child(i));
    });
    // wet - dry = sum of dry x 10^(dB/20) delayed by each tap, to within the 16-bit
    // rounding of both renders.
    double errSum = 0, sigSum = 0;
    for (size_t n = 0; n < wet.left.size(); ++n) {
        double expected = 0;
        for (int t = 0; t < 2; ++t) {
            const long d = std::lround(TDemoValues::kEchoTapsMs[t] * kFs / 1000.0);
            if (static_cast<long>(n) >= d)
                expected += dry.left[n - d] * std::pow(10.0, TDemoValues::kEchoTapsDb[t] / 20.0);
        }
        const double got = wet.left[n] - dry.left[n];
        errSum += (got - expected) * (got - expected);
        sigSum += expected * expected;
    }
    ASSERT_GT(sigSum, 0.0);
    EXPECT_LT(std::sqrt(errSum / sigSum), 0.02) << "the echoes differ from the delayed dry signal";
}

TEST(GoldenRender, SequencePlaysItsStepsOnTheTempoClock) {
    // No MIDI: the sequencer steps by itself on eighth notes of the running clock.
    const double step = TDemoValues::kSequenceStepSeconds;
    const TStereo s = render(buildSequenceDemo, {}, 8 * step + 0.1);
    // The first tick comes with the first sample; the first few samples of the attack
    // (through a low-pass) round to 0 in 16 bits.
    EXPECT_LE(firstNonZero(s.left), 8u) << "the first step sounds at once";
    for (int k = 0; k < 8; ++k) {
        const double hz = keyHz(TDemoValues::kSequenceKeys[k]);
        EXPECT_NEAR(pitchHz(s.left, k * step + 0.02, (k + 1) * step - 0.01), hz, hz * 0.01)
            << "step " << k;
    }
    // The gate closes half way through each step (6 of 12 ticks): the release of
    // 40 ms leaves the end of a step far below its middle.
    for (int k = 0; k < 8; ++k)
        EXPECT_LT(rms(s.left, (k + 1) * step - 0.03, (k + 1) * step - 0.005),
                  0.2 * rms(s.left, k * step + 0.02, k * step + 0.1))
            << "step " << k;
}

// The sampled demo plays its pluck at the note's pitch (key 60 = the recorded pitch),
// at the level the sample and the envelope give: the fundamental's amplitude 0.6 x
// e^(-2.5 t) under the envelope, times the output level.
TEST(GoldenRender, SampledDemoPlaysThePluckAtTheNotePitch) {
    for (int key : {57, 60, 69}) {
        SCOPED_TRACE(key);
        const TStereo s = render(buildSampledDemo, midiOf({{0.0, 0.5, key, 127}}), 0.6);
        EXPECT_NEAR(pitchHz(s.left, 0.05, 0.45), keyHz(key), keyHz(key) * 0.002);
        // The sample runs 2^((key - 60)/12) times faster: its decay too.
        const double speed = std::pow(2.0, (key - 60) / 12.0);
        const double t = 0.1 * speed; // sample time 0.1 s into the note
        double peak = 0;
        for (size_t i = static_cast<size_t>(0.09 * kFs); i < static_cast<size_t>(0.11 * kFs); ++i)
            peak = std::max(peak, std::abs(s.left[i]));
        // Envelope: 1 ms attack, 400 ms decay toward 0.5; between 1 and 0.5 here.
        const double sample =
            0.6 * std::exp(-2.5 * t) * std::pow(10.0, TDemoValues::kSampledDb / 20.0) * kFullScale;
        EXPECT_LT(peak, sample * 1.3);
        EXPECT_GT(peak, sample * 0.5 * 0.7);
    }
}

// --- What each demo should sound like --------------------------------------------

// A held note of each demo, analysed over a stretch where what the patch makes of it
// is settled or follows its envelopes; the expectation is worked out from the patch.
struct TDemoCase {
    const char* name;
    void (*build)(KEnsemble&);
    TExpectedSound (*model)(const KSModul& top, const TNoteWindow& note);
    TNoteWindow note;
    bool playsItself; // a sequencer plays it: no MIDI
};
const TDemoCase kDemoCases[] = {
    // The filter envelope has settled to its sustain (350 ms decay, 1.5 s in).
    {"subtractive", buildSubtractiveDemo, sawThroughLowPass, {57, 127, 2.2, 1.5, 2.0}, false},
    // The index envelope has settled to its sustain (600 ms decay, 2.5 s in).
    {"fmlead", buildFmLeadDemo, sineFmPair, {57, 127, 3.2, 2.5, 3.0}, false},
    // After the 600 ms attack; a long stretch averages out the beating of the two saws.
    {"pad", buildPadDemo, sawThroughLowPass, {69, 127, 3.2, 1.6, 3.0}, false},
    // The whole pluck before the first echo, its filter sweeping down.
    {"echo", buildDelayDemo, sawThroughLowPass, {57, 127, 0.2, 0.0, 0.24}, false},
    // The first step while its gate is open.
    {"sequence",
     buildSequenceDemo,
     sawThroughLowPass,
     {TDemoValues::kSequenceKeys[0], 127, 0.5 * TDemoValues::kSequenceStepSeconds, 0.005, 0.12},
     true},
    // A fifth above the root key: the sample is resampled.
    {"sampled", buildSampledDemo, sampledPluck, {67, 127, 0.6, 0.02, 0.5}, false},
};

TStereo renderNote(const TDemoCase& d, const std::function<void(KEnsemble&)>& alter = nullptr) {
    const TNoteWindow& n = d.note;
    const std::vector<TMidiFileEvent> events = d.playsItself
                                                   ? std::vector<TMidiFileEvent>()
                                                   : midiOf({{0.0, n.offSec, n.key, n.velocity}});
    return render(d.build, events, n.toSec + 0.01, alter);
}

TExpectedSound expectedOf(const TDemoCase& d) {
    TOfflineRenderer r;
    d.build(r.ensemble());
    return d.model(*r.ensemble().top(), d.note);
}

// The render sounds as expected when its strongest line is the note's fundamental
// and its spectrum has the shape of one of the expected ones: the centroid within
// kCentroidTolerance, the balance above/below the split within kBalanceToleranceDb.
// Both figures are ratios, so the render's level plays no part.
constexpr double kPeakTolerance = 0.01, kCentroidTolerance = 0.05, kBalanceToleranceDb = 1.5;

::testing::AssertionResult soundsAsExpected(const std::vector<double>& x, const TNoteWindow& n,
                                            const TExpectedSound& expected) {
    const std::vector<TPartial> bins = powerSpectrum(x, static_cast<size_t>(n.fromSec * kFs),
                                                     static_cast<size_t>(n.toSec * kFs), kFs);
    const double lowHz = 0.5 * expected.noteHz, highHz = kFs / 2;
    const TShape got = shapeOf(bins, lowHz, expected.splitHz, highHz);
    const double peak = peakHz(bins);
    std::ostringstream why;
    why << "peak " << peak << " Hz (note " << expected.noteHz << " Hz), centroid " << got.centroidHz
        << " Hz, " << got.aboveDb << " dB above " << expected.splitHz << " Hz; expected:";
    bool shapeFits = false;
    for (const std::vector<TPartial>& lines : expected.spectra) {
        const TShape want = shapeOf(lines, lowHz, expected.splitHz, highHz);
        why << " (" << want.centroidHz << " Hz, " << want.aboveDb << " dB)";
        shapeFits =
            shapeFits || (std::abs(got.centroidHz / want.centroidHz - 1) <= kCentroidTolerance &&
                          std::abs(got.aboveDb - want.aboveDb) <= kBalanceToleranceDb);
    }
    if (shapeFits && std::abs(peak / expected.noteHz - 1) <= kPeakTolerance)
        return ::testing::AssertionSuccess() << why.str();
    return ::testing::AssertionFailure() << why.str();
}

TEST(GoldenRender, DemosSoundAsTheirPatchesSay) {
    for (const TDemoCase& d : kDemoCases) {
        SCOPED_TRACE(d.name);
        const TStereo s = renderNote(d);
        EXPECT_TRUE(soundsAsExpected(s.left, d.note, expectedOf(d)));
    }
}

// A cutoff an octave off, at the same level, is refused: the pad with its fixed
// low-pass moved up and down an octave, and the render scaled to the honest one's
// energy over the stretch.
TEST(GoldenRender, DemoCheckRefusesACutoffAnOctaveOff) {
    const TDemoCase& pad =
        *std::find_if(std::begin(kDemoCases), std::end(kDemoCases),
                      [](const TDemoCase& d) { return d.name == std::string("pad"); });
    const TExpectedSound expected = expectedOf(pad);
    const TStereo honest = renderNote(pad);
    ASSERT_TRUE(soundsAsExpected(honest.left, pad.note, expected));
    for (const double semitones : {-12.0, 12.0}) {
        SCOPED_TRACE(semitones);
        TStereo moved = renderNote(pad, [&](KEnsemble& ens) {
            KChangeBracket bracket(&ens);
            for (int32_t i = 0; i < ens.top()->childCount(); ++i) {
                KSModul& m = *ens.top()->child(i);
                if (m.label == "Cutoff")
                    m.setRange(0, 127, m.minValue + semitones, m.minValue + semitones, 0.0);
            }
        });
        const double scale = rms(honest.left, pad.note.fromSec, pad.note.toSec) /
                             rms(moved.left, pad.note.fromSec, pad.note.toSec);
        for (double& v : moved.left)
            v *= scale;
        EXPECT_FALSE(soundsAsExpected(moved.left, pad.note, expected));
    }
}

// --- Stored levels of the demos --------------------------------------------------

// ctest names the source tree; __FILE__ may be relative when a compiler cache rewrites paths.
std::string goldenPath() {
    const char* root = std::getenv("QUARVEL_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/audio/golden/renders.txt";
}

std::map<std::string, double> readGolden() {
    std::map<std::string, double> values;
    std::ifstream in(goldenPath());
    std::string key;
    double v;
    while (in >> key >> v)
        values[key] = v;
    return values;
}

TEST(GoldenRender, DemosKeepTheirStoredLevels) {
    const struct {
        const char* name;
        void (*build)(KEnsemble&);
    } demos[] = {{"subtractive", buildSubtractiveDemo},
                 {"fmlead", buildFmLeadDemo},
                 {"pad", buildPadDemo},
                 {"echo", buildDelayDemo},
                 {"sequence", buildSequenceDemo},
                 {"sampled", buildSampledDemo}};
    const auto song = midiOf([](TMidiFileWriter& w) { addDemoSong(w); });
    std::map<std::string, double> measured;
    for (const auto& d : demos) {
        const TStereo s = render(d.build, song, 3.0);
        for (int w = 0; w < 6; ++w) {
            std::ostringstream key;
            key << d.name << ".rms" << w;
            measured[key.str()] = rms(s.left, 0.5 * w, 0.5 * w + 0.5);
        }
        EXPECT_EQ(s.left, s.right) << d.name;
        EXPECT_GT(rms(s.left, 0.0, 3.0), 100.0) << d.name << " is audible";
    }
    if (std::getenv("QUARVEL_GOLDEN")) {
        // Every other test of this suite checks the render against the module formulas;
        // each must have run, and passed, before this one in this very run (a test
        // filter that leaves one out, or an order that puts one later, blocks the
        // rewrite), and so must this test's own checks above.
        if (HasFailure()) FAIL() << "not regenerated: a check of the demos failed";
        const ::testing::TestSuite& suite =
            *::testing::UnitTest::GetInstance()->current_test_suite();
        const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
        bool before = true; // run order: the checks before this test have finished
        for (int i = 0; i < suite.total_test_count(); ++i) {
            const ::testing::TestInfo& check = *suite.GetTestInfo(i);
            if (&check == self) {
                before = false;
                continue;
            }
            if (!before || !check.should_run() || !check.result()->Passed())
                FAIL() << "not regenerated: " << check.name() << " did not run and pass first";
        }
        std::ofstream out(goldenPath());
        out.precision(8);
        for (const auto& [key, value] : measured)
            out << key << ' ' << value << '\n';
        ASSERT_TRUE(out.good()) << goldenPath();
        return;
    }
    const std::map<std::string, double> stored = readGolden();
    ASSERT_FALSE(stored.empty()) << "no stored values in " << goldenPath();
    for (const auto& [key, value] : measured) {
        const auto it = stored.find(key);
        ASSERT_NE(it, stored.end()) << key;
        EXPECT_NEAR(value, it->second, 2.0 + 0.01 * it->second) << key;
    }
}

} // namespace
