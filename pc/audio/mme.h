// TMultiMedia: the sound-card port (kind 3, stored as "MultiMedia"). A timer thread
// ticks every 5, 10 or 20 ms; each tick hands one block of card frames (16-bit
// stereo) to the engine and queues it for output, either to an ALSA PCM through
// our wave-device layer or into the ring of the JACK bridge. The queue is held at
// the play-ahead target by choosing a small or a large block per tick (216 or 224
// frames per 5 ms at 44100 Hz, about one tick's worth either side); changing the
// target while streaming skips ticks or queues extra silent blocks. Input comes from
// an ALSA PCM, read record-ahead blocks behind the card.
//
// Threads: the interface, the hooks and the dialog operations run on the
// user-interface thread; tick() on the timer thread (all processing and queueing);
// the wave devices count finished blocks on their own threads. Buffers are taken
// when the port opens; ticks allocate nothing and wait for the engine lock while the
// queue still holds enough to play meanwhile (half a tick at least); a block that
// cannot have it in that time is queued silent.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/audioio.h"
#include "base/tstr.h"
#include "pc/audio/audiodevices.h"
#include "pc/audio/livestats.h"
#include "pc/audio/ticktimer.h"

class IWaveOut;
class IWaveIn;
class TJackBridge;

// What the port plays through: the machine's device lists, wave devices and timer
// by default. Tests give their own lists and wave devices and tick the port
// themselves (no timer thread).
struct TMultiMediaDevices {
    TAudioDeviceLists lists;
    std::function<std::unique_ptr<IWaveOut>()> waveOut;
    std::function<std::unique_ptr<IWaveIn>()> waveIn;
    bool timer = true;
};
TMultiMediaDevices systemMultiMediaDevices();

// The card frames of the small and the large block for a device rate and a
// resolution (5, 10 or 20 ms): the small one shorter, the large one longer than what
// one tick plays, both whole conversion cycles.
struct TCardBlocks {
    int32_t small;
    int32_t large;
};
TCardBlocks cardBlockFrames(int32_t rate, int32_t resolutionMs);

class TMultiMedia : public TAudioInOut, public ILiveStats {
  public:
    static constexpr int32_t kBuffersPerClass = 300;
    // The large block at 20 ms of a 96 kHz device is 1952 frames.
    static constexpr int32_t kMaxBlockFrames = 2048;
    static constexpr int32_t kQueueSlack = 20; // blocks the queue may run over

    explicit TMultiMedia(KEnsemble* ensemble);
    TMultiMedia(KEnsemble* ensemble, TMultiMediaDevices devices);
    // Stops streaming and writes the settings.
    ~TMultiMedia() override;

    // Whether the output list has a device besides "None".
    static bool available();
    static void registerKind();

    int kind() const override { return kAudioPortMultiMedia; }
    int outputChannelCount() const override { return m_outDevice > 0 ? 2 : 0; }
    int inputChannelCount() const override { return m_inDevice > 0 ? 2 : 0; }
    void clearBuffers() override;
    bool hasProperties() const override { return true; }

    // --- The dialog's operations ------------------------------------------------------
    void setForceInput(bool force) { m_forceInput = force; }
    int32_t resolution() const { return m_resolution; } // ms: 5, 10 or 20
    void setResolution(int32_t ms);
    int32_t recordAhead() const { return m_inDelay * m_resolution; } // ms
    void setRecordAhead(int32_t ms);
    int32_t playAhead() const { return m_outDelay * m_resolution; } // ms
    void setPlayAhead(int32_t ms);
    // Averages since the last call, in ms; each call resets its sums.
    float averagePlayAhead();
    float averageRecordAhead();
    int32_t inputEntryCount() const;
    TStr inputEntry(int32_t i) const;
    int32_t selectedInput() const { return m_inDevice; }
    bool selectInput(int32_t i);
    int32_t outputEntryCount() const;
    TStr outputEntry(int32_t i) const;
    int32_t selectedOutput() const { return m_outDevice; }
    bool selectOutput(int32_t i);

    // Card frames of the small and large block, and the play-ahead target in blocks.
    int32_t smallBlock() const { return m_smallFrames; }
    int32_t largeBlock() const { return m_largeFrames; }
    int32_t playAheadBlocks() const { return m_outDelay; }
    // The most blocks play ahead and record ahead may hold: a queue at its target plus
    // its slack fits the ring of output buffers (and the bridge's ring), the record
    // ahead the wave input's ring, at the present block size.
    int32_t maxPlayAheadBlocks() const;
    int32_t maxRecordAheadBlocks() const;
    // Blocks queued so far (silent ones included) and the pending adjustment.
    uint32_t blocksWritten() const { return m_written.load(); }
    // Blocks queued and not played yet, as the tick sees them.
    int32_t blocksAhead() const;
    int32_t adjustment() const { return m_adjust.load(); }
    // Runs one timer tick on the calling thread (tests drive the port this way).
    void tick();

    // ILiveStats
    uint32_t xruns() const override;
    float takeWorstBlockShare() override;
    int32_t blockFrames() const override { return m_largeFrames; }
    int32_t deviceRate() const override { return m_rate; }
    unsigned long audioThread() const override { return m_timer.threadId(); }
    bool deviceLost() const override;

  protected:
    void openHook() override;
    void closeHook() override;
    void pauseHook() override;
    void resumeHook() override;
    void factorHook() override {}
    void silenceHook() override;
    const char* kindText() const override { return "MultiMedia"; }

  private:
    static void onTick(void* self);
    bool selectDevice(int32_t& selected, int32_t i, int32_t count);
    void computeBlockSizes();
    // Play ahead and record ahead within their limits for the present block size.
    void clampDelays();
    // After the devices opened: the engine runs at the rate of what opened.
    void adoptDeviceRate();
    // Opens input and output in the stored order with the fallback; false and a
    // message text when the selection cannot be opened.
    bool openDevices(std::string& failure);
    bool openInput();
    bool openOutput();
    void closeDevices();
    // Opens with the fallback to the previous selection, then to "None".
    void openWithFallback();
    void startStreaming();
    void stopStreaming();
    int16_t* nextOutputBuffer(bool small);
    // Computes one block; `aheadBlocks` queued at the device bound the wait for the
    // engine lock (the block is silent only when the queue would run dry meanwhile).
    void computeInto(int16_t* out, int32_t frames, int32_t aheadBlocks);
    // One pass of a tick; false: nothing more this tick. Only the first pass may
    // start a refill of a queue far behind its target.
    bool tickOnce(bool mayRefill);
    bool bridgeOutput() const;

    TMultiMediaDevices m_devices;

    // Settings.
    int32_t m_resolution = 5;
    int32_t m_inDelay = 80;  // blocks
    int32_t m_outDelay = 80; // blocks
    int32_t m_inDevice = 0;
    int32_t m_outDevice = 0;
    int32_t m_prevIn = 0;
    int32_t m_prevOut = 0;
    std::string m_inputFirst;
    bool m_forceInput = false;

    int32_t m_rate = 44100;
    int32_t m_smallFrames = 216;
    int32_t m_largeFrames = 224;

    // Buffers: kBuffersPerClass small then as many large, kMaxBlockFrames each.
    int16_t* m_buffers = nullptr;
    int32_t m_nextSmall = 0;
    int32_t m_nextLarge = 0;
    int16_t* m_current = nullptr; // the block being filled (silence hook)
    int32_t m_currentFrames = 0;
    int16_t* m_inBlock = nullptr; // input frames of the current block
    int32_t m_inSilence = 0;      // frames still read as silence (record ahead)

    std::unique_ptr<IWaveOut> m_waveOut;
    std::unique_ptr<IWaveIn> m_waveIn;
    std::unique_ptr<TJackBridge> m_bridge;
    bool m_inputOpen = false;
    bool m_outputOpen = false;

    std::atomic<uint32_t> m_written{0};
    std::atomic<int32_t> m_adjust{0};
    // Statistics: sums of blocks ahead and their counts.
    std::atomic<uint64_t> m_aheadSum{0};
    std::atomic<uint32_t> m_aheadCount{0};
    std::atomic<uint64_t> m_recordSum{0};
    std::atomic<uint32_t> m_recordCount{0};
    std::atomic<uint32_t> m_worstShareMicro{0}; // longest block / its duration x 1e6

    TTickTimer m_timer;
};
