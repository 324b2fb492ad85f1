// Edits while the ensemble plays: how long each edit holds the engine lock, and how
// many audio blocks that would cost.
//
// The ensemble is the repaint benchmark's structure with voices: five macros of 80
// one-pole FM filters in a ring (each fed by the one before it and the one before
// that), a sawtooth on each ring and the rings summed into the Audio Out, in an
// instrument of 8 voices playing the benchmark notes; 400 filters and a few modules
// more. The offline port renders it in blocks of 64 frames on a thread of its own,
// paced to the clock as a sound card would; meanwhile this thread applies a table of
// edits in turn, announcing each undo step first as the editor does: insert,
// delete, wire, unwire, move a control, change the voice count, undo, redo, load a
// sample map.
//
// For each edit it reports the longest single hold of the engine lock (the audio
// thread waits for that one), their median, 99th percentile and maximum, and the
// blocks that would have been silent: a live port waits a quarter period for the
// lock and plays silence when it does not get it, so a hold H costs
// ceil((H - P/4) / P) blocks of period P when it exceeds P/4.
//
// Usage: edit_bench [--edits N] (default 180). The last line reads
// "edits N p50=<ms> p99=<ms> max=<ms>".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio/demos.h"
#include "audio/render.h"
#include "base/message.h"
#include "base/monotonic.h"
#include "base/tstr.h"
#include "engine/enginelock.h"
#include "engine/lists.h"
#include "midi/midifile.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "mod/undo.h"
#include "modules/playerrun.h"
#include "privatesettings.h"

namespace {

const TPrivateSettings gSettings;

constexpr int32_t kMacros = 5;
constexpr int32_t kPerMacro = 80;
constexpr int32_t kFilter = 40; // 1-pole FM filter: inputs P (event), F and In (audio)
constexpr int32_t kVoices = 8;
constexpr int32_t kBlock = 64;

// --- Hold times -----------------------------------------------------------------------

thread_local bool tEditing = false;
// The longest hold of the edit in progress (edit thread only).
int64_t gLongestHoldNs = 0;

void observeHold(int64_t heldNs) {
    if (tEditing) gLongestHoldNs = std::max(gLongestHoldNs, heldNs);
}

// --- The ensemble ---------------------------------------------------------------------

// The first node of the ensemble that `match` picks. Looked up for every edit: undo
// and redo reopen the whole structure, with new nodes.
KSModul* findNode(KEnsemble& ens, const std::function<bool(const KSModul&)>& match) {
    KSModul* found = nullptr;
    ens.forEachNode([&](KSModul* m) {
        if (!found && match(*m)) found = m;
    });
    return found;
}
KSModul* macroNumber(KEnsemble& ens, int32_t n) {
    int32_t seen = 0;
    return findNode(ens, [&](const KSModul& m) { return m.isMacro() && m.parent && seen++ == n; });
}

// A ring of 80 filters, each fed by the one before it (In) and the one before that
// (F), with the note's pitch on every "P", a sawtooth added into the first filter and
// the last filter's output leaving through an out-terminal.
KSModul* fillMacro(KSModul& top) {
    KSModul* macro = top.createChild(4, 0);
    // An output carries at most 20 wires: one pitch source for every 10 filters.
    KSModul* pitch = nullptr;
    const auto notePitch = [&] {
        KSModul* p = macro->createChild(1, 7);
        p->setRange(0, 127, 0.0f, 127.0f, 0.0);
        return p;
    };
    std::vector<KSModul*> filters;
    for (int32_t i = 0; i < kPerMacro; ++i) {
        if (i % 10 == 0) pitch = notePitch();
        filters.push_back(macro->createChild(0, kFilter));
        filters.back()->in(0)->connect(*pitch->out(0));
    }
    const auto filter = [&](int32_t i) { return filters[(i + kPerMacro) % kPerMacro]; };
    for (int32_t i = 0; i < kPerMacro; ++i) {
        filter(i)->in(2)->connect(*filter(i - 1)->out(0));
        filter(i)->in(1)->connect(*filter(i - 2)->out(0));
    }
    KSModul* saw = macro->createChild(0, 88);
    saw->in(0)->connect(*notePitch()->out(0));
    KSModul* level = macro->createChild(1, 12);
    level->setRange(0, 127, 0.01f, 0.01f, 0.0);
    saw->in(1)->connect(*level->out(0));
    KSModul* mix = macro->createChild(0, 0); // audio +
    mix->in(0)->connect(*saw->out(0));
    mix->in(1)->connect(*filter(kPerMacro - 1)->out(0));
    filter(0)->in(2)->connect(*mix->out(0));
    KSModul* out = macro->createChild(6, 1); // poly audio out-terminal
    out->in(0)->connect(*filter(kPerMacro - 1)->out(0));
    return macro;
}

void build(KEnsemble& ens, const TStr& sample) {
    ens.sampleRate = 44100;
    ens.top()->ownInstr()->setVoices(kVoices);
    KChangeBracket bracket(&ens);
    KSModul& top = *ens.top();
    // The rings summed voice by voice, then the voices.
    KSModul* rings = fillMacro(top);
    for (int32_t n = 1; n < kMacros; ++n) {
        KSModul* add = top.createChild(0, 0);
        add->in(0)->connect(*rings->out(0));
        add->in(1)->connect(*fillMacro(top)->out(0));
        rings = add;
    }
    KSModul* sum = top.createChild(0, 69);
    sum->in(0)->connect(*rings->out(0));
    KSModul* fader = top.createChild(1, 1);
    fader->setRange(0, 127, -40.0f, 0.0f, 0.0);
    KSModul* amp = top.createChild(0, 87);
    amp->setMono(true);
    amp->in(0)->connect(*fader->out(0));
    amp->in(1)->connect(*sum->out(0));
    KSModul* sampler = top.createChild(0, 130);
    sampler->ensureSampleMap()->map.addSample(sample);
    KSModul* samples = top.createChild(0, 69);
    samples->in(0)->connect(*sampler->out(0));
    KSModul* out = top.createChild(0, 114);
    out->in(2)->connect(*amp->out(0));
    out->in(3)->connect(*samples->out(0));
}

// --- The edits ------------------------------------------------------------------------

struct TEdit {
    const char* name;
    std::function<void()> apply;
};

std::vector<TEdit> edits(KEnsemble& ens, const TStr& sample) {
    KUndoList& undo = ens.undo();
    auto inserted = std::make_shared<std::vector<KSModul*>>();
    auto wired = std::make_shared<std::vector<KSModul*>>();
    auto voices = std::make_shared<int32_t>(kVoices);
    auto position = std::make_shared<int32_t>(0);
    auto round = std::make_shared<int32_t>(0);
    return {
        {"insert",
         [&ens, &undo, inserted, round] {
             KSModul* macro = macroNumber(ens, (*round)++ % kMacros);
             undo.recordNow(kUndoInsertModule);
             KChangeBracket bracket(&ens);
             KSModul* m = macro->createChild(0, kFilter);
             m->in(2)->connect(*macro->child(1)->out(0));
             inserted->push_back(m);
         }},
        {"wire",
         [&ens, &undo, inserted, wired] {
             if (inserted->empty()) return;
             KSModul* m = inserted->back();
             undo.recordNow(kUndoCreateWire);
             KChangeBracket bracket(&ens);
             m->in(1)->connect(*m->parent->child(2)->out(0));
             wired->push_back(m);
         }},
        {"move control",
         [&ens, position] {
             *position = (*position + 37) % 128;
             findNode(ens, [](const KSModul& m) {
                 return m.group == 1 && m.type == 1;
             })->setPosition(*position);
         }},
        {"unwire",
         [&ens, &undo, wired] {
             if (wired->empty()) return;
             KSModul* m = wired->back();
             wired->pop_back();
             undo.recordNow(kUndoDeleteWire);
             KChangeBracket bracket(&ens);
             m->in(1)->disconnectAll();
         }},
        {"delete",
         [&ens, &undo, inserted, wired] {
             if (inserted->empty()) return;
             KSModul* m = inserted->back();
             inserted->pop_back();
             wired->erase(std::remove(wired->begin(), wired->end(), m), wired->end());
             undo.recordNow(kUndoDeleteModules);
             KChangeBracket bracket(&ens);
             m->parent->deleteChild(m);
         }},
        {"voice count",
         [&ens, &undo, voices] {
             *voices = *voices == kVoices ? kVoices - 2 : kVoices;
             undo.recordNow(kUndoVoices);
             ens.top()->ownInstr()->setVoices(*voices);
         }},
        // Undo and redo reopen a whole snapshot: the modules made or deleted since are
        // forgotten by the other edits.
        {"undo",
         [&undo, inserted, wired] {
             undo.undo();
             inserted->clear();
             wired->clear();
         }},
        {"redo",
         [&undo, inserted, wired] {
             undo.redo();
             inserted->clear();
             wired->clear();
         }},
        {"load sample map",
         [&ens, &undo, sample] {
             KSModul* sampler = findNode(ens, [](const KSModul& m) { return m.sampleMap(); });
             undo.recordNow(kUndoProperties);
             KChangeBracket bracket(&ens);
             sampler->sampleMap()->map.load(sample);
             samplePlayerMapChanged(*sampler);
         }},
    };
}

// --- Figures --------------------------------------------------------------------------

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// Blocks of `frames` at 44100 Hz that a hold of `ms` silences.
int64_t silentBlocks(double ms, int32_t frames) {
    const double period = 1000.0 * frames / 44100.0;
    return ms > period / 4 ? static_cast<int64_t>(std::ceil((ms - period / 4) / period)) : 0;
}

int usage(int code) {
    std::fprintf(code ? stderr : stdout,
                 "usage: edit_bench [--edits N]\n"
                 "Applies N edits (default 180) to a 400-module ensemble while it plays and\n"
                 "reports how long each held the engine lock.\n");
    return code;
}

} // namespace

int main(int argc, char** argv) {
    int32_t count = 180;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) return usage(0);
        if (!std::strcmp(argv[i], "--edits") && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else
            return usage(2);
    }
    if (count <= 0) return usage(2);

    const TStr sample = writeDemoPluck();
    TOfflineRenderer renderer;
    KEnsemble& ens = renderer.ensemble();
    try {
        build(ens, sample);
    } catch (const TError&) {
        std::fprintf(stderr, "%s\n", currentError().expand().c_str());
        return 1;
    }
    std::printf("%d modules in the audio list, %d voices\n", gAudioList.count, kVoices);
    ens.undo().setUndoMax(20);
    ens.undo().setUndoEnabled(true);
    TMidiFileWriter notes;
    addBenchNotes(notes, 600);
    TMidiFile midi;
    TStr error;
    const std::vector<uint8_t> bytes = notes.bytes(1);
    midi.read(bytes.data(), bytes.size(), error);
    renderer.setMidi(midi.events());
    renderer.start();

    // The audio side: one block per period, as a card would ask for it.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> late{0};
    std::thread audio([&] {
        int16_t block[2 * kBlock];
        const auto period = std::chrono::nanoseconds(1000000000LL * kBlock / 44100);
        auto due = std::chrono::steady_clock::now();
        while (!stop.load()) {
            renderer.render(block, kBlock);
            due += period;
            const auto now = std::chrono::steady_clock::now();
            if (now > due) {
                late.fetch_add(1);
                due = now;
            } else {
                std::this_thread::sleep_until(due);
            }
        }
    });

    tEditing = true;
    setEngineHoldObserver(observeHold);
    const std::vector<TEdit> table = edits(ens, sample);
    std::vector<double> holds;
    std::map<std::string, double> longestByKind;
    int64_t silent64 = 0, silent128 = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TEdit& edit = table[static_cast<size_t>(i) % table.size()];
        gLongestHoldNs = 0;
        try {
            edit.apply();
        } catch (const TError&) {
            std::fprintf(stderr, "%s: %s\n", edit.name, currentError().expand().c_str());
        }
        const double ms = static_cast<double>(gLongestHoldNs) / 1e6;
        holds.push_back(ms);
        longestByKind[edit.name] = std::max(longestByKind[edit.name], ms);
        silent64 += silentBlocks(ms, 64);
        silent128 += silentBlocks(ms, 128);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    setEngineHoldObserver(nullptr);
    stop = true;
    audio.join();

    for (const auto& [name, ms] : longestByKind)
        std::printf("%-16s longest hold %.3f ms\n", name.c_str(), ms);
    std::printf("blocks silenced by the holds: %lld at 64 frames, %lld at 128 frames "
                "(render blocks that missed their time: %lld)\n",
                static_cast<long long>(silent64), static_cast<long long>(silent128),
                static_cast<long long>(late.load()));
    std::printf("edits %d p50=%.3f p99=%.3f max=%.3f\n", count, percentile(holds, 0.5),
                percentile(holds, 0.99), percentile(holds, 1.0));
    return 0;
}
