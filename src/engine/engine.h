// The processing engine.
//
// The structure tree is never walked while audio runs. Each computed module gets a
// runtime record (KModRun, modrun.h) and entries in up to four flat lists (lists.h):
// the audio list runs every sample in list order, the control list once per control
// tick, the clock list once per tempo-clock tick while the clock runs, the refresh
// list every 0.04 s of samples. Audio wires are pointers from a module's inputs into
// another module's state words; event wires are call tables in the source's record.
// Routines are found in the routine registry (routines.h), into which the modules
// layer registers its families, when a module is compiled; nothing in the per-sample
// loop chooses by type. The engine sees neither the module families nor the ports: the
// MIDI port sends through IMidiSender (midisend.h), installed by whoever assembles
// the program.
//
// Threads and the lock:
// - The audio thread belongs to the active port. It calls computeBuffer() once per
//   device block and holds the engine lock for the whole block. It allocates
//   nothing and waits on nothing else.
// - The user-interface thread changes the structure inside the model's change
//   bracket, which takes the engine lock at its outermost level (lockEngine());
//   compile and remove take it again themselves (the lock nests per thread). While
//   it is held the audio thread waits at the start of its next block. All memory
//   the engine needs (records, arrays) is taken here, never on the audio thread.
// - Event routines run synchronously on the thread that delivers the event, always
//   with the engine lock held. Threads other than the audio thread (MIDI input, panel
//   moves) never run them themselves: they hand their events over through lanes of
//   their own (handover.h), lock-free rings the audio thread applies at the start of
//   its next block, or at an event's sample. Only while no audio runs does a
//   producer apply its events at once, under the lock. Delivery inside the engine
//   stays depth-first.
// - No message box stands while the lock is held: a message raised under it is kept
//   and shown when the user-interface thread releases the lock (base/message.h), so
//   the audio thread never waits for a user.
// - Single 32-bit values read across threads (levels, counts, flags) are read
//   without the lock; a stale value only shows up one block late.
//
// There is one engine per program; the audio port object (TAudioInOut) is it.
#pragma once

#include <cstdint>

#include "engine/enginelock.h"
#include "engine/routinetypes.h"
#include "mod/enginehooks.h"

class IMidiSender;
struct KModRun;
struct KRoutineBinding;
class KOutPort;

constexpr int32_t kMaxClockListeners = 400;

class TEngine : public IEngineHooks {
  public:
    TEngine();
    virtual ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // The engine of the program (the current port), or null.
    static TEngine* current();

    // --- Structure side (user-interface thread) --------------------------------
    void lockEngine() override;
    void unlockEngine() override;
    void compileModule(KSModul& module) override;
    void removeModule(KSModul& module) override;
    void sendInitialValues(KSModul& module) override;
    void detachInput(KInPort& input) override;
    void attachInput(KInPort& input) override;
    void inputsAttached(KSModul& module) override;
    void analyseActivity(KEnsemble& ensemble) override;
    void resendSources(KEnsemble& ensemble) override;
    void rangeChanged(KSModul& module) override;
    int32_t runPosition(const KSModul& module) override;
    void setRunPosition(KSModul& module, int32_t position) override;
    void moveControl(KSModul& module, int32_t position) override; // controlmoves.cpp
    void recallSnapshot(KInstr& instrument, int32_t snapshot) override;
    void voicesChanged(KInstr& instrument) override;

    // Every audio-list entry of the module gets this routine (under the lock).
    void replaceAudioRoutine(KSModul& module, TAudioRoutine routine);
    int32_t audioInCount() const { return m_audioInCount; }
    int32_t audioOutCount() const { return m_audioOutCount; }

    // --- Time base -------------------------------------------------------------
    // Audio thread: computes `length` engine samples (holds the engine lock).
    void computeBuffer(int32_t length);
    void setControlRate(float cr); // 25 .. 1600 Hz
    float controlRate() const;
    void setTempo(float bpm);
    // Recomputes the rate-dependent constants for fs = device rate x factor.
    void applySampleRate(float fs);
    void setExternalSync(bool on) { m_externalSync = on; }
    bool externalSync() const { return m_externalSync; }

    // Tempo clock. Start and stop do nothing when already in that state. With
    // external sync the MIDI input calls clockTick() for every timing clock.
    void clockStart();
    void clockStop();
    void clockTick();
    bool clockRunning() const;
    // "Start" sources; at most 400, further ones are ignored.
    void registerClockListener(KModRun* run);
    void unregisterClockListener(KModRun* run);
    int32_t clockListenerCount() const { return m_listenerCount; }

    // --- Processor usage -------------------------------------------------------
    // The counts grow inside the audio thread's blocks: reading and resetting them
    // take the engine lock (briefly).
    void resetUsage();
    bool usageOverloaded();
    float usageTotal() const;
    float usageOfEntry(int32_t entry) const;
    bool usageMeasuring() const { return m_measuring && !m_overload; }
    void setUsageMeasuring(bool on);
    void clearUsageOverload();
    int32_t maxUsage() const { return m_maxUsage; }
    void setMaxUsage(int32_t percent) { m_maxUsage = percent < 0 ? 0 : percent; }
    // --- MIDI output --------------------------------------------------------------
    // The MIDI port's sending side for the routines (null: they send nothing). Set on
    // the user-interface thread while no block runs; the sender must outlive its use.
    void setMidiSender(IMidiSender* sender) { m_midiSender = sender; }
    IMidiSender* midiSender() const { return m_midiSender; }

    // Called on the audio thread when an overload starts; the receiver must hand the
    // voice reduction over to the user-interface thread.
    void setOverloadHandler(void (*handler)(void* context), void* context);

  protected:
    // Hooks of the port that hosts the engine.
    virtual void silenceOutput() = 0;                 // zero the current output block
    virtual TAudioRoutine audioInRoutine() const = 0; // for the current factor
    virtual TAudioRoutine audioOutRoutine() const = 0;
    virtual void suspendForAudioIn() = 0; // around compiling an Audio In
    virtual void resumeForAudioIn() = 0;
    virtual int32_t outputChannels() const = 0;
    virtual void outputChannelUsed(int32_t channel, bool used) = 0;
    virtual float audioOutStartValue(int32_t channel) const { return 0.0f; }
    virtual void clockStateChanged() {}
    // False for a port whose blocks are not played in real time (offline rendering):
    // its usage says nothing about keeping up, so it never takes an overload.
    virtual bool runsInRealTime() const { return true; }

    // The Audio Out routines of a port must replace theirs after a factor change.
    void reinstallPortRoutines();
    void clearOverloadFlag() { m_overload = false; }
    bool measuringFlag() const { return m_measuring; }
    void setMeasuringFlag(bool on) { m_measuring = on; }
    void setSampleCount(uint32_t n) { m_sampleCount = n; }

  private:
    void computeNormal(int32_t length);
    void computeMeasured(int32_t length);
    void overloadCheck();
    void runTickList(int32_t count, TTickRoutine const* routines, KModRun* const* runs);
    void rebuildTargets(KOutPort& output);
    void sendInitial(KModRun& run);
    // Compiling (compile.cpp).
    class TAudioInSuspension;
    TAudioRoutine firstAudioRoutine(KModRun& run);             // the routine a compile installs
    void countPortModule(const KSModul& module, int32_t step); // Audio In / Out counts
    void setAudioOutStartValues(KModRun& run);

    int32_t m_audioInCount = 0;
    int32_t m_audioOutCount = 0;
    int32_t m_controlCountdown = 0;
    int32_t m_refreshCountdown = 0;
    bool m_externalSync = false;
    KModRun* m_listeners[kMaxClockListeners] = {};
    int32_t m_listenerCount = 0;

    // Usage measurement: counter in nanoseconds.
    int32_t m_maxUsage = 95;
    bool m_measuring = false;
    bool m_overload = false;
    bool m_savedMeasuring = false;
    uint32_t m_sampleCount = 0;
    uint64_t m_measuredTime = 0;
    uint64_t m_readCost = 0;
    uint64_t* m_entryTime = nullptr; // per audio-list entry, only while measuring
    IMidiSender* m_midiSender = nullptr;
    void (*m_overloadHandler)(void*) = nullptr;
    void* m_overloadContext = nullptr;
};
