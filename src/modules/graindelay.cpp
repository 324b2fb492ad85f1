// "Grain Delay": a delay read by transposed, overlapping grains.
//
// Every voice writes "In" into its delay ring (delayring.h) and plays two grains
// (grainplayhead.h) that read it at absolute write-index frames. A grain starts every
// D = "Gr" samples, m = "Dly" behind the write index (at least one sample: a grain at
// the write index would turn back at once); a grain transposed up by r = 2^("P"/12)
// starts (r - 1) x 2D further back, so that it cannot overtake the writing within its
// life of at most 2D samples. One that does turns back at the write index.
// A grain never reaches past the ring in its life: a faster one starts at most the
// ring less one frame back, and a slower one, which drifts back by (1 - r) frames per
// sample, starts that much nearer; where the ring is too short even for that, it is
// held at the oldest frame the ring still holds.
//
// Words (per voice): 0 "Dly" (the last value sent), 14 "L", 15 "R"; words 4 and 5 of
// voice 0 hold the per-run data (playerrun.h).
// Audio inputs: 0 "In" (every sample), 1 "P", 2 "Dly", 3 "Gr", 4 "Sm", 5 "Pan",
// 6 "A" (at grain starts).
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/eventsend.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/typenumbers.h"
#include "modules/delayring.h"
#include "modules/delays.h"
#include "modules/grainplayhead.h"
#include "modules/maths.h"
#include "modules/playerrun.h"
#include "samples/delaybuf.h"

namespace {

enum : int32_t { kIn = 0, kP = 1, kDly = 2, kGr = 3, kSm = 4, kPan = 5, kA = 6 };
enum : int32_t { kDlyOut = 0, kOutL = 14, kOutR = 15 };
// Grain lengths are bounded by this, so that the frames a grain covers stay 32-bit
// integers.
constexpr int32_t kFarthest = kRingRebaseAt / 2;

struct TGrainDelayVoice {
    TDelayRing ring;
    TGrainPair grains;
    float period = 0.0f; // F: w passes it once per grain
};

// Grain Delay has no sample map; the per-run data only follows the delay memory.
class TGrainDelays final : public TSampleRun {
  public:
    explicit TGrainDelays(const KModRun& run) : voices(static_cast<size_t>(run.voiceCount)) {}
    void mapChanged(KModRun&) override {}
    std::vector<TGrainDelayVoice> voices;
};

TGrainDelays& delaysOf(const KModRun& r) {
    return *static_cast<TGrainDelays*>(sampleRunOf(r));
}

// The crossfade share "Sm" as the number F of crossfades per grain length.
float fadesPerGrain(float sm) {
    if (sm >= 1.0f) return 1.0f;
    if (sm >= 0.001f) return 1.0f / sm;
    return 1000.0f; // NaN too
}

// Starts a grain (before this sample's write): "Dly" is sent, the grain length and
// crossfade are taken, and the new grain reads at ratio r from m behind the write
// index, further back when it reads faster than the writing.
void startDelayGrain(KModRun* r, int32_t v, TGrainDelayVoice& g) {
    TGrainPair& p = g.grains;
    p.handOver();
    const float dly = r->in(v, kDly);
    storeAndSend(r, kDlyOut, kDlyOut, v, dly);
    float length = inputOr(*r, v, kGr, 20.0f) * gConsts.samplesPerMs;
    if (!(length >= 10.0f)) length = 10.0f; // NaN too
    if (length > static_cast<float>(kFarthest)) length = static_cast<float>(kFarthest);
    g.period = fadesPerGrain(inputOr(*r, v, kSm, 0.2f));
    p.wStep = g.period / length;

    const float ratio = expLookup(r->in(v, kP) * 5.0f + 1200.0f);
    // The farthest back a grain may read at its first fetch (after this sample's
    // write): anything farther is written over already.
    const float most = static_cast<float>(g.ring.size - 1);
    // How much farther back than its start the grain reaches: a faster one starts
    // further back; a slower one falls behind while it sounds, D samples as the
    // current grain and D / F as the fading one.
    float back = 0.0f, drift = 0.0f;
    if (ratio > 1.0f)
        back = std::fmin((ratio - 1.0f) * 2.0f * length, most - 1.0f);
    else
        drift = (1.0f - ratio) * (length + length / g.period + 1.0f);
    float delay = dly * gConsts.samplesPerMs - 1.0f;
    if (delay > most - back - drift) delay = most - back - drift;
    if (!(delay >= 1.0f)) delay = 1.0f; // NaN too
    int32_t start = g.ring.write - static_cast<int32_t>(delay) - static_cast<int32_t>(back);
    if (start < 0) start = 0;

    TGrainPlayhead& c = p.current;
    setGrainRing(c, g.ring.frames, nullptr, g.ring.size);
    c.end = TGrainPlayhead::kBounce;
    startGrain(c, start, 0.0f, ratio, inputOr(*r, v, kA, 1.0f), r->in(v, kPan));
}

// --- Audio -------------------------------------------------------------------------------

// Per sample: w moves on, a grain starts each time it passes F; "In" is written;
// then the grains play (grainPairMix) against the new write index.
template <int Q> void grainDelayAudio() {
    KModRun& r = *currentRun();
    TGrainDelays& d = delaysOf(r);
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        TGrainDelayVoice& g = d.voices[static_cast<size_t>(v)];
        if (!g.ring.frames) {
            r.out(v, kOutL) = r.out(v, kOutR) = 0.0f;
            continue;
        }
        TGrainPair& p = g.grains;
        p.w += p.wStep;
        if (p.w >= g.period) {
            p.w -= g.period;
            startDelayGrain(&r, v, g);
        }
        writeDelayRing(g.ring, p, r.in(v, kIn));
        p.current.length = p.fading.length = g.ring.write;
        p.current.first = p.fading.first = g.ring.write + 1 - static_cast<int32_t>(g.ring.size);
        float left = 0.0f, right = 0.0f;
        grainPairMix<Q, false>(p, left, right);
        r.out(v, kOutL) = left;
        r.out(v, kOutR) = right;
    }
}

TAudioRoutine chooseGrainDelay(const KModRun& run) {
    static constexpr TAudioRoutine kByQuality[] = {grainDelayAudio<0>, grainDelayAudio<1>,
                                                   grainDelayAudio<2>};
    return kByQuality[qualityOf(run)];
}

// --- Memory ------------------------------------------------------------------------------

// After every rebuild of the memory (which clears it): each voice starts afresh on
// its new ring, and the first sample starts a grain. The copies after the ring lie in
// the memory's margin when the ring takes all of its frames.
void attachRings(KModRun& run, IDelayBuffer* memory) {
    TGrainDelays& d = delaysOf(run);
    const int32_t frames = memory ? memory->framesPerVoice() : 0;
    static_assert(kDelayMargin >= 3, "the ring's copies need three frames after it");
    for (int32_t v = 0; v < run.voiceCount; ++v) {
        TGrainDelayVoice& g = d.voices[static_cast<size_t>(v)];
        g.ring.size = delayRingSize(frames);
        g.ring.frames = g.ring.size > 0 && memory ? memory->voiceFrames(v) : nullptr;
        g.ring.write = static_cast<int32_t>(g.ring.size);
        g.grains.silence();
        g.grains.w = 0.0f;
        g.period = 0.0f;
    }
}

void enterGrainDelay(KModRun& run) {
    setSampleRun(run, new TGrainDelays(run));
    enterDelayMemory(run, attachRings);
}

void leaveGrainDelay(KModRun& run) {
    leaveDelayMemory(run);
    deleteSampleRun(run);
}

constexpr KRoutineBinding kBindings[] = {
    {.group = 0,
     .type = kBasicGrainDelay,
     .chooseAudio = chooseGrainDelay,
     .init = enterGrainDelay,
     .leave = leaveGrainDelay,
     .followChange = followDelayMemory},
};

} // namespace

// Listed in the registry (routines.cpp).
extern const KRoutineFamily kGrainDelayFamily = {
    "grain delay", kBindings, static_cast<int32_t>(std::size(kBindings)), nullptr, 0};
