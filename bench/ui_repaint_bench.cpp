// Full repaints of structure windows, offscreen: 400 modules and 800 wires in five
// macros of 80 modules and 160 wires each (a structure takes at most 99 inserted
// modules), each shown in its own window and drawn whole into an image.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "base/settings.h"
#include "mod/mod.h"
#include "vornak/document.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

namespace {

constexpr int32_t kMacros = 5;
constexpr int32_t kPerMacro = 80;
constexpr int32_t kFilter = 40; // 1-pole FM filter: inputs P (event), F and In (audio)

// A macro of 80 filters on a 10 x 8 grid, each fed by the one before it (In) and
// the one before that (F): 160 wires, some of them long diagonals.
KSModul* fillMacro(KEnsemble& ens, int32_t n) {
    KSModul* macro = ens.top()->createChild(4, 0);
    macro->pos = {16 + 120 * n, 16};
    for (int32_t i = 0; i < kPerMacro; ++i) {
        KSModul* m = macro->createChild(0, kFilter);
        m->pos = {16 + 120 * (i % 10), 16 + 96 * (i / 10)};
    }
    for (int32_t i = 0; i < kPerMacro; ++i) {
        KSModul* m = macro->child(i);
        m->in(2)->connect(*macro->child((i + kPerMacro - 1) % kPerMacro)->out(0));
        m->in(1)->connect(*macro->child((i + kPerMacro - 2) % kPerMacro)->out(0));
    }
    return macro;
}

void BM_RepaintStructures(benchmark::State& state) {
    TVornak::TStartOptions options;
    options.askRestore = false;
    TVornak app(options);
    app.document().newEnsemble();
    std::vector<TStructWnd*> windows;
    {
        KChangeBracket bracket(&app.ensemble());
        for (int32_t n = 0; n < kMacros; ++n)
            fillMacro(app.ensemble(), n);
    }
    int64_t wires = 0;
    for (int32_t n = 0; n < kMacros; ++n) {
        KSModul& macro = *app.ensemble().top()->child(app.ensemble().top()->childCount() - 1 - n);
        windows.push_back(app.windows().openStructure(macro));
        wires += static_cast<int64_t>(windows.back()->wireViews().size());
    }
    std::vector<QImage> images;
    for (TStructWnd* w : windows)
        images.emplace_back(w->view().size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (size_t i = 0; i < windows.size(); ++i) {
            windows[i]->view().render(&images[i]);
        }
        benchmark::DoNotOptimize(images.front().constBits());
    }
    state.counters["modules"] = kMacros * kPerMacro;
    state.counters["wires"] = static_cast<double>(wires);
    state.counters["pixels"] =
        static_cast<double>(images.front().width()) * images.front().height();
}
BENCHMARK(BM_RepaintStructures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

std::string scratchFolder() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("quarvel-ui-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    return dir.string();
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen, with a settings store and temporary folder of its own.
    const std::string scratch = scratchFolder();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", scratch.c_str(), 0);
    setenv("QUARVEL_CONFIG_DIR", scratch.c_str(), 1);
    setenv("TMPDIR", scratch.c_str(), 1);
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return 0;
}
