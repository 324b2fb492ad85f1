// A stand-in audio port for the structure-model tests.
#pragma once

#include <cstdint>

#include "audio/iaudioio.h"
#include "mod/modtype.h"

// An audio port with chosen channel counts; everything else does nothing.
class FakeAudioPort : public IAudioInOut, public IModTypePort {
  public:
    FakeAudioPort(int32_t ins, int32_t outs, int32_t widest = 2)
        : m_ins(ins), m_outs(outs), m_widest(widest) {}
    ~FakeAudioPort() override = default;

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
