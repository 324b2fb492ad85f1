// MIDI learn through the port with no binding keeper installed: the taught controls'
// own modules hold the result, and one controller ends up driving one control.
#include <memory>

#include <gtest/gtest.h>

#include "engine/dispatch.h"
#include "engine/handover.h"
#include "midi/midiio.h"
#include "mod/mod.h"

namespace {

uint32_t controlChange(int32_t channel, int32_t controller, int32_t value) {
    return static_cast<uint32_t>(0xB0 | channel) | static_cast<uint32_t>(controller) << 8 |
           static_cast<uint32_t>(value) << 16;
}

class LearnIntoModules : public ::testing::Test {
  protected:
    void SetUp() override {
        setControlBindings(nullptr);
        ens.setMidiPort(&port);
        node = ens.top()->createChild(9, 0);
        ASSERT_NE(node, nullptr);
        instr = node->ownInstr();
        instr->setMidiChannel(5); // channel index 4
        a = node->createChild(1, 1);
        b = node->createChild(7, 7);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override { ens.setMidiPort(nullptr); }
    // Learn on, the controller sent twice, the switch turned off again.
    void learn(int32_t controller, int32_t first, int32_t second) {
        instr->midiLearn.set(true);
        receive(controlChange(4, controller, first));
        receive(controlChange(4, controller, second));
        port.processDeferred();
        ASSERT_FALSE(instr->midiLearn.value());
    }
    void receive(uint32_t m) { port.receive(inbox->uiLane(), m); }

    std::unique_ptr<TEventInbox> inbox = std::make_unique<TEventInbox>();
    TMidiInOut port{nullptr, nullptr, inbox.get()};
    KEnsemble ens;
    KSModul* node = nullptr;
    KInstr* instr = nullptr;
    KSModul* a = nullptr;
    KSModul* b = nullptr;
};

TEST_F(LearnIntoModules, SelectedControlTakesTheControllerAndItsMode) {
    a->selected = true;
    learn(7, 65, 65); // the same centre value twice: a relative encoder
    EXPECT_TRUE(a->midiRemote);
    EXPECT_EQ(a->midiKind, kMidiByController);
    EXPECT_EQ(a->midiNumber, 7);
    EXPECT_TRUE(a->midiIncremental);
    EXPECT_FALSE(b->midiRemote) << "not selected";

    // Controller 7 again, now for the switch only, from an absolute fader.
    a->selected = false;
    b->selected = true;
    learn(7, 10, 11);
    EXPECT_FALSE(a->midiRemote) << "one controller drives one control";
    EXPECT_EQ(a->midiNumber, 7) << "only the flag is switched off";
    EXPECT_TRUE(b->midiRemote);
    EXPECT_EQ(b->midiNumber, 7);
    EXPECT_FALSE(b->midiIncremental);
}

} // namespace
