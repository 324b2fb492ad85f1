// Pattern oscillators (N steps or N ramps per period, N = 4, 5, 6, 8) and the noise
// sources.
//
// Word layout per voice:
//   N-Step      0 Hz, 1 position p over [0, N], 2 output
//   N-Ramp      as N-Step, 3 unused, then per point k = 1 .. N: level L_k in word
//               4 + 2(k - 1) and the slope D_k = L_(k+1) - L_k (D_N = L_1 - L_N) in
//               word 5 + 2(k - 1); interleaved so that a point's event routine finds
//               its neighbours without knowing N
//   Noise       0 output, 1 noise register (voice 0 serves every voice)
//   Random      0 Hz, 1 noise register (voice 0), 2 phase, 3 held value, 4 output
//
// The register is seeded with NoiseRegister::kSeed in word 1 of every voice at
// compile, so two noise modules compiled together give the same sequence.
#include <iterator>

#include "engine/routines.h"
#include "modules/maths.h"
#include "modules/oscillators.h"

using namespace osc;

namespace {

constexpr int32_t kWordRegister = 1;

// Phase increment per Hz of an N-part pattern: N/fs.
template <int N> float patternStepPerHz() {
    if constexpr (N == 4)
        return gConsts.fourPerSample;
    else if constexpr (N == 5)
        return gConsts.fivePerSample;
    else if constexpr (N == 6)
        return gConsts.sixPerSample;
    else
        return gConsts.eightPerSample;
}

// Advances p over [0, N] and returns its segment k = 1 .. N; segment k covers
// (k - 1, k], p = 0 belongs to segment 1.
template <int N> int32_t patternAdvance(float& p, float hz) {
    p += hz * patternStepPerHz<N>();
    if (p > static_cast<float>(N)) p -= static_cast<float>(N);
    int32_t k = static_cast<int32_t>(p);
    if (static_cast<float>(k) < p) ++k;
    return k < 1 ? 1 : (k > N ? N : k);
}

// N-Step: "A" 0, "S1" .. "SN" at input pointers 1 .. N.
template <int N> void stepVoice(KModRun& r, int32_t v) {
    const int32_t k = patternAdvance<N>(r.out(v, kWordPhase), r.out(v, kWordPitch));
    r.out(v, kWordOut) = r.in(v, 0) * r.in(v, k);
}

constexpr int32_t levelWord(int32_t k) {
    return 4 + 2 * (k - 1);
}
constexpr int32_t slopeWord(int32_t k) {
    return 5 + 2 * (k - 1);
}

// N-Ramp: straight lines from point to point, the last returning to the first.
template <int N> void rampVoice(KModRun& r, int32_t v) {
    float& p = r.out(v, kWordPhase);
    const int32_t k = patternAdvance<N>(p, r.out(v, kWordPitch));
    const float level =
        r.out(v, levelWord(k)) + (p - static_cast<float>(k - 1)) * r.out(v, slopeWord(k));
    r.out(v, kWordOut) = r.in(v, 0) * level;
}

// Event routine of ramp point K. Last is the point count N when K is the last point
// (its outgoing slope returns to point 1), 0 otherwise; point 1 needs N for its
// incoming slope.
template <int32_t K, int32_t N, bool Last> void rampPoint(KModRun* t, int32_t v, float value) {
    t->out(v, levelWord(K)) = value;
    const int32_t before = K == 1 ? N : K - 1;
    const int32_t after = Last ? 1 : K + 1;
    t->out(v, slopeWord(before)) = value - t->out(v, levelWord(before));
    t->out(v, slopeWord(K)) = t->out(v, levelWord(after)) - value;
}

// --- Noise sources ------------------------------------------------------------------

void seedRegister(KModRun& run) {
    TWord seed;
    seed.u = NoiseRegister::kSeed;
    fillWord(run, kWordRegister, seed);
}

// White noise of +-0.5 A from the register's new low bit. "A" 0.
void noise() {
    KModRun& r = *currentRun();
    uint32_t& reg = r.word(0, kWordRegister).u;
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        NoiseRegister::step(reg, 5);
        r.out(v, 0) = r.in(v, 0) * (static_cast<float>(reg & 1u) - 0.5f);
    }
}

// Sample and hold noise: a new value at every wrap of a phase running at the pitch
// frequency. "A" 0.
void randomNoise() {
    KModRun& r = *currentRun();
    uint32_t& reg = r.word(0, kWordRegister).u;
    const float twoPerSample = gConsts.twoPerSample;
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        float& x = r.out(v, 2);
        x += r.out(v, kWordPitch) * twoPerSample;
        if (x > 1.0f) {
            x -= 2.0f;
            r.out(v, 3) = NoiseRegister::bipolar(NoiseRegister::step(reg, 6));
        }
        r.out(v, 4) = r.in(v, 0) * r.out(v, 3);
    }
}

// --- Routine table ------------------------------------------------------------------

constexpr KRoutineBinding osc(int32_t type, TAudioRoutine audio, TRunHook init = nullptr) {
    return {.group = 0, .type = type, .audio = audio, .init = init};
}

const KRoutineBinding kBindings[] = {
    osc(30, perVoice<stepVoice<4>>),  osc(31, perVoice<stepVoice<5>>),
    osc(84, perVoice<stepVoice<6>>),  osc(96, perVoice<stepVoice<8>>),
    osc(104, perVoice<rampVoice<4>>), osc(105, perVoice<rampVoice<5>>),
    osc(106, perVoice<rampVoice<6>>), osc(107, perVoice<rampVoice<8>>),
    osc(24, noise, seedRegister),     osc(25, randomNoise, seedRegister),
};

// Point routines by number: first points 20 .. 23 (N = 4, 5, 6, 8), inner points,
// and the last points 26 (4), 28 (5), 30 (6), 33 (8).
const KEventBinding kEvents[] = {
    {20, rampPoint<1, 4, false>}, {21, rampPoint<1, 5, false>}, {22, rampPoint<1, 6, false>},
    {23, rampPoint<1, 8, false>}, {24, rampPoint<2, 0, false>}, {25, rampPoint<3, 0, false>},
    {26, rampPoint<4, 0, true>},  {27, rampPoint<4, 0, false>}, {28, rampPoint<5, 0, true>},
    {29, rampPoint<5, 0, false>}, {30, rampPoint<6, 0, true>},  {31, rampPoint<6, 0, false>},
    {32, rampPoint<7, 0, false>}, {33, rampPoint<8, 0, true>},
};

} // namespace

const KRoutineFamily kPatternOscillatorFamily = {"pattern oscillators and noise", kBindings,
                                                 static_cast<int32_t>(std::size(kBindings)),
                                                 kEvents, static_cast<int32_t>(std::size(kEvents))};
