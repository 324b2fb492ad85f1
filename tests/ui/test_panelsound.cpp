// A panel on an ensemble that the engine really computes (the offline port): a knob
// dragged between two renders changes the sound from the next frame on and leaves
// every frame before it as it was, and a meter shows the level the engine marked, on
// the refresh set's next look.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "audio/render.h"
#include "base/tempfolder.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "mod/typenumbers.h"
#include "sky/app.h"
#include "vornak/ctrlview.h"
#include "vornak/panelwnd.h"

namespace {

constexpr int32_t kAudioOut = 114, kOutLeft = 2, kOutRight = 3; // Audio Out: Tun, Lvl, L, R
constexpr int32_t kOscPitch = 0, kOscAmp = 1;
constexpr int32_t kBlock = 224; // the offline port's frames per block

KSModul* onPanel(KSModul* m, int32_t x, int32_t y, const char* label) {
    m->label = label;
    m->flags = (m->flags & ~(kModShowInInstr | kModLabelFollows)) | kModShowInEnsemble;
    m->ensPanelPos = {x, y};
    return m;
}

// A sawtooth whose pitch comes from a knob ("Pitch", 40 to 80 semitones) and whose
// level from a fader ("Level", 0 to 1 at position 64) that a meter also shows.
void build(KEnsemble& ens) {
    ens.sampleRate = kRenderRate;
    KChangeBracket bracket(&ens);
    KSModul& top = *ens.top();
    KSModul* knob = onPanel(top.createChild(kGroupSource, kSourceFader), 16, 16, "Pitch");
    knob->ctrlStyle = kStyleKnob;
    knob->setRange(0, 127, 40.0f, 80.0f, 0.0);
    knob->storePosition(64);
    KSModul* level = onPanel(top.createChild(kGroupSource, kSourceFader), 80, 16, "Level");
    level->setRange(0, 127, 0.0f, 1.0f, 0.0);
    level->storePosition(64);
    KSModul* meter = onPanel(top.createChild(kGroupBasic, kBasicMeter), 144, 16, "Meter");
    meter->minValue = 0.0f;
    meter->maxValue = 1.0f;
    KSModul* saw = top.createChild(kGroupBasic, kBasicSawtooth);
    KSModul* out = top.createChild(kGroupBasic, kAudioOut);
    EXPECT_TRUE(saw->in(kOscPitch)->connect(*knob->out(0)));
    EXPECT_TRUE(saw->in(kOscAmp)->connect(*level->out(0)));
    EXPECT_TRUE(meter->in(0)->connect(*level->out(0)));
    EXPECT_TRUE(out->in(kOutLeft)->connect(*saw->out(0)));
    EXPECT_TRUE(out->in(kOutRight)->connect(*saw->out(0)));
}

KSModul* labelled(KSModul& top, const char* label) {
    for (int32_t i = 0; i < top.childCount(); ++i)
        if (top.child(i)->label == label) return top.child(i);
    return nullptr;
}

std::vector<int16_t> render(TOfflineRenderer& r, int32_t frames) {
    std::vector<int16_t> out(size_t(2 * frames));
    EXPECT_EQ(r.render(out.data(), frames), frames);
    return out;
}

class PanelSound : public ::testing::Test {
  protected:
    void SetUp() override {
        TOfflineRenderer maker;
        build(maker.ensemble());
        saveEnsemble(maker.ensemble(), TStr(file.c_str()));
    }
    // The ensemble loaded and started, with its panel shown.
    struct TPlayed {
        explicit TPlayed(const std::string& file) {
            r.load(TStr(file.c_str()));
            r.start();
            wnd = std::make_unique<TPanelWnd>(host, *r.ensemble().top());
            wnd->resize(320, 240);
            wnd->show();
            QApplication::processEvents();
        }
        DApp app; // the timers and the refresh set of the views
        TLonePanelHost host;
        TOfflineRenderer r;
        std::unique_ptr<TPanelWnd> wnd;
    };
    TTempFolder folder;
    const std::string file = folder.file("panel.ens");
};

TEST_F(PanelSound, AKnobDraggedOnThePanelChangesTheSoundFromTheNextFrameOn) {
    constexpr int32_t kBefore = 40 * kBlock, kAfter = 20 * kBlock;
    std::vector<int16_t> reference;
    {
        TOfflineRenderer r;
        r.load(TStr(file.c_str()));
        r.start();
        reference = render(r, kBefore + kAfter);
    }
    TPlayed p(file);
    TOfflineRenderer& r = p.r;
    TPanelWnd& wnd = *p.wnd;
    KSModul& top = *r.ensemble().top();
    std::vector<int16_t> played = render(r, kBefore);

    KSModul* knob = labelled(top, "Pitch");
    ASSERT_NE(knob, nullptr);
    const QPoint at = wnd.viewOf(*knob)->activeWindowRect().center();
    QTest::mousePress(&wnd.view(), Qt::LeftButton, {}, at);
    QTest::mouseMove(&wnd.view(), at - QPoint(0, 20));
    QTest::mouseRelease(&wnd.view(), Qt::LeftButton, {}, at - QPoint(0, 20));
    ASSERT_EQ(knob->currentPosition(), 84);
    const std::vector<int16_t> after = render(r, kAfter);
    played.insert(played.end(), after.begin(), after.end());

    ASSERT_EQ(played.size(), reference.size());
    int32_t firstDifferent = -1;
    for (size_t i = 0; i < played.size() && firstDifferent < 0; ++i)
        if (played[i] != reference[i]) firstDifferent = int32_t(i / 2);
    EXPECT_GE(firstDifferent, kBefore) << "a frame before the move changed";
    // A higher pitch moves the sawtooth's phase apart within a few frames.
    EXPECT_LT(firstDifferent, kBefore + 64) << "the move was not heard at once";
}

TEST_F(PanelSound, AMeterLightsTheSegmentsOfTheLevelTheEngineMarked) {
    TPlayed p(file);
    TOfflineRenderer& r = p.r;
    TPanelWnd& wnd = *p.wnd;
    KSModul& top = *r.ensemble().top();
    KSModul* meter = labelled(top, "Meter");
    ASSERT_NE(meter, nullptr);
    // A tenth of a second: the refresh routine (every 0.04 s) marks the new value.
    render(r, kRenderRate / 10);
    EXPECT_EQ(meter->displayChanged, kDisplayRepaintDue);
    p.app.refresh().poll();
    EXPECT_EQ(meter->displayChanged, kDisplayIdle) << "the view took the mark";
    const QImage shot = wnd.view().grab().toImage();
    // The level fader sits at 64 of 0..127, about 0.504: thresholds 0 .. 8/17 lie
    // below it, so nine segments are lit. Segment k's middle, from the view's corner.
    const QPoint corner = wnd.viewOf(*meter)->windowRect().topLeft();
    const auto segmentBlue = [&](int32_t k) {
        return QColor(shot.pixel(corner + QPoint(11, 108 - 5 * k + 2))).blue();
    };
    EXPECT_GT(segmentBlue(0), 200);
    EXPECT_GT(segmentBlue(8), 200);
    EXPECT_LT(segmentBlue(9), 100);
    EXPECT_LT(segmentBlue(16), 100);
}

} // namespace
