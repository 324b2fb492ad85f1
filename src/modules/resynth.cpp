// Grain re-synthesis of a sample: "Resynth" and "Pitch Former".
//
// Every voice has a traversal playhead (playhead.h) that moves through the sample at
// the traversal speed, and a pair of grains (grainplayhead.h) that read the sample
// from where the traversal stood when they started. A grain starts when the voice's
// countdown of output samples reaches 0; the previous grain fades out meanwhile.
// "Resynth" reads each grain at the pitch's speed for the grain size, so pitch and
// traversal speed are apart; "Pitch Former" starts a grain every period of the pitch
// and reads it at the formant shift's speed, so the pitch is the grain rate.
// With the entry's analysis switch on, grains start on the period marks of the
// sample's analysis (built on the user-interface thread when the map changes).
//
// Words (per voice): 0 "Lng" (ms), 1 "Pos" (ms), 10 "L", 11 "R".
// Audio inputs, read at grain starts: 0 "A", 2 "St", 3 "Sel", 4 "LS", 5 "LL", 6 "P",
// 7 "Sp", 8 "Gr", 9 "SO", 10 "Sm", 11 "Pan", 12 "FS".
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/eventsend.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/typenumbers.h"
#include "modules/grainplayhead.h"
#include "modules/grainsampleports.h"
#include "modules/maths.h"
#include "modules/playerrun.h"
#include "samples/analysis.h"
#include "samples/filemap.h"

namespace {

using namespace grainsampleports;

enum : int32_t { kLengthWord = 0, kPosWord = 1 };
enum : int32_t { kLengthOut = 0, kPosOut = 1 };

constexpr float kResidualFade = 0.998f; // de-click residual, per sample
// Grain length limits: frames of material ("Resynth"), output samples ("Pitch Former").
constexpr float kMinGrainFrames = 5.0f;
constexpr float kMaxGrainFrames = 20000.0f;

struct TGrainVoice {
    TPlayhead traversal;
    TGrainPair grains;
    int32_t countdown = -1; // output samples to the next grain start; -1 stopped
    float carry = 0.0f;     // fraction of a sample carried into the next countdown
    float entryGain = 1.0f; // the entry's level as a factor
    float entryPan = 0.0f;
};

class TGrainVoices final : public TSampleRun {
  public:
    explicit TGrainVoices(const KModRun& run) : voices(static_cast<size_t>(run.voiceCount)) {}
    void mapChanged(KModRun& run) override;
    std::vector<TGrainVoice> voices;
};

TGrainVoice& voiceOf(const KModRun& r, int32_t v) {
    return static_cast<TGrainVoices*>(sampleRunOf(r))->voices[static_cast<size_t>(v)];
}

bool isResynth(const KModRun& r) {
    return r.routines && r.routines->type == kBasicResynth;
}

// Sample frames per output sample at the recorded speed.
float recordedSpeed(const TPlayhead& t) {
    return t.framesPerMs * 1000.0f / gConsts.sampleRate;
}
// The period marks to follow, or null when the entry does not follow them.
const TAudioAnalysis* analysisOf(const TPlayhead& t) {
    return t.entry && t.entry->values.informed ? t.entry->sample().analysis() : nullptr;
}
// trunc(frame + offset), limited to the sample.
int32_t grainStartFrame(const TPlayhead& t, int32_t frame, double offsetFrames) {
    const double s = double(frame) + offsetFrames;
    if (!(s > 0.0)) return 0;
    return s >= t.length - 1 ? t.length - 1 : static_cast<int32_t>(s);
}

void setPitch(TPlayhead& t, float pitch) {
    t.pitch = pitch;
    t.pitchHz = pitchToHz(pitch);
    t.increment = t.speedFor(t.pitchHz);
}

// Loads the entry into the traversal, which keeps its place and motion.
void takeEntry(TGrainVoice& g, const TAudioFileMapEntry* entry) {
    TPlayhead& t = g.traversal;
    const int32_t direction = t.direction;
    const float fraction = t.fraction;
    loadEntry(t, entry);
    if (!t.entry) return;
    t.direction = direction;
    t.fraction = fraction;
    t.increment = t.speedFor(t.pitchHz);
    g.entryGain = std::pow(10.0f, static_cast<float>(t.entry->values.gain) / 20.0f);
    g.entryPan = t.entry->values.pan;
}

// Selects the entry for key and tells its length on "Lng": every selection does, also
// of the entry already playing.
void selectEntry(KModRun& r, int32_t v, TGrainVoice& g, int32_t key) {
    TPlayhead& t = g.traversal;
    t.key = key;
    const TAudioFileMapEntry* entry = entryForKey(r, key);
    if (entry != t.entry) takeEntry(g, entry);
    storeAndSend(&r, kLengthOut, kLengthWord, v, t.lengthMs());
}

void sendPosition(KModRun& r, int32_t v, const TPlayhead& t) {
    storeAndSend(&r, kPosOut, kPosWord, v, static_cast<float>(t.position) / t.framesPerMs);
}

// "LL" wired and 0: the traversal loops forward over an empty region, which holds it
// at "LS".
void holdOnEmptyLoop(const KModRun& r, int32_t v, TPlayhead& t) {
    if (!inputWired(r, v, kLL) || r.in(v, kLL) != 0.0f) return;
    t.loopOn = true;
    t.direction = 1;
    t.increment = t.speedFor(t.pitchHz);
}
void refreshLoop(TPlayhead& t, const TLoopInputs& loop) {
    if (t.gate != 0.0f || t.loopInRelease) computeLoop(t, loop);
}

void stopVoice(TGrainVoice& g) {
    g.grains.silence();
    g.countdown = -1;
}

// The new current grain from frame s, with the voice's amplitude and pan.
void startCurrent(const KModRun& r, int32_t v, TGrainVoice& g, int32_t s, float fraction,
                  float increment) {
    TGrainPlayhead& c = g.grains.current;
    setGrainSample(c, g.traversal);
    startGrain(c, s, fraction, increment, inputOr(r, v, kA, 1.0f) * g.entryGain,
               r.in(v, kPan) + g.entryPan);
}

// The next countdown from n output samples plus the carry; at least one sample.
void setCountdown(TGrainVoice& g, double n) {
    n += g.carry;
    if (!(n < 1.0e9)) n = 1.0e9; // a grain that does not move (0 Hz) holds
    if (n < 1.0) {
        g.countdown = 1;
        g.carry = 0.0f;
        return;
    }
    g.countdown = static_cast<int32_t>(n);
    g.carry = static_cast<float>(n - g.countdown);
}
void startCrossfade(TGrainVoice& g, float sm) {
    g.grains.w = 0.0f;
    g.grains.wStep = 1.0f / (static_cast<float>(g.countdown) * sm);
}

// --- Grain starts ------------------------------------------------------------------------

// What every grain start does first: a traversal that has stopped stops the voice
// (false); else "Pos" tells the traversal position, the current grain becomes the
// fading one and the entry and pitch are taken from the inputs.
bool handOverGrain(KModRun& r, int32_t v, TGrainVoice& g) {
    TPlayhead& t = g.traversal;
    if (t.running()) {
        sendPosition(r, v, t);
        g.grains.handOver();
        selectEntry(r, v, g, keyFor(r, v));
        setPitch(t, pitchOf(r, v));
        if (t.entry) return true;
    }
    stopVoice(g);
    return false;
}

// "Resynth": the traversal moves on by what the last grain covered, the grain reads
// "Gr" ms of material (a period with analysis) at the pitch's speed.
void resynthGrain(KModRun& r, int32_t v, TGrainVoice& g) {
    TPlayhead& t = g.traversal;
    if (!t.entry) return;
    const TLoopInputs loop = loopInputs(r, v, kLS, kLL);
    holdOnEmptyLoop(r, v, t);
    refreshLoop(t, loop);
    if (t.running()) advancePlayhead(t, 0.0f, loop);
    if (!handOverGrain(r, v, g)) return;
    const float fpm = t.framesPerMs;
    float frames = inputOr(r, v, kGr, 5.0f) * fpm;
    int32_t s = t.position;
    float fraction = t.fraction;
    const TAudioAnalysis* analysis = analysisOf(t);
    if (analysis) {
        const float hint = frames > 0.0f ? std::fmin(frames, kMaxGrainFrames) : 0.0f;
        frames = static_cast<float>(analysis->periodAt(s, static_cast<int32_t>(hint)));
        s = analysis->markAt(s);
        fraction = 0.0f;
    }
    s = grainStartFrame(t, s, double(fpm) * r.in(v, kSO));
    if (!(frames >= kMinGrainFrames)) frames = kMinGrainFrames;
    if (frames > kMaxGrainFrames) frames = kMaxGrainFrames;
    startCurrent(r, v, g, s, fraction, t.increment);

    const double speed = std::fabs(t.increment); // frames per output sample
    setCountdown(g, speed > 0.0 ? frames / speed : HUGE_VAL);
    // The traversal covers what the grain covered, or with "Sp" wired "Sp" times the
    // material's own speed over the grain's duration, whatever the pitch.
    double step = analysis ? double(frames) : g.countdown * speed;
    if (inputWired(r, v, kSp)) {
        const double transposition = speed / recordedSpeed(t);
        step = transposition > 0.0 ? step * r.in(v, kSp) / transposition : 0.0;
    }
    t.fraction += static_cast<float>(t.direction * step);
    startCrossfade(g, smoothness(r, v, 0.1f));
}

// "Pitch Former": a grain per period of the pitch, reading at the formant shift's
// speed from the traversal's period mark; the traversal then moves on by the grain's
// duration at "Sp" times the recorded speed.
void formerGrain(KModRun& r, int32_t v, TGrainVoice& g) {
    TPlayhead& t = g.traversal;
    if (!t.entry || !handOverGrain(r, v, g)) return;
    const float fs = gConsts.sampleRate;
    float period = t.pitchHz < 0.1f ? fs * 10.0f : fs / t.pitchHz;
    if (!(period >= kMinGrainFrames)) period = kMinGrainFrames;
    if (period > kMaxGrainFrames) period = kMaxGrainFrames;
    setCountdown(g, period);

    const TAudioAnalysis* analysis = analysisOf(t);
    const int32_t mark = analysis ? analysis->markAt(t.position) : t.position;
    const int32_t s = grainStartFrame(t, mark, double(t.framesPerMs) * r.in(v, kSO));
    const float formant = expLookup(1200.0f + 5.0f * r.in(v, kFS)); // 2^(FS/12)
    startCurrent(r, v, g, s, 0.0f, formant * recordedSpeed(t));
    startCrossfade(g, smoothness(r, v, 0.8f));

    const TLoopInputs loop = loopInputs(r, v, kLS, kLL);
    holdOnEmptyLoop(r, v, t);
    refreshLoop(t, loop);
    const float step =
        recordedSpeed(t) * static_cast<float>(t.direction) * period * inputOr(r, v, kSp, 1.0f);
    advancePlayhead(t, step, loop);
}

// --- Audio -------------------------------------------------------------------------------

// One sample of every voice: a grain start when the countdown runs out, then the
// crossfaded grains and the de-click residual. "Resynth" keeps its old level there
// at every start; "Pitch Former" crossfades its starts and only has a residual after
// a map change dropped its grains.
template <bool Resynth, int Q, bool Stereo> void grainAudio() {
    KModRun& r = *currentRun();
    TGrainVoices& d = *static_cast<TGrainVoices*>(sampleRunOf(r));
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        TGrainVoice& g = d.voices[static_cast<size_t>(v)];
        TPlayhead& t = g.traversal;
        t.residualL = t.residualL * kResidualFade + 1e-12f;
        t.residualR = t.residualR * kResidualFade + 1e-12f;
        if (g.countdown == 0) Resynth ? resynthGrain(r, v, g) : formerGrain(r, v, g);
        if (g.countdown >= 0) --g.countdown;
        float left, right;
        grainPairOut<Q, Stereo>(g.grains, left, right);
        left += t.residualL;
        right += t.residualR;
        r.out(v, kOutL) = left;
        r.out(v, kOutR) = right;
    }
}

template <bool Resynth> TAudioRoutine chooseGrainAudio(const KModRun& run) {
    static constexpr TAudioRoutine kMono[] = {grainAudio<Resynth, 0, false>,
                                              grainAudio<Resynth, 1, false>,
                                              grainAudio<Resynth, 2, false>};
    static constexpr TAudioRoutine kStereo[] = {
        grainAudio<Resynth, 0, true>, grainAudio<Resynth, 1, true>, grainAudio<Resynth, 2, true>};
    return stereoMapOf(run) ? kStereo[qualityOf(run)] : kMono[qualityOf(run)];
}

// --- Events ------------------------------------------------------------------------------

// "G": above 0 starts the traversal at "St" with the entry for the key, then
// "Resynth" sets a grain at the traversal's start and lets a full grain start follow
// on the next sample, while "Pitch Former" starts its grain at once. 0 or below closes
// the gate: the traversal plays out unless the entry loops in release. Ignored without
// an entry.
void gate(KModRun* r, int32_t v, float value) {
    if (initialValuesPhase()) return;
    TGrainVoice& g = voiceOf(*r, v);
    TPlayhead& t = g.traversal;
    if (!(value > 0.0f)) {
        if (!t.entry) return;
        t.gate = value;
        closeGate(t);
        return;
    }
    selectEntry(*r, v, g, keyFor(*r, v));
    if (!t.entry) return;
    t.gate = value;
    if (isResynth(*r)) {
        t.residualL = r->out(v, kOutL);
        t.residualR = r->out(v, kOutR);
    }
    setPitch(t, pitchOf(*r, v));
    startPlayhead(t, r->in(v, kSt) * t.framesPerMs, loopInputs(*r, v, kLS, kLL));
    if (isResynth(*r)) {
        startCurrent(*r, v, g, t.position, 0.0f, t.increment);
        g.countdown = 0;
        g.carry = 0.0f;
    } else {
        if (g.countdown < 0) g.countdown = 0;
        formerGrain(*r, v, g);
    }
}

// --- Compile -----------------------------------------------------------------------------

// The voices take their entries again for their keys; a running traversal keeps its
// place and starts a new grain on the next sample. The old grains may read data that
// is gone: they are dropped, the output level going on as the residual.
void TGrainVoices::mapChanged(KModRun& run) {
    for (int32_t v = 0; v < run.voiceCount; ++v) {
        TGrainVoice& g = voices[static_cast<size_t>(v)];
        TPlayhead& t = g.traversal;
        const bool running = t.running();
        t.residualL = run.out(v, kOutL);
        t.residualR = run.out(v, kOutR);
        stopVoice(g);
        takeEntry(g, t.key >= 0 ? entryForKey(run, t.key) : nullptr);
        if (running && t.entry) g.countdown = 0;
    }
}

void attachVoices(KModRun& run) {
    setSampleRun(run, new TGrainVoices(run));
}

constexpr KRoutineBinding grainPlayer(int32_t type, TAudioChooser chooser) {
    return KRoutineBinding{.group = 0,
                           .type = type,
                           .chooseAudio = chooser,
                           .init = attachVoices,
                           .leave = deleteSampleRun};
}

constexpr KRoutineBinding kBindings[] = {
    grainPlayer(kBasicResynth, chooseGrainAudio<true>),
    grainPlayer(kBasicPitchFormer, chooseGrainAudio<false>),
};

constexpr KEventBinding kEvents[] = {{133, gate}, {134, gate}};

} // namespace

// Listed in the registry (families.cpp).
extern const KRoutineFamily kResynthFamily = {"grain re-synthesis", kBindings,
                                              static_cast<int32_t>(std::size(kBindings)), kEvents,
                                              static_cast<int32_t>(std::size(kEvents))};
