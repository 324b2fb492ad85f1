// Voice reduction: what the program does when the engine reports an overload.
//
// The engine's overload check runs on the audio thread; it only posts the reduction
// step to the timer service (base/timerservice.h). The step runs on the
// user-interface thread: it takes one voice from an instrument that allows it
// ("Automatic Voice Reduction", more than one voice) and clears the overload, or,
// when none can give up a voice, shows the overload message and switches audio off.
// One reducer per ensemble; it remembers the instrument it reduced last, so that
// repeated overloads work through the structure in order.
#pragma once

class KEnsemble;
class KSModul;
class TAudioInOut;
class TTimerService;

// The Run/Stop Audio state as the control box (or a headless program) keeps it.
class IAudioSwitch {
  public:
    virtual bool audioOn() const = 0;
    // Suspends the port and shows the state as off.
    virtual void switchAudioOff() = 0;
    // After a successful reduction while audio is on.
    virtual void refresh() {}

  protected:
    ~IAudioSwitch() = default;
};

class TVoiceReducer {
  public:
    // Installs itself as the port's overload handler, posting to `timers`.
    TVoiceReducer(KEnsemble& ensemble, TAudioInOut& port, IAudioSwitch& audioSwitch,
                  TTimerService& timers);
    ~TVoiceReducer();
    TVoiceReducer(const TVoiceReducer&) = delete;
    TVoiceReducer& operator=(const TVoiceReducer&) = delete;

    // The user-interface step (normally run from the timer service).
    void step();
    // The instrument node reduced last (only compared, never followed).
    const KSModul* lastReduced() const { return m_lastReduced; }
    // The instrument the next step would reduce, or null.
    KSModul* choose() const;

  private:
    static void onOverload(void* self);
    static void runStep(void* self);

    KEnsemble& m_ensemble;
    TAudioInOut& m_port;
    IAudioSwitch& m_switch;
    TTimerService& m_timers;
    KSModul* m_lastReduced = nullptr;
};

// "Processor Overload!  Audio processing has been stopped. ..."
extern const char* const kOverloadMessage;
