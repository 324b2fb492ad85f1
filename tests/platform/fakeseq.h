// A sequencer of our own for the ALSA MIDI backend's tests (these machines have no
// /dev/snd/seq): other clients' ports as a test sets them, our ports and
// subscriptions as the backend makes them, events a test feeds to our ports and the
// events the backend writes.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pc/midi/alsaseq.h"

class TFakeSeq final : public IAlsaSeq {
  public:
    struct TOwnPort {
        std::string name;
        bool input;
    };
    struct TSubscription {
        int32_t ourPort;
        int32_t client;
        int32_t port;
        bool fromThem; // their port -> our input
        bool operator==(const TSubscription&) const = default;
    };

    bool open(const char* clientName, std::string& error) override {
        if (!openError.empty()) {
            error = openError;
            return false;
        }
        client = clientName;
        return true;
    }
    std::vector<TSeqPort> ports() override { return others; }
    int32_t createPort(const char* name, bool input) override {
        if (refuseNewPorts) return -1;
        std::lock_guard<std::mutex> hold(m_mutex);
        own[m_nextPort] = {name, input};
        return m_nextPort++;
    }
    void deletePort(int32_t port) override {
        std::lock_guard<std::mutex> hold(m_mutex);
        own.erase(port);
    }
    bool connectFrom(int32_t ourPort, int32_t c, int32_t p) override {
        return subscribe({ourPort, c, p, true});
    }
    bool connectTo(int32_t ourPort, int32_t c, int32_t p) override {
        return subscribe({ourPort, c, p, false});
    }
    int32_t readEvent(TSeqEvent& event, int32_t timeoutMs) override {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_idle = true; // whatever was read before has been handed on
        m_taken.notify_all();
        if (!m_arrived.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                [this] { return !m_incoming.empty(); }))
            return 0;
        event = m_incoming.front();
        m_incoming.pop_front();
        ++m_read;
        m_idle = false;
        return 1;
    }
    bool writeEvent(const TSeqEvent& event) override {
        std::lock_guard<std::mutex> hold(m_mutex);
        written.push_back(event);
        return true;
    }

    // Test side: an event arrives at our port; waitRead returns when the backend has
    // read every event fed so far (and handed it on: it reads the next one only then).
    void feed(const TSeqEvent& event) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_incoming.push_back(event);
        ++m_fed;
        m_arrived.notify_all();
    }
    bool waitRead() {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_taken.wait_for(hold, std::chrono::seconds(5),
                                [this] { return m_read == m_fed && m_idle; });
    }
    // The port of ours named `name`, or -1.
    int32_t ownPort(const std::string& name) const {
        for (const auto& [port, p] : own)
            if (p.name == name) return port;
        return -1;
    }

    std::string openError;
    std::string client;
    std::vector<TSeqPort> others;
    std::set<std::pair<int32_t, int32_t>> refused; // their ports that refuse subscriptions
    bool refuseNewPorts = false;
    std::map<int32_t, TOwnPort> own;
    std::vector<TSubscription> subscriptions;
    std::vector<TSeqEvent> written;

  private:
    bool subscribe(const TSubscription& s) {
        if (refused.count({s.client, s.port})) return false;
        subscriptions.push_back(s);
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::condition_variable m_taken;
    std::deque<TSeqEvent> m_incoming;
    int32_t m_fed = 0;
    int32_t m_read = 0;
    bool m_idle = false;
    int32_t m_nextPort = 0;
};
