// Filters and equalisers: one-pole low/high-pass, resonant state-variable filters
// (two-pole, notch, four-pole low-pass and high-pass), peak and shelving equalisers,
// the differentiator and the integrator.
//
// Every filter exists in two forms. The event form computes its coefficients only in
// the "P" / "Res" / "B" event routines (table lookups for the resonant types); the FM
// form keeps the pitch frequency in Hz (word 0, written by the shared frequency pitch
// routine of the oscillators) and computes its frequency coefficient every sample
// from that plus the audio input "F".
//
// Audio routines run on the audio thread; event routines on whichever thread
// delivers the event (under the engine lock when it is not the audio thread). State
// words are floats, per voice, zero at compile.
//
// Word layout (per voice):
//   1-Pole event   0 k, 1 HP, 2 LP
//   1-Pole FM      0 Hz, 1 HP, 2 LP
//   resonant event 0 f, 1 HP, 2 BP, 3 LP, 4 q, 5 column, 6 column fraction,
//                  7 row, 8 row fraction, 9.. upper words
//   resonant FM    0 Hz, 1 HP, 2 BP, 3 LP, 4 q, 5 f_max, 6.. upper words
//   upper words    notch N; four-pole second section HP, BP, LP
//   Peak EQ        as resonant, but 1 BP, 2 LP, 3 gain g; Out is the upper word
//   shelves        0 Hz, 1 k (event forms), LP and Out in 2/3 (Hi: 2 LP, 3 Out;
//                  Lo: 2 Out, 3 LP), 4 gain g, 5 frequency factor m, 6 cap k_max
//   Differentiator 0 previous input, 1 Out
//   Integrator     0 Out
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/smodul.h"
#include "modules/displayflag.h"
#include "modules/maths.h"
#include "modules/voicelanes.h"

namespace {

// Input pointer positions shared by every type of the family.
constexpr int32_t kInSignal = 0;
constexpr int32_t kInFm = 1;

// Words shared by the routines of several types.
constexpr int32_t kWordHz = 0; // FM forms and shelves: pitch frequency in Hz
constexpr int32_t kWordF = 0;  // event resonant forms: frequency coefficient
constexpr int32_t kWordHp = 1;
constexpr int32_t kWordBp = 2;
constexpr int32_t kWordLp = 3;
constexpr int32_t kWordQ = 4;      // damping, both resonant forms
constexpr int32_t kWordColumn = 5; // event resonant forms: table position
constexpr int32_t kWordColumnFrac = 6;
constexpr int32_t kWordRow = 7;
constexpr int32_t kWordRowFrac = 8;
constexpr int32_t kWordFMax = 5; // FM resonant forms: stability limit of f
constexpr int32_t kWordPeakBp = 1;
constexpr int32_t kWordPeakLp = 2;
constexpr int32_t kWordPeakGain = 3;
constexpr int32_t kWordOnePoleK = 0;
constexpr int32_t kWordOnePoleHp = 1;
constexpr int32_t kWordOnePoleLp = 2;
constexpr int32_t kWordShelfK = 1;
constexpr int32_t kWordShelfGain = 4;
constexpr int32_t kWordShelfFactor = 5;
constexpr int32_t kWordShelfKMax = 6;

// First word above the shared ones: event forms 9, FM forms 6.
constexpr int32_t upperWord(bool fm) {
    return fm ? 6 : 9;
}

constexpr int32_t kGridColumns = 11;
constexpr float kDenormalGuard = 1e-12f;

// --- Sections ---------------------------------------------------------------------

// State-variable section: high-pass, then band-pass and low-pass integrators. T is
// float for one voice or a vector of four voices.
template <typename T> inline void svfStep(T x, T f, T q, T& hp, T& bp, T& lp) {
    hp = x - lp - q * bp;
    bp = bp + f * hp;
    lp = lp + (f * bp + kDenormalGuard);
}

// Notch form: the input is scaled by the damping, so the band-pass has unity gain
// at the centre frequency. Returns the notch output, taken before the update.
template <typename T> inline T svfNotchStep(T x, T f, T q, T& hp, T& bp, T& lp) {
    const T notch = x - bp;
    hp = q * notch - lp;
    bp = bp + f * hp;
    lp = lp + (f * bp + kDenormalGuard);
    return notch;
}

// Frequency coefficient of the FM resonant forms: (Hz + F) x 6.283/fs held within
// 0 .. f_max so the structure stays stable at any modulation.
inline float fmFrequency(KModRun& r, int32_t v) {
    const float f = (r.out(v, kWordHz) + r.in(v, kInFm)) * gConsts.angularPerSample;
    return std::max(std::min(f, r.out(v, kWordFMax)), 0.0f);
}

// --- One-pole ---------------------------------------------------------------------

void onePoleEvent() {
    KModRun& r = *currentRun();
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        const float x = r.in(v, kInSignal);
        float& lp = r.out(v, kWordOnePoleLp);
        const float hp = x - lp;
        r.out(v, kWordOnePoleHp) = hp;
        lp = lp + (r.out(v, kWordOnePoleK) * hp + kDenormalGuard);
    }
}

void onePoleFm() {
    KModRun& r = *currentRun();
    const float perHz = gConsts.angularPerSample;
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        const float x = r.in(v, kInSignal);
        const float k = (r.out(v, kWordHz) + r.in(v, kInFm)) * perHz;
        float& lp = r.out(v, kWordOnePoleLp);
        const float hp = x - lp;
        r.out(v, kWordOnePoleHp) = hp;
        if (k > 1.0f)
            lp = x;
        else if (k < 0.0f)
            lp = 0.0f;
        else
            lp = lp + (k * hp + kDenormalGuard);
    }
}

// "P" of the event form: k = Hz x 6.283/fs, at most 0.99; k = 0 also empties the
// low-pass.
void onePoleCutoff(KModRun* t, int32_t v, float pitch) {
    const float k = std::min(pitchToHz(pitch) * gConsts.angularPerSample, 0.99f);
    t->out(v, kWordOnePoleK) = k;
    if (k == 0.0f) t->out(v, kWordOnePoleLp) = 0.0f;
    markDisplayChanged(t);
}

// --- Resonant forms ---------------------------------------------------------------

enum class Shape { TwoPole, Notch, FourPoleLp, FourPoleHp, Peak };

template <Shape S, bool Fm> void resonantVoice(KModRun& r, int32_t v) {
    constexpr int32_t upper = upperWord(Fm);
    const float x = r.in(v, kInSignal);
    float f;
    if constexpr (Fm)
        f = fmFrequency(r, v);
    else
        f = r.out(v, kWordF);
    const float q = r.out(v, kWordQ);
    if constexpr (S == Shape::Peak) {
        float hp;
        float bp = r.out(v, kWordPeakBp);
        float lp = r.out(v, kWordPeakLp);
        svfNotchStep(x, f, q, hp, bp, lp);
        r.out(v, kWordPeakBp) = bp;
        r.out(v, kWordPeakLp) = lp;
        r.out(v, upper) = x + r.out(v, kWordPeakGain) * bp;
    } else {
        float hp;
        float bp = r.out(v, kWordBp);
        float lp = r.out(v, kWordLp);
        if constexpr (S == Shape::Notch)
            r.out(v, upper) = svfNotchStep(x, f, q, hp, bp, lp);
        else
            svfStep(x, f, q, hp, bp, lp);
        r.out(v, kWordHp) = hp;
        r.out(v, kWordBp) = bp;
        r.out(v, kWordLp) = lp;
        if constexpr (S == Shape::FourPoleLp || S == Shape::FourPoleHp) {
            const float x2 = S == Shape::FourPoleLp ? lp : hp;
            float hp2;
            float bp2 = r.out(v, upper + 1);
            float lp2 = r.out(v, upper + 2);
            svfStep(x2, f, q, hp2, bp2, lp2);
            r.out(v, upper) = hp2;
            r.out(v, upper + 1) = bp2;
            r.out(v, upper + 2) = lp2;
        }
    }
}

// --- Resonant forms, four voices per step --------------------------------------------

template <class W> inline typename W::F fmFrequencyLanes(const lanes::Words& r, int32_t v) {
    using namespace lanes;
    using F = typename W::F;
    const F f = (loadWord<W>(r, kWordHz, v) + input<W>(r, kInFm, v)) * gConsts.angularPerSample;
    return maxOf(minOf(f, loadWord<W>(r, kWordFMax, v)), F{});
}

// Several voices of resonantVoice<S, Fm>, the same steps on vectors.
template <Shape S, bool Fm> struct ResonantLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        constexpr int32_t upper = upperWord(Fm);
        const F x = input<W>(r, kInSignal, v);
        F f;
        if constexpr (Fm)
            f = fmFrequencyLanes<W>(r, v);
        else
            f = loadWord<W>(r, kWordF, v);
        const F q = loadWord<W>(r, kWordQ, v);
        F hp;
        if constexpr (S == Shape::Peak) {
            F bp = loadWord<W>(r, kWordPeakBp, v);
            F lp = loadWord<W>(r, kWordPeakLp, v);
            svfNotchStep(x, f, q, hp, bp, lp);
            storeWord(r, kWordPeakBp, v, bp);
            storeWord(r, kWordPeakLp, v, lp);
            storeWord(r, upper, v, x + loadWord<W>(r, kWordPeakGain, v) * bp);
        } else {
            F bp = loadWord<W>(r, kWordBp, v);
            F lp = loadWord<W>(r, kWordLp, v);
            if constexpr (S == Shape::Notch)
                storeWord(r, upper, v, svfNotchStep(x, f, q, hp, bp, lp));
            else
                svfStep(x, f, q, hp, bp, lp);
            storeWord(r, kWordHp, v, hp);
            storeWord(r, kWordBp, v, bp);
            storeWord(r, kWordLp, v, lp);
            if constexpr (S == Shape::FourPoleLp || S == Shape::FourPoleHp) {
                const F x2 = S == Shape::FourPoleLp ? lp : hp;
                F hp2;
                F bp2 = loadWord<W>(r, upper + 1, v);
                F lp2 = loadWord<W>(r, upper + 2, v);
                svfStep(x2, f, q, hp2, bp2, lp2);
                storeWord(r, upper, v, hp2);
                storeWord(r, upper + 1, v, bp2);
                storeWord(r, upper + 2, v, lp2);
            }
        }
    }
};

// Bilinear interpolation of both coefficient grids at the stored table position.
void interpolateCoefficients(KModRun* t, int32_t v) {
    const int32_t column = static_cast<int32_t>(t->out(v, kWordColumn));
    const int32_t row = static_cast<int32_t>(t->out(v, kWordRow));
    const float a = t->out(v, kWordColumnFrac);
    const float b = t->out(v, kWordRowFrac);
    const int32_t i = row * kGridColumns + column;
    const auto blend = [&](const float* g) {
        return (1.0f - a) * (1.0f - b) * g[i] + a * (1.0f - b) * g[i + 1] +
               (1.0f - a) * b * g[i + kGridColumns] + a * b * g[i + kGridColumns + 1];
    };
    t->out(v, kWordF) = blend(gConsts.filterFreqTable);
    t->out(v, kWordQ) = blend(gConsts.filterDampTable);
}

// "P" of the event resonant forms: the cutoff as a column position, 10 = fs/2.
// From fs/2 up the position stays on the last column.
void resonantCutoff(KModRun* t, int32_t v, float pitch) {
    const float c = 20.0f * pitchToHz(pitch) / gConsts.sampleRate;
    float column = 9.0f;
    float frac = 1.0f;
    if (c < 10.0f) {
        column = std::trunc(c);
        frac = c - column;
    }
    t->out(v, kWordColumn) = column;
    t->out(v, kWordColumnFrac) = frac;
    interpolateCoefficients(t, v);
    markDisplayChanged(t);
}

// "Res" of the event resonant forms: the resonance as a row position, 10 = 1.0.
// The row is the position truncated toward zero, so a resonance between -0.1 and 0
// sits on row 0 with a negative fraction (a slight extrapolation below row 0); -0.1
// and below (or NaN) stays on row 0 itself, 1.0 and above on the last row.
void resonantReson(KModRun* t, int32_t v, float res) {
    const float rpos = 10.0f * res;
    float row = 0.0f;
    float frac = 0.0f;
    if (rpos >= 10.0f) {
        row = 9.0f;
        frac = 1.0f;
    } else if (rpos > -1.0f) {
        row = rpos > 0.0f ? std::trunc(rpos) : 0.0f;
        frac = rpos - row;
    }
    t->out(v, kWordRow) = row;
    t->out(v, kWordRowFrac) = frac;
    interpolateCoefficients(t, v);
    markDisplayChanged(t);
}

// "Res" of the FM resonant forms: damping and the stability limit of f.
void fmReson(KModRun* t, int32_t v, float res) {
    const float r = res > 0.0f ? std::min(res, 1.0f) : 0.0f;
    t->out(v, kWordQ) = 2.0f - 2.0f * r;
    t->out(v, kWordFMax) = 0.7352f + 0.293f * r * (r + 1.3075f);
    markDisplayChanged(t);
}

// "B" of the Peak EQ (both forms): band-pass gain so the centre moves by B dB.
void peakBoost(KModRun* t, int32_t v, float db) {
    t->out(v, kWordPeakGain) = std::pow(10.0f, db / 20.0f) - 1.0f;
    markDisplayChanged(t);
}

// --- Shelving equalisers ----------------------------------------------------------

template <bool Hi> constexpr int32_t shelfLpWord() {
    return Hi ? 2 : 3;
}
template <bool Hi> constexpr int32_t shelfOutWord() {
    return Hi ? 3 : 2;
}

// Coefficient of the event forms, recomputed on "P" and "B".
void updateShelfK(KModRun* t, int32_t v) {
    t->out(v, kWordShelfK) =
        std::min(t->out(v, kWordHz) * t->out(v, kWordShelfFactor), t->out(v, kWordShelfKMax));
}

template <bool Hi> void shelfEvent() {
    KModRun& r = *currentRun();
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        const float x = r.in(v, kInSignal);
        float& lp = r.out(v, shelfLpWord<Hi>());
        const float before = lp;
        lp = lp + (r.out(v, kWordShelfK) * (x - lp) + kDenormalGuard);
        const float g = r.out(v, kWordShelfGain);
        r.out(v, shelfOutWord<Hi>()) = Hi ? x + g * (x - before) : x + g * lp;
    }
}

template <bool Hi> void shelfFm() {
    KModRun& r = *currentRun();
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        const float x = r.in(v, kInSignal);
        const float k = (r.out(v, kWordHz) + r.in(v, kInFm)) * r.out(v, kWordShelfFactor);
        float& lp = r.out(v, shelfLpWord<Hi>());
        const float before = lp;
        if (k >= 0.0f)
            lp = lp + (std::min(k, r.out(v, kWordShelfKMax)) * (x - lp) + kDenormalGuard);
        const float g = r.out(v, kWordShelfGain);
        r.out(v, shelfOutWord<Hi>()) = Hi ? x + g * (x - before) : x + g * lp;
    }
}

// "P" of the event shelves: stores Hz and recomputes k.
void shelfCutoff(KModRun* t, int32_t v, float pitch) {
    t->out(v, kWordHz) = pitchToHz(pitch);
    updateShelfK(t, v);
    markDisplayChanged(t);
}

// "B" of both shelf forms: gain, frequency factor and coefficient cap. The treble
// shelf moves its corner up with the gain, the bass shelf down.
template <bool Hi> void shelfBoost(KModRun* t, int32_t v, float db) {
    const float gain = std::pow(10.0f, db / 20.0f);
    const float centre = 0.5f * gain + 0.5f;
    t->out(v, kWordShelfGain) = gain - 1.0f;
    if constexpr (Hi) {
        t->out(v, kWordShelfFactor) = centre * gConsts.angularPerSample;
        t->out(v, kWordShelfKMax) = std::min(2.0f * gain, 1.5f);
    } else {
        t->out(v, kWordShelfFactor) = gConsts.angularPerSample / centre;
        t->out(v, kWordShelfKMax) = gain >= 1.0f ? 1.5f : 1.0f;
    }
    updateShelfK(t, v);
    markDisplayChanged(t);
}

// --- Differentiator and integrator ------------------------------------------------

// Slope of the input in units per millisecond.
void differentiator() {
    KModRun& r = *currentRun();
    const float perMs = gConsts.samplesPerMs;
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        const float x = r.in(v, 0);
        r.out(v, 1) = (x - r.out(v, 0)) * perMs;
        r.out(v, 0) = x;
    }
}

// Integral of a slope given in units per millisecond.
void integrator() {
    KModRun& r = *currentRun();
    const float msPerSample = gConsts.msPerSample;
    for (int32_t v = 0; v < r.voiceCount; ++v)
        r.out(v, 0) += r.in(v, 0) * msPerSample;
}

// "Set": the output jumps to the event value.
void integratorSet(KModRun* t, int32_t v, float value) {
    t->out(v, 0) = value;
}

// --- Routine table ----------------------------------------------------------------

constexpr KRoutineBinding filter(int32_t type, TAudioRoutine audio) {
    return {.group = 0, .type = type, .audio = audio, .refresh = refreshGraph};
}
template <Shape S, bool Fm> constexpr KRoutineBinding resonantFilter(int32_t type) {
    return {.group = 0,
            .type = type,
            .chooseAudio = chooseVoiceForm<resonantVoice<S, Fm>, ResonantLanes<S, Fm>>,
            .refresh = refreshGraph};
}
constexpr KRoutineBinding plain(int32_t type, TAudioRoutine audio) {
    return {.group = 0, .type = type, .audio = audio};
}

const KRoutineBinding kBindings[] = {
    filter(146, onePoleEvent),
    filter(40, onePoleFm),
    resonantFilter<Shape::TwoPole, false>(171),
    resonantFilter<Shape::TwoPole, true>(42),
    resonantFilter<Shape::Notch, false>(172),
    resonantFilter<Shape::Notch, true>(47),
    resonantFilter<Shape::FourPoleLp, false>(137),
    resonantFilter<Shape::FourPoleLp, true>(43),
    resonantFilter<Shape::FourPoleHp, false>(144),
    resonantFilter<Shape::FourPoleHp, true>(111),
    resonantFilter<Shape::Peak, false>(175),
    resonantFilter<Shape::Peak, true>(44),
    filter(176, shelfEvent<true>),
    filter(45, shelfFm<true>),
    filter(177, shelfEvent<false>),
    filter(46, shelfFm<false>),
    plain(124, differentiator),
    plain(125, integrator),
};

// Number 34 (pitch to Hz for the FM forms) belongs to the oscillators.
const KEventBinding kEvents[] = {
    {39, onePoleCutoff},  {40, shelfCutoff},      {53, fmReson},
    {54, peakBoost},      {55, shelfBoost<true>}, {56, shelfBoost<false>},
    {57, resonantCutoff}, {58, resonantReson},    {59, integratorSet},
};

} // namespace

// Listed in the registry (routines.cpp); extern so that the constant has external
// linkage.
extern const KRoutineFamily kFilterFamily = {"filters and equalisers", kBindings,
                                             static_cast<int32_t>(std::size(kBindings)), kEvents,
                                             static_cast<int32_t>(std::size(kEvents))};
