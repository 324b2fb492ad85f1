// Audio In and Audio Out nodes: which channel ports the active audio port lacks.
#include "fakeport.h"
#include "modfixture.h"

namespace {

using FakePort = FakeAudioPort;

// PortCase holds the input and output channel counts the fake port reports, and widest, the
// channel count of the Audio Out record it answers; widest sets how many channel inputs the node
// gets.
struct PortCase {
    int32_t inputs, outputs, widest;
};

class AudioPorts : public ::testing::TestWithParam<PortCase> {
  protected:
    // Clears the module-type port after each case, because the port object lives only inside the
    // test body and later lookups must not reach it.
    void TearDown() override { setModTypePort(nullptr); }
};

TEST_P(AudioPorts, ChannelsBeyondThePortAreFlagged) {
    const PortCase c = GetParam();
    FakePort port(c.inputs, c.outputs, c.widest);
    setModTypePort(&port);
    KEnsemble ens;
    ens.setAudioPort(&port);

    KSModul* in = add(ens.top(), {0, 113});
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->outCount(), 2);
    for (int32_t i = 0; i < in->outCount(); ++i)
        EXPECT_EQ(bool(in->out(i)->flags & kOutChannelOff), i >= c.inputs) << "Audio In " << i;

    KSModul* out = add(ens.top(), {0, 114});
    ASSERT_NE(out, nullptr);
    // Worked case {0, 1, 2}: both Audio In outputs are flagged off (0 inputs), Audio Out gets 2 +
    // 2 = 4 inputs, and only input 3 (at or past 2 + 1) is flagged.
    ASSERT_EQ(out->inCount(), 2 + c.widest) << "\"Tun\", \"Lvl\" and one input per channel";
    for (int32_t i = 0; i < out->inCount(); ++i)
        EXPECT_EQ(bool(out->in(i)->flags & kPortChannelOff), i >= 2 + c.outputs)
            << "Audio Out input " << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, AudioPorts,
                         ::testing::Values(PortCase{2, 2, 2}, PortCase{0, 1, 2}, PortCase{1, 2, 8},
                                           PortCase{2, 8, 8}));

} // namespace
