// A JACK client of a test's own (a MIDI sender, a recorder), opened through the
// program's run-time loader of libjack, with its process callback.
#pragma once

#include <atomic>
#include <string>

#include "pc/jack/jacklib.h"

// A JACK client of the test's own, with its process callback.
class TTestClient {
  public:
    explicit TTestClient(const char* name) : m_lib(*jackLib()) {
        m_client = m_lib.client_open(name, JackNoStartServer, nullptr);
    }
    virtual ~TTestClient() { close(); }
    TTestClient(const TTestClient&) = delete;
    TTestClient& operator=(const TTestClient&) = delete;

    bool open() const { return m_client != nullptr; }
    jack_port_t* addPort(const char* name, const char* type, unsigned long flags) {
        return m_lib.port_register(m_client, name, type, flags, 0);
    }
    bool activate() {
        m_lib.set_process_callback(m_client, &TTestClient::onProcess, this);
        return m_lib.activate(m_client) == 0;
    }
    bool connect(const std::string& from, const std::string& to) {
        return m_lib.connect(m_client, from.c_str(), to.c_str()) == 0;
    }
    // Ends the callbacks: none runs after it returns. Call it before the derived
    // client's members go away.
    void close() {
        if (!m_client) return;
        m_lib.deactivate(m_client);
        m_lib.client_close(m_client);
        m_client = nullptr;
    }
    // The process callback does its work from the next cycle on.
    void arm() { m_armed.store(true); }

  protected:
    virtual void process(uint32_t frames, jack_nframes_t cycleStart) = 0;
    const TJackLib& m_lib;
    jack_client_t* m_client = nullptr;

  private:
    static int onProcess(jack_nframes_t frames, void* self) {
        auto& c = *static_cast<TTestClient*>(self);
        if (c.m_armed.load()) c.process(frames, c.m_lib.last_frame_time(c.m_client));
        return 0;
    }
    std::atomic<bool> m_armed{false};
};
