// TDelayBuffer: the per-voice sample memory of a delay module.
//
// One float buffer per voice (mono, not interleaved, at the engine rate, with three
// margin frames at either end that the delay rings never touch), each holding
// trunc(rate x time x 0.001) frames. The memory is rebuilt, and so cleared, whenever
// the voice count, the time or the rate is set; the module that owns the buffer is
// told through its host so that it can suspend its processing around the change and
// attach its delay lines to the new frames afterwards.
//
// Thread: user-interface thread (it allocates). The audio thread only reads and
// writes the frames through the addresses the host took from voiceFrames().
#pragma once

#include <cstdint>
#include <memory>

#include "base/tlist.h"

class TAudioBuf;

// What the owning module does around a reallocation.
class IDelayBufferHost {
  public:
    virtual void suspendForDelay() = 0;    // before the old memory goes
    virtual void delayMemoryChanged() = 0; // the processing state must take the new frames
    virtual void resumeForDelay() = 0;

  protected:
    ~IDelayBufferHost() = default;
};

class IDelayBuffer {
  public:
    virtual ~IDelayBuffer() = default;

    virtual int32_t voices() const = 0;
    virtual int32_t timeMs() const = 0;
    virtual float rate() const = 0;
    // Frames of every voice's ring; 0 without memory.
    virtual int32_t framesPerVoice() const = 0;
    // Frame 0 of the voice's ring (framesPerVoice() frames follow), or null.
    virtual float* voiceFrames(int32_t voice) = 0;

    // Reallocate when the count differs (1..64).
    virtual void setVoices(int32_t voices) = 0;
    // Always reallocates (negative times count as 0).
    virtual void setTime(int32_t ms) = 0;
    // Reallocates when the rate differs.
    virtual void setRate(float rate) = 0;
};

constexpr int32_t kMaxDelayVoices = 64;
constexpr int32_t kDelayMargin = 3;

class TDelayBuffer : public TBase, public IDelayBuffer {
  public:
    // Allocates at once. When the memory cannot be had the time becomes 0, every
    // voice is left without frames and "Memory is low. Cannot finish operation!" is
    // raised (the object stays valid). host may be null.
    TDelayBuffer(IDelayBufferHost* host, int32_t voices, int32_t timeMs, float rate);
    ~TDelayBuffer() override;
    TDelayBuffer(const TDelayBuffer&) = delete;
    TDelayBuffer& operator=(const TDelayBuffer&) = delete;

    int32_t voices() const override { return m_voices; }
    int32_t timeMs() const override { return m_timeMs; }
    float rate() const override { return m_rate; }
    int32_t framesPerVoice() const override;
    float* voiceFrames(int32_t voice) override;

    void setVoices(int32_t voices) override;
    void setTime(int32_t ms) override;
    void setRate(float rate) override;

    // trunc(rate x ms x 0.001), or -1 when that is beyond what one buffer can hold.
    static int64_t framesFor(float rate, int32_t ms);

  private:
    void allocate();
    void freeAll();

    IDelayBufferHost* m_host;
    int32_t m_voices;
    int32_t m_timeMs;
    float m_rate;
    std::unique_ptr<TAudioBuf> m_bufs[kMaxDelayVoices];
};
