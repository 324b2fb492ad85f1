// TAudioWerk: the 8-output port (kind 2, stored as "AudioWerk") over JACK: 2 inputs,
// 8 outputs, and the engine computes each block inside the JACK process callback,
// so the latency is one server period.
//
// Threads: the interface and the hooks run on the user-interface thread; process()
// runs on JACK's process thread; the watchdog thread runs at normal priority. The
// process callback counts the watchdog down and asks the watchdog thread for a
// refill; when that thread gets no time (the machine is overloaded) the count runs
// out and the port renders silence until it gets time again.
//
// The device rate is the server's. Buffers are taken when the port opens; process()
// allocates nothing and waits for the engine lock a quarter period at most.
#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore.h>
#include <thread>

#include "audio/audioio.h"
#include "pc/audio/livestats.h"
#include "pc/jack/jacksession.h"

class TAudioWerk : public TAudioInOut, public ILiveStats, private IJackProcess {
  public:
    static constexpr int32_t kOutputs = 8;
    static constexpr int32_t kInputs = 2;
    static constexpr int32_t kMaxBufferLength = 4410;
    // Frames computed per engine call; a longer period is computed in pieces.
    static constexpr int32_t kChunkFrames = 1024;

    explicit TAudioWerk(KEnsemble* ensemble);
    ~TAudioWerk() override;

    // Whether a JACK server answers (asked once per process).
    static bool supported();
    // Registers kind 2 with the port factory.
    static void registerKind();

    int kind() const override { return kAudioPortWerk; }
    int outputChannelCount() const override { return kOutputs; }
    int inputChannelCount() const override { return kInputs; }
    void clearBuffers() override {}
    bool hasProperties() const override { return true; }

    // Dialog values ("AWBufSize", "AWInAnalog", "AWMode"). The buffer length is the
    // server's period while the port is open; setting it asks the server for it.
    int32_t bufferLength() const;
    void setBufferLength(int32_t frames);
    bool inputAnalog() const { return m_inputAnalog; }
    void setInputAnalog(bool analog) { m_inputAnalog = analog; }
    int32_t driverMode() const { return m_driverMode; }
    void setDriverMode(int32_t mode) { m_driverMode = mode; }
    bool isOpen() const { return m_session != nullptr; }

    // ILiveStats
    uint32_t xruns() const override;
    float takeWorstBlockShare() override;
    int32_t blockFrames() const override;
    int32_t deviceRate() const override { return m_rate; }
    unsigned long audioThread() const override;
    bool deviceLost() const override { return m_session && m_session->shutDown(); }

    // The watchdog count as the callback sees it (starts at 30, refilled to 100).
    int32_t watchdogCount() const { return m_watchdog.load(); }

  protected:
    void openHook() override;
    void closeHook() override;
    void pauseHook() override;
    void resumeHook() override;
    void factorHook() override {}
    void silenceHook() override;
    const char* kindText() const override { return "AudioWerk"; }

  private:
    void process(uint32_t frames) override;
    void computeChunk(int32_t offset, int32_t frames, float* const* in, float* const* out);
    void watchdogStep();
    void watchdogLoop();
    void waitForBlockEnd();

    TJackSession* m_session = nullptr;
    jack_port_t* m_inPorts[kInputs] = {};
    jack_port_t* m_outPorts[kOutputs] = {};
    int16_t* m_inBuffer = nullptr;  // kChunkFrames x 2
    int16_t* m_outBuffer = nullptr; // kChunkFrames x 8
    int32_t m_rate = 44100;
    int32_t m_bufferLength = 256;
    bool m_inputAnalog = true;
    int32_t m_driverMode = 1;
    std::atomic<bool> m_paused{false};

    std::atomic<int32_t> m_watchdog{30};
    std::atomic<bool> m_watchdogQuit{false};
    sem_t m_watchdogRequest;
    std::thread m_watchdogThread;
};
