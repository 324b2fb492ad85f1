// The port base: suspension, clocked objects, levels, creation by kind, release.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../base/tempfolder.h"
#include "audio/audioio.h"
#include "audio/noaudio.h"
#include "audio/sampleconv.h"
#include "base/settings.h"
#include "engine/handover.h"
#include "engine/modrun.h"

namespace {

// Settings go to a private folder for the whole test program.
class SettingsFolder : public ::testing::Environment {
  public:
    // Runs once before any test. The config folder variable is set before TSettings::close(), so
    // the AudioPort entries written by the creation and release tests land in this temporary
    // folder.
    void SetUp() override {
        setenv("QUARVEL_CONFIG_DIR", folder.path().c_str(), 1);
        TSettings::close();
    }
    // The folder is a member, so it lasts as long as the environment. gtest owns the environment
    // and keeps it until the program ends.
    TTempFolder folder;
};
// AddGlobalTestEnvironment takes ownership of the new object. The pointer is kept only so the
// registration runs during static initialisation.
const auto* const gSettings = ::testing::AddGlobalTestEnvironment(new SettingsFolder);

// This test port appends the name of each hook the base class calls to hooks, in order. The tests
// can then compare the exact sequence of open, pause, resume and close calls.
class HookPort : public TAudioInOut {
  public:
    // The base gets nullptr, as TNoAudio does in NullPort. The kind defaults to MultiMedia and
    // decides what kind() and kindText() report.
    explicit HookPort(int k = kAudioPortMultiMedia) : TAudioInOut(nullptr), m_kind(k) {}
    int kind() const override { return m_kind; }
    int outputChannelCount() const override { return 2; }
    int inputChannelCount() const override { return 2; }
    void clearBuffers() override {}
    std::vector<std::string> hooks;

  protected:
    void openHook() override { hooks.push_back("open"); }
    void closeHook() override { hooks.push_back("close"); }
    void pauseHook() override { hooks.push_back("pause"); }
    void resumeHook() override { hooks.push_back("resume"); }
    void factorHook() override { hooks.push_back("factor"); }
    // There is no hardware, so the peaks are zero and silenceHook does nothing.
    float inputPeak(int32_t) override { return 0; }
    float outputPeak(int32_t) override { return 0; }
    void silenceHook() override {}
    // ReleaseStoresTheKindText reads back this text from the settings.
    const char* kindText() const override { return audioPortKindText(m_kind); }

  private:
    int m_kind;
};

using Hooks = std::vector<std::string>;

// Suspension is counted. Only the first suspend calls pauseHook, and only the resume that brings
// the count back to zero calls resumeHook. A resume at count zero changes nothing.
TEST(AudioPort, SuspensionNests) {
    HookPort port;
    port.start();
    port.suspend();
    port.suspend();
    port.resume();
    EXPECT_TRUE(port.isSuspended());
    EXPECT_EQ(port.hooks, (Hooks{"open", "pause"})) << "paused once, still paused";
    port.resume();
    EXPECT_FALSE(port.isSuspended());
    EXPECT_EQ(port.hooks, (Hooks{"open", "pause", "resume"}));
    port.resume(); // unmatched: nothing happens
    EXPECT_EQ(port.hooks.size(), 3u);
    EXPECT_FALSE(port.isSuspended());
}

// A suspend on a stopped port only raises the count. start then opens the port and pauses it at
// once. stop resumes before closing, giving open, pause, resume, close. The later resume only
// balances the count.
TEST(AudioPort, StartAndStopRespectAPendingSuspension) {
    HookPort port;
    port.suspend();
    EXPECT_TRUE(port.hooks.empty()) << "a stopped port is not paused";
    port.start();
    EXPECT_EQ(port.hooks, (Hooks{"open", "pause"}));
    port.stop();
    EXPECT_EQ(port.hooks, (Hooks{"open", "pause", "resume", "close"}));
    port.resume();
    EXPECT_EQ(port.hooks.size(), 4u) << "resuming a stopped port touches no hardware";
}

// The registry holds at most 400 objects, so the 401st registration is dropped. Removing an object
// that is not in the list leaves the count as it is. Removing runs[0] frees the slot that
// runs[400] then takes.
TEST(AudioPort, AtMost400ClockedObjects) {
    HookPort port;
    static KModRun runs[401];
    for (KModRun& r : runs)
        port.registerClocked(&r);
    EXPECT_EQ(port.clockListenerCount(), 400);
    port.unregisterClocked(&runs[400]); // never added: nothing changes
    EXPECT_EQ(port.clockListenerCount(), 400);
    port.unregisterClocked(&runs[0]);
    EXPECT_EQ(port.clockListenerCount(), 399);
    port.registerClocked(&runs[400]);
    EXPECT_EQ(port.clockListenerCount(), 400);
}

// TNoAudio reports kind None, two channels each way, no properties and a zero level. Constructing
// it makes it the current audio port.
TEST(AudioPort, NullPort) {
    TNoAudio port(nullptr);
    EXPECT_EQ(port.kind(), kAudioPortNone);
    EXPECT_EQ(port.outputChannelCount(), 2);
    EXPECT_EQ(port.inputChannelCount(), 2);
    EXPECT_FALSE(port.hasProperties());
    EXPECT_EQ(port.levelOutLeft(), 0.0f);
    EXPECT_EQ(currentAudioPort(), &port);
    port.start();
    // Nothing runs blocks, so a note played from the window applies at once.
    int applied = 0;
    TEngineEvent event;
    event.target = &applied;
    event.apply = [](void* target, const TEngineEvent&) { ++*static_cast<int*>(target); };
    // With this port started, the posted event's apply runs during post itself, so applied is
    // already 1 on the next line.
    engineInbox().post(engineInbox().uiLane(), event);
    EXPECT_EQ(applied, 1);
    port.stop();
}

// A peak is the larger magnitude of min and max, and reading it resets it. Output: max(16000,
// 32767) / 32767 = 1.0. Input: max(0.98, 0.5) = 0.98, times 1.0204081, is about 1.0.
TEST(AudioPort, LevelMetersReadThePeakAndReset) {
    gPortStream.outMin[0] = -16000.0f;
    gPortStream.outMax[0] = 32767.0f;
    EXPECT_NEAR(takeOutputPeak(0), 1.0f, 1e-4);
    EXPECT_EQ(takeOutputPeak(0), 0.0f) << "read twice with no audio between";
    gPortStream.inMin[1] = -0.98f;
    gPortStream.inMax[1] = 0.5f;
    EXPECT_NEAR(takeInputPeak(1), 0.98f * 1.0204081f, 1e-6);
    EXPECT_EQ(takeInputPeak(1), 0.0f);
}

// Each case sets this flag to decide whether the MultiMedia kind reports itself available.
bool gCardPresent = false;
bool cardAvailable() {
    return gCardPresent;
}
// Makes the AudioWerk kind never available.
bool never() {
    return false;
}
// The factories return heap ports of the matching kind, which the test deletes.
IAudioInOut* makeCard(KEnsemble*) {
    return new HookPort(kAudioPortMultiMedia);
}
IAudioInOut* makeWerk(KEnsemble*) {
    return new HookPort(kAudioPortWerk);
}

// Two kinds are registered with name, availability check, factory and channel count. A stored name
// that is available wins. If it is unavailable while the card is present, the result is
// MultiMedia. If nothing is available, the result is None. An empty or unknown name with the card
// present also gives MultiMedia.
TEST(AudioPort, CreationFollowsTheStoredChoice) {
    registerAudioPortKind({kAudioPortMultiMedia, "MultiMedia", cardAvailable, makeCard, 2});
    registerAudioPortKind({kAudioPortWerk, "AudioWerk", never, makeWerk, 8});
    struct Case {
        const char* stored;
        bool card;
        int expected;
    } cases[] = {
        {"MultiMedia", true, kAudioPortMultiMedia},
        {"AudioWerk", true, kAudioPortMultiMedia}, // no card of that kind: the sound card
        {"AudioWerk", false, kAudioPortNone},
        {"", false, kAudioPortNone},
        {"QuarvelBoard", true, kAudioPortMultiMedia},
    };
    for (const Case& c : cases) {
        gCardPresent = c.card;
        TSettings::writeText("AudioPort", c.stored);
        // Each port is created after its case's flag and stored name are set, and deleted before
        // the next case.
        IAudioInOut* port = createAudioPort(0, nullptr);
        EXPECT_EQ(port->kind(), c.expected) << c.stored << " card " << c.card;
        delete port;
    }
    gCardPresent = false;
    // Only available kinds count here. never() rules out AudioWerk's 8 channels, leaving 2.
    EXPECT_EQ(maxAvailableOutputChannels(), 2) << "the 8-channel kind is not available";
}

// The old value "x" is there to show that release overwrites it with the port's kindText. The
// TNoAudio release leaves the MultiMedia entry in place.
TEST(AudioPort, ReleaseStoresTheKindText) {
    TSettings::writeText("AudioPort", "x");
    (new HookPort(kAudioPortMultiMedia))->release();
    EXPECT_EQ(TSettings::readText("AudioPort", ""), TStr("MultiMedia"));
    (new TNoAudio(nullptr))->release();
    EXPECT_EQ(TSettings::readText("AudioPort", ""), TStr("MultiMedia")) << "kind 0 stores nothing";
}

} // namespace
