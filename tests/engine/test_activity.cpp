// Activity analysis: what is computed and what is not.
#include "enginefixture.h"

namespace {

using Activity = EngineTest;

// A module has a run object only while it feeds a sink; input 2 of type 114 is such a sink. Each
// wire or disconnect recomputes this at the end of the edit.
TEST_F(Activity, OnlyWhatReachesASinkIsComputed) {
    KSModul* out = add(top, 0, 114);
    KSModul* osc = add(top, 0, 140);
    EXPECT_EQ(osc->run, nullptr);
    EXPECT_TRUE(osc->isInactive());
    ASSERT_TRUE(wire(osc, 0, out, 2)); // "L"
    EXPECT_NE(osc->run, nullptr) << "computed at the end of the edit";
    EXPECT_FALSE(osc->isInactive());
    // The output reads its input straight from the oscillator's output storage.
    EXPECT_EQ(out->run->inputPtr(0, 0), &osc->run->out(0, 2));
    // Connecting the sink input reports output channel 0 to the engine as used.
    EXPECT_EQ(engine.channelUse.back(), (std::pair<int, bool>{0, true}));

    out->in(2)->disconnect(*osc->out(0));
    EXPECT_EQ(osc->run, nullptr) << "removed again once it feeds nothing";
    EXPECT_TRUE(osc->isInactive());
}

// Reachability is followed into a macro through its out-terminal and back out through its
// in-terminal to modules outside.
TEST_F(Activity, FeedingIsFollowedThroughMacrosAndStopsAtMutedNodes) {
    KSModul* out = add(top, 0, 114);
    KSModul* macro = add(top, 4, 0);
    KSModul* osc = add(macro, 0, 140);
    KSModul* term = add(macro, 6, 1); // audio out-terminal: macro output 0
    ASSERT_TRUE(wire(osc, 0, term, 0));
    ASSERT_TRUE(wire(macro, 0, out, 2));
    EXPECT_NE(osc->run, nullptr);

    KSModul* feeder = add(top, 0, 0);
    KSModul* in = add(macro, 5, 1); // audio in-terminal: macro input 0
    KSModul* sum = add(macro, 0, 0);
    ASSERT_TRUE(wire(in, 0, sum, 0));
    ASSERT_TRUE(wire(sum, 0, term, 0));
    ASSERT_TRUE(wire(feeder, 0, macro, 0));
    EXPECT_NE(sum->run, nullptr);
    EXPECT_NE(feeder->run, nullptr) << "reached through the in-terminal";

    {
        KChangeBracket b(&ens);
        sum->setMuted(true);
    }
    // The mute takes effect when the bracket closes. Its path then carries nothing upstream, so
    // feeder loses its run.
    EXPECT_EQ(feeder->run, nullptr) << "a muted node passes nothing upstream";
}

// A lamp (type 152) is computed only when its source is. A fader has a run even with no sink,
// while an LFO gets one only once it reaches a sink.
TEST_F(Activity, DisplaysAreComputedWhenFedByComputedNodes) {
    KSModul* fader = add(top, 1, 1);
    KSModul* lamp = add(top, 0, 152);
    ASSERT_TRUE(wire(fader, 0, lamp, 0));
    EXPECT_NE(fader->run, nullptr) << "faders are always computed";
    EXPECT_NE(lamp->run, nullptr) << "a lamp fed by a fader is computed";

    KSModul* lfo = add(top, 0, 190);
    KSModul* lamp2 = add(top, 0, 152);
    ASSERT_TRUE(wire(lfo, 0, lamp2, 0));
    EXPECT_EQ(lfo->run, nullptr);
    EXPECT_EQ(lamp2->run, nullptr) << "fed only by an LFO that reaches no sink";

    KSModul* out = add(top, 0, 114);
    ASSERT_TRUE(wire(lfo, 0, out, 2));
    EXPECT_NE(lfo->run, nullptr);
    EXPECT_NE(lamp2->run, nullptr) << "now its LFO is computed";
}

TEST_F(Activity, ReactivatedModulesHearInitialZeros) {
    KSModul* out = add(top, 0, 114);
    KSModul* osc = add(top, 0, 140);
    // Cleared after the adds, so only events from the compile caused by wiring are seen.
    gTest.events.clear();
    ASSERT_TRUE(wire(osc, 0, out, 2));
    // The "P" input has event routine 38: it hears 0.0 once per voice on compile.
    ASSERT_FALSE(gTest.events.empty());
    EXPECT_EQ(gTest.events.front(), "pitch 140 0 0");
}

} // namespace
