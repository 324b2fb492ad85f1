// The program's one JACK client, "quarvel", shared by the 8-output port, the JACK
// device of the sound-card port and the JACK MIDI devices, so that MIDI read in a
// process cycle reaches the engine in the same cycle with its frame offset.
//
// Threads: acquire/release, attach/detach and the port calls run on the
// user-interface thread. The process callback runs on JACK's process thread and calls
// the attached processors in stage order (input, audio, output). detach() returns only
// when no process call is using the processor any more.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/types.h>

struct TJackLib;

// One stage of a process cycle, running on JACK's process thread: must not allocate,
// wait or print.
class IJackProcess {
  public:
    virtual void process(uint32_t frames) = 0;

  protected:
    ~IJackProcess() = default;
};

enum TJackStage : int32_t {
    kJackStageInput = 0,  // MIDI input: hands messages to the engine with their frames
    kJackStageAudio = 1,  // the engine (the 8-output port)
    kJackStageBridge = 2, // the sound-card port's ring (the engine runs elsewhere)
    kJackStageOutput = 3, // MIDI output: sends what the engine produced
    kJackStageCount = 4,
};

class TJackSession {
  public:
    // The session, opening the client on the first acquire; null when libjack or a
    // server is missing. Every acquire is matched by a release; the last one closes
    // the client.
    static TJackSession* acquire();
    static void release(TJackSession* session);
    // Whether a server answers (opens and closes a probe client when no session is
    // open). Never starts a server.
    static bool serverAnswers();
    // The server's name as JACK_DEFAULT_SERVER gives it, else "default".
    static std::string serverName();

    const TJackLib& lib() const { return *m_lib; }
    jack_client_t* client() const { return m_client; }
    uint32_t sampleRate() const;
    uint32_t bufferSize() const;

    // Adds a processor to a stage (one per stage) and activates the client.
    bool attach(TJackStage stage, IJackProcess* processor);
    void detach(IJackProcess* processor);
    // Whether an engine runs inside the process cycle (any thread).
    bool audioStageAttached() const { return m_stages[kJackStageAudio].load() != nullptr; }

    // Ports of this client; null when JACK refused.
    jack_port_t* registerPort(const char* shortName, const char* type, unsigned long flags);
    void unregisterPort(jack_port_t* port);
    // Full names of the server's ports of a type whose flags include `flags`.
    std::vector<std::string> ports(const char* type, unsigned long flags) const;
    // Connects our port to the n-th physical port of the other direction, if there is one.
    void connectPhysical(jack_port_t* port, bool output, int32_t index);
    // Connects two ports by full name, activating the client first (the server
    // connects only ports of active clients); false when JACK refused.
    bool connect(const std::string& from, const std::string& to);

    // Statistics for meters and benchmarks: xruns reported by the server, and the
    // longest process cycle (all stages) since the last take, in nanoseconds.
    uint32_t xruns() const { return m_xruns.load(); }
    uint64_t takeWorstCycleNs() { return m_worstNs.exchange(0); }
    // The thread that ran the last process cycle (0 before the first).
    unsigned long processThread() const { return m_thread.load(); }
    // Process cycles run since the client opened.
    uint64_t cycles() const { return m_cycles.load(std::memory_order_relaxed); }
    // True once the server has shut the client down.
    bool shutDown() const { return m_shutDown.load(); }

  private:
    bool activate();
    TJackSession(const TJackLib* lib, jack_client_t* client);
    ~TJackSession();
    static int onProcess(jack_nframes_t frames, void* self);
    static int onXrun(void* self);
    static void onShutdown(void* self);

    const TJackLib* m_lib;
    jack_client_t* m_client;
    int32_t m_users = 0;
    bool m_active = false;
    std::atomic<IJackProcess*> m_stages[kJackStageCount] = {};
    std::atomic<bool> m_inCycle{false};
    std::atomic<uint32_t> m_xruns{0};
    std::atomic<uint64_t> m_worstNs{0};
    std::atomic<unsigned long> m_thread{0};
    std::atomic<uint64_t> m_cycles{0};
    std::atomic<bool> m_shutDown{false};
};
