// Sample players per voice-sample, rendered through the offline port: a "Sampler"
// and a "Resynth" (5 ms grains, the default) playing a 10 s looped tone in 16 voices
// at each interpolation quality (0 none, 1 linear, 2 cubic). Each voice plays a
// different key, so every playhead moves at its own fractional speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/render.h"
#include "base/names.h"
#include "base/tstr.h"
#include "midi/midifile.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "modules/delays.h"
#include "privatesettings.h"
#include "samples/audiofile.h"

namespace {

const TPrivateSettings gSettings;

constexpr int32_t kFrames = 4410; // 0.1 s per iteration
constexpr int32_t kVoices = 16;

// A 10 s tone, looped over its whole length so the voices never stop.
TStr writeTone() {
    const TStr path = tempFolder() + TStr("Quarvel Bench Tone.wav");
    const int32_t frames = 441000;
    std::unique_ptr<TAudioFile> f(TAudioFile::createWrite(path, kFileWav, 1, 44100));
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min<int32_t>(TAudioFile::kBlockFrames, frames - done);
        for (int32_t i = 0; i < n; ++i)
            f->setBlockValue(i, 0, 0.5f * std::sin(0.05f * float(done + i)));
        f->writeBlock(n);
        done += n;
    }
    f->finish();
    return path;
}

// The inputs of a player type wired in the benchmark.
struct PlayerInputs {
    int32_t type;
    int32_t pitch, gate, amp;
};
constexpr PlayerInputs kSampler{130, 0, 1, 2};
constexpr PlayerInputs kResynth{173, 1, 0, 11};

// Note pitch and gate -> player (loop on, quality q) -> voices summed -> Audio Out.
void buildPlayer(KEnsemble& ens, const PlayerInputs& type, int quality, const TStr& tone) {
    ens.top()->ownInstr()->setVoices(kVoices);
    KChangeBracket bracket(&ens);
    KSModul* top = ens.top();
    KSModul* player = top->createChild(0, type.type);
    player->flags = (player->flags & ~kQualityMask) | (uint32_t(quality) << kQualityShift);
    TAudioFileMapEntry* e = player->ensureSampleMap()->map.addSample(tone);
    e->values.loopOn = 1;
    KSModul* pitch = top->createChild(1, 7);
    pitch->setRange(0, 127, 0.0f, 127.0f, 0.0);
    KSModul* gate = top->createChild(1, 6);
    gate->setRange(0, 127, 0.0f, 1.0f, 0.0);
    KSModul* level = top->createChild(1, 12);
    level->setRange(0, 127, 0.25f, 0.25f, 0.0);
    player->in(type.pitch)->connect(*pitch->out(0));
    player->in(type.gate)->connect(*gate->out(0));
    player->in(type.amp)->connect(*level->out(0));
    KSModul* sum = top->createChild(0, 69);
    sum->in(0)->connect(*player->out(0));
    KSModul* out = top->createChild(0, 114);
    out->in(2)->connect(*sum->out(0));
}

// Seconds of CPU per unit of work, given the units of one iteration.
benchmark::Counter timePer(double unitsPerIteration) {
    return benchmark::Counter(unitsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// 16 held notes through the player at the quality state.range(0).
void playVoices(benchmark::State& state, const PlayerInputs& type) {
    static const TStr tone = writeTone();
    TOfflineRenderer r;
    buildPlayer(r.ensemble(), type, static_cast<int>(state.range(0)), tone);
    std::vector<TMidiFileEvent> notes;
    for (int v = 0; v < kVoices; ++v) {
        TMidiFileEvent e;
        e.status = 0x90;
        e.data1 = static_cast<uint8_t>(40 + 3 * v);
        e.data2 = 127;
        e.size = 3;
        notes.push_back(e); // held for the whole run
    }
    r.setMidi(notes);
    r.start();
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.render(out.data(), kFrames));
    state.counters["per_voice_sample"] = timePer(double(kFrames) * kVoices);
}

void SamplerVoice(benchmark::State& state) {
    playVoices(state, kSampler);
}
BENCHMARK(SamplerVoice)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void ResynthVoice(benchmark::State& state) {
    playVoices(state, kResynth);
}
BENCHMARK(ResynthVoice)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
