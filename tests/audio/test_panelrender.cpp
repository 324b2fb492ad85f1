// Panel controls heard in a render: faders play exactly as MIDI "Controller" sources
// holding the same values, and a switch recalled by a snapshot (directly or by a MIDI
// program change) takes the other path from the frame of the recall on.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../base/tempfolder.h"
#include "audio/demos.h"
#include "audio/render.h"
#include "mod/mod.h"
#include "mod/structfile.h"

namespace {

constexpr int32_t kFader = 1, kController = 12, kSaw = 88, kAudioSwitch2 = 1, kAudioOut = 114;
constexpr int32_t kOutLeft = 2, kOutRight = 3; // Audio Out inputs: Tun, Lvl, L, R
constexpr int32_t kOscPitch = 0, kOscAmp = 1;

KSModul* add(KEnsemble& ens, int32_t group, int32_t type) {
    KSModul* m = ens.top()->createChild(group, type);
    EXPECT_NE(m, nullptr) << group << "." << type;
    return m;
}

void wire(KSModul* to, int32_t input, KSModul* from, int32_t output = 0) {
    ASSERT_TRUE(to->in(input)->connect(*from->out(output)));
}

// A source of (group 1, type) whose value table runs from `low` to `high` over the
// positions, placed at `position`.
KSModul* source(KEnsemble& ens, int32_t type, float low, float high, int32_t position) {
    KSModul* s = add(ens, 1, type);
    s->setRange(0, 127, low, high, 0.0);
    s->storePosition(position);
    return s;
}

// A sawtooth whose pitch and amplitude come from two sources of `type` into both channels.
void buildSaw(KEnsemble& ens, int32_t type) {
    ens.sampleRate = kRenderRate;
    KChangeBracket bracket(&ens);
    KSModul* osc = add(ens, 0, kSaw);
    wire(osc, kOscPitch, source(ens, type, 40.0f, 80.0f, 77));
    wire(osc, kOscAmp, source(ens, type, 0.0f, 1.0f, 90));
    KSModul* out = add(ens, 0, kAudioOut);
    wire(out, kOutLeft, osc);
    wire(out, kOutRight, osc);
}

std::vector<int16_t> renderFile(const std::string& path, int32_t frames) {
    TOfflineRenderer r;
    r.load(TStr(path.c_str()));
    r.start();
    std::vector<int16_t> out(2 * frames);
    EXPECT_EQ(r.render(out.data(), frames), frames);
    return out;
}

bool silent(const std::vector<int16_t>& frames) {
    for (int16_t f : frames)
        if (f != 0) return false;
    return true;
}

TEST(PanelRender, FadersPlayBitForBitAsControllerSources) {
    TTempFolder folder;
    const std::string faders = folder.file("faders.ens"), controllers = folder.file("cc.ens");
    for (auto [type, path] : {std::pair{kFader, faders}, std::pair{kController, controllers}}) {
        TOfflineRenderer maker;
        buildSaw(maker.ensemble(), type);
        saveEnsemble(maker.ensemble(), TStr(path.c_str()));
    }
    const std::vector<int16_t> byFaders = renderFile(faders, kRenderRate / 2);
    const std::vector<int16_t> byControllers = renderFile(controllers, kRenderRate / 2);
    EXPECT_FALSE(silent(byControllers));
    EXPECT_FALSE(silent(byFaders));
    EXPECT_EQ(byFaders, byControllers);
}

// Two sawtooths, 300 Hz and 700 Hz, chosen by a switch: snapshot 1 selects the first,
// snapshot 2 the second.
struct SwitchedSaws {
    KSModul* sw = nullptr;
    KInstr* instr = nullptr;

    explicit SwitchedSaws(KEnsemble& ens) {
        ens.sampleRate = kRenderRate;
        instr = ens.top()->ownInstr();
        KChangeBracket bracket(&ens);
        sw = add(ens, 7, kAudioSwitch2);
        const float pitches[] = {pitchOfHz(300.0), pitchOfHz(700.0)};
        for (int32_t i = 0; i < 2; ++i) {
            KSModul* osc = add(ens, 0, kSaw);
            wire(osc, kOscPitch, source(ens, kFader, pitches[i], pitches[i], 0));
            wire(osc, kOscAmp, source(ens, kFader, 0.5f, 0.5f, 0));
            wire(sw, i, osc);
        }
        KSModul* out = add(ens, 0, kAudioOut);
        wire(out, kOutLeft, sw);
        wire(out, kOutRight, sw);
        sw->setPosition(1); // input 0
        instr->storeSnapshot(0);
        sw->setPosition(0); // input 1
        instr->storeSnapshot(1);
        instr->recallSnapshot(0, false);
    }
};

TEST(PanelRender, SwitchRecalledAtAFrameChangesTheOutputFromThatFrame) {
    constexpr int32_t kFrames = 4096, kRecallAt = 1501;
    std::vector<int16_t> unchanged(2 * kFrames), recalled(2 * kFrames);
    {
        TOfflineRenderer r;
        SwitchedSaws ens(r.ensemble());
        r.start();
        ASSERT_EQ(r.render(unchanged.data(), kFrames), kFrames);
    }
    {
        TOfflineRenderer r;
        SwitchedSaws ens(r.ensemble());
        r.start();
        ASSERT_EQ(r.render(recalled.data(), kRecallAt), kRecallAt);
        ens.instr->recallSnapshot(1, false);
        EXPECT_EQ(ens.sw->currentPosition(), 0);
        ASSERT_EQ(r.render(recalled.data() + 2 * kRecallAt, kFrames - kRecallAt),
                  kFrames - kRecallAt);
    }

    const auto firstDifference = [&] {
        for (int32_t i = 0; i < kFrames; ++i)
            if (recalled[2 * i] != unchanged[2 * i]) return i;
        return kFrames;
    };
    EXPECT_EQ(firstDifference(), kRecallAt);
    // From there on the 700 Hz sawtooth plays: it crosses zero about 2.3 times as often.
    const auto crossings = [&](const std::vector<int16_t>& f, int32_t from) {
        int32_t n = 0;
        for (int32_t i = from + 1; i < kFrames; ++i)
            n += (f[2 * i - 2] < 0) != (f[2 * i] < 0);
        return n;
    };
    EXPECT_GT(crossings(recalled, kRecallAt), 2 * crossings(unchanged, kRecallAt));

    // The same recall by a MIDI program change on that frame: the same samples.
    std::vector<int16_t> byProgram(2 * kFrames);
    TOfflineRenderer midi;
    SwitchedSaws played(midi.ensemble());
    played.instr->programRecallsSnapshot = true;
    TMidiFileEvent change;
    change.seconds = static_cast<double>(kRecallAt) / kRenderRate;
    change.status = 0xC0; // channel 1
    change.data1 = 1;     // program 1: snapshot index 1
    change.size = 2;
    midi.setMidi({change});
    midi.start();
    ASSERT_EQ(midi.render(byProgram.data(), kFrames), kFrames);
    EXPECT_EQ(byProgram, recalled);
}

} // namespace
