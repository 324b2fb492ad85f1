// "Grain Delay": a delay read by transposed, overlapping grains.
//
// Every voice writes "In" into a ring: the largest power of two of frames (at least
// 4) that fits the voice's delay memory (delays.h), followed by copies of its first
// three frames so that a fetch reads on past the last index. The write index counts
// up from the ring size without wrapping (masked when addressing), and grains read
// at absolute write-index frames (grainplayhead.h). A grain starts every D = "Gr"
// samples, m = "Dly" behind the write index; a grain transposed up by r = 2^("P"/12)
// starts (r - 1) x 2D further back, so that it cannot overtake the writing within
// its life of at most 2D samples. One that does turns back at the write index.
//
// Words (per voice): 0 "Dly" (the last value sent), 14 "L", 15 "R"; words 4 and 5 of
// voice 0 hold the per-run data (playerrun.h).
// Audio inputs: 0 "In" (every sample), 1 "P", 2 "Dly", 3 "Gr", 4 "Sm", 5 "Pan",
// 6 "A" (at grain starts).
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/eventsend.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/delays.h"
#include "modules/grainplayhead.h"
#include "modules/maths.h"
#include "modules/playerrun.h"
#include "samples/delaybuf.h"

namespace {

enum : int32_t { kIn = 0, kP = 1, kDly = 2, kGr = 3, kSm = 4, kPan = 5, kA = 6 };
enum : int32_t { kDlyOut = 0, kOutL = 14, kOutR = 15 };
constexpr int32_t kTypeGrainDelay = 169;
constexpr uint32_t kSmallestRing = 4;
// The write index goes back by a whole number of rings when it reaches kRebaseAt, so
// that it and the grain frames stay far from the 32-bit limit however long it runs;
// grain lengths and the distance a grain starts behind are bounded by kFarthest.
constexpr int32_t kRebaseAt = 1 << 30;
constexpr int32_t kFarthest = 1 << 29;

struct TGrainDelayVoice {
    float* ring = nullptr; // frame 0; null without memory
    uint32_t size = 0;
    int32_t write = 0; // absolute write index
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
    // A delay beyond the ring would read frames already written over.
    const float most = static_cast<float>(g.size - 1);
    float delay = dly * gConsts.samplesPerMs - 1.0f;
    if (!(delay > 0.0f)) delay = 0.0f;
    if (delay > most) delay = most;
    float back = ratio > 1.0f ? (ratio - 1.0f) * 2.0f * length : 0.0f;
    if (back > static_cast<float>(kFarthest)) back = static_cast<float>(kFarthest);
    int32_t start = g.write - static_cast<int32_t>(delay) - static_cast<int32_t>(back);
    if (start < 0) start = 0;

    TGrainPlayhead& c = p.current;
    setGrainRing(c, g.ring, nullptr, g.size);
    c.end = TGrainPlayhead::kBounce;
    c.length = g.write;
    startGrain(c, start, 0.0f, ratio, inputOr(*r, v, kA, 1.0f), r->in(v, kPan));
}

void writeRing(TGrainDelayVoice& g, float x) {
    const uint32_t i = static_cast<uint32_t>(g.write) & (g.size - 1);
    g.ring[i] = x;
    if (i < 3) g.ring[g.size + i] = x;
    if (++g.write < kRebaseAt) return;
    const int32_t size = static_cast<int32_t>(g.size);
    const int32_t by = (g.write / size - 1) * size;
    g.write -= by;
    g.grains.current.start -= by;
    g.grains.fading.start -= by;
}

// --- Audio -------------------------------------------------------------------------------

// Per sample: w moves on, a grain starts each time it passes F; "In" is written;
// then the grains play (grainPairMix) against the new write index.
template <int Q> void grainDelayAudio() {
    KModRun& r = *currentRun();
    TGrainDelays& d = delaysOf(r);
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        TGrainDelayVoice& g = d.voices[static_cast<size_t>(v)];
        if (!g.ring) {
            r.out(v, kOutL) = r.out(v, kOutR) = 0.0f;
            continue;
        }
        TGrainPair& p = g.grains;
        p.w += p.wStep;
        if (p.w >= g.period) {
            p.w -= g.period;
            startDelayGrain(&r, v, g);
        }
        writeRing(g, r.in(v, kIn));
        p.current.length = p.fading.length = g.write;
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

uint32_t ringSizeFor(int32_t frames) {
    uint32_t size = kSmallestRing;
    if (frames < static_cast<int32_t>(size)) return 0;
    while (size * 2 <= static_cast<uint32_t>(frames))
        size *= 2;
    return size;
}

// After every rebuild of the memory (which clears it): each voice starts afresh on
// its new ring, and the first sample starts a grain. The copies after the ring lie in
// the memory's margin when the ring takes all of its frames.
void attachRings(KModRun& run, IDelayBuffer* memory) {
    TGrainDelays& d = delaysOf(run);
    const int32_t frames = memory ? memory->framesPerVoice() : 0;
    static_assert(kDelayMargin >= 3, "the ring's copies need three frames after it");
    for (int32_t v = 0; v < run.voiceCount; ++v) {
        TGrainDelayVoice& g = d.voices[static_cast<size_t>(v)];
        g.size = ringSizeFor(frames);
        g.ring = g.size > 0 && memory ? memory->voiceFrames(v) : nullptr;
        g.write = static_cast<int32_t>(g.size);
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
    {0, kTypeGrainDelay, nullptr, chooseGrainDelay, nullptr, nullptr, nullptr, enterGrainDelay,
     leaveGrainDelay, followDelayMemory},
};

} // namespace

// Listed in the registry (routines.cpp).
extern const KRoutineFamily kGrainDelayFamily = {
    "grain delay", kBindings, static_cast<int32_t>(std::size(kBindings)), nullptr, 0};
