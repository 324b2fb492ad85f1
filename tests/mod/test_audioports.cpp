// Audio In and Audio Out nodes: which channel ports the active audio port lacks.
#include "audio/iaudioio.h"
#include "modfixture.h"

namespace {

// An audio port with chosen channel counts; everything else does nothing.
class FakePort : public IAudioInOut, public IModTypePort {
  public:
    FakePort(int32_t ins, int32_t outs, int32_t widest)
        : m_ins(ins), m_outs(outs), m_widest(widest) {}
    ~FakePort() override = default;

    const KModType* inputModType() const override { return audioInModType(); }
    const KModType* outputModType() const override { return audioOutModType(m_widest); }

    int kind() const override { return 0; }
    void start() override {}
    void stop() override {}
    void suspend() override {}
    void resume() override {}
    bool isSuspended() const override { return false; }
    int outputChannelCount() const override { return m_outs; }
    int inputChannelCount() const override { return m_ins; }
    void clearBuffers() override {}
    int audioInModuleCount() const override { return 0; }
    int audioOutModuleCount() const override { return 0; }
    void setInputUsed(int) override {}
    void setOutputUsed(int) override {}
    void clearInputUsed(int) override {}
    void clearOutputUsed(int) override {}
    const KModType* inputModuleType() const override { return inputModType(); }
    const KModType* outputModuleType() const override { return outputModType(); }
    float levelInLeft() override { return 0; }
    float levelInRight() override { return 0; }
    float levelOutLeft() override { return 0; }
    float levelOutRight() override { return 0; }
    void resetMeasurement() override {}
    bool isOverloaded() override { return false; }
    float totalUsage() const override { return 0; }
    float moduleUsage(int) const override { return 0; }
    bool isMeasuring() const override { return false; }
    void setMeasuring(bool) override {}
    void clearOverload() override {}
    void setModuleRoutine(KSModul*, TAudioRoutine) override {}
    void compileModule(KSModul*) override {}
    void removeModule(KSModul*) override {}
    bool hasProperties() const override { return false; }
    void showProperties() override {}
    void processEvents() override {}
    void play() override {}
    void halt() override {}
    bool playing() const override { return false; }
    void registerClocked(KModRun*) override {}
    void unregisterClocked(KModRun*) override {}
    void release() override {}

  private:
    int32_t m_ins, m_outs, m_widest;
};

struct PortCase {
    int32_t inputs, outputs, widest;
};

class AudioPorts : public ::testing::TestWithParam<PortCase> {
  protected:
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
    ASSERT_EQ(out->inCount(), 2 + c.widest) << "\"Tun\", \"Lvl\" and one input per channel";
    for (int32_t i = 0; i < out->inCount(); ++i)
        EXPECT_EQ(bool(out->in(i)->flags & kPortChannelOff), i >= 2 + c.outputs)
            << "Audio Out input " << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, AudioPorts,
                         ::testing::Values(PortCase{2, 2, 2}, PortCase{0, 1, 2}, PortCase{1, 2, 8},
                                           PortCase{2, 8, 8}));

} // namespace
