// A played panel, offscreen: the reference workload (bench/workload.ens with its MIDI
// file) plus 200 faders and knobs in three macros, 8 level meters on the output and a
// Scope triggered twice a second, all on the ensemble panel.
//
// BM_PanelRefresh: one display refresh as the program makes it every 50 ms while the
// workload plays: the engine computes 0.05 s (not timed), then the refresh set looks
// at the marks, the panel at its controls, and the marked views repaint (timed).
// BM_PanelFullRepaint: the whole panel drawn into an image (opening, scrolling).
// BM_Audio/0 and /1: seconds of audio computed per second of processor time without and
// with the panel's displays in the ensemble and the panel open, for the audio-thread
// cost of the displays (their refresh routines and the Scope's capture).
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include "audio/render.h"
#include "base/tstr.h"
#include "midi/midifile.h"
#include "mod/mod.h"
#include "mod/typenumbers.h"
#include "privatesettings.h"
#include "sky/app.h"
#include "vornak/panelwnd.h"

namespace {

const TPrivateSettings gSettings; // before anything reads a setting

constexpr int32_t kControls = 200;
constexpr int32_t kPerMacro = 67; // a container takes 99 children
constexpr int32_t kMeters = 8;
constexpr int32_t kClockRate = 0;
constexpr int32_t kScopeTrigger = 0, kScopeSpan = 2, kScopeScale = 4, kScopeIn = 5;
constexpr int32_t kAudioOutLeft = 2;

void show(KSModul* m, int32_t x, int32_t y) {
    m->flags = (m->flags & ~kModShowInInstr) | kModShowInEnsemble;
    m->ensPanelPos = {x, y};
}

// The signal the workload sends to its Audio Out's left input.
KOutPort* outputSignal(KSModul& top) {
    for (int32_t i = 0; i < top.childCount(); ++i) {
        KSModul& m = *top.child(i);
        if (m.isAudioOut() && m.in(kAudioOutLeft)->wireCount() > 0)
            return m.in(kAudioOutLeft)->wire(0).source;
    }
    return nullptr;
}

void addDisplays(KEnsemble& ens) {
    KChangeBracket bracket(&ens);
    KSModul& top = *ens.top();
    for (int32_t made = 0, n = 0; made < kControls; ++n) {
        KSModul* macro = top.createChild(4, 0);
        show(macro, 0, 0);
        for (int32_t i = 0; i < kPerMacro && made < kControls; ++i, ++made) {
            KSModul* c = macro->createChild(kGroupSource, kSourceFader);
            c->ctrlStyle = made % 2 ? kStyleKnob : kStyleFader;
            c->setRange(0, 127, 0.0f, 1.0f, 0.0);
            c->storePosition(made % 128);
            show(c, 16 + 52 * (made % 24), 24 + 150 * (made / 24));
        }
    }
    KOutPort* signal = outputSignal(top);
    for (int32_t i = 0; i < kMeters; ++i) {
        KSModul* meter = top.createChild(kGroupBasic, kBasicLevelMeter);
        meter->minValue = -60.0f;
        meter->maxValue = 0.0f;
        show(meter, 16 + 28 * i, 1400);
        if (signal) meter->in(0)->connect(*signal);
    }
    // Unwired inputs read 0: the clock's rate, the Scope's span and scale are set.
    const auto constant = [&top](float value) {
        KSModul* c = top.createChild(kGroupSource, kSourceFader);
        c->setRange(0, 127, value, value, 0.0);
        return c;
    };
    KSModul* clock = top.createChild(kGroupBasic, kBasicClockOsc);
    clock->in(kClockRate)->connect(*constant(2.0f)->out(0));
    KSModul* scope = top.createChild(kGroupBasic, kBasicScope);
    show(scope, 260, 1400);
    scope->ctrlSize = {200, 80};
    scope->in(kScopeTrigger)->connect(*clock->out(0));
    scope->in(kScopeSpan)->connect(*constant(50.0f)->out(0));
    scope->in(kScopeScale)->connect(*constant(1.0f)->out(0));
    if (signal) scope->in(kScopeIn)->connect(*signal);
}

// The workload playing in an offline port, with or without the displays and the panel.
struct TPlayedPanel {
    explicit TPlayedPanel(bool withPanel) {
        renderer.load(TStr(QUARVEL_BENCH_DIR "/workload.ens"));
        TMidiFile song;
        TStr error;
        if (song.readFile(TStr(QUARVEL_BENCH_DIR "/workload.mid"), error))
            renderer.setMidi(song.events());
        if (withPanel) {
            addDisplays(renderer.ensemble());
            panel = std::make_unique<TPanelWnd>(host, *renderer.ensemble().top());
            panel->resize(1280, 1600);
            panel->show();
            QApplication::processEvents();
        }
        renderer.start();
    }
    void play(int32_t frames) {
        if (buffer.size() < size_t(2 * frames)) buffer.resize(size_t(2 * frames));
        renderer.render(buffer.data(), frames);
    }
    DApp app; // timers and the refresh set, before the panel
    TLonePanelHost host;
    TOfflineRenderer renderer;
    std::unique_ptr<TPanelWnd> panel;
    std::vector<int16_t> buffer;
};

void BM_PanelRefresh(benchmark::State& state) {
    TPlayedPanel played(true);
    const int32_t tick = kRenderRate / 20;
    for (auto _ : state) {
        state.PauseTiming();
        played.play(tick);
        state.ResumeTiming();
        played.app.refresh().poll();
        played.panel->poll();
        QApplication::processEvents(); // the marked views repaint
    }
    state.counters["controls"] = kControls;
    state.counters["meters"] = kMeters;
}
BENCHMARK(BM_PanelRefresh)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_PanelFullRepaint(benchmark::State& state) {
    TPlayedPanel played(true);
    played.play(kRenderRate / 2);
    QImage image(played.panel->view().size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        played.panel->view().render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["pixels"] = double(image.width()) * image.height();
}
BENCHMARK(BM_PanelFullRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Audio(benchmark::State& state) {
    TPlayedPanel played(state.range(0) != 0);
    const int32_t second = kRenderRate;
    for (auto _ : state) {
        played.play(second);
        // The panel looks as often as the program's timer would in that second.
        state.PauseTiming();
        if (played.panel)
            for (int i = 0; i < 20; ++i) {
                played.app.refresh().poll();
                played.panel->poll();
            }
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Audio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
