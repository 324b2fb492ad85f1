// Engine cost per unit of work, rendered through the offline port:
// - a chain of trivial modules (audio "-1"), in ns per module-voice-sample, at 1, 6
//   and 16 voices: the cost of the processing list itself;
// - the reference voice of bench/workload.ens (saw, resonant low-pass swept by an
//   envelope, amplifier envelope), 16 voices all sounding, in ns per voice-sample.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/demos.h"
#include "audio/render.h"
#include "midi/midifile.h"
#include "mod/mod.h"
#include "privatesettings.h"

namespace {

const TPrivateSettings gSettings;

constexpr int32_t kFrames = 4410; // 0.1 s per iteration at factor 1
constexpr int32_t kChain = 90;    // room is left for the combiner and the Audio Out

// Source -> 90 x "-1" -> voices summed -> Audio Out, so every link is computed.
void buildChain(KEnsemble& ens, int32_t voices) {
    ens.top()->ownInstr()->setVoices(voices);
    KChangeBracket bracket(&ens);
    KSModul* top = ens.top();
    KSModul* prev = top->createChild(0, 88); // a sawtooth keeps the values moving
    KSModul* level = top->createChild(1, 12);
    level->setRange(0, 127, 0.5f, 0.5f, 0.0);
    prev->in(1)->connect(*level->out(0)); // a fixed controller
    for (int32_t i = 0; i < kChain; ++i) {
        KSModul* m = top->createChild(0, 7);
        m->in(0)->connect(*prev->out(0));
        prev = m;
    }
    KSModul* sum = top->createChild(0, 69);
    sum->in(0)->connect(*prev->out(0));
    KSModul* out = top->createChild(0, 114);
    out->in(2)->connect(*sum->out(0));
}

// Seconds of CPU per unit of work (shown with its SI prefix, "n" for ns), given the
// units of work of one iteration.
benchmark::Counter timePer(double unitsPerIteration) {
    return benchmark::Counter(unitsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void ModuleChain(benchmark::State& state) {
    const int32_t voices = static_cast<int32_t>(state.range(0));
    TOfflineRenderer r;
    buildChain(r.ensemble(), voices);
    r.start();
    std::vector<int16_t> out(2 * kFrames);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.render(out.data(), kFrames));
    state.counters["per_module_voice_sample"] = timePer(double(kFrames) * kChain * voices);
}
BENCHMARK(ModuleChain)->Arg(1)->Arg(6)->Arg(16)->Unit(benchmark::kMillisecond);

void ReferenceVoice(benchmark::State& state) {
    TOfflineRenderer r;
    buildBenchWorkload(r.ensemble());
    std::vector<TMidiFileEvent> notes;
    for (int i = 0; i < 16; ++i) {
        TMidiFileEvent e;
        e.status = 0x90;
        e.data1 = static_cast<uint8_t>(36 + 3 * i);
        e.data2 = 127;
        e.size = 3;
        notes.push_back(e); // held for the whole run: every voice sounds
    }
    r.setMidi(notes);
    r.start();
    std::vector<int16_t> out(2 * kFrames);
    r.render(out.data(), kFrames); // past the attacks
    for (auto _ : state)
        benchmark::DoNotOptimize(r.render(out.data(), kFrames));
    state.counters["per_voice_sample"] = timePer(double(kFrames) * 16);
}
BENCHMARK(ReferenceVoice)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
