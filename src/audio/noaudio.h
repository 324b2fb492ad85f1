// TNoAudio: the null port, used when no audio hardware is chosen or available.
// Nothing drives the block routine; channel counts are 2 so that structures keep
// their Audio In and Audio Out channels.
#pragma once

#include "audio/audioio.h"

class TNoAudio : public TAudioInOut {
  public:
    explicit TNoAudio(KEnsemble* ensemble);

    int kind() const override { return kAudioPortNone; }
    int outputChannelCount() const override { return 2; }
    int inputChannelCount() const override { return 2; }
    void clearBuffers() override {}

  protected:
    void openHook() override {}
    void closeHook() override {}
    void pauseHook() override {}
    void resumeHook() override {}
    void factorHook() override {}
    float inputPeak(int32_t) override { return 0.0f; }
    float outputPeak(int32_t) override { return 0.0f; }
    void silenceHook() override {}
    const char* kindText() const override { return ""; }
    bool runsBlocks() const override { return false; }
};
