// What a live port tells a meter or a benchmark beyond the audio port interface.
// Any thread; the values are single words written by the audio side.
#pragma once

#include <cstdint>

class ILiveStats {
  public:
    // Device periods the server or driver reported as lost since the port opened.
    virtual uint32_t xruns() const = 0;
    // The longest block since the last call, as a share of the block's real-time
    // duration (0.5 = half the period), and resets it.
    virtual float takeWorstBlockShare() = 0;
    // Device frames per block (the period) and device rate.
    virtual int32_t blockFrames() const = 0;
    virtual int32_t deviceRate() const = 0;
    // The thread that ran the engine last (0 before the first block).
    virtual unsigned long audioThread() const = 0;
    // True once the device or server went away while open.
    virtual bool deviceLost() const = 0;

  protected:
    ~ILiveStats() = default;
};
