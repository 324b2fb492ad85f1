// Audio arithmetic, amplifier, mixers, panners, crossfader, "T" and the audio voice
// combiner.
//
// All audio routines here are memoryless per voice except the voice combiner, which
// sums across voices. Gains that come from a level in dB are converted once in the
// event routine (levelToAmp) and only multiplied per sample.
#include <cstdint>
#include <iterator>

#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/floatbits.h"
#include "modules/lanemaths.h"
#include "modules/maths.h"
#include "modules/voicelanes.h"

namespace {

// --- Arithmetic --------------------------------------------------------------------

template <int32_t N> void addVoice(KModRun& r, int32_t v) {
    float s = r.in(v, 0);
    for (int32_t k = 1; k < N; ++k)
        s += r.in(v, k);
    r.out(v, 0) = s;
}

template <int32_t N> void multiplyVoice(KModRun& r, int32_t v) {
    float p = r.in(v, 0);
    for (int32_t k = 1; k < N; ++k)
        p *= r.in(v, k);
    r.out(v, 0) = p;
}

void invertVoice(KModRun& r, int32_t v) {
    r.out(v, 0) = -r.in(v, 0);
}

// --- The same, four voices per step --------------------------------------------------

template <int32_t N> struct AddLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        typename W::F s = lanes::input<W>(r, 0, v);
        for (int32_t k = 1; k < N; ++k)
            s += lanes::input<W>(r, k, v);
        lanes::storeWord(r, 0, v, s);
    }
};

template <int32_t N> struct MultiplyLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        typename W::F p = lanes::input<W>(r, 0, v);
        for (int32_t k = 1; k < N; ++k)
            p *= lanes::input<W>(r, k, v);
        lanes::storeWord(r, 0, v, p);
    }
};

struct InvertLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        lanes::storeWord(r, 0, v, -lanes::input<W>(r, 0, v));
    }
};

// A divisor of +-0.0 gives 0.
void reciprocalVoice(KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    r.out(v, 0) = isZeroBits(x) ? 0.0f : 1.0f / x;
}
struct ReciprocalLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        const typename W::F x = input<W>(r, 0, v);
        storeWord(r, 0, v, zeroBits(x) ? typename W::F{} : 1.0f / x);
    }
};

void divideVoice(KModRun& r, int32_t v) {
    const float y = r.in(v, 1);
    r.out(v, 0) = isZeroBits(y) ? 0.0f : r.in(v, 0) / y;
}
struct DivideLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        const typename W::F y = input<W>(r, 1, v);
        storeWord(r, 0, v, zeroBits(y) ? typename W::F{} : input<W>(r, 0, v) / y);
    }
};

// --- Amplifier and mixers ----------------------------------------------------------
// Word k < N is the gain of input k; word N the output ("Amp": N = 1).

template <int32_t N> void mixVoice(KModRun& r, int32_t v) {
    float s = r.out(v, 0) * r.in(v, 0);
    for (int32_t k = 1; k < N; ++k)
        s += r.out(v, k) * r.in(v, k);
    r.out(v, N) = s;
}

template <int32_t N> struct MixLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        typename W::F s = loadWord<W>(r, 0, v) * input<W>(r, 0, v);
        for (int32_t k = 1; k < N; ++k)
            s += loadWord<W>(r, k, v) * input<W>(r, k, v);
        storeWord(r, N, v, s);
    }
};

// Level k (1..8) of a mixer, or the level of "Amp" (k = 1): gain word k - 1.
template <int32_t K> void setLevel(KModRun* r, int32_t voice, float db) {
    r->out(voice, K - 1) = levelToAmp(db);
}

// "Stereo Amp" words.
enum : int32_t {
    kStereoL = 0,
    kStereoR = 1,
    kStereoGainL = 2,
    kStereoGainR = 3,
    kStereoPan = 4,
    kStereoGain = 5,
};

void stereoAmpVoice(KModRun& r, int32_t v) {
    const float x = r.in(v, 0);
    r.out(v, kStereoL) = r.out(v, kStereoGainL) * x;
    r.out(v, kStereoR) = r.out(v, kStereoGainR) * x;
}
struct StereoAmpLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        const typename W::F x = input<W>(r, 0, v);
        storeWord(r, kStereoL, v, loadWord<W>(r, kStereoGainL, v) * x);
        storeWord(r, kStereoR, v, loadWord<W>(r, kStereoGainR, v) * x);
    }
};

// Linear, unnormalised law: centre gives unity on both sides, a hard pan twice the
// gain on one side and none on the other.
void updateStereoGains(KModRun* r, int32_t voice) {
    const float g = r->out(voice, kStereoGain);
    const float pan = r->out(voice, kStereoPan);
    r->out(voice, kStereoGainL) = g * (1.0f - pan);
    r->out(voice, kStereoGainR) = g * (1.0f + pan);
}

void stereoAmpLevel(KModRun* r, int32_t voice, float db) {
    r->out(voice, kStereoGain) = levelToAmp(db);
    updateStereoGains(r, voice);
}

void stereoAmpPan(KModRun* r, int32_t voice, float pan) {
    r->out(voice, kStereoPan) = pan;
    updateStereoGains(r, voice);
}

// Inputs: 0 "Pan" (audio), 1 "In".
void stereoPanVoice(KModRun& r, int32_t v) {
    const float pan = r.in(v, 0);
    const float x = r.in(v, 1);
    r.out(v, 0) = (1.0f - pan) * x;
    r.out(v, 1) = (1.0f + pan) * x;
}
struct StereoPanLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        const typename W::F pan = input<W>(r, 0, v);
        const typename W::F x = input<W>(r, 1, v);
        storeWord(r, 0, v, (1.0f - pan) * x);
        storeWord(r, 1, v, (1.0f + pan) * x);
    }
};

// Inputs: 0 "X-Fade", 1 "In 1", 2 "In 2".
void crossfadeVoice(KModRun& r, int32_t v) {
    const float a = r.in(v, 1);
    r.out(v, 0) = a + r.in(v, 0) * (r.in(v, 2) - a);
}
struct CrossfadeLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        const typename W::F a = input<W>(r, 1, v);
        storeWord(r, 0, v, a + input<W>(r, 0, v) * (input<W>(r, 2, v) - a));
    }
};

// --- "T" and the voice combiner ----------------------------------------------------

void unitVoice(KModRun& r, int32_t v) {
    r.out(v, 0) = r.in(v, 0);
}
struct UnitLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        lanes::storeWord(r, 0, v, lanes::input<W>(r, 0, v));
    }
};

// Runs over the instrument's voices in ascending order; the result is mono, in
// voice 0 only. The sum is kept in a register and stored once: every input is read
// before the output changes, so an input fed back from the output hears the
// previous sample, as every feedback does.
void voiceCombinerAudio() {
    const KModRun& r = *currentRun();
    float sum = 0.0f;
    for (int32_t v = 0; v < r.voiceCount; ++v)
        sum += r.in(v, 0);
    r.state[0].f = sum;
}

// The same sum when the voices' inputs lie in a row: no pointer per voice. Count is
// the voice count when known at compile (0: read from the record); the adds then
// follow each other without a loop, still one after the other in voice order.
template <int32_t Count> void voiceCombinerRow() {
    const KModRun& r = *currentRun();
    const float* row = r.inputs[0];
    const int32_t count = Count ? Count : r.voiceCount;
    float sum = 0.0f;
#pragma GCC unroll 16
    for (int32_t v = 0; v < count; ++v)
        sum += row[v];
    r.state[0].f = sum;
}

TAudioRoutine chooseVoiceCombiner(const KModRun& run) {
    const bool row = voiceForms() != TVoiceForms::OneVoice && rowReads() && inputsInRows(run) &&
                     (run.sharedInputs & 1) == 0;
    if (!row) return voiceCombinerAudio;
    switch (run.voiceCount) {
    case 8:
        return voiceCombinerRow<8>;
    case 16:
        return voiceCombinerRow<16>;
    default:
        return voiceCombinerRow<0>;
    }
}

// One-voice and four-voice forms, chosen at compile.
template <TVoiceStep Step, class Lanes = void> constexpr KRoutineBinding voices(int32_t type) {
    return KRoutineBinding{.group = 0, .type = type, .chooseAudio = chooseVoiceForm<Step, Lanes>};
}

constexpr KRoutineBinding kBindings[] = {
    voices<addVoice<2>, AddLanes<2>>(0),
    voices<addVoice<3>, AddLanes<3>>(1),
    voices<addVoice<4>, AddLanes<4>>(2),
    voices<addVoice<6>, AddLanes<6>>(4),
    voices<addVoice<8>, AddLanes<8>>(5),
    voices<invertVoice, InvertLanes>(7),
    voices<multiplyVoice<2>, MultiplyLanes<2>>(9),
    voices<multiplyVoice<3>, MultiplyLanes<3>>(10),
    voices<multiplyVoice<4>, MultiplyLanes<4>>(11),
    voices<multiplyVoice<6>, MultiplyLanes<6>>(13),
    voices<reciprocalVoice, ReciprocalLanes>(115),
    voices<divideVoice, DivideLanes>(116),
    voices<mixVoice<1>, MixLanes<1>>(87),
    voices<mixVoice<2>, MixLanes<2>>(41),
    voices<mixVoice<3>, MixLanes<3>>(48),
    voices<mixVoice<4>, MixLanes<4>>(86),
    voices<mixVoice<5>, MixLanes<5>>(160),
    voices<mixVoice<6>, MixLanes<6>>(161),
    voices<mixVoice<8>, MixLanes<8>>(162),
    voices<stereoAmpVoice, StereoAmpLanes>(163),
    voices<stereoPanVoice, StereoPanLanes>(98),
    voices<crossfadeVoice, CrossfadeLanes>(78),
    voices<unitVoice, UnitLanes>(147),
    KRoutineBinding{.group = 0, .type = 69, .chooseAudio = chooseVoiceCombiner},
};

constexpr KEventBinding kEvents[] = {
    {43, setLevel<1>},    {44, setLevel<2>},  {45, setLevel<3>}, {46, setLevel<4>},
    {47, setLevel<5>},    {48, setLevel<6>},  {49, setLevel<7>}, {50, setLevel<8>},
    {51, stereoAmpLevel}, {52, stereoAmpPan},
};

} // namespace

// Listed in the registry (routines.cpp).
extern const KRoutineFamily kMixingFamily = {"arithmetic and mixing", kBindings,
                                             static_cast<int32_t>(std::size(kBindings)), kEvents,
                                             static_cast<int32_t>(std::size(kEvents))};
