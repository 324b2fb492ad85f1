// TOfflineAudio: a port of our own for headless rendering and tests. Not offered in
// the Audio Port menu and never stored. It runs the engine on the calling thread as
// fast as it can: Audio In reads silence, Audio Out converts exactly as the sound
// card port does, into the caller's 16-bit stereo memory. However slowly it computes
// (a heavy ensemble, a loaded machine, a sanitizer build), it never silences a block
// or reduces voices for overload: nobody is waiting for its samples.
#pragma once

#include <cstdint>

#include "audio/audioio.h"

class TOfflineAudio : public TAudioInOut {
  public:
    explicit TOfflineAudio(KEnsemble* ensemble);

    int kind() const override { return kAudioPortOffline; }
    int outputChannelCount() const override { return 2; }
    int inputChannelCount() const override { return 2; }
    void clearBuffers() override {}

    // Tests of the overload handling let it stand in for a live port: its usage then
    // counts against real time and an overload silences and reduces voices.
    void standInForLivePort(bool on) { m_standsInForLive = on; }

    // Card frames per engine block at factor 1; every factor's cycle divides it.
    static constexpr int32_t kBlockFrames = 224;

    // Renders `frames` card frames (left, right interleaved) into out and returns
    // the number written: frames rounded down to whole conversion cycles of the
    // current factor. Does nothing while the port is stopped or suspended. Calls
    // computeBuffer() on this thread, with flush-to-zero set for the call.
    int32_t render(int16_t* out, int32_t frames);

  protected:
    void openHook() override;
    void closeHook() override {}
    void pauseHook() override {}
    void resumeHook() override {}
    void factorHook() override {}
    void silenceHook() override;
    const char* kindText() const override { return ""; }
    bool runsInRealTime() const override { return m_standsInForLive; }

  private:
    int16_t* m_blockStart = nullptr; // output block of the running computeBuffer
    int32_t m_blockFrames = 0;
    bool m_standsInForLive = false;
};
