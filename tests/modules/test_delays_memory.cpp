// Delay memory: its size at the engine rate, when it is rebuilt (voices, time, rate),
// that a rebuild clears it, and the out-of-memory path, where the module keeps
// running without memory.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/message.h"
#include "engine/engineconsts.h"
#include "engine/enginelock.h"
#include "engine/modrun.h"
#include "fixture.h"
#include "mod/instr.h"
#include "modules/delays.h"
#include "samples/audiomsg.h"
#include "samples/delaybuf.h"

namespace {

// Counts the host calls and checks they come in order; with `watched` set it also
// records whether the old frames were still there when the host was suspended
// (the audio thread may read them until then).
struct CountingHost : IDelayBufferHost {
    int suspended = 0;
    int changed = 0;
    int resumed = 0;
    bool nested = false;
    IDelayBuffer* watched = nullptr;
    int framesAtSuspend = -1;
    void suspendForDelay() override {
        ++suspended;
        nested = true;
        if (watched) framesAtSuspend = watched->voiceFrames(0) ? watched->framesPerVoice() : 0;
    }
    void delayMemoryChanged() override {
        EXPECT_TRUE(nested);
        ++changed;
    }
    void resumeForDelay() override {
        EXPECT_TRUE(nested);
        nested = false;
        ++resumed;
    }
};

// Quiet message boxes: the memory message is expected here.
struct QuietBox : IMessageBox {
    int shown = 0;
    TStr last;
    int show(const TStr& text, const TStr&, int) override {
        ++shown;
        last = text;
        return 0;
    }
};

// Beyond what one buffer can count: 44100 x 60 000 000 ms is 2.6e9 frames.
constexpr int32_t kTooLong = 60000000;

TEST(DelayBuffer, FramesAreTruncatedRateTimesTime) {
    const struct {
        float rate;
        int32_t ms;
        int64_t frames;
    } cases[] = {{33075.0f, 1000, 33075}, {44100.0f, 1000, 44100}, {44100.0f, 1, 44},
                 {22050.0f, 3, 66},       {132300.0f, 200, 26460}, {44100.0f, 0, 0},
                 {66150.0f, 7, 463},      {44100.0f, -5, 0},       {44100.0f, kTooLong, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(TDelayBuffer::framesFor(c.rate, c.ms), c.frames) << c.rate << " " << c.ms;
}

// Same voice count: nothing happens. Same time: rebuilt anyway. Every rebuild clears
// the frames and is bracketed by the host calls.
TEST(DelayBuffer, WhenItReallocates) {
    CountingHost host;
    TDelayBuffer buf(&host, 4, 1000, 33075.0f);
    EXPECT_EQ(host.changed, 1);
    EXPECT_EQ(buf.voices(), 4);
    EXPECT_EQ(buf.framesPerVoice(), 33075);
    for (int32_t v = 0; v < 4; ++v)
        ASSERT_NE(buf.voiceFrames(v), nullptr);
    EXPECT_NE(buf.voiceFrames(0), buf.voiceFrames(1));
    EXPECT_EQ(buf.voiceFrames(4), nullptr);

    buf.setVoices(4);
    buf.setRate(33075.0f);
    EXPECT_EQ(host.changed, 1);

    buf.voiceFrames(2)[100] = 0.5f;
    buf.voiceFrames(2)[33074] = 0.5f;
    host.watched = &buf;
    buf.setTime(1000);
    EXPECT_EQ(host.framesAtSuspend, 33075); // suspended before the old frames went
    host.watched = nullptr;
    EXPECT_EQ(host.changed, 2);
    EXPECT_EQ(buf.voiceFrames(2)[100], 0.0f);
    EXPECT_EQ(buf.voiceFrames(2)[33074], 0.0f);

    buf.setVoices(2);
    EXPECT_EQ(host.changed, 3);
    EXPECT_EQ(buf.voiceFrames(2), nullptr);
    buf.setRate(44100.0f);
    EXPECT_EQ(host.changed, 4);
    EXPECT_EQ(buf.framesPerVoice(), 44100);
    buf.setVoices(99); // clamped to 64
    EXPECT_EQ(buf.voices(), kMaxDelayVoices);
    EXPECT_EQ(host.suspended, host.resumed);
    EXPECT_EQ(host.changed, host.resumed);
}

// Memory that cannot be had: no frames, time 0, the memory message raised after the
// host has been told and resumed; the buffer stays usable.
TEST(DelayBuffer, OutOfMemoryLeavesAnEmptyBuffer) {
    CountingHost host;
    TDelayBuffer buf(&host, 2, 10, 44100.0f);
    ASSERT_EQ(buf.framesPerVoice(), 441);
    EXPECT_THROW(buf.setTime(kTooLong), TError);
    EXPECT_STREQ(currentError().text().c_str(), msgAudioMemoryLow.text().c_str());
    EXPECT_STREQ(msgAudioMemoryLow.text().c_str(), "Memory is low. Cannot finish operation!");
    EXPECT_EQ(buf.timeMs(), 0);
    EXPECT_EQ(buf.framesPerVoice(), 0);
    EXPECT_EQ(buf.voiceFrames(0), nullptr);
    EXPECT_EQ(host.resumed, host.suspended);
    EXPECT_EQ(host.changed, 2);
    buf.setTime(10);
    EXPECT_EQ(buf.framesPerVoice(), 441);
    EXPECT_THROW(TDelayBuffer(nullptr, 1, kTooLong, 44100.0f), TError);
}

class DelayMemory : public ModuleRig {
  protected:
    void SetUp() override {
        ModuleRig::SetUp();
        previousBox = setMessageBox(&box);
    }
    void TearDown() override {
        ModuleRig::TearDown();
        setMessageBox(previousBox);
    }
    static int32_t ring(const KSModul* m, int32_t v = 0) { return m->run->word(v, 0).i; }
    QuietBox box;
    IMessageBox* previousBox = nullptr;
};

// A compiled delay takes its memory per voice at the engine rate: 1000 ms at
// 33075 Hz (factor 3/4) is 33075 frames, in every voice of the instrument, and
// follows a change of the voice count.
TEST_F(DelayMemory, AllocatedPerVoiceAtTheEngineRate) {
    setEngineSampleRate(33075.0f);
    KSModul* instr = addInstrument();
    instr->ownInstr()->setVoices(4);
    KSModul* first = nullptr;
    for (int32_t type : {79, 120}) {
        KSModul* m = add(0, type, instr);
        if (!first) first = m;
        IDelayBuffer* mem = delayMemoryOf(*m);
        ASSERT_NE(mem, nullptr);
        EXPECT_EQ(mem->voices(), 4);
        EXPECT_EQ(mem->timeMs(), 1000);
        EXPECT_EQ(mem->framesPerVoice(), 33075);
        for (int32_t v = 0; v < 4; ++v)
            EXPECT_EQ(ring(m, v), 33075) << v;
    }
    KSModul* diffuser = add(0, 166, instr); // mono, 200 ms
    EXPECT_EQ(delayMemoryOf(*diffuser)->voices(), 1);
    EXPECT_EQ(ring(diffuser), 6615);

    instr->ownInstr()->setVoices(2);
    ASSERT_NE(first->run, nullptr);
    EXPECT_EQ(delayMemoryOf(*first)->voices(), 2);
    EXPECT_EQ(ring(first, 1), 33075);
}

// After a rate change the next structure change rebuilds the memory at the new rate
// (the change resets the unwired "Dly" to 0; a wired source would send it again).
TEST_F(DelayMemory, FollowsTheEngineRate) {
    KSModul* m = add(0, 79);
    ASSERT_EQ(ring(m), 44100);
    float x = 0.0f;
    setEngineSampleRate(22050.0f);
    { KChangeBracket bracket(&ens); }
    EXPECT_EQ(delayMemoryOf(*m)->rate(), 22050.0f);
    EXPECT_EQ(ring(m), 22050);
    feed(m, "In", &x);
    send(m, "Dly", 1.0f);
    for (int n = 0; n < 100; ++n) {
        x = static_cast<float>(n + 1);
        run(1);
        const float want = n >= 22 ? static_cast<float>(n + 1 - 22) : 0.0f; // 1 ms = 22 samples
        ASSERT_EQ(out(m, "Out"), want) << n;
    }
}

// Setting the time rebuilds and clears the memory (nothing of the old signal comes
// back) and keeps the delay of the last "Dly" value; the maximum becomes the time.
TEST_F(DelayMemory, SettingTheTimeRebuildsAndClears) {
    KSModul* m = add(0, 79);
    float x = 9.0f;
    feed(m, "In", &x);
    send(m, "Dly", 0.5f); // 22 samples
    run(30);
    setDelayTime(*m, 2);
    EXPECT_EQ(m->maxValue, 2.0f);
    EXPECT_EQ(ring(m), 88);
    for (int n = 0; n < 200; ++n) {
        x = static_cast<float>(n + 1);
        run(1);
        ASSERT_EQ(out(m, "Out"), n >= 22 ? static_cast<float>(n + 1 - 22) : 0.0f) << n;
    }
}

// Out of memory while running: the message is raised, the time and the maximum
// become 0, and the modules keep running: "Static Delay" and "Diffuser Delay" pass
// their input, "Mod. Delay" keeps its output.
TEST_F(DelayMemory, OutOfMemoryKeepsTheModuleRunning) {
    KSModul* st = add(0, 79);
    KSModul* md = add(0, 120);
    KSModul* df = add(0, 166);
    float x = 0.5f, dly = 0.0f;
    feed(st, "In", &x);
    feed(md, "In", &x);
    feed(md, "Dly", &dly);
    feed(df, "In", &x);
    run(3);
    EXPECT_EQ(out(md, "Out"), 0.5f);
    for (KSModul* m : {st, md, df}) {
        EXPECT_THROW(setDelayTime(*m, kTooLong), TError);
        EXPECT_EQ(m->maxValue, 0.0f);
        EXPECT_EQ(m->run->paramB, 0.0f);
        EXPECT_EQ(delayMemoryOf(*m)->framesPerVoice(), 0);
        EXPECT_EQ(ring(m), 0);
    }
    send(st, "Dly", 10.0f);
    send(df, "Dly", 10.0f);
    send(df, "Dffs", 0.5f);
    for (float v : {0.25f, -0.75f, 0.125f}) {
        x = v;
        dly = 3.0f;
        run(1);
        EXPECT_EQ(out(st, "Out"), v);
        EXPECT_EQ(out(df, "Out"), v);
        EXPECT_EQ(out(md, "Out"), 0.5f);
    }
    // A later structure change keeps the module without memory (time 0).
    { KChangeBracket bracket(&ens); }
    EXPECT_EQ(ring(st), 0);
}

// Records what a message box would show, whether the engine lock was held when it
// came up, and whether the audio thread could start a block while it stood.
struct LockProbeBox : IMessageBox {
    std::vector<std::string> texts;
    bool shownUnderLock = false;
    bool blockStartedMeanwhile = true;
    int show(const TStr& text, const TStr&, int) override {
        texts.emplace_back(text.c_str());
        shownUnderLock = shownUnderLock || engineLockedHere();
        // A block starts by taking the engine lock. The thread touches nothing but
        // the lock, so it may outlive a failing test safely.
        auto started = std::make_shared<std::promise<void>>();
        std::future<void> done = started->get_future();
        std::thread([started] {
            TEngineLock block;
            started->set_value();
        }).detach();
        blockStartedMeanwhile = blockStartedMeanwhile && done.wait_for(std::chrono::seconds(10)) ==
                                                             std::future_status::ready;
        return 0;
    }
};

// A compile that fails inside the change bracket keeps its message until the bracket
// has released the engine lock: the box never stands while the audio thread waits,
// and each failure's message comes once, in compile order.
TEST_F(DelayMemory, AFailedCompileShowsItsMessageAfterTheLockIsFree) {
    LockProbeBox probe;
    setMessageBox(&probe);
    KSModul* first = ens.top()->createChild(0, 79);
    KSModul* second = ens.top()->createChild(0, 120);
    for (KSModul* m : {first, second}) {
        m->maxValue = static_cast<float>(kTooLong);
        m->flags |= kModForcedSink;
    }
    {
        KChangeBracket bracket(&ens);
        EXPECT_TRUE(probe.texts.empty());
    }
    setMessageBox(&box);
    ASSERT_NE(first->run, nullptr);
    ASSERT_NE(second->run, nullptr);
    EXPECT_EQ(probe.texts, std::vector<std::string>(2, "Memory is low. Cannot finish operation!"));
    EXPECT_FALSE(probe.shownUnderLock);
    EXPECT_TRUE(probe.blockStartedMeanwhile);
    run(16); // and the modules run without memory
    EXPECT_EQ(ring(first), 0);
}

// Memory that cannot be had when the module is compiled: the message is shown, the
// compile of the other modules goes on and the module runs without memory.
TEST_F(DelayMemory, OutOfMemoryAtCompileIsShownAndSurvived) {
    KSModul* m = ens.top()->createChild(0, 79);
    m->maxValue = static_cast<float>(kTooLong);
    m->flags |= kModForcedSink;
    KSModul* other = ens.top()->createChild(0, 147);
    other->flags |= kModForcedSink;
    { KChangeBracket bracket(&ens); }
    ASSERT_NE(m->run, nullptr);
    ASSERT_NE(other->run, nullptr);
    EXPECT_EQ(box.shown, 1);
    EXPECT_STREQ(box.last.c_str(), "Memory is low. Cannot finish operation!");
    EXPECT_EQ(m->run->paramB, 0.0f);
    EXPECT_EQ(ring(m), 0);
    float x = 0.3f;
    feed(m, "In", &x);
    run(5);
    EXPECT_EQ(out(m, "Out"), 0.3f);
}

} // namespace
