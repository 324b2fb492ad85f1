// The starter library as a user meets it: every shipped macro and instrument file
// loads and sounds when a note is played, each macro does what its name promises in
// a host that plays it as an instrument would, and every panel can be played: its
// controls show on the instrument's panel without covering each other.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/demos.h"
#include "audio/library.h"
#include "audio/render.h"
#include "base/tstr.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "songmidi.h"
#include "stereorender.h"

namespace {

constexpr double kNoteOff = 0.5, kRenderSeconds = 1.6;

std::string libraryFile(const char* folder, const char* name) {
    const char* root = std::getenv("QUARVEL_SOURCE_DIR");
    return std::string(root ? root : ".") + "/Library/" + folder + "/" + name;
}

// Key 60 at velocity 100, held kNoteOff seconds.
TStereo playNote(TOfflineRenderer& r) {
    r.setMidi(midiOf([](TMidiFileWriter& w) {
        const int t = w.addTrack();
        w.addMessageAt(t, 0.0, 0x90, 60, 100);
        w.addMessageAt(t, kNoteOff, 0x80, 60, 0);
    }));
    r.start();
    return renderStereo(r, kRenderSeconds);
}

// Builds into the top instrument, wiring by port number.
struct THost {
    KSModul& top;
    KSModul* add(int32_t group, int32_t type) {
        KSModul* m = top.createChild(group, type);
        EXPECT_NE(m, nullptr) << group << "." << type;
        return m;
    }
    void wire(KSModul* to, int32_t input, KSModul* from, int32_t output = 0) {
        EXPECT_TRUE(to->in(input)->connect(*from->out(output)));
    }
    KSModul* source(int32_t type, float low, float high) {
        KSModul* s = add(kGroupSource, type);
        s->setRange(0, 127, low, high, 0.0);
        return s;
    }
    // A sawtooth at `pitch` whose amplitude is half an ADSR (10 ms, 100 ms, 0.7, 50 ms)
    // on `gate`; a mono voice for mono sources, which reach every voice alike.
    KSModul* voice(KSModul* pitch, int32_t pitchOut, KSModul* gate, int32_t gateOut,
                   bool mono = false) {
        KSModul* env = add(kGroupBasic, 38);
        env->setMono(mono);
        wire(env, 0, gate, gateOut);
        wire(env, 1, source(12, 20.0f, 20.0f));
        wire(env, 2, source(12, 40.0f, 40.0f));
        wire(env, 3, source(12, 0.7f, 0.7f));
        wire(env, 4, source(12, 34.0f, 34.0f));
        KSModul* half = add(kGroupBasic, 9);
        half->setMono(mono);
        wire(half, 0, env);
        wire(half, 1, source(12, 0.5f, 0.5f));
        KSModul* saw = add(kGroupBasic, 88);
        saw->setMono(mono);
        wire(saw, 0, pitch, pitchOut);
        wire(saw, 1, half);
        return saw;
    }
    KSModul* sumOfVoices(KSModul* poly) {
        KSModul* sum = add(kGroupBasic, 69);
        wire(sum, 0, poly);
        return sum;
    }
};

// Places the macro file in a host that plays it as an instrument would: a sawtooth
// voice on the note feeds its audio inputs (summed first when the macro is mono), the
// note's gate its event input; its audio outputs go to the Audio Out (summed first
// when poly); event outputs "Pitch" and "Gate" play a voice of the host.
void hostMacro(KEnsemble& ens, const std::string& path) {
    ens.sampleRate = kRenderRate;
    ens.top()->ownInstr()->setVoices(4);
    KChangeBracket bracket(&ens);
    THost h{*ens.top()};
    KSModul* m = loadModule(*ens.top(), TStr(path.c_str()));
    ASSERT_NE(m, nullptr);
    KSModul* gate = h.source(6, 0.0f, 1.0f);
    KSModul* voice = h.voice(h.source(7, 0.0f, 127.0f), 0, gate, 0);
    KSModul* summed = h.sumOfVoices(voice);
    for (int32_t i = 0; i < m->inCount(); ++i) {
        const KInPort& in = *m->in(i);
        if (in.isAudio())
            h.wire(m, i, isPolyKind(in.kind) ? voice : summed);
        else
            h.wire(m, i, gate);
    }
    // The signals for the Audio Out's left and right inputs (inputs 2 and 3).
    std::vector<std::pair<KSModul*, int32_t>> sides;
    int32_t pitchOut = -1, gateOut = -1;
    for (int32_t o = 0; o < m->outCount(); ++o) {
        const KOutPort& port = *m->out(o);
        if (port.isAudio())
            sides.push_back(isPolyKind(port.kind) ? std::pair{h.sumOfVoices(m), 0}
                                                  : std::pair{m, o});
        else if (port.label == TStr("Pitch"))
            pitchOut = o;
        else if (port.label == TStr("Gate"))
            gateOut = o;
    }
    if (pitchOut >= 0 && gateOut >= 0) sides.push_back({h.voice(m, pitchOut, m, gateOut, true), 0});
    ASSERT_FALSE(sides.empty()) << path << " has nothing to hear";
    KSModul* out = h.add(kGroupBasic, 114);
    h.wire(out, 2, sides.front().first, sides.front().second);
    h.wire(out, 3, sides.back().first, sides.back().second);
}

TStereo playMacro(const char* name) {
    TOfflineRenderer r;
    hostMacro(r.ensemble(), libraryFile("Macros", name));
    return playNote(r);
}

TStereo playInstrument(const char* name) {
    TOfflineRenderer r;
    r.load(TStr(libraryFile("Instruments", name).c_str()));
    return playNote(r);
}

// Audible while the note is held, in both channels, and never clipping.
void expectSounds(const TStereo& s, const char* name) {
    for (bool right : {false, true})
        EXPECT_GT(s.rms(right, 0.05, kNoteOff), 300.0) << name << (right ? " right" : " left");
    EXPECT_LT(s.peak(), 32000.0) << name;
}

TEST(Library, EveryMacroAndInstrumentSoundsWithANote) {
    for (const TLibraryEntry& e : libraryMacros())
        expectSounds(playMacro(e.fileName), e.fileName);
    for (const TLibraryEntry& e : libraryInstruments())
        expectSounds(playInstrument(e.fileName), e.fileName);
}

// The demo song's chords sum several voices: each instrument keeps them below full
// scale at its default volume, a little headroom left for a louder velocity.
TEST(Library, InstrumentsPlayTheDemoSongsChordsWithoutClipping) {
    const std::vector<TMidiFileEvent> song = midiOf(addDemoSong);
    for (const TLibraryEntry& e : libraryInstruments()) {
        TOfflineRenderer r;
        r.load(TStr(libraryFile("Instruments", e.fileName).c_str()));
        r.setMidi(song);
        r.start();
        const TStereo s = renderStereo(r, 10.0);
        EXPECT_LT(s.peak(), 29000.0) << e.fileName; // about -1 dB
        EXPECT_GT(s.rms(false, 0.0, 10.0), 600.0) << e.fileName;
    }
}

// Changing the voice count rebuilds every module's record: the ensemble goes on
// sounding (its Audio Out at its level, every unwired input at its initial value).
TEST(Library, AChangedVoiceCountKeepsTheEnsembleSounding) {
    for (const int32_t voices : {3, 12}) {
        SCOPED_TRACE(voices);
        TOfflineRenderer r;
        r.load(TStr(libraryFile("Ensembles", "Subtractive.ens").c_str()));
        r.ensemble().top()->ownInstr()->setVoices(voices);
        ASSERT_EQ(r.ensemble().top()->ownInstr()->voices(), voices);
        const TStereo s = playNote(r);
        EXPECT_GT(s.rms(false, 0.05, kNoteOff), 300.0);
        EXPECT_GT(s.rms(true, 0.05, kNoteOff), 300.0);
    }
}

TEST(Library, MacrosDoWhatTheirNamesSay) {
    // The amplifier closes after the release; the echo goes on sounding after it.
    const TStereo amp = playMacro("ADSR Amp.mdl");
    EXPECT_LT(amp.rms(false, 1.3, 1.6), 1.0);
    const TStereo echo = playMacro("Stereo Echo.mdl");
    EXPECT_GT(echo.rms(false, 1.0, 1.6), 100.0);
    EXPECT_GT(echo.rms(true, 1.0, 1.6), 100.0);
    // The chorus makes two different sides of one input.
    const TStereo chorus = playMacro("Chorus.mdl");
    double difference = 0;
    for (size_t i = 0; i < chorus.left.size(); ++i)
        difference += std::abs(chorus.left[i] - chorus.right[i]);
    EXPECT_GT(difference / static_cast<double>(chorus.left.size()), 100.0);
    // The step clock plays by itself, note or not, for as long as the clock runs.
    const TStereo steps = playMacro("Step Clock.mdl");
    EXPECT_GT(steps.rms(false, 1.0, 1.6), 300.0);
}

// A panel rectangle: left, top, right, bottom.
struct TRect {
    int32_t l, t, r, b;
    bool overlaps(const TRect& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
    bool contains(const TRect& o) const { return l <= o.l && t <= o.t && o.r <= r && o.b <= b; }
};

// The view of a control in the normal design with label and value shown.
TRect controlRect(const KSModul& c) {
    int32_t w = 48, h = 0;
    switch (c.ctrlStyle) {
    case kStyleFader:
        h = 16 + 128;
        break;
    case kStyleKnob:
        h = 16 + 56;
        break;
    case kStyleSwitch:
        h = 16 + c.inCount() * 16 + 8;
        break;
    case kStyleFile:
        w = 96, h = 36;
        break;
    default:
        ADD_FAILURE() << c.label.c_str() << " has style " << c.ctrlStyle;
    }
    return {c.panelPos.x, c.panelPos.y, c.panelPos.x + w, c.panelPos.y + h};
}

struct TPanelItem {
    const KSModul* owner; // the macro whose frame holds it, or null
    TRect rect;
};

// The controls of `box` and of the macros inside it (not of nested instruments).
void collectControls(const KSModul& box, const KSModul* frame, std::vector<TPanelItem>& out) {
    for (int32_t i = 0; i < box.childCount(); ++i) {
        const KSModul& c = *box.child(i);
        if (c.isMacro())
            collectControls(c, &c, out);
        else if (c.isPanelControl() || c.ctrlStyle == kStyleFile)
            out.push_back({frame, controlRect(c)});
        if (c.isPanelControl()) {
            EXPECT_NE(c.flags & kModShowInInstr, 0u) << c.label.c_str() << " is not on the panel";
            EXPECT_GT(c.isSwitch() ? c.in(0)->wireCount() : c.out(0)->feedCount(), 0)
                << c.label.c_str() << " moves nothing";
        }
    }
}

TEST(Library, PanelsShowEveryControlWithoutCoveringAnother) {
    const auto check = [](const char* folder, const char* name) {
        SCOPED_TRACE(name);
        TOfflineRenderer r;
        KSModul* m = loadModule(*r.ensemble().top(), TStr(libraryFile(folder, name).c_str()));
        ASSERT_NE(m, nullptr);
        std::vector<TPanelItem> items;
        collectControls(*m, m->isMacro() ? m : nullptr, items);
        ASSERT_GE(items.size(), 4u) << "too little to play";
        // A macro's frame reaches 8 left, 16 up, 8 right and 8 down around its controls.
        std::vector<std::pair<const KSModul*, TRect>> frames;
        for (const TPanelItem& it : items) {
            if (!it.owner) continue;
            auto f = std::find_if(frames.begin(), frames.end(),
                                  [&](const auto& x) { return x.first == it.owner; });
            const TRect grown{it.rect.l - 8, it.rect.t - 16, it.rect.r + 8, it.rect.b + 8};
            if (f == frames.end())
                frames.push_back({it.owner, grown});
            else
                f->second = {std::min(f->second.l, grown.l), std::min(f->second.t, grown.t),
                             std::max(f->second.r, grown.r), std::max(f->second.b, grown.b)};
        }
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_GE(items[i].rect.l, 0);
            EXPECT_GE(items[i].rect.t, 0);
            for (size_t j = i + 1; j < items.size(); ++j)
                EXPECT_FALSE(items[i].rect.overlaps(items[j].rect))
                    << "controls " << i << ", " << j;
            for (const auto& [owner, frame] : frames) {
                if (owner != items[i].owner && owner != m) {
                    EXPECT_FALSE(frame.overlaps(items[i].rect))
                        << "control " << i << " under the frame of " << owner->label.c_str();
                }
            }
        }
        for (size_t i = 0; i < frames.size(); ++i)
            for (size_t j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(frames[i].second.overlaps(frames[j].second))
                    << frames[i].first->label.c_str() << " and " << frames[j].first->label.c_str();
    };
    for (const TLibraryEntry& e : libraryMacros())
        check("Macros", e.fileName);
    for (const TLibraryEntry& e : libraryInstruments())
        check("Instruments", e.fileName);
}

} // namespace
