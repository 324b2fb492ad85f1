// Compile, remove and wiring: list order, records, input pointers and event targets.
#include <thread>

#include "base/critsec.h"
#include "engine/eventsend.h"
#include "enginefixture.h"

namespace {

using Lists = EngineTest;

TEST_F(Lists, AudioInGoesFirstAudioOutStaysLast) {
    KSModul* out = add(top, 0, 114);
    KSModul* a = add(top, 0, 140);
    forceSink(a);
    EXPECT_EQ(audioListModules(), (std::vector<KSModul*>{a, out}));

    KSModul* in = add(top, 0, 113);
    ASSERT_TRUE(wire(in, 0, a, 1));
    { KChangeBracket br(&ens); }
    EXPECT_EQ(audioListModules(), (std::vector<KSModul*>{in, a, out}));
    EXPECT_EQ(engine.audioInCount(), 1);
    EXPECT_EQ(engine.audioOutCount(), 1);
    EXPECT_EQ(engine.suspends, 1) << "the port is suspended around an Audio In compile";
    EXPECT_EQ(engine.resumes, 1);
}

TEST_F(Lists, ModuleCompiledAfterTheAudioOutGoesBeforeIt) {
    KSModul* a = add(top, 0, 140);
    forceSink(a);
    KSModul* out = add(top, 0, 114);
    ASSERT_EQ(audioListModules(), (std::vector<KSModul*>{a, out}));
    KSModul* b = add(top, 0, 140);
    forceSink(b);
    EXPECT_EQ(audioListModules(), (std::vector<KSModul*>{a, b, out}));

    // Removing closes the gap and keeps the order.
    {
        KChangeBracket br(&ens);
        top->deleteChild(a);
    }
    EXPECT_EQ(audioListModules(), (std::vector<KSModul*>{b, out}));
    EXPECT_EQ(engine.audioOutCount(), 1);
}

TEST_F(Lists, RecordTakesVoicesAndStartsAtTheZeroSource) {
    KSModul* instr = add(top, 9, 0);
    ASSERT_EQ(instr->ownInstr()->voices(), 6);
    KSModul* sum = add(instr, 0, 0);
    forceSink(sum);
    ASSERT_NE(sum->run, nullptr);
    const KModRun& r = *sum->run;
    EXPECT_EQ(r.voiceCount, 6);
    EXPECT_EQ(r.voiceStride % kVoiceLanes, 0);
    EXPECT_GE(r.voiceStride, 6);
    for (int v = 0; v < r.voiceCount; ++v) {
        for (int k = 0; k < r.inputCount; ++k)
            EXPECT_EQ(r.inputs[k * r.voiceStride + v], &gConsts.zeroSource);
        for (int w = 0; w < r.stateCount; ++w)
            EXPECT_EQ(r.state[w * r.voiceStride + v].f, 0.0f);
    }
}

TEST_F(Lists, PolyFeedsPolyVoiceToVoiceMonoFeedsEveryVoice) {
    KSModul* instr = add(top, 9, 0);
    KSModul* osc = add(instr, 0, 140); // poly, output word 2
    KSModul* sum = add(instr, 0, 0);   // poly audio inputs
    KSModul* lfoLike = add(instr, 0, 140);
    ASSERT_TRUE(lfoLike->setMono(true));
    ASSERT_TRUE(wire(osc, 0, sum, 0));
    ASSERT_TRUE(wire(lfoLike, 0, sum, 1));
    forceSink(sum);
    ASSERT_TRUE(osc->run && sum->run && lfoLike->run);
    EXPECT_EQ(lfoLike->run->voiceCount, 1);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(sum->run->inputPtr(v, 0), &osc->run->out(v, 2)) << v;
        EXPECT_EQ(sum->run->inputPtr(v, 1), &lfoLike->run->out(0, 2)) << v;
    }
    // The routines then compute from those pointers.
    // The list runs in compile order (osc, sum, mono one), so the sum sees the mono
    // oscillator's value of the previous sample.
    engine.computeBuffer(3);
    EXPECT_EQ(sum->run->out(4, 0), 3.0f + 2.0f);

    // Cutting a wire points the input back at the zero source.
    sum->in(0)->disconnect(*osc->out(0));
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(sum->run->inputPtr(v, 0), &gConsts.zeroSource);
}

TEST_F(Lists, EventsFanOutByVoiceCount) {
    KSModul* instr = add(top, 9, 0);
    KSModul* fader = add(instr, 1, 1);   // mono event source
    KSModul* polyAdd = add(instr, 0, 6); // 6 voices
    KSModul* target = add(instr, 0, 6);  // fed voice to voice by polyAdd
    ASSERT_TRUE(wire(fader, 0, polyAdd, 0));
    ASSERT_TRUE(wire(polyAdd, 0, target, 1));
    forceSink(target);
    ASSERT_TRUE(fader->run && polyAdd->run && target->run);
    ASSERT_EQ(fader->run->eventTargetCount[0], 1);
    ASSERT_EQ(polyAdd->run->eventTargetCount[0], 1);

    gTest.events.clear();
    sendEvent(fader->run, 0, 0, 5);
    // Each of the 6 voices of polyAdd gets the value and passes its sum on to the
    // same voice of the target, depth first.
    ASSERT_EQ(gTest.events.size(), 12u);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(gTest.events[2 * v], "add1 6 " + std::to_string(v) + " 5");
        EXPECT_EQ(gTest.events[2 * v + 1], "add2 6 " + std::to_string(v) + " 5");
    }

    gTest.events.clear();
    sendEvent(polyAdd->run, 0, 3, 9);
    EXPECT_EQ(gTest.events, (std::vector<std::string>{"add2 6 3 9"}));
}

TEST_F(Lists, DetachSendsZeroAndRemovesTheTarget) {
    KSModul* fader = add(top, 1, 1);
    KSModul* sum = add(top, 0, 6);
    ASSERT_TRUE(wire(fader, 0, sum, 0));
    forceSink(sum);
    ASSERT_EQ(fader->run->eventTargetCount[0], 1);
    gTest.events.clear();
    sum->in(0)->disconnect(*fader->out(0));
    EXPECT_EQ(fader->run->eventTargetCount[0], 0);
    ASSERT_FALSE(gTest.events.empty());
    EXPECT_EQ(gTest.events.front(), "add1 6 0 0") << "a detached input hears 0.0";
}

TEST_F(Lists, RemovedSourceLeavesNoDanglingReferences) {
    KSModul* osc = add(top, 0, 140);
    KSModul* sum = add(top, 0, 0);
    ASSERT_TRUE(wire(osc, 0, sum, 0));
    forceSink(sum);
    ASSERT_EQ(sum->run->inputPtr(0, 0), &osc->run->out(0, 2));
    // Removing the source outside a change bracket (as deleting a tree does) must
    // not leave the sum reading freed memory.
    engine.removeModule(*osc);
    EXPECT_EQ(sum->run->inputPtr(0, 0), &gConsts.zeroSource);
    engine.computeBuffer(2);
    EXPECT_EQ(sum->run->out(0, 0), 0.0f);
}

TEST_F(Lists, ParametersTravelToTheRecordAndBack) {
    KSModul* fader = add(top, 1, 1);
    ASSERT_NE(fader->run, nullptr) << "faders are always computed";
    engine.removeModule(*fader);
    fader->paramC = 7;
    fader->paramD = 3;
    engine.compileModule(*fader);
    ASSERT_NE(fader->run, nullptr);
    EXPECT_EQ(fader->run->paramA, fader->minValue);
    EXPECT_EQ(fader->run->paramB, fader->maxValue);
    EXPECT_EQ(fader->run->paramC, 7);
    fader->run->paramD = 11;
    fader->run->position = 42;
    engine.removeModule(*fader);
    EXPECT_EQ(fader->paramD, 11);
    EXPECT_EQ(fader->currentPosition(), 42);
}

// An edit chooses a module's audio routine once, after every input is attached, by
// where the inputs then point (not once per input on detach and again on attach).
struct Choice {
    static inline int calls = 0;
    static void bothWired() {}
    static void notBoth() {}
    static TAudioRoutine choose(const KModRun& r) {
        ++calls;
        const bool wired =
            r.inputs[0] != &gConsts.zeroSource && r.inputs[r.voiceStride] != &gConsts.zeroSource;
        return wired ? bothWired : notBoth;
    }
};

TEST_F(Lists, AudioRoutineIsChosenOncePerEditByTheFinalWiring) {
    static const KRoutineBinding kChooser[] = {
        {.group = 0, .type = 0, .chooseAudio = Choice::choose}};
    static const KRoutineFamily kFamily{"chooser", kChooser, 1, nullptr, 0};
    const KAddedRoutineFamily chooser{&kFamily};
    KSModul* a = add(top, 0, 140);
    KSModul* b = add(top, 0, 140);
    KSModul* sum = add(top, 0, 0);
    forceSink(sum);
    const auto routineOfSum = [&] {
        for (int i = 0; i < gAudioList.count; ++i)
            if (gAudioList.run[i] == sum->run) return gAudioList.routine[i];
        return TAudioRoutine{};
    };
    ASSERT_EQ(routineOfSum(), &Choice::notBoth);

    Choice::calls = 0;
    {
        KChangeBracket edit(&ens);
        ASSERT_TRUE(wire(a, 0, sum, 0));
        ASSERT_TRUE(wire(b, 0, sum, 1));
    }
    EXPECT_EQ(Choice::calls, 1);
    EXPECT_EQ(routineOfSum(), &Choice::bothWired);

    Choice::calls = 0;
    sum->in(1)->disconnect(*b->out(0)); // an edit of its own
    EXPECT_EQ(Choice::calls, 1);
    EXPECT_EQ(routineOfSum(), &Choice::notBoth);
}

TEST_F(Lists, ReplaceAudioRoutineHitsEveryEntryOfTheModule) {
    KSModul* osc = add(top, 0, 140);
    forceSink(osc);
    static int calls = 0;
    calls = 0;
    engine.replaceAudioRoutine(*osc, [] { ++calls; });
    engine.computeBuffer(5);
    EXPECT_EQ(calls, 5);
}

TEST(EngineLock, NestsPerThreadAndExcludesOthers) {
    lockEngine();
    lockEngine();
    bool otherGot = true;
    std::thread([&] { otherGot = engineLock().tryEnter(); }).join();
    EXPECT_FALSE(otherGot);
    unlockEngine();
    std::thread([&] { otherGot = engineLock().tryEnter(); }).join();
    EXPECT_FALSE(otherGot) << "still held once";
    unlockEngine();
    std::thread([&] {
        otherGot = engineLock().tryEnter();
        if (otherGot) engineLock().leave();
    }).join();
    EXPECT_TRUE(otherGot);
}

} // namespace

namespace {

TEST_F(Lists, FullAudioListMutesTheModuleInstead) {
    std::vector<KSModul*> oscs;
    {
        KChangeBracket outer(&ens); // one activity pass compiles them all in order
        KSModul* macro = nullptr;
        for (int i = 0; i < 801; ++i) {
            if (i % 90 == 0) macro = add(top, 4, 0);
            KSModul* m = add(macro, 0, 140);
            m->flags |= kModForcedSink;
            oscs.push_back(m);
        }
    }
    EXPECT_EQ(gAudioList.count, kAudioListUsable);
    EXPECT_NE(oscs[798]->run, nullptr);
    for (int i : {799, 800}) {
        EXPECT_EQ(oscs[i]->run, nullptr) << i;
        EXPECT_TRUE(oscs[i]->isMuted()) << i;
    }
    engine.computeBuffer(1); // every entry runs, none is left dangling
    EXPECT_EQ(oscs[0]->run->out(0, 2), 1.0f);

    // A muted Audio Out is not counted (the port would think it has a consumer).
    KSModul* out = add(top, 0, 114);
    EXPECT_EQ(out->run, nullptr);
    EXPECT_TRUE(out->isMuted());
    EXPECT_EQ(engine.audioOutCount(), 0);
}

} // namespace
