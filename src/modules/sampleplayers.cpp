// Sample players: "Sampler", "Sampler FM", "Sampler Loop" and "Lookup".
//
// Every voice has a TPlayhead (playhead.h) in the module's per-run data. Each member
// has one audio routine per interpolation quality and, where it has two outputs, a
// mono and a stereo form; the compile (and a change of map or quality) picks one, so
// the per-sample path never asks for either.
//
// Words (per voice): 0 "Lng" (the last length sent, ms), 10 "Out"/"L", 11 "R".
// Audio inputs: 0 "A", 1 "F" ("Pos" for "Lookup"), 2 "St", 3 "Sel", 4 "LS", 5 "LL".
#include <iterator>
#include <vector>

#include "engine/eventsend.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/maths.h"
#include "modules/playerrun.h"
#include "samples/filemap.h"

namespace {

enum : int32_t { kA = 0, kF = 1, kPos = 1, kSt = 2, kSel = 3, kLS = 4, kLL = 5 };
enum : int32_t { kLengthWord = 0, kOutL = 10, kOutR = 11 };
enum : int32_t {
    kTypeSampler = 130,
    kTypeSamplerFm = 131,
    kTypeSamplerLoop = 135,
    kTypeLookup = 136,
};
// De-click residual: fades by this factor per sample.
constexpr float kResidualFade = 0.998f;

const TAudioFileMapEntry* firstEntry(const KModRun& run) {
    const TAudioFileMap* map = mapOf(run);
    return map ? map->entries().first() : nullptr;
}

// "Lookup" plays the first entry of its map; the others select by key at each start.
class TPlayers final : public TSampleRun {
  public:
    TPlayers(const KModRun& run, bool lookup)
        : heads(static_cast<size_t>(run.voiceCount)), m_lookup(lookup) {
        if (m_lookup) reloadHeads(run);
    }
    // Every voice takes its entry again (for its stored key) and stops.
    void reloadHeads(const KModRun& run) {
        for (TPlayhead& p : heads) {
            loadEntry(p, m_lookup     ? firstEntry(run)
                         : p.key >= 0 ? entryForKey(run, p.key)
                                      : nullptr);
            computeLoop(p, {});
        }
    }
    // A sounding voice fades out from the level it had (the old sample's data may be
    // gone); "Lookup" tells the length of its new sample.
    void mapChanged(KModRun& run) override;
    std::vector<TPlayhead> heads;

  private:
    const bool m_lookup;
};

TPlayhead& headOf(const KModRun& r, int32_t v) {
    return static_cast<TPlayers*>(sampleRunOf(r))->heads[static_cast<size_t>(v)];
}

int32_t typeOf(const KModRun& r) {
    return r.routines ? r.routines->type : 0;
}

TLoopInputs loopOf(const KModRun& r, int32_t v) {
    return typeOf(r) == kTypeSamplerLoop ? loopInputs(r, v, kLS, kLL) : TLoopInputs{};
}

// --- Audio -------------------------------------------------------------------------------

enum Member { kPlain, kFm, kLoop };

// One sample of every voice: out = fetch x A + residual, then the advance; a stopped
// playhead gives its residual alone.
template <Member M, int Q, bool Stereo> void playerAudio() {
    KModRun& r = *currentRun();
    TPlayers& players = *static_cast<TPlayers*>(sampleRunOf(r));
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        TPlayhead& p = players.heads[static_cast<size_t>(v)];
        p.residualL = p.residualL * kResidualFade + 1e-12f;
        if constexpr (Stereo) p.residualR = p.residualR * kResidualFade + 1e-12f;
        float left = p.residualL;
        float right = p.residualR;
        if (p.running()) {
            const float a = r.in(v, kA);
            left += fetchSample<Q>(p.left, p.position, p.fraction) * a;
            if constexpr (Stereo) right += fetchSample<Q>(p.right, p.position, p.fraction) * a;
            if constexpr (M == kPlain)
                advancePlayhead(p, p.increment, {});
            else if constexpr (M == kFm)
                advancePlayhead(p, p.speedFor(p.pitchHz + r.in(v, kF)), {});
            else
                advancePlayhead(p, p.speedFor(p.pitchHz + r.in(v, kF)), loopInputs(r, v, kLS, kLL));
        }
        r.out(v, kOutL) = left;
        if constexpr (M == kLoop) r.out(v, kOutR) = Stereo ? right : left;
    }
}

// "Lookup": the frame at "Pos" ms, clamped to the sample, times "A"; no playhead.
template <int Q, bool Stereo> void lookupAudio() {
    KModRun& r = *currentRun();
    TPlayers& players = *static_cast<TPlayers*>(sampleRunOf(r));
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        const TPlayhead& p = players.heads[static_cast<size_t>(v)];
        if (!p.entry) {
            r.out(v, kOutL) = r.out(v, kOutR) = 0.0f;
            continue;
        }
        float at = r.in(v, kPos) * p.framesPerMs;
        const float last = static_cast<float>(p.length - 1);
        if (!(at > 0.0f)) at = 0.0f;
        if (at > last) at = last;
        const int32_t i = static_cast<int32_t>(at);
        const float x = at - static_cast<float>(i);
        const float a = r.in(v, kA);
        const float left = fetchSample<Q>(p.left, i, x) * a;
        r.out(v, kOutL) = left;
        r.out(v, kOutR) = Stereo ? fetchSample<Q>(p.right, i, x) * a : left;
    }
}

template <Member M> TAudioRoutine playerRoutine(int32_t q, bool stereo) {
    static constexpr TAudioRoutine kMono[] = {playerAudio<M, 0, false>, playerAudio<M, 1, false>,
                                              playerAudio<M, 2, false>};
    static constexpr TAudioRoutine kStereo[] = {playerAudio<M, 0, true>, playerAudio<M, 1, true>,
                                                playerAudio<M, 2, true>};
    return stereo ? kStereo[q] : kMono[q];
}

// "Sampler" and "Sampler FM" have one output: they play channel 0 of every sample.
TAudioRoutine chooseSampler(const KModRun& run) {
    return playerRoutine<kPlain>(qualityOf(run), false);
}
TAudioRoutine chooseSamplerFm(const KModRun& run) {
    return playerRoutine<kFm>(qualityOf(run), false);
}
TAudioRoutine chooseSamplerLoop(const KModRun& run) {
    return playerRoutine<kLoop>(qualityOf(run), stereoMapOf(run));
}
TAudioRoutine chooseLookup(const KModRun& run) {
    static constexpr TAudioRoutine kMono[] = {lookupAudio<0, false>, lookupAudio<1, false>,
                                              lookupAudio<2, false>};
    static constexpr TAudioRoutine kStereo[] = {lookupAudio<0, true>, lookupAudio<1, true>,
                                                lookupAudio<2, true>};
    return stereoMapOf(run) ? kStereo[qualityOf(run)] : kMono[qualityOf(run)];
}

// --- Events ------------------------------------------------------------------------------

void sendLength(KModRun* r, int32_t v, const TPlayhead& p) {
    if (r->eventOutputCount > 0) storeAndSend(r, 0, kLengthWord, v, p.lengthMs());
}

// Selects the entry for key (telling "Lng" when the key changed), keeps the old output
// as the residual and starts at `frames`.
void startVoice(KModRun* r, int32_t v, int32_t key, float startMs) {
    TPlayhead& p = headOf(*r, v);
    if (key != p.key) {
        p.key = key;
        loadEntry(p, entryForKey(*r, key));
        sendLength(r, v, p);
    }
    p.residualL = r->out(v, kOutL);
    p.residualR = typeOf(*r) == kTypeSamplerLoop ? r->out(v, kOutR) : p.residualL;
    startPlayhead(p, startMs * p.framesPerMs, loopOf(*r, v));
}

// "P" of the three playing members.
void pitchEvent(KModRun* r, int32_t v, float value) {
    TPlayhead& p = headOf(*r, v);
    p.pitch = value;
    p.pitchHz = pitchToHz(value);
    p.increment = p.speedFor(p.pitchHz);
}

// "Trig" of "Sampler": from the beginning, the sample chosen by the pitch.
void samplerTrigger(KModRun* r, int32_t v, float value) {
    if (initialValuesPhase()) return;
    headOf(*r, v).gate = value;
    if (value > 0.0f) startVoice(r, v, keyOf(headOf(*r, v).pitch), 0.0f);
}

// "Trig" of "Sampler FM": at "St".
void samplerFmTrigger(KModRun* r, int32_t v, float value) {
    if (initialValuesPhase()) return;
    headOf(*r, v).gate = value;
    if (value > 0.0f) startVoice(r, v, keyOf(headOf(*r, v).pitch), r->in(v, kSt));
}

// "G" of "Sampler Loop": opens at "St" with the sample chosen by "Sel" (the pitch when
// unwired); closing lets the sound play out unless the entry loops in release.
void samplerLoopGate(KModRun* r, int32_t v, float value) {
    if (initialValuesPhase()) return;
    TPlayhead& p = headOf(*r, v);
    p.gate = value;
    if (value > 0.0f) {
        const float sel = inputWired(*r, v, kSel) ? r->in(v, kSel) : p.pitch;
        startVoice(r, v, keyOf(sel), r->in(v, kSt));
    } else {
        closeGate(p);
    }
}

// --- Compile -----------------------------------------------------------------------------

void attachPlayers(KModRun& run) {
    setSampleRun(run, new TPlayers(run, typeOf(run) == kTypeLookup));
}

// After every structure change and map change: "Lookup" tells its length again.
void resendLookupLength(KModRun& run) {
    for (int32_t v = 0; v < run.voiceCount; ++v)
        sendLength(&run, v, headOf(run, v));
}

void TPlayers::mapChanged(KModRun& run) {
    if (m_lookup) {
        reloadHeads(run);
        resendLookupLength(run);
        return;
    }
    const bool twoOutputs = typeOf(run) == kTypeSamplerLoop;
    for (int32_t v = 0; v < run.voiceCount; ++v) {
        TPlayhead& p = heads[static_cast<size_t>(v)];
        p.residualL = run.out(v, kOutL);
        p.residualR = twoOutputs ? run.out(v, kOutR) : p.residualL;
    }
    reloadHeads(run);
}

constexpr KRoutineBinding player(int32_t type, TAudioChooser chooser, TRunHook resend = nullptr) {
    return KRoutineBinding{.group = 0,
                           .type = type,
                           .chooseAudio = chooser,
                           .init = attachPlayers,
                           .leave = deleteSampleRun,
                           .resend = resend};
}

constexpr KRoutineBinding kBindings[] = {
    player(kTypeSampler, chooseSampler),
    player(kTypeSamplerFm, chooseSamplerFm),
    player(kTypeSamplerLoop, chooseSamplerLoop),
    player(kTypeLookup, chooseLookup, resendLookupLength),
};

constexpr KEventBinding kEvents[] = {
    {129, pitchEvent},
    {130, samplerTrigger},
    {131, samplerFmTrigger},
    {132, samplerLoopGate},
};

} // namespace

// Listed in the registry (routines.cpp).
extern const KRoutineFamily kSamplePlayerFamily = {
    "sample players", kBindings, static_cast<int32_t>(std::size(kBindings)), kEvents,
    static_cast<int32_t>(std::size(kEvents))};
