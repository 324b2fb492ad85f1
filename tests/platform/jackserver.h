// A private JACK server for one test: the dummy backend (no sound card, no real-time
// rights needed), a name of its own, made the default for this process and the
// programs it starts (JACK_DEFAULT_SERVER), stopped by its process id. It also ends
// when the test process dies, even by a crash (TChildProcess).
#pragma once

#include <cstdlib>
#include <string>

#include "childprocess.h"

class TJackServer {
  public:
    explicit TJackServer(int32_t period = 256, int32_t rate = 44100) {
        setenv("JACK_NO_START_SERVER", "1", 1);
        // Servers starting at the same moment as others (tests run in parallel) now
        // and then fail to come up; a second try, under a new name, does.
        for (int attempt = 0; attempt < 3 && !m_ready; ++attempt) {
            m_server.stop();
            static int counter = 0;
            m_name = "qvtest-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
            setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
            m_server.start({"jackd", "--no-realtime", "-n", m_name, "-d", "dummy", "-r",
                            std::to_string(rate), "-p", std::to_string(period)},
                           "/dev/null");
            m_ready = m_server.running() &&
                      runProgram({"jack_wait", "-w", "-t", "10"}, 15.0, "/dev/null") == 0;
        }
    }
    ~TJackServer() { m_server.stop(); }

    bool ready() const { return m_ready; }
    // Ends the server before the test does (its clients see it go).
    void stop() { m_server.stop(); }
    const std::string& name() const { return m_name; }

  private:
    std::string m_name;
    TChildProcess m_server;
    bool m_ready = false;
};
