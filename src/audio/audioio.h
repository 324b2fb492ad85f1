// TAudioInOut: the audio port base. It is the engine (TEngine) and adds what every
// port shares: start/stop, nested suspension, level meters, the clocked objects, the
// Audio In/Out module types and the sample-rate factor. A port class supplies the
// hooks below; its audio thread calls computeBuffer() once per device block.
//
// User-interface thread for everything except computeBuffer() and the routines.
#pragma once

#include <cstdint>

#include "audio/iaudioio.h"
#include "engine/engine.h"
#include "mod/modtype.h"

class TAudioInOut : public IAudioInOut, public IModTypePort, public TEngine {
  public:
    explicit TAudioInOut(KEnsemble* ensemble);
    ~TAudioInOut() override;

    // IAudioInOut operations implemented once for every port.
    void start() override;
    void stop() override;
    void suspend() override;
    void resume() override;
    bool isSuspended() const override { return m_suspendCount > 0; }
    int audioInModuleCount() const override { return audioInCount(); }
    int audioOutModuleCount() const override { return audioOutCount(); }
    void setInputUsed(int) override {}
    void setOutputUsed(int) override {}
    void clearInputUsed(int) override {}
    void clearOutputUsed(int) override {}
    const KModType* inputModuleType() const override;
    const KModType* outputModuleType() const override;
    float levelInLeft() override { return inputPeak(0); }
    float levelInRight() override { return inputPeak(1); }
    float levelOutLeft() override { return outputPeak(0); }
    float levelOutRight() override { return outputPeak(1); }
    void resetMeasurement() override { resetUsage(); }
    bool isOverloaded() override { return usageOverloaded(); }
    float totalUsage() const override { return usageTotal(); }
    float moduleUsage(int entry) const override { return usageOfEntry(entry); }
    int audioListIndexOf(const KSModul& module) const override;
    bool isMeasuring() const override { return usageMeasuring(); }
    void setMeasuring(bool on) override { setUsageMeasuring(on); }
    void clearOverload() override { clearUsageOverload(); }
    void setModuleRoutine(KSModul* module, TAudioRoutine routine) override;
    void compileModule(KSModul* module) override;
    void removeModule(KSModul* module) override;
    bool hasProperties() const override { return false; }
    void showProperties() override {}
    void processEvents() override {}
    void play() override { clockStart(); }
    void halt() override { clockStop(); }
    bool playing() const override { return clockRunning(); }
    void registerClocked(KModRun* run) override { registerClockListener(run); }
    void unregisterClocked(KModRun* run) override { unregisterClockListener(run); }
    void release() override;

    // IModTypePort
    const KModType* inputModType() const override { return inputModuleType(); }
    const KModType* outputModType() const override { return outputModuleType(); }

    // The engine hooks under the names the structure model calls.
    using TEngine::compileModule;
    using TEngine::removeModule;

    bool running() const { return m_running; }
    KEnsemble* ensemble() const { return m_ensemble; }
    // The slot on the sample-rate factor, subscribed when the port is built: mutes the
    // ensemble's Audio In and Out, reopens the device for the new rate, unmutes them,
    // recomputes the constants, restarts the processing state (the sources resend),
    // lets the sample players take the new rate and resets the usage measurement.
    void factorChanged();

  protected:
    // Port hooks, in order: acquire and stream, stop and release, pause keeping the
    // buffers, resume, recompute block sizes for the factor, peaks, silence.
    virtual void openHook() = 0;
    virtual void closeHook() = 0;
    virtual void pauseHook() = 0;
    virtual void resumeHook() = 0;
    virtual void factorHook() = 0;
    // By default the peaks of the card conversion every 16-bit port shares.
    virtual float inputPeak(int32_t channel);
    virtual float outputPeak(int32_t channel);
    virtual void silenceHook() = 0;
    // The text stored under "AudioPort" by release (empty for kind 0).
    virtual const char* kindText() const = 0;
    // False for a port that never runs a block: events handed to the engine while it
    // runs are then applied at once instead of waiting for a block that never comes.
    virtual bool runsBlocks() const { return true; }

    // TEngine hooks: the Audio In/Out routines of the current factor, by default the
    // card conversion shared by every stereo 16-bit port.
    void silenceOutput() override { silenceHook(); }
    TAudioRoutine audioInRoutine() const override;
    TAudioRoutine audioOutRoutine() const override;
    void suspendForAudioIn() override { suspend(); }
    void resumeForAudioIn() override { resume(); }
    int32_t outputChannels() const override { return outputChannelCount(); }
    void outputChannelUsed(int32_t channel, bool used) override;
    // The last value written to the card on the channel (16-bit units), so that an
    // Audio Out compiled below factor 1 starts its interpolation from what plays now.
    float audioOutStartValue(int32_t channel) const override;

    float factor() const;

    // One block of the card stream: points the conversion at `in` (stereo frames, may
    // be null) and `out` (frames of outStride values), computes the engine samples
    // that fill `outFrames` at the current factor, and finishes the output conversion.
    // Audio thread, with the engine lock held.
    void computeStreamBlock(const int16_t* in, int32_t inFrames, int16_t* out, int32_t outFrames,
                            int32_t outStride = 2);

  private:
    KEnsemble* m_ensemble;
    int32_t m_suspendCount = 0;
    bool m_running = false;
    bool m_measuringAtStart = false;
};

// The port kinds a platform layer offers besides the null port. The factory asks
// `available` and calls `create`; `outputChannels` feeds the choice of the Audio
// Out record. Register on the main thread before the first port is created.
struct TAudioPortEntry {
    int kind;               // 2 or 3
    const char* storedText; // "AudioWerk", "MultiMedia"
    bool (*available)();
    IAudioInOut* (*create)(KEnsemble* ensemble);
    int outputChannels;
};
void registerAudioPortKind(const TAudioPortEntry& kind);
// The texts stored under "AudioPort" for kinds 0 to 5 ("" for kind 0).
const char* audioPortKindText(int kind);
// Whether a kind can be created now (the current port's kind always can).
bool audioPortKindAvailable(int kind);
// The largest output channel count among the available kinds (the null port has 2).
int maxAvailableOutputChannels();
