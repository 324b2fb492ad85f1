// Attach and detach: turning wires into input pointers and event call tables.
#include "engine/engine.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/ensemble.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"

namespace {

// Points input `input` of every voice of `run` at the same word; an input index outside the run's
// inputs is ignored, so callers may pass any port index.
void pointAllVoices(KModRun& run, int32_t input, float* target) {
    if (input < 0 || input >= run.inputCount) return;
    for (int32_t v = 0; v < run.voiceCount; ++v)
        run.inputPtr(v, input) = target;
}

// Gives the word that output `out->index` of the source run holds for `voice`. A missing port, a
// source without run state, an index outside its state words or a voice past its voice count all
// give the shared zero source, so an input pointer is never set to null here.
float* outputWord(KOutPort* out, int32_t voice) {
    if (!out || !out->owner->run) return &gConsts.zeroSource;
    KModRun& src = *out->owner->run;
    if (out->index < 0 || out->index >= src.stateCount || voice >= src.voiceCount)
        return &gConsts.zeroSource;
    return &src.out(voice, out->index);
}

// True when the port carries either the disabled flag or the channel-off flag.
bool outputDisabled(const KOutPort& out) {
    return (out.flags & (kPortDisabled | kOutChannelOff)) != 0;
}

// The containers, terminals and switches an event travels through on its way from
// an output to the inputs that finally receive it. Depth guards against loops.
constexpr int32_t kMaxRouteDepth = 64;

// Fills event target table `k` of `source` with (run, routine) pairs. A mono event source may
// reach targets with fewer voices; otherwise a target needs at least as many voices as the source.
struct TTargetBuilder {
    KModRun& source;
    int32_t k;
    bool sourceEventMono;

    // Null routines and entries past kMaxEventTargets are dropped without notice.
    void add(KModRun& target, TEventRoutine routine) {
        int32_t& n = source.eventTargetCount[k];
        if (!routine || n >= kMaxEventTargets) return;
        source.eventTargetRoutines[k][n] = routine;
        source.eventTargets[k][n] = &target;
        ++n;
    }

    // Containers continue at the inner terminal for the input's number, switches and out terminals
    // at their outgoing port; every other module with run state becomes a target. Feeds that are
    // not counted event inputs are passed over.
    void follow(const KOutPort& out, int32_t depth) {
        // A cycle in the wiring ends after kMaxRouteDepth hops instead of recursing without end.
        if (depth > kMaxRouteDepth) return;
        for (int32_t i = 0; i < out.feedCount(); ++i) {
            const KInPort* in = out.feed(i);
            if (!in || !in->isEvent() || !in->counts()) continue;
            KSModul* m = in->owner;
            if (m->isContainer()) {
                KSModul* term = m->inTerminalFor(in->number());
                if (term && term->outCount() > 0) follow(*term->out(0), depth + 1);
            } else if (m->isSwitch()) {
                if (m->outCount() > 0) follow(*m->out(0), depth + 1);
            } else if (m->isOutTerminal()) {
                if (KOutPort* up = m->terminalOutPort()) follow(*up, depth + 1);
            } else if (m->run && (sourceEventMono || m->run->voiceCount >= source.voiceCount)) {
                add(*m->run, eventRoutine(in->index));
            }
        }
    }
};

} // namespace

// The table is cleared and rebuilt from the output's whole fan-out, so a repeated call leaves the
// same table.
void TEngine::rebuildTargets(KOutPort& output) {
    KModRun* run = output.owner->run;
    if (!run || output.index < 0 || output.index >= run->eventOutputCount) return;
    run->eventTargetCount[output.index] = 0;
    TTargetBuilder b{*run, output.index, output.kind == kPortEventMono};
    b.follow(output, 0);
}

void TEngine::attachInput(KInPort& input) {
    KSModul& m = *input.owner;
    KModRun* run = m.run;
    if (!run) return;
    TEngineLock lock;

    // A forced-sink audio output with a mono audio input ignores its wired sources and hears the
    // monitor instead.
    if (m.isAudioOut() && (m.flags & kModForcedSink) && input.kind == kPortAudioMono) {
        // Monitoring: channel 0 hears the left monitored output, channel 1 the right
        // one (or the left when there is no right), other channels nothing.
        const KEnsemble* ens = m.ensemble;
        float* target = &gConsts.zeroSource;
        if (input.index == 0)
            target = outputWord(ens->monitorLeft(), 0);
        else if (input.index == 1)
            target = outputWord(ens->monitorRight() ? ens->monitorRight() : ens->monitorLeft(), 0);
        pointAllVoices(*run, input.index, target);
        return;
    }

    // For a silenced source, audio inputs get the zero source, while event inputs keep their
    // targets unchanged. An event input rebuilds the source output's entire table rather than
    // adding one entry.
    for (int32_t s = 0; s < input.sourceCount(); ++s) {
        KOutPort* out = input.source(s);
        if (!out) continue;
        KSModul& n = *out->owner;
        if (!input.counts() || outputDisabled(*out) || n.isMuted() || n.isInactive()) {
            if (input.isAudio()) pointAllVoices(*run, input.index, &gConsts.zeroSource);
            continue;
        }
        if (!n.run) continue;
        if (input.isEvent()) {
            rebuildTargets(*out);
            continue;
        }
        if (input.index < 0 || input.index >= run->inputCount) continue;
        // A poly source with several voices gives each target voice its own word. With 4 source
        // voices and 8 target voices, voices 4 to 7 read the zero source; otherwise every voice
        // reads voice 0.
        if (n.run->voiceCount > 1 && out->isPoly()) {
            for (int32_t j = 0; j < run->voiceCount; ++j)
                run->inputPtr(j, input.index) = outputWord(out, j);
        } else {
            pointAllVoices(*run, input.index, outputWord(out, 0));
        }
        if (m.isAudioOut()) outputChannelUsed(input.index, true);
    }
}

void TEngine::inputsAttached(KSModul& module) {
    // Between the detach and the attach passes the lock stays held, so no block runs
    // on pointers the routine was not chosen for; once all are in place is enough.
    if (module.run && module.run->inputCount > 0) chooseAudioRoutineAgain(*module.run);
}

// Event inputs leave every source table that lists them, and their routine then runs once per
// voice with 0.0. Audio inputs fall back to the zero source.
void TEngine::detachInput(KInPort& input) {
    KSModul& m = *input.owner;
    KModRun* run = m.run;
    if (!run) return;
    TEngineLock lock;
    if (input.isEvent()) {
        const TEventRoutine routine = eventRoutine(input.index);
        for (int32_t s = 0; s < input.sourceCount(); ++s) {
            KOutPort* out = input.source(s);
            KModRun* src = out ? out->owner->run : nullptr;
            if (!src || out->index < 0 || out->index >= src->eventOutputCount) continue;
            const int32_t k = out->index;
            // Compacts in place and keeps order. For example, entries [A, B, A] with A matching
            // become [B] with a count of 1.
            int32_t kept = 0;
            for (int32_t i = 0; i < src->eventTargetCount[k]; ++i) {
                if (src->eventTargets[k][i] == run && src->eventTargetRoutines[k][i] == routine)
                    continue;
                src->eventTargets[k][kept] = src->eventTargets[k][i];
                src->eventTargetRoutines[k][kept] = src->eventTargetRoutines[k][i];
                ++kept;
            }
            src->eventTargetCount[k] = kept;
        }
        if (routine) {
            TInitialValuesScope initial; // routines that ignore initialisation drop these
            for (int32_t v = 0; v < run->voiceCount; ++v)
                routine(run, v, 0.0f);
        }
    } else {
        pointAllVoices(*run, input.index, &gConsts.zeroSource);
        if (m.isAudioOut()) outputChannelUsed(input.index, false);
    }
}
