// A JACK client of the test's own, to see the ports the program under test makes.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "pc/jack/jacklib.h"
#include "waituntil.h"

class TJackProbe {
  public:
    TJackProbe() {
        m_lib = jackLib();
        if (m_lib) m_client = m_lib->client_open("qvprobe", JackNoStartServer, nullptr);
    }
    ~TJackProbe() {
        if (m_client) m_lib->client_close(m_client);
    }
    TJackProbe(const TJackProbe&) = delete;
    TJackProbe& operator=(const TJackProbe&) = delete;

    bool connected() const { return m_client != nullptr; }

    // Waits up to `seconds` for a port of that full name to exist.
    bool waitForPort(const std::string& name, double seconds) const {
        return m_client &&
               waitUntil([&] { return m_lib->port_by_name(m_client, name.c_str()) != nullptr; },
                         std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)),
                         std::chrono::milliseconds(20));
    }

  private:
    const TJackLib* m_lib = nullptr;
    jack_client_t* m_client = nullptr;
};
