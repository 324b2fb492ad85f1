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
#include <algorithm>
#include <iterator>

#include "engine/routines.h"
#include "modules/lanemaths.h"
#include "modules/maths.h"
#include "modules/oscillators.h"
#include "modules/voicelanes.h"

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

// patternAdvance for voices v, v+1 ...: p advanced (stored) and its segments.
template <int N, class W>
typename W::I patternAdvanceOf(const lanes::Words& r, int32_t v, typename W::F& p) {
    using namespace lanes;
    using F = typename W::F;
    constexpr float n = static_cast<float>(N);
    const F stepped =
        loadWord<W>(r, kWordPhase, v) + loadWord<W>(r, kWordPitch, v) * patternStepPerHz<N>();
    p = stepped > n ? stepped - n : stepped;
    storeWord(r, kWordPhase, v, p);
    typename W::I k = truncated(p);
    k = toFloat<F>(k) < p ? k + 1 : k;
    return k < 1 ? splatInt<typename W::I>(1) : (k > N ? splatInt<typename W::I>(N) : k);
}

// N-Step: "A" 0, "S1" .. "SN" at input pointers 1 .. N.
template <int N> void stepVoice(KModRun& r, int32_t v) {
    const int32_t k = patternAdvance<N>(r.out(v, kWordPhase), r.out(v, kWordPitch));
    r.out(v, kWordOut) = r.in(v, 0) * r.in(v, k);
}

// Several voices of stepVoice<N>: every level input read, each lane taking its own.
template <int N> struct StepLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        F p;
        const typename W::I k = patternAdvanceOf<N, W>(r, v, p);
        F level = input<W>(r, 1, v);
        for (int32_t j = 2; j <= N; ++j)
            level = k == j ? input<W>(r, j, v) : level;
        storeWord(r, kWordOut, v, input<W>(r, 0, v) * level);
    }
};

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

// Several voices of rampVoice<N>: every segment's line computed, each lane taking its own.
template <int N> struct RampLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        F p;
        const typename W::I k = patternAdvanceOf<N, W>(r, v, p);
        F level{};
        for (int32_t j = 1; j <= N; ++j) {
            const F line = loadWord<W>(r, levelWord(j), v) +
                           (p - static_cast<float>(j - 1)) * loadWord<W>(r, slopeWord(j), v);
            level = k == j ? line : level;
        }
        storeWord(r, kWordOut, v, input<W>(r, 0, v) * level);
    }
};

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

// The noise of several voices: the draws of a voice need no longer wait for the
// voice before it. Voice j of a run of n (n <= NoiseRegister::kMaxJump) hears bit
// j + 1 of the register as it stood before the run, which then jumps n steps at once.
// The same bits as noise().
void noiseJumped() {
    KModRun& r = *currentRun();
    uint32_t& reg = r.word(0, kWordRegister).u;
    for (int32_t first = 0; first < r.voiceCount; first += NoiseRegister::kMaxJump) {
        const uint32_t before = reg;
        const int32_t n = std::min(NoiseRegister::kMaxJump, r.voiceCount - first);
        for (int32_t j = 0; j < n; ++j)
            r.out(first + j, 0) =
                r.in(first + j, 0) * (static_cast<float>(before >> (j + 1) & 1u) - 0.5f);
        reg = NoiseRegister::jump(before, 5, n);
    }
}

TAudioRoutine chooseNoise(const KModRun& run) {
    return voiceForms() == TVoiceForms::OneVoice || run.voiceCount == 1 ? noise : noiseJumped;
}

// Sample and hold noise: a new value at every wrap of a phase running at the pitch
// frequency. "A" 0.
void randomVoice(KModRun& r, int32_t v) {
    uint32_t& reg = r.word(0, kWordRegister).u;
    float& x = r.out(v, 2);
    x += r.out(v, kWordPitch) * gConsts.twoPerSample;
    if (x > 1.0f) {
        x -= 2.0f;
        r.out(v, 3) = NoiseRegister::bipolar(NoiseRegister::step(reg, 6));
    }
    r.out(v, 4) = r.in(v, 0) * r.out(v, 3);
}

// Several voices of randomNoise: the phases side by side; the lanes that wrap draw
// from the register one after the other in voice order, as the one-voice form does.
struct RandomLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F = typename W::F;
        const F stepped =
            loadWord<W>(r, 2, v) + loadWord<W>(r, kWordPitch, v) * gConsts.twoPerSample;
        const auto wraps = stepped > 1.0f;
        storeWord(r, 2, v, wraps ? stepped - 2.0f : stepped);
        F held = loadWord<W>(r, 3, v);
        uint32_t& reg = r.state[kWordRegister * r.stride].u;
        for (int32_t i = 0; i < W::n; ++i)
            if (wraps[i]) held[i] = NoiseRegister::bipolar(NoiseRegister::step(reg, 6));
        storeWord(r, 3, v, held);
        storeWord(r, 4, v, input<W>(r, 0, v) * held);
    }
};

// --- Routine table ------------------------------------------------------------------

constexpr KRoutineBinding osc(int32_t type, TAudioChooser choose, TRunHook init = nullptr) {
    return {.group = 0, .type = type, .chooseAudio = choose, .init = init};
}
template <int N> constexpr KRoutineBinding steps(int32_t type) {
    return osc(type, chooseVoiceForm<stepVoice<N>, StepLanes<N>>);
}
template <int N> constexpr KRoutineBinding ramps(int32_t type) {
    return osc(type, chooseVoiceForm<rampVoice<N>, RampLanes<N>>);
}

const KRoutineBinding kBindings[] = {
    steps<4>(30),
    steps<5>(31),
    steps<6>(84),
    steps<8>(96),
    ramps<4>(104),
    ramps<5>(105),
    ramps<6>(106),
    ramps<8>(107),
    osc(24, chooseNoise, seedRegister),
    osc(25, chooseVoiceForm<randomVoice, RandomLanes>, seedRegister),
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
