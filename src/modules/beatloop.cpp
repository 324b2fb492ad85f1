// "Beat Loop": plays a sample in 16th-note slices locked to a clock of 24 events per
// quarter note (6 per 16th). Each slice is a grain (grainplayhead.h) that starts 4
// clock events before its 16th so that it reaches the slice boundary on the 16th,
// crossfading from the previous slice over at most 3 events.
//
// Coupling to the tempo clock: with "C" unwired the module takes every tick of the
// tempo clock (internal or external sync) as a clock event and falls silent when the
// clock stops; with "Rst" unwired a clock start restarts it at "St" on the next
// event, as a reset would. A wired "C" or "Rst" takes only its own events.
//
// Words (per voice): 0 "Len" (ms), 1 "L16", 2 "P16", 3 "Ct16" (the last values sent),
// 10 "L", 11 "R"; words 4 and 5 of voice 0 hold the per-run data (playerrun.h).
// Audio inputs: 0 "A", 2 "St", 3 "Sel", 4 "LS", 5 "LL", 6 "P", 9 "SO", 10 "Sm",
// 11 "Pan", read at slice starts.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/engineconsts.h"
#include "engine/eventsend.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/ports.h"
#include "mod/smodul.h"
#include "mod/typenumbers.h"
#include "modules/beatslices.h"
#include "modules/grainplayhead.h"
#include "modules/grainsampleports.h"
#include "modules/maths.h"
#include "modules/playerrun.h"
#include "samples/analysis.h"
#include "samples/filemap.h"

namespace {

using namespace grainsampleports;

enum : int32_t { kLenOut = 0, kL16Out = 1, kP16Out = 2, kCt16Out = 3 };
enum : int32_t { kClockEvent = 135, kResetEvent = 136 };
// Clock events per 16th note; the slice starts this many events into each 16th ...
constexpr int32_t kEventsPer16 = 6;
constexpr int32_t kSliceEvent = 2;
// ... which is this many events before the next 16th.
constexpr float kEarlyEvents = 4.0f;
// The crossfade lasts at most this many events.
constexpr float kFadeEvents = 3.0f;
// Without an entry.
constexpr int32_t kNo16ths = 16;
constexpr float kNoFramesPer16 = 100.0f;
// 1 / sqrt(2): the block factor's reference is the tempo half an octave down.
constexpr double kHalfOctaveDown = 0.70710678118654752;
// Tempo-clock ticks taken at most in one sample (external sync may deliver several).
constexpr uint32_t kMaxTicksPerSample = 24;

struct TBeatVoice {
    TPlayhead sample; // the selected entry; only its data and speeds are used
    TGrainPair grains;
    const TAudioAnalysis* analysis = nullptr; // period marks, when the entry follows them
    float entryGain = 1.0f;
    float entryPan = 0.0f;
    int32_t total16 = kNo16ths;
    float framesPer16 = kNoFramesPer16;
    int32_t ticks = 0;   // clock events since the reset (n)
    int32_t counter = 0; // samples since the last clock event
    int32_t samplesPerTick = 0;
    int32_t slice = 0; // 16th of the next slice
};

class TBeatLoops final : public TSampleRun {
  public:
    explicit TBeatLoops(const KModRun& run)
        : voices(static_cast<size_t>(run.voiceCount)), seenTicks(gConsts.clockTickCount),
          seenStarts(gConsts.clockStartCount), clockWasRunning(gConsts.clockRunning) {
        for (TBeatVoice& b : voices)
            b.grains.silence();
    }
    void mapChanged(KModRun& run) override;

    std::vector<TBeatVoice> voices;
    // Which events come from the tempo clock: "C" and "Rst" unwired (structure side).
    bool followsClock = true;
    bool resetsOnStart = true;
    // The tempo clock as last seen by the audio routine.
    uint32_t seenTicks;
    uint32_t seenStarts;
    bool clockWasRunning;
};

TBeatLoops& loopsOf(const KModRun& r) {
    return *static_cast<TBeatLoops*>(sampleRunOf(r));
}

// --- Entry selection ---------------------------------------------------------------------

// Takes the entry for the voice's key: its data, level, pan, analysis and length in
// 16ths at the tempo now. The length is the power of two of beats whose tempo for the
// loop lies nearest the tempo (within half an octave of it): it changes only half way
// between two of the loop's own tempos, so a loop played at or near its own tempo
// keeps its length however the tempo moves around it.
void takeEntry(const KModRun& r, TBeatVoice& b) {
    const TAudioFileMapEntry* e = b.sample.key >= 0 ? entryForKey(r, b.sample.key) : nullptr;
    loadEntry(b.sample, e);
    if (!b.sample.entry) {
        b.analysis = nullptr;
        b.entryGain = 1.0f;
        b.entryPan = 0.0f;
        b.total16 = kNo16ths;
        b.framesPer16 = kNoFramesPer16;
        return;
    }
    const TAudioAnalysis* a = e->sample().analysis();
    b.analysis = e->values.informed != 0 && a && a->usable() ? a : nullptr;
    b.entryGain = static_cast<float>(std::pow(10.0, e->values.gain / 20.0));
    b.entryPan = e->values.pan;
    b.total16 =
        TAudioFileMapEntry::blockFactorFor(b.sample.lengthMs(), gConsts.tempo * kHalfOctaveDown);
    b.framesPer16 = static_cast<float>(b.sample.length) / static_cast<float>(b.total16);
}

// Selects the entry for key and tells its length in ms and in 16ths.
void selectEntry(KModRun* r, int32_t v, TBeatVoice& b, int32_t key) {
    b.sample.key = key;
    takeEntry(*r, b);
    storeAndSend(r, kLenOut, kLenOut, v, b.sample.lengthMs());
    storeAndSend(r, kL16Out, kL16Out, v, static_cast<float>(b.total16));
}

// The voices take their entries again. A playing slice goes on from its frame in the
// new data (wrapped into it); the fading one, which may read the old data, ends.
void TBeatLoops::mapChanged(KModRun& run) {
    for (TBeatVoice& b : voices) {
        const bool playing = b.grains.current.left != kSilentFrames;
        const TGrainPlayhead was = b.grains.current;
        takeEntry(run, b);
        b.grains.silence();
        if (!playing || !b.sample.entry) continue;
        TGrainPlayhead& g = b.grains.current;
        g = was;
        setGrainSample(g, b.sample);
        if (g.frame() >= g.length) grainLeftSource(g);
    }
}

// --- Slices ------------------------------------------------------------------------------

void applyRegion(const KModRun& r, int32_t v, TBeatVoice& b) {
    const TSliceRegion region =
        sliceRegion(r.in(v, kLS), r.in(v, kLL), inputWired(r, v, kLL), b.total16);
    b.slice = slicePositionIn(region, b.slice);
}

// How far the grain is into its period, by the analysis of the data it reads; -1
// when that is not known.
int32_t phaseInPeriod(const TBeatVoice& b) {
    const TGrainPlayhead& g = b.grains.current;
    if (!b.analysis || g.left != b.sample.left) return -1;
    const int32_t at = g.frame();
    return at - b.analysis->markAt(at);
}

// Starts the slice at the voice's slice position; `first`: the first event after a
// reset, which starts on the slice boundary without crossfade.
void startSlice(KModRun* r, int32_t v, TBeatVoice& b, bool first) {
    const int32_t phase = phaseInPeriod(b);
    b.grains.handOver();
    applyRegion(*r, v, b);
    storeAndSend(r, kP16Out, kP16Out, v, static_cast<float>(b.slice));
    const float pitch = pitchOf(*r, v);
    selectEntry(r, v, b, keyFor(*r, v));
    applyRegion(*r, v, b);
    TGrainPlayhead& g = b.grains.current;
    if (!b.sample.entry) {
        silenceGrain(g);
    } else {
        b.sample.direction = 1;
        const float increment = b.sample.speedFor(pitchToHz(pitch));
        const float early = first ? 0.0f : kEarlyEvents * b.samplesPerTick * increment;
        const float at = static_cast<float>(b.slice) + r->in(v, kSO);
        int32_t s = sliceStartFrame(at, b.framesPer16, early, b.sample.length);
        if (phase >= 0 && b.analysis) {
            // The splice continues the waveform: the target's period mark plus the
            // phase the old slice has reached in its own period.
            s = b.analysis->markAt(s) + phase;
            if (s >= b.sample.length) s %= b.sample.length;
        }
        setGrainSample(g, b.sample);
        g.end = TGrainPlayhead::kWrap;
        startGrain(g, s, 0.0f, increment, inputOr(*r, v, kA, 1.0f) * b.entryGain,
                   r->in(v, kPan) + b.entryPan);
    }
    if (first) {
        b.grains.w = 1.0f;
        b.grains.wStep = 0.0f;
    } else {
        const float sm = smoothness(*r, v, 0.1f);
        b.grains.w = 0.0f;
        b.grains.wStep = 1.0f / (sm * kFadeEvents * static_cast<float>(b.samplesPerTick));
    }
    ++b.slice;
}

// One clock event of a voice.
void clockVoice(KModRun* r, int32_t v, TBeatVoice& b) {
    b.samplesPerTick = b.counter;
    b.counter = 0;
    const int32_t n = b.ticks;
    if (n == 0) {
        b.slice = truncLimited(r->in(v, kSt));
        applyRegion(*r, v, b);
        storeAndSend(r, kCt16Out, kCt16Out, v, 0.0f);
        startSlice(r, v, b, true);
    } else if (n % kEventsPer16 == kSliceEvent) {
        startSlice(r, v, b, false);
    } else if (n % kEventsPer16 == 0) {
        storeAndSend(r, kCt16Out, kCt16Out, v, static_cast<float>(n / kEventsPer16));
        b.grains.w = 1.0f;
        b.grains.wStep = 0.0f;
    }
    // Far beyond any session the count keeps its place in the 16th.
    b.ticks = n < INT32_MAX - kEventsPer16 ? n + 1 : kEventsPer16 + 1 + n % kEventsPer16;
}

// "C": a positive value is a clock event.
void clockEvent(KModRun* r, int32_t v, float value) {
    if (initialValuesPhase() || !(value > 0.0f)) return;
    clockVoice(r, v, loopsOf(*r).voices[static_cast<size_t>(v)]);
}

// "Rst": a positive value restarts at "St" on the next clock event.
void resetEvent(KModRun* r, int32_t v, float value) {
    if (value > 0.0f) loopsOf(*r).voices[static_cast<size_t>(v)].ticks = 0;
}

// The tempo clock since the last sample: a start resets (with "Rst" unwired), each
// tick is a clock event and a stop silences the slices (with "C" unwired).
void followTempoClock(KModRun* r, TBeatLoops& d) {
    const KEngineConsts& c = gConsts;
    if (c.clockStartCount != d.seenStarts) {
        d.seenStarts = c.clockStartCount;
        if (d.resetsOnStart)
            for (TBeatVoice& b : d.voices)
                b.ticks = 0;
    }
    if (c.clockTickCount != d.seenTicks) {
        uint32_t k = c.clockTickCount - d.seenTicks;
        d.seenTicks = c.clockTickCount;
        if (k > kMaxTicksPerSample) k = kMaxTicksPerSample;
        if (d.followsClock)
            for (; k > 0; --k)
                for (int32_t v = 0; v < r->voiceCount; ++v)
                    clockVoice(r, v, d.voices[static_cast<size_t>(v)]);
    }
    if (d.clockWasRunning && !c.clockRunning && d.followsClock)
        for (TBeatVoice& b : d.voices)
            b.grains.silence();
    d.clockWasRunning = c.clockRunning;
}

// --- Audio -------------------------------------------------------------------------------

template <int Q, bool Stereo> void beatLoopAudio() {
    KModRun& r = *currentRun();
    TBeatLoops& d = loopsOf(r);
    followTempoClock(&r, d);
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        TBeatVoice& b = d.voices[static_cast<size_t>(v)];
        if (b.counter < INT32_MAX) ++b.counter;
        float left = 0.0f, right = 0.0f;
        grainPairOut<Q, Stereo>(b.grains, left, right);
        r.out(v, kOutL) = left;
        r.out(v, kOutR) = right;
    }
}

TAudioRoutine chooseBeatLoop(const KModRun& run) {
    static constexpr TAudioRoutine kMono[] = {beatLoopAudio<0, false>, beatLoopAudio<1, false>,
                                              beatLoopAudio<2, false>};
    static constexpr TAudioRoutine kStereo[] = {beatLoopAudio<0, true>, beatLoopAudio<1, true>,
                                                beatLoopAudio<2, true>};
    return stereoMapOf(run) ? kStereo[qualityOf(run)] : kMono[qualityOf(run)];
}

// --- Compile -----------------------------------------------------------------------------

// Whether the event input with this routine has a wire that counts.
bool eventInputWired(const KSModul* m, int32_t routine) {
    if (!m) return false;
    for (int32_t i = 0; i < m->inCount(); ++i) {
        const KInPort* p = m->in(i);
        if (p->isEvent() && p->index == routine) return p->counts() && p->sourceCount() > 0;
    }
    return false;
}

// After every structure change: whether "C" and "Rst" are left to the tempo clock.
void takeWiring(KModRun& run) {
    TBeatLoops& d = loopsOf(run);
    d.followsClock = !eventInputWired(run.module, kClockEvent);
    d.resetsOnStart = !eventInputWired(run.module, kResetEvent);
}

void attachBeatLoops(KModRun& run) {
    setSampleRun(run, new TBeatLoops(run));
    takeWiring(run);
}

constexpr KRoutineBinding kBindings[] = {
    {.group = 0,
     .type = kBasicBeatLoop,
     .chooseAudio = chooseBeatLoop,
     .init = attachBeatLoops,
     .leave = deleteSampleRun,
     .resend = takeWiring},
};

constexpr KEventBinding kEvents[] = {
    {kClockEvent, clockEvent},
    {kResetEvent, resetEvent},
};

} // namespace

// Listed in the registry (routines.cpp).
extern const KRoutineFamily kBeatLoopFamily = {"beat loop", kBindings,
                                               static_cast<int32_t>(std::size(kBindings)), kEvents,
                                               static_cast<int32_t>(std::size(kEvents))};
