// Voice reduction: an overload found on the audio side reaches the user-interface
// thread through the timer service, which takes one voice at a time from an
// instrument that allows it, and stops audio with the message when none can give.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../mod/modfixture.h"
#include "audio/demos.h"
#include "audio/offline.h"
#include "audio/render.h"
#include "audio/voicereduction.h"
#include "base/message.h"
#include "base/timerservice.h"
#include "mod/mod.h"

namespace {

class TSwitch final : public IAudioSwitch {
  public:
    bool audioOn() const override { return on; }
    void switchAudioOff() override {
        on = false;
        ++offs;
    }
    void refresh() override { ++refreshes; }
    bool on = true;
    int offs = 0;
    int refreshes = 0;
};

} // namespace

TEST(VoiceReduction, AnOverloadTakesOneVoicePerStepUntilNoneCanGiveThenStopsAudio) {
    TOfflineRenderer r;
    buildSubtractiveDemo(r.ensemble());
    KSModul& top = *r.ensemble().top();
    top.flags |= kModAutoVoiceReduction;
    top.ownInstr()->setVoices(3);
    TSwitch audio;
    MessageCapture messages;
    TTimerService timers;
    TVoiceReducer reducer(r.ensemble(), r.port(), audio, timers);
    r.port().standInForLivePort(true); // offline rendering never overloads
    r.port().setMaxUsage(0);           // any work at all is too much
    r.start();
    std::vector<int16_t> block(2 * 4410);
    // Renders until the user-interface step has run (the block routine checks once
    // more than 100000 samples are counted).
    auto renderUntilOverload = [&] {
        const int32_t voices = top.ownInstr()->voices();
        const size_t shown = messages.shown.size();
        for (int i = 0; i < 60; ++i) {
            r.render(block.data(), 4410);
            timers.run(0);
            if (top.ownInstr()->voices() != voices || messages.shown.size() != shown) return;
        }
    };
    renderUntilOverload();
    EXPECT_EQ(top.ownInstr()->voices(), 2);
    EXPECT_EQ(reducer.lastReduced(), &top);
    EXPECT_EQ(audio.refreshes, 1);
    renderUntilOverload();
    EXPECT_EQ(top.ownInstr()->voices(), 1) << "the same instrument gives again";
    EXPECT_TRUE(messages.shown.empty());
    renderUntilOverload();
    EXPECT_EQ(top.ownInstr()->voices(), 1) << "one voice is never taken";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], kOverloadMessage);
    EXPECT_EQ(audio.offs, 1);
}

TEST(VoiceReduction, AnInstrumentWithoutTheOptionIsNeverChosen) {
    TOfflineRenderer r;
    buildSubtractiveDemo(r.ensemble()); // 8 voices, option off
    TSwitch audio;
    TTimerService timers;
    TVoiceReducer reducer(r.ensemble(), r.port(), audio, timers);
    EXPECT_EQ(reducer.choose(), nullptr);
    r.ensemble().top()->flags |= kModAutoVoiceReduction;
    EXPECT_EQ(reducer.choose(), r.ensemble().top());
    audio.on = false;
    reducer.step(); // audio switched off: the overload is not acted on
    EXPECT_EQ(r.ensemble().top()->ownInstr()->voices(), 8);
}

TEST(TimerService, PostedCallsRunOnceInOrderAndPeriodicOnesWhenDue) {
    TTimerService timers;
    std::vector<int> ran;
    static std::vector<int>* sink;
    sink = &ran;
    int a = 1, b = 2, p = 9;
    auto record = [](void* v) { sink->push_back(*static_cast<int*>(v)); };
    EXPECT_TRUE(timers.post(record, &a));
    EXPECT_TRUE(timers.post(record, &b));
    EXPECT_TRUE(timers.addPeriodic(100, record, &p));
    timers.run(0);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    timers.run(50);
    timers.run(100);
    timers.run(150);
    timers.run(200);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 9, 9}));
    timers.remove(&p);
    timers.run(400);
    EXPECT_EQ(ran.size(), 4u);
    for (int i = 0; i < TTimerService::kSlots; ++i)
        EXPECT_TRUE(timers.post(record, &a));
    EXPECT_FALSE(timers.post(record, &a)) << "a full table refuses, it does not overwrite";
}
