#include "demomodels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <stdexcept>

#include "audio/demos.h"
#include "audio/render.h"
#include "mod/mod.h"

namespace {

constexpr double kFs = kRenderRate;

// Catalogue numbers of the modules the models look for: sources (group 1) ...
constexpr int32_t kSourceGate = 6;
// ... and basic modules (group 0).
constexpr int32_t kAddEvent2 = 6, kMultiplyAudio2 = 9, kAdsr = 38, kFilter2PoleFm = 42,
                  kSineFm = 49, kSawtooth = 88, kSampler = 130, kFilter2Pole = 171;

double hzOfPitch(double pitch) {
    return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}
// Envelope times in log units: 0 = 1 ms, 20 = 10 ms, 40 = 100 ms.
double msOfTimeUnits(double units) {
    return std::pow(10.0, units / 20.0);
}

// The module wired into an input (its first wire).
const KSModul& sourceOf(const KSModul& m, int32_t input) {
    if (m.in(input)->sourceCount() == 0) throw std::logic_error("the model needs a wired input");
    return *m.in(input)->source(0)->owner;
}
// The value of the constant wired into an input: a controller source whose every
// position gives its minimum.
double constantAt(const KSModul& m, int32_t input) {
    return sourceOf(m, input).minValue;
}

std::vector<const KSModul*> modulesOf(const KSModul& top, int32_t type) {
    std::vector<const KSModul*> found;
    for (int32_t i = 0; i < top.childCount(); ++i)
        if (top.child(i)->group == kGroupBasic && top.child(i)->type == type)
            found.push_back(top.child(i));
    return found;
}
const KSModul& onlyModule(const KSModul& top, int32_t type) {
    const std::vector<const KSModul*> found = modulesOf(top, type);
    if (found.size() != 1) throw std::logic_error("the model needs exactly one module of a type");
    return *found[0];
}

// An ADSR's level per sample for the note. Its gate source gives velocity / 127 x the
// source's maximum; a gate from another module (a sequencer's) is taken as 1.
std::vector<double> envelopeLevels(const KSModul& env, const TNoteWindow& note) {
    if (env.type != kAdsr) throw std::logic_error("the model needs an ADSR there");
    const KSModul& gate = sourceOf(env, 0);
    const double peak = gate.group == kGroupSource && gate.type == kSourceGate
                            ? gate.maxValue * note.velocity / 127.0
                            : 1.0;
    const TAdsr adsr{msOfTimeUnits(constantAt(env, 1)), msOfTimeUnits(constantAt(env, 2)),
                     constantAt(env, 3), msOfTimeUnits(constantAt(env, 4))};
    return adsrLevels(adsr, peak, 0.0, note.offSec, static_cast<size_t>(note.toSec * kFs) + 1);
}

// Moments of the analysed stretch, 1 ms apart, each with the power weight of the Hann
// window the measurement applies there: a line's power over the stretch is the sum of
// its weighted powers at these moments.
struct TMoment {
    size_t sample;
    double weight;
};
std::vector<TMoment> momentsOf(const TNoteWindow& note) {
    std::vector<TMoment> moments;
    const double length = note.toSec - note.fromSec;
    for (double t = note.fromSec; t < note.toSec; t += 0.001) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * (t - note.fromSec) / length);
        moments.push_back({static_cast<size_t>(t * kFs), hann * hann});
    }
    return moments;
}

// The event-controlled filters' coefficient tables for cutoffs below fs/20 (columns 0
// and 1), by resonance row 0.0 .. 1.0. Column 0 of the frequency table is 0.
constexpr double kFrequencyColumn1[11] = {0.28179, 0.26786, 0.26856, 0.27649, 0.28623, 0.29479,
                                          0.30096, 0.30477, 0.30704, 0.30915, 0.31287};
constexpr double kDampingColumn0[11] = {2,       1.91498, 1.70715, 1.45825, 1.21543, 0.99227,
                                        0.78587, 0.58928, 0.39527, 0.19920, 0};
constexpr double kDampingColumn1[11] = {1.71821, 1.67581, 1.53100, 1.34133, 1.14522, 0.95591,
                                        0.77299, 0.59101, 0.40389, 0.20720, 0};

// Frequency coefficient f and damping q of a 2-pole filter at a cutoff and resonance.
struct TSvf {
    double f, q;
};
// Event form: bilinear between the table cells around (resonance x 10, cutoff / (fs/20)).
TSvf eventFormCoefficients(double hz, double res) {
    const double column = 20.0 * hz / kFs;
    if (column >= 1.0) throw std::logic_error("cutoff above the table cells kept here");
    const double r = 10.0 * std::clamp(res, 0.0, 1.0);
    const int row = std::min(static_cast<int>(r), 9);
    const double b = r - row;
    auto rowMix = [&](const double* t) { return (1 - b) * t[row] + b * t[row + 1]; };
    return {column * rowMix(kFrequencyColumn1),
            (1 - column) * rowMix(kDampingColumn0) + column * rowMix(kDampingColumn1)};
}
// FM form: f = Hz x 6.283 / fs, held between 0 and a limit that grows with resonance.
TSvf fmFormCoefficients(double hz, double res) {
    const double r = std::clamp(res, 0.0, 1.0);
    const double fMax = 0.7352 + 0.293 * r * (r + 1.3075);
    return {std::clamp(hz * 6.283 / kFs, 0.0, fMax), 2.0 - 2.0 * r};
}

} // namespace

std::vector<double> adsrLevels(const TAdsr& e, double peak, double onSec, double offSec,
                               size_t samples) {
    std::vector<double> level(samples, 0.0);
    const double a = 1000.0 / e.aMs / kFs;
    const double fD = 1.0 - 1000.0 / e.dMs / kFs, fR = 1.0 - 1000.0 / e.rMs / kFs;
    double L = 0, dist = 0;
    int stage = 0; // 0 release, 1 decay, 3 attack
    for (size_t n = 0; n < samples; ++n) {
        if (n == static_cast<size_t>(onSec * kFs)) stage = 3;
        if (n == static_cast<size_t>(offSec * kFs)) stage = 0;
        if (stage == 3) {
            L += a * peak;
            if (L > peak) {
                L = peak;
                dist = peak - e.s * peak;
                stage = 1;
            }
        } else if (stage == 1) {
            dist *= fD;
            L = dist + e.s * peak;
        } else {
            L *= fR;
        }
        level[n] = L;
    }
    return level;
}

TExpectedSound sawThroughLowPass(const KSModul& top, const TNoteWindow& note) {
    struct TSaw {
        double hz, level;
    };
    std::vector<TSaw> saws; // inputs P, A; P from the note or from an adder of an offset
    for (const KSModul* saw : modulesOf(top, kSawtooth)) {
        const KSModul& pitch = sourceOf(*saw, 0);
        const double offset =
            pitch.group == kGroupBasic && pitch.type == kAddEvent2 ? constantAt(pitch, 1) : 0.0;
        saws.push_back({hzOfPitch(note.key + offset), constantAt(*saw, 1)});
    }
    if (saws.empty()) throw std::logic_error("the model needs a Sawtooth");
    // Inputs P, F, Res, In of the FM form; P, Res, In of the event form.
    const std::vector<const KSModul*> fmForm = modulesOf(top, kFilter2PoleFm);
    const KSModul& filter = fmForm.empty() ? onlyModule(top, kFilter2Pole) : *fmForm.at(0);
    const double cutoffHz = hzOfPitch(constantAt(filter, 0));
    const double res = constantAt(filter, fmForm.empty() ? 1 : 2);
    const std::vector<double> sweep =
        fmForm.empty() ? std::vector<double>() : envelopeLevels(sourceOf(filter, 1), note);
    auto cutoffAt = [&](size_t n) { return cutoffHz + (sweep.empty() ? 0.0 : sweep[n]); };
    const std::vector<double> amp =
        envelopeLevels(sourceOf(onlyModule(top, kMultiplyAudio2), 1), note);

    TExpectedSound expected{
        saws[0].hz, cutoffAt(static_cast<size_t>(0.5 * (note.fromSec + note.toSec) * kFs)), {{}}};
    for (const TMoment& m : momentsOf(note)) {
        const double hz = cutoffAt(m.sample);
        const TSvf c =
            fmForm.empty() ? eventFormCoefficients(hz, res) : fmFormCoefficients(hz, res);
        // A sawtooth swinging between -A and A has harmonics of amplitude 2A / (pi k);
        // the one-sample blend at its wrap changes them by well under 1 % this low.
        for (const TSaw& s : saws)
            for (int k = 1; k * s.hz < kFs / 2; ++k) {
                const double a = 2.0 * s.level / (M_PI * k) *
                                 svfLowPassGain(k * s.hz, c.f, c.q, kFs) * amp[m.sample];
                expected.spectra[0].push_back({k * s.hz, m.weight * a * a});
            }
    }
    return expected;
}

TExpectedSound sineFmPair(const KSModul& top, const TNoteWindow& note) {
    const KSModul& carrier = onlyModule(top, kSineFm); // inputs P, F, A
    const KSModul& modulator = sourceOf(carrier, 1);   // a Sine: P, A
    const double carrierHz = hzOfPitch(note.key);
    const double modulatorHz = hzOfPitch(note.key + constantAt(sourceOf(modulator, 0), 1));
    const std::vector<double> deviation = envelopeLevels(sourceOf(modulator, 1), note);
    const std::vector<double> amp = envelopeLevels(sourceOf(carrier, 2), note);
    // The carrier's frequency is carrierHz + D sin(wm t + theta), so its output is
    // sin(wc t + beta sin(wm t + theta)) with beta = D / modulatorHz, the sum over n of
    // J_n(beta) sin((wc + n wm) t + n theta), J_-n = (-1)^n J_n. A line of negative
    // frequency folds over, sin(-w t + a) = -sin(w t - a), and lines on one frequency
    // add as phasors: their sum depends on theta, the modulator's phase against the
    // carrier's, which the patch leaves to what played before. One spectrum per theta.
    TExpectedSound expected{carrierHz, 1.5 * carrierHz, {}};
    for (int step = 0; step < 32; ++step) {
        const double theta = 2.0 * M_PI * step / 32;
        std::vector<TPartial> lines;
        for (const TMoment& m : momentsOf(note)) {
            const double beta = deviation[m.sample] / modulatorHz;
            std::map<long, std::complex<double>> byMilliHz;
            for (int n = -12; n <= 12; ++n) {
                double hz = carrierHz + n * modulatorHz;
                const double j = std::cyl_bessel_j(std::abs(n), beta) * (n < 0 && n % 2 ? -1 : 1);
                std::complex<double> line = std::polar(j, n * theta);
                if (hz < 0) {
                    hz = -hz;
                    line = -std::conj(line);
                }
                byMilliHz[std::lround(hz * 1000)] += line;
            }
            for (const auto& [milliHz, line] : byMilliHz)
                lines.push_back(
                    {milliHz / 1000.0, m.weight * std::norm(line) * amp[m.sample] * amp[m.sample]});
        }
        expected.spectra.push_back(lines);
    }
    return expected;
}

TExpectedSound sampledPluck(const KSModul& top, const TNoteWindow& note) {
    const KSModul& sampler = onlyModule(top, kSampler); // inputs P, Gate, A
    const std::vector<double> amp = envelopeLevels(sourceOf(sampler, 2), note);
    // The sample plays 2^(semitones from its root key / 12) times faster: its pitch and
    // its harmonics' decay alike.
    const double speed = std::pow(2.0, (note.key - TDemoValues::kPluckRootKey) / 12.0);
    const double noteHz = TDemoValues::kPluckRootHz * speed;
    TExpectedSound expected{noteHz, 1.5 * noteHz, {{}}};
    for (const TMoment& m : momentsOf(note))
        for (int h = 1; h <= 4; ++h) {
            const double sampleSec = static_cast<double>(m.sample) / kFs * speed;
            const double a = TDemoValues::kPluckHarmonics[h - 1] *
                             std::exp(-(TDemoValues::kPluckDecayPerSecond + h) * sampleSec) *
                             amp[m.sample];
            expected.spectra[0].push_back({h * noteHz, m.weight * a * a});
        }
    return expected;
}
