// The audio port as the rest of the system sees it.
//
// Exactly one port exists at a time. The port is also the engine: it owns the
// processing lists and the block routine. Every operation here is called from the
// user-interface thread; the audio thread belongs to the port and never calls
// through this interface.
#pragma once

#include <cstdint>

#include "engine/routinetypes.h"
#include "mod/enginehooks.h"

struct KModType;
class KSModul;
struct KModRun;
class KEnsemble;

// Port kinds as returned by kind(); the numbers are stored and shown by menus.
enum TAudioPortKind : int {
    kAudioPortNone = 0,
    kAudioPortBoard = 1,
    kAudioPortWerk = 2,
    kAudioPortMultiMedia = 3,
    kAudioPortMovie = 4,
    kAudioPortMac = 5,
    // Our own headless port: never offered in the menu, never stored.
    kAudioPortOffline = 100,
};

class IAudioInOut : public IAudioChannels {
  public:
    // 0
    virtual int kind() const = 0;
    // 1-5: start/stop open and close the hardware; suspend/resume nest.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual bool isSuspended() const = 0;
    // 6-8
    int outputChannelCount() const override = 0;
    int inputChannelCount() const override = 0;
    virtual void clearBuffers() = 0;
    // 9-10: compiled Audio In / Audio Out modules.
    virtual int audioInModuleCount() const = 0;
    virtual int audioOutModuleCount() const = 0;
    // 11-14: used-channel flags (channel counted from 0); only some ports care.
    virtual void setInputUsed(int channel) = 0;
    virtual void setOutputUsed(int channel) = 0;
    virtual void clearInputUsed(int channel) = 0;
    virtual void clearOutputUsed(int channel) = 0;
    // 15-16: catalogue descriptors of the audio input and output modules.
    virtual const KModType* inputModuleType() const = 0;
    virtual const KModType* outputModuleType() const = 0;
    // 17-20: peak since the last call (about 1.0 at full scale); resets the meter.
    virtual float levelInLeft() = 0;
    virtual float levelInRight() = 0;
    virtual float levelOutLeft() = 0;
    virtual float levelOutRight() = 0;
    // 21-27: processor usage.
    virtual void resetMeasurement() = 0;
    virtual bool isOverloaded() = 0;
    virtual float totalUsage() const = 0;
    virtual float moduleUsage(int audioListIndex) const = 0;
    // The audio-list entry of a compiled module (its first), -1 when the module is not
    // compiled or has no entry. Takes the engine lock.
    virtual int audioListIndexOf(const KSModul& module) const = 0;
    virtual bool isMeasuring() const = 0;
    virtual void setMeasuring(bool on) = 0;
    virtual void clearOverload() = 0;
    // 28-30: the processing lists. Compile and remove take the engine lock.
    virtual void setModuleRoutine(KSModul* module, TAudioRoutine routine) = 0;
    virtual void compileModule(KSModul* module) = 0;
    virtual void removeModule(KSModul* module) = 0;
    // 31-32
    virtual bool hasProperties() const = 0;
    virtual void showProperties() = 0;
    // 33-38: tempo clock and clocked objects.
    virtual void processEvents() = 0;
    virtual void play() = 0;
    virtual void halt() = 0;
    virtual bool playing() const = 0;
    virtual void registerClocked(KModRun* run) = 0;
    virtual void unregisterClocked(KModRun* run) = 0;
    // 39: stores the kind under "AudioPort" and destroys the port.
    virtual void release() = 0;

    // Prefer release(); deleting a port skips storing its kind.
    virtual ~IAudioInOut() = default;
};

// Creates the port of the given kind; kind 0 chooses by the stored "AudioPort"
// value. Returns the null port when the kind cannot be had. Never null.
IAudioInOut* createAudioPort(int kind, KEnsemble* ensemble);

// The current port, or null before the first one is created.
IAudioInOut* currentAudioPort();
