// The sound-card port's bridge operations over JACK: a device is a JACK server; the
// bridge owns two output ports of the program's JACK client, connected to the
// physical playback ports, and a ring of 16-bit stereo frames that the port's tick
// fills through lock/unlock and that the process callback drains. Frames ahead =
// the ring's fill.
//
// Threads: open/close/start/stop on the user-interface thread; lock/unlock and
// framesAhead on the tick thread; the drain on JACK's process thread (it allocates
// nothing; frames it lacks play as silence and count as an xrun).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "pc/jack/jacksession.h"

// What lock returns: up to two regions of the ring; the second is null when the
// space does not wrap.
struct TBridgeRegions {
    int16_t* first;
    int32_t firstFrames;
    int16_t* second;
    int32_t secondFrames;
};

class TJackBridge final : private IJackProcess {
  public:
    static constexpr int32_t kRingFrames = 1 << 17; // a power of two; 1.3 s at 96 kHz

    TJackBridge();
    ~TJackBridge();
    TJackBridge(const TJackBridge&) = delete;
    TJackBridge& operator=(const TJackBridge&) = delete;

    // The nine operations.
    static int32_t deviceCount(); // 1 when a server answers, else 0
    static std::string deviceName(int32_t index);
    bool open(int32_t index);
    void close();
    bool start();
    void stop();
    // Space for `frames` frames at the write position (less when the ring is full).
    TBridgeRegions lock(int32_t frames);
    // Commits the last locked regions.
    void unlock();
    int32_t framesAhead() const;

    bool isOpen() const { return m_session != nullptr; }
    TJackSession* session() const { return m_session; }
    uint32_t underruns() const { return m_underruns.load(); }

  private:
    void process(uint32_t frames) override;

    TJackSession* m_session = nullptr;
    jack_port_t* m_ports[2] = {};
    int16_t* m_ring; // kRingFrames x 2
    std::atomic<uint32_t> m_read{0};
    std::atomic<uint32_t> m_write{0};
    uint32_t m_locked = 0;
    std::atomic<uint32_t> m_underruns{0};
};
