// The several-voice forms of the routines give the same bits as the one-voice forms:
// the demo ensembles and both benchmark workloads rendered both ways, compared after
// every frame on the output and on every state word (outputs, phases, filter and
// envelope states) of every real voice of each module that has a four-voice form.
// (The states of other modules can hold memory addresses, which differ between two
// renders; what they compute reaches the output.) Beside them, every type of the
// catalogue that has such a form, alone in an instrument with all its inputs driven.

// Eight-lane vectors pass between functions only inside code compiled for AVX2, as in
// the module library, which is built with the same warning off.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "audio/demos.h"
#include "audio/render.h"
#include "base/tstr.h"
#include "engine/lists.h"
#include "midi/midifile.h"
#include "mod/mod.h"
#include "modules/voicelanes.h"
#include "songmidi.h"

namespace {

struct TTrace {
    std::vector<uint64_t> stateHash; // per frame: the compared modules' state words
    std::vector<int16_t> output;     // left, right per frame
};

// 64-bit FNV-1a over the state words of voices below the voice count (the padding
// lanes of the four-voice forms are not part of the result) of the entries marked.
uint64_t hashStates(const std::vector<bool>& compared) {
    uint64_t h = 14695981039346656037ull;
    for (int32_t e = 0; e < gAudioList.count; ++e) {
        if (!compared[e]) continue;
        const KModRun& r = *gAudioList.run[e];
        for (int32_t w = 0; w < r.stateCount; ++w)
            for (int32_t v = 0; v < r.voiceCount; ++v) {
                h ^= r.word(v, w).u;
                h *= 1099511628211ull;
            }
    }
    return h;
}

// Sets the voice forms (and how their inputs are read) for a scope and restores what
// was set before however the scope is left (an early return, a failed assertion), so
// that no later test of the same process runs on the wrong forms.
class TScopedVoiceForms {
  public:
    explicit TScopedVoiceForms(TVoiceForms forms, bool rows = true)
        : m_forms(voiceForms()), m_rows(rowReads()) {
        setVoiceForms(forms);
        setRowReads(rows);
    }
    ~TScopedVoiceForms() {
        setVoiceForms(m_forms);
        setRowReads(m_rows);
    }
    TScopedVoiceForms(const TScopedVoiceForms&) = delete;
    TScopedVoiceForms& operator=(const TScopedVoiceForms&) = delete;

  private:
    const TVoiceForms m_forms;
    const bool m_rows;
};

// The audio routines the ensemble compiles to in either form.
using TBuild = std::function<void(KEnsemble&)>;

std::vector<TAudioRoutine> routinesOf(const TBuild& build, TVoiceForms forms) {
    const TScopedVoiceForms scoped(forms);
    std::vector<TAudioRoutine> routines;
    TOfflineRenderer r;
    build(r.ensemble());
    for (int32_t e = 0; e < gAudioList.count; ++e)
        routines.push_back(gAudioList.routine[e]);
    return routines;
}

TTrace trace(const TBuild& build, const std::vector<TMidiFileEvent>& events, int32_t frames,
             TVoiceForms forms, const std::vector<bool>& compared, bool rows = true) {
    const TScopedVoiceForms scoped(forms, rows);
    TTrace t;
    {
        TOfflineRenderer r;
        build(r.ensemble());
        r.setMidi(events);
        r.start();
        int16_t frame[2];
        for (int32_t i = 0; i < frames; ++i) {
            EXPECT_EQ(r.render(frame, 1), 1);
            t.stateHash.push_back(hashStates(compared));
            t.output.push_back(frame[0]);
            t.output.push_back(frame[1]);
        }
    }
    return t;
}

// Index of the first differing element, or -1.
template <typename T> int64_t firstDifference(const std::vector<T>& a, const std::vector<T>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    return a.size() == b.size() ? -1 : static_cast<int64_t>(std::min(a.size(), b.size()));
}

// Renders `build` with the one-voice forms and with every several-voice form (plain
// and best instructions, inputs read in rows and voice by voice) and expects the same
// output and the same state words, frame by frame, of every module whose routine the
// forms change. Returns the one-voice render, or nothing when no routine changes.
std::vector<int16_t> expectSameBits(const TBuild& build, const std::vector<TMidiFileEvent>& events,
                                    double seconds) {
    const std::vector<TAudioRoutine> four = routinesOf(build, TVoiceForms::Lanes);
    const std::vector<TAudioRoutine> one = routinesOf(build, TVoiceForms::OneVoice);
    EXPECT_EQ(four.size(), one.size());
    if (four.size() != one.size() || four == one) return {};
    std::vector<bool> compared(four.size());
    for (size_t e = 0; e < four.size(); ++e)
        compared[e] = four[e] != one[e];
    const int32_t frames = static_cast<int32_t>(seconds * kRenderRate);
    const TTrace single = trace(build, events, frames, TVoiceForms::OneVoice, compared);
    EXPECT_NE(single.stateHash.front(), single.stateHash.back()) << "the compared states move";
    std::vector<TVoiceForms> forms{TVoiceForms::Lanes};
    if (bestLanesAvailable()) forms.push_back(TVoiceForms::BestLanes);
    // Inputs read in rows, and voice by voice as from an instrument of fewer voices.
    for (TVoiceForms f : forms)
        for (bool rows : {true, false}) {
            SCOPED_TRACE(f == TVoiceForms::Lanes ? "plain forms" : "best forms");
            SCOPED_TRACE(rows ? "row reads" : "reads voice by voice");
            const TTrace lanes = trace(build, events, frames, f, compared, rows);
            EXPECT_EQ(firstDifference(lanes.stateHash, single.stateHash), -1)
                << "first frame whose states differ";
            EXPECT_EQ(firstDifference(lanes.output, single.output), -1)
                << "first output sample that differs";
        }
    return single.output;
}

TEST(VoiceLanes, DemosAndWorkloadsMatchTheOneVoiceFormsBitForBit) {
    const auto song = midiOf([](TMidiFileWriter& w) { addDemoSong(w); });
    const auto bench = midiOf([](TMidiFileWriter& w) { addBenchNotes(w, 2); });
    const struct {
        const char* name;
        void (*build)(KEnsemble&);
        const std::vector<TMidiFileEvent>& events;
        double seconds;
        bool hasVoices; // more than one voice: the four-voice forms are used
    } cases[] = {
        {"subtractive", buildSubtractiveDemo, song, 6.0, true},
        {"fmlead", buildFmLeadDemo, song, 6.0, true},
        {"pad", buildPadDemo, song, 9.0, true},
        {"echo", buildDelayDemo, song, 6.0, true},
        {"sequence", buildSequenceDemo, song, 3.0, false},
        {"workload", buildBenchWorkload, bench, 2.5, true},
        {"workload2", buildBenchWorkload2, bench, 2.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> single = expectSameBits(c.build, c.events, c.seconds);
        EXPECT_EQ(!single.empty(), c.hasVoices)
            << "the four-voice forms are chosen for modules with several voices only";
        if (single.empty()) continue;
        int64_t loud = 0;
        for (int16_t s : single)
            loud += s > 1000 || s < -1000;
        EXPECT_GT(loud, static_cast<int64_t>(single.size()) / 20) << "the render is audible";
    }
}

// Whether the modules of (group, type) that `build` makes compile to other routines in
// the several-voice forms than in the one-voice forms.
bool formsDiffer(const TBuild& build, int32_t group, int32_t type) {
    std::vector<TAudioRoutine> forms[2];
    for (TVoiceForms f : {TVoiceForms::Lanes, TVoiceForms::OneVoice}) {
        const TScopedVoiceForms scoped(f);
        TOfflineRenderer r;
        build(r.ensemble());
        for (int32_t e = 0; e < gAudioList.count; ++e) {
            const KSModul& m = *gAudioList.run[e]->module;
            if (m.group == group && m.type == type)
                forms[f == TVoiceForms::OneVoice].push_back(gAudioList.routine[e]);
        }
    }
    return forms[0] != forms[1];
}

// A module of one type in an instrument of `voices` voices with every input driven:
// "P" by the note's pitch, every other event input by the note's velocity, and audio
// input k by a sawtooth k x 5 semitones above the note at a level of its own (some
// cross zero and each other, some reach FM depths in Hz, one runs inverted). Its
// first audio output is summed into the Audio Out.
void buildTypeUnderTest(KEnsemble& ens, int32_t type, int32_t voices, int32_t levelShift) {
    static const float kLevels[] = {1.5f, 300.0f, 0.6f, -2.5f, 40.0f, 0.9f, 5.0f, 0.3f};
    ens.sampleRate = 44100;
    ens.top()->ownInstr()->setVoices(voices);
    KChangeBracket bracket(&ens);
    KSModul& top = *ens.top();
    const auto constant = [&top](float value) {
        KSModul* c = top.createChild(1, 12);
        c->setRange(0, 127, value, value, 0.0);
        return c;
    };
    KSModul* pitch = top.createChild(1, 7);
    pitch->setRange(0, 127, 0.0f, 127.0f, 0.0);
    KSModul* velocity = top.createChild(1, 6);
    velocity->setRange(0, 127, 0.0f, 1.0f, 0.0);
    KSModul* m = top.createChild(0, type);
    ASSERT_NE(m, nullptr);
    for (int32_t i = 0; i < m->inCount(); ++i) {
        KInPort& in = *m->in(i);
        if (isEventKind(in.kind)) {
            in.connect(*(in.label == "P" ? pitch : velocity)->out(0));
            continue;
        }
        KSModul* above = top.createChild(0, 6); // event +
        above->in(0)->connect(*pitch->out(0));
        above->in(1)->connect(*constant(5.0f * static_cast<float>(i))->out(0));
        KSModul* saw = top.createChild(0, 88);
        saw->in(0)->connect(*above->out(0));
        saw->in(1)->connect(*constant(kLevels[(i + levelShift) % std::size(kLevels)])->out(0));
        in.connect(*saw->out(0));
    }
    KSModul* sum = top.createChild(0, 69);
    for (int32_t o = 0; o < m->outCount(); ++o)
        if (isAudioKind(m->out(o)->kind)) {
            sum->in(0)->connect(*m->out(o));
            break;
        }
    KSModul* out = top.createChild(0, 114);
    out->in(2)->connect(*sum->out(0));
    out->in(3)->connect(*sum->out(0));
}

// Every type of the catalogue whose several-voice form differs from its one-voice
// form gives the same bits in both, in 16 voices (a stride known at compile), in 12
// (read from the record; with AVX2 a step of eight and one of four) and in 6 (the last
// step half padding), with the input levels in two arrangements.
TEST(VoiceLanes, EveryTypeMatchesItsOneVoiceFormBitForBit) {
    // Notes that start and end at different frames, more of them than 6 or 12 voices.
    const auto notes = midiOf([](TMidiFileWriter& w) {
        const int track = w.addTrack();
        for (int i = 0; i < 16; ++i) {
            w.addMessageAt(track, 0.004 * i, 0x90, 40 + 5 * i, 40 + 5 * i);
            w.addMessageAt(track, 0.12 + 0.003 * i, 0x80, 40 + 5 * i, 0);
        }
    });
    int32_t count = 0;
    const KModTypeEntry* entries = modTypeEntries(&count);
    std::vector<int32_t> tested;
    for (int32_t e = 0; e < count; ++e) {
        if (entries[e].group != 0 || entries[e].record->mono) continue;
        const int32_t type = entries[e].type;
        SCOPED_TRACE(entries[e].record->name);
        SCOPED_TRACE(type);
        const auto build = [type](int32_t voices, int32_t shift) {
            return [=](KEnsemble& ens) { buildTypeUnderTest(ens, type, voices, shift); };
        };
        if (!formsDiffer(build(16, 0), 0, type)) continue;
        tested.push_back(type);
        for (int32_t voices : {16, 12, 6})
            for (int32_t shift : {0, 1}) {
                SCOPED_TRACE(voices);
                SCOPED_TRACE(shift);
                expectSameBits(build(voices, shift), notes, 0.2);
            }
    }
    // The types of the reference workload and the second workload at least.
    for (int32_t type : {88, 42, 38, 9, 140, 49, 61, 57, 87}) {
        SCOPED_TRACE(type);
        EXPECT_NE(std::find(tested.begin(), tested.end(), type), tested.end());
    }
}

// The lanes of splat<V>(x), compiled as the several-voice forms of V are.
template <typename V> void splatLanes(float x, uint32_t* out) {
    const V v = lanes::splat<V>(x);
    std::memcpy(out, &v, sizeof v);
}
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void splatEightLanes(float x, uint32_t* out) {
    splatLanes<lanes::F8>(x, out);
}
#else
void splatEightLanes(float x, uint32_t* out) {
    splatLanes<lanes::F8>(x, out);
}
#endif

// A value read once for every voice (an unwired input, a mono source) reaches every
// lane with its bits: -0.0 stays negative, a NaN keeps its payload.
TEST(VoiceLanes, SplatCopiesTheBitsOfItsValueToEveryLane) {
    const uint32_t patterns[] = {0x80000000u, 0x7fc12345u, 0xffa00001u, 0x00000001u, 0x3fc00000u};
    for (uint32_t bits : patterns) {
        SCOPED_TRACE(bits);
        float x;
        std::memcpy(&x, &bits, sizeof x);
        uint32_t four[4], eight[8];
        splatLanes<lanes::F4>(x, four);
        for (uint32_t lane : four)
            EXPECT_EQ(lane, bits);
        if (!bestLanesAvailable()) continue;
        splatEightLanes(x, eight);
        for (uint32_t lane : eight)
            EXPECT_EQ(lane, bits);
    }
}

// The node of the ensemble that `match` picks.
KSModul* findNode(KEnsemble& ens, const std::function<bool(const KSModul&)>& match) {
    KSModul* found = nullptr;
    ens.forEachNode([&](KSModul* m) {
        if (!found && match(*m)) found = m;
    });
    return found;
}

// The workload in `voices` voices, rewired while it plays: its amplifier's envelope input moved to
// a mono source that every voice reads, moved back, then the filter's envelope deleted (its input
// left unwired). Returns the output of every frame.
std::vector<int16_t> renderRewired(TVoiceForms forms, int32_t voices) {
    const TScopedVoiceForms scoped(forms);
    std::vector<int16_t> out;
    {
        TOfflineRenderer r;
        KEnsemble& ens = r.ensemble();
        buildBenchWorkload(ens);
        ens.top()->ownInstr()->setVoices(voices);
        r.setMidi(midiOf([](TMidiFileWriter& w) { addBenchNotes(w, 2); }));
        r.start();
        KSModul* vca = findNode(ens, [](const KSModul& m) { return m.group == 0 && m.type == 9; });
        KSModul* ampEnv = findNode(ens, [](const KSModul& m) { return m.label == "Amp env"; });
        KSModul* level = findNode(ens, [](const KSModul& m) { return m.label == "Osc level"; });
        KSModul* filterEnv =
            findNode(ens, [](const KSModul& m) { return m.label == "Filter env"; });
        EXPECT_TRUE(vca && ampEnv && level && filterEnv);
        if (!vca || !ampEnv || !level || !filterEnv) return out;
        const std::function<void()> edits[] = {
            [] {},
            [&] {
                vca->in(1)->disconnect(*ampEnv->out(0));
                vca->in(1)->connect(*level->out(0));
            },
            [&] {
                vca->in(1)->disconnect(*level->out(0));
                vca->in(1)->connect(*ampEnv->out(0));
            },
            [&] { filterEnv->parent->deleteChild(filterEnv); },
        };
        std::vector<int16_t> block(2 * 11025);
        for (const auto& edit : edits) {
            {
                KChangeBracket bracket(&ens);
                edit();
            }
            r.render(block.data(), 11025);
            out.insert(out.end(), block.begin(), block.end());
        }
    }
    return out;
}

// 6 voices: a stride of 8 known at compile, the last step half padding; 12: the stride
// read from the record, with AVX2 one step of eight voices and one of four. (The
// workload's 16 voices, in the test above, run the other stride known at compile.)
TEST(VoiceLanes, RewiringWhilePlayingChoosesTheFormsAgainBitForBit) {
    for (int32_t voices : {6, 12}) {
        SCOPED_TRACE(voices);
        const std::vector<int16_t> single = renderRewired(TVoiceForms::OneVoice, voices);
        int64_t loud = 0;
        for (size_t i = single.size() * 3 / 4; i < single.size(); ++i)
            loud += single[i] > 1000 || single[i] < -1000;
        EXPECT_GT(loud, 200) << "still audible after the last edit";
        std::vector<TVoiceForms> forms{TVoiceForms::Lanes};
        if (bestLanesAvailable()) forms.push_back(TVoiceForms::BestLanes);
        for (TVoiceForms f : forms)
            EXPECT_EQ(firstDifference(renderRewired(f, voices), single), -1)
                << (f == TVoiceForms::Lanes ? "plain" : "best") << " several-voice forms";
    }
}

} // namespace
