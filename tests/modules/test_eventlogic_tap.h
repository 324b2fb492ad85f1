// Event taps for the event and MIDI module tests: a fake target appended to an event
// output of a compiled module, recording every call it receives (which tap, which
// voice, which value) in one log shared by all taps, so the order of sends across
// outputs shows. Attach taps after the last structure change: rebuilding an output's
// targets drops them.
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/modrun.h"
#include "mod/smodul.h"

struct TTapEvent {
    int32_t tap;
    int32_t voice;
    float value;
    bool operator==(const TTapEvent& o) const {
        return tap == o.tap && voice == o.voice &&
               (value == o.value || (value != value && o.value != o.value));
    }
};

inline std::ostream& operator<<(std::ostream& os, const TTapEvent& e) {
    return os << "{tap " << e.tap << ", voice " << e.voice << ", " << e.value << "}";
}

class TEventLog {
  public:
    // A fake target with `voices` voices: a mono source calls it once per voice.
    // Returns its id for the log.
    int32_t attach(KSModul* module, int32_t output, int32_t voices = 1) {
        KModRun* src = module->run;
        EXPECT_NE(src, nullptr);
        if (!src || output >= src->eventOutputCount) {
            ADD_FAILURE() << "no event output " << output;
            return -1;
        }
        Tap& t = m_taps.emplace_back();
        t.run.voiceCount = voices;
        t.run.voiceStride = voices;
        t.id = static_cast<int32_t>(m_taps.size()) - 1;
        int32_t& n = src->eventTargetCount[output];
        EXPECT_LT(n, kMaxEventTargets);
        src->eventTargetRoutines[output][n] = record;
        src->eventTargets[output][n] = &t.run;
        ++n;
        return t.id;
    }
    const std::vector<TTapEvent>& events() const { return m_events; }
    // Values received by one tap, in order.
    std::vector<float> values(int32_t tap) const {
        std::vector<float> v;
        for (const TTapEvent& e : m_events)
            if (e.tap == tap) v.push_back(e.value);
        return v;
    }
    void clear() { m_events.clear(); }

    TEventLog() { current() = this; }
    ~TEventLog() { current() = nullptr; }
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

  private:
    struct Tap {
        KModRun run{};
        int32_t id = 0;
    };
    static TEventLog*& current() {
        static TEventLog* log = nullptr;
        return log;
    }
    static void record(KModRun* target, int32_t voice, float value) {
        TEventLog* log = current();
        if (!log) return;
        for (const Tap& t : log->m_taps)
            if (&t.run == target) log->m_events.push_back({t.id, voice, value});
    }

    std::deque<Tap> m_taps; // stable addresses
    std::vector<TTapEvent> m_events;
};
