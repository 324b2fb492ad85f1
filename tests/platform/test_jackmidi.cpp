// JACK MIDI into quarvel-play's 8-output port, frame by frame: a client of the
// test's own writes notes and controllers at chosen frames of chosen cycles, a
// second one records what quarvel puts out in the same cycles, and every change of
// the sound must fall on the frame of the message that caused it. The graph runs
// sender -> quarvel -> recorder within one cycle, and the engine runs inside the
// process callback after the MIDI input stage, so the design gives no delay at all.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/render.h"
#include "base/tempfolder.h"
#include "base/tstr.h"
#include "childprocess.h"
#include "jackprobe.h"
#include "jackserver.h"
#include "jacktestclient.h"
#include "mod/ensemble.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "mod/typenumbers.h"
#include "pc/jack/jacklib.h"
#include "playrig.h"
#include "waituntil.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kPeriod = 512;
constexpr int32_t kVoiceCombiner = 69;
constexpr int32_t kAudioOut = 114;
constexpr int32_t kOutLeft = 2, kOutRight = 3; // inputs of the stereo Audio Out
constexpr int32_t kModulation = 1;             // the controller the ensemble follows

// The note's gate straight to the left channel and controller 1 straight to the
// right one: each message changes its channel on its own sample, with nothing in
// between (no envelope, no oscillator phase) to blur where.
void saveStepEnsemble(const std::string& path) {
    TOfflineRenderer r;
    KEnsemble& ens = r.ensemble();
    ens.sampleRate = 44100;
    ens.top()->ownInstr()->setVoices(1);
    {
        KChangeBracket bracket(&ens);
        KSModul& top = *ens.top();
        KSModul* gate = top.createChild(kGroupSource, kSourceGate);
        gate->setRange(0, 127, 0.0f, 1.0f, 0.0);
        KSModul* voices = top.createChild(kGroupBasic, kVoiceCombiner);
        ASSERT_TRUE(voices->in(0)->connect(*gate->out(0)));
        KSModul* controller = top.createChild(kGroupSource, kSourceController);
        controller->setRange(0, 127, 0.0f, 1.0f, 0.0);
        controller->paramC = kModulation;
        KSModul* out = top.createChild(kGroupBasic, kAudioOut);
        ASSERT_TRUE(out->in(kOutLeft)->connect(*voices->out(0)));
        ASSERT_TRUE(out->in(kOutRight)->connect(*controller->out(0)));
    }
    saveEnsemble(ens, TStr(path.c_str()));
}

// A message of a round: in its cycle of the round, at a frame of that cycle.
struct TTimedMessage {
    int32_t cycle;
    uint32_t frame;
    uint8_t bytes[3];
};

// The round the sender plays over and over. Its first cycle brings both channels
// back to silence whatever an earlier round left (a round the machine's load
// disturbed); the changes of the later cycles are the ones checked. The frames fall
// on a cycle's first and last frames, in the middle, and two into one cycle.
constexpr int32_t kRoundCycles = 12;
const TTimedMessage kRound[] = {
    {0, 0, {0x80, 60, 0}},
    {0, 0, {0x80, 62, 0}},
    {0, 0, {0xB0, kModulation, 0}},
    {2, 37, {0x90, 60, 100}},                  // left up
    {3, 0, {0xB0, kModulation, 100}},          // right up
    {5, kPeriod - 1, {0x80, 60, 64}},          // left down
    {7, 128, {0x90, 62, 64}},                  // left up, to another level
    {7, 200, {0xB0, kModulation, 20}},         // right down a little, in the same cycle
    {9, 1, {0x90, 62, 0}},                     // left down: a note on at velocity 0
    {10, kPeriod / 2, {0xB0, kModulation, 0}}, // right down
};
constexpr int32_t kRoundMessages = sizeof kRound / sizeof kRound[0];
// Which messages of a round change which channel (left: the gate, right: controller 1).
constexpr int32_t kLeftChanges[] = {3, 5, 6, 8};
constexpr int32_t kRightChanges[] = {4, 7, 9};

// Until its rounds start, sends a note-on in every cycle, so that the test can hear
// when the program's MIDI input takes part in the cycle. Then plays the round
// `rounds` times, one cycle of its own after the other, and notes the absolute frame
// (the server's frame time) each message went out on.
class TMidiSender final : public TTestClient {
  public:
    static constexpr int32_t kRounds = 24;
    static constexpr jack_nframes_t kNotSent = ~0u;

    TMidiSender() : TTestClient("qvsender") {
        if (open()) m_port = addPort("midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        std::fill(&m_sentAt[0][0], &m_sentAt[0][0] + kRounds * kRoundMessages, kNotSent);
    }
    ~TMidiSender() override { close(); }
    void startRounds() { m_rounds.store(true); }
    bool done() const { return m_done.load(); }
    // The frame after the last round (valid once done()).
    jack_nframes_t end() const { return m_sentAt[kRounds - 1][0] + kRoundCycles * kPeriod; }
    // Valid once done().
    jack_nframes_t sentAt(int32_t round, int32_t message) const { return m_sentAt[round][message]; }

  private:
    void process(uint32_t frames, jack_nframes_t cycleStart) override {
        void* buffer = m_lib.port_get_buffer(m_port, frames);
        m_lib.midi_clear_buffer(buffer);
        if (m_done.load(std::memory_order_relaxed)) return;
        if (!m_rounds.load()) {
            static constexpr uint8_t kProbe[3] = {0x90, 60, 100};
            m_lib.midi_event_write(buffer, 0, kProbe, 3);
            return;
        }
        const int32_t round = m_cycle / kRoundCycles;
        for (int32_t i = 0; i < kRoundMessages; ++i) {
            const TTimedMessage& m = kRound[i];
            if (m.cycle == m_cycle % kRoundCycles &&
                m_lib.midi_event_write(buffer, m.frame, m.bytes, 3) == 0)
                m_sentAt[round][i] = cycleStart + m.frame;
        }
        if (++m_cycle == kRounds * kRoundCycles) m_done.store(true);
    }

    jack_port_t* m_port = nullptr;
    int32_t m_cycle = 0;
    jack_nframes_t m_sentAt[kRounds][kRoundMessages];
    std::atomic<bool> m_rounds{false};
    std::atomic<bool> m_done{false};
};

// Records two audio inputs, cycle by cycle with each cycle's frame time, into
// storage taken up front.
class TRecorder final : public TTestClient {
  public:
    static constexpr int32_t kMaxCycles = 3 * TMidiSender::kRounds * kRoundCycles;

    TRecorder() : TTestClient("qvrecorder") {
        if (!open()) return;
        m_ports[0] = addPort("in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
        m_ports[1] = addPort("in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
        m_starts.resize(kMaxCycles);
        for (auto& c : m_samples)
            c.resize(static_cast<size_t>(kMaxCycles) * kPeriod);
    }
    ~TRecorder() override { close(); }

    // Whether a recorded frame of the channel is not silent (any thread).
    bool heard(int32_t channel) const {
        const auto begin = m_samples[channel].begin();
        return std::any_of(begin, begin + static_cast<size_t>(m_count.load()) * kPeriod,
                           [](float x) { return x != 0.0f; });
    }
    // Whether every frame before the absolute frame `end` has gone by (any thread).
    bool reached(jack_nframes_t end) const {
        const int32_t n = m_count.load();
        return n > 0 && static_cast<int32_t>(end - m_starts[n - 1]) <= kPeriod;
    }

    // The recorded frames of a channel from absolute frame `from` on, `count` of
    // them; empty when a cycle among them was not recorded (read after close()).
    std::vector<float> frames(int32_t channel, jack_nframes_t from, int32_t count) const {
        std::vector<float> out;
        for (int32_t c = 0; c < m_count.load(); ++c) {
            // Where the next frame wanted lies in this cycle, if it does.
            const jack_nframes_t offset =
                from + static_cast<jack_nframes_t>(out.size()) - m_starts[c];
            if (offset >= static_cast<jack_nframes_t>(kPeriod)) continue;
            const float* cycle = &m_samples[channel][static_cast<size_t>(c) * kPeriod];
            const int32_t take = std::min<int32_t>(kPeriod - static_cast<int32_t>(offset),
                                                   count - static_cast<int32_t>(out.size()));
            out.insert(out.end(), cycle + offset, cycle + offset + take);
            if (static_cast<int32_t>(out.size()) == count) return out;
        }
        return {};
    }

  private:
    void process(uint32_t frames, jack_nframes_t cycleStart) override {
        const int32_t n = m_count.load(std::memory_order_relaxed);
        if (n >= kMaxCycles || frames != kPeriod) return;
        for (int32_t c = 0; c < 2; ++c) {
            const auto* in = static_cast<const float*>(m_lib.port_get_buffer(m_ports[c], frames));
            std::copy(in, in + frames, m_samples[c].begin() + static_cast<size_t>(n) * kPeriod);
        }
        m_starts[n] = cycleStart;
        m_count.store(n + 1);
    }

    jack_port_t* m_ports[2] = {};
    std::vector<jack_nframes_t> m_starts;
    std::vector<float> m_samples[2];
    std::atomic<int32_t> m_count{0};
};

// A round is checked when the sender ran all its cycles one after the other and the
// recorder has every frame of it: then each channel changes exactly on the frames
// of the messages that change it, counted from the end of the round's first cycle.
struct TRoundCheck {
    bool complete = false;
    std::vector<int64_t> expected[2], found[2]; // frames from the round's start
};

TRoundCheck checkRound(const TMidiSender& sender, const TRecorder& recorder, int32_t round) {
    TRoundCheck check;
    const jack_nframes_t start = sender.sentAt(round, 0);
    for (int32_t i = 0; i < kRoundMessages; ++i)
        if (sender.sentAt(round, i) != start + kRound[i].cycle * kPeriod + kRound[i].frame)
            return check; // the sender missed a cycle of the server
    constexpr int32_t kLength = kRoundCycles * kPeriod;
    for (int32_t channel = 0; channel < 2; ++channel) {
        const std::vector<float> v = recorder.frames(channel, start, kLength);
        if (v.empty()) return check;
        for (int32_t f = kPeriod; f < kLength; ++f)
            if (v[f] != v[f - 1]) check.found[channel].push_back(f);
    }
    for (int32_t i : kLeftChanges)
        check.expected[0].push_back(kRound[i].cycle * kPeriod + kRound[i].frame);
    for (int32_t i : kRightChanges)
        check.expected[1].push_back(kRound[i].cycle * kPeriod + kRound[i].frame);
    check.complete = true;
    return check;
}

std::string framesText(const std::vector<int64_t>& frames) {
    std::string s;
    for (int64_t f : frames)
        s += " " + std::to_string(f / kPeriod) + ":" + std::to_string(f % kPeriod);
    return s.empty() ? " none" : s;
}

} // namespace

TEST(JackMidiPlay, NotesAndControllersSoundOnTheFramesTheyWereSentAt) {
    TTempFolder folder;
    setenv("QUARVEL_CONFIG_DIR", folder.path().c_str(), 1);
    TJackServer server(kPeriod);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    const std::string ensemble = folder.file("steps.ens");
    saveStepEnsemble(ensemble);
    ASSERT_FALSE(HasFatalFailure());

    TMidiSender sender;
    TRecorder recorder;
    ASSERT_TRUE(sender.open() && recorder.open()) << "the test's clients cannot join";
    ASSERT_TRUE(sender.activate() && recorder.activate());

    TChildProcess play;
    const std::string playLog = folder.file("play.log");
    ASSERT_TRUE(play.start({playProgram(), ensemble, "--port", "JACK", "--midi-in",
                            "JACK: qvsender:midi_out", "--seconds", "30"},
                           playLog));
    TJackProbe probe;
    ASSERT_TRUE(probe.waitForPort("quarvel:out_2", 10.0) &&
                probe.waitForPort("quarvel:midi_in", 10.0))
        << TTempFolder::contents(playLog);
    ASSERT_TRUE(recorder.connect("quarvel:out_1", "qvrecorder:in_1") &&
                recorder.connect("quarvel:out_2", "qvrecorder:in_2"));
    // The MIDI input joins the process cycle a little after its port is connected:
    // the rounds start once a note sent in every cycle is heard.
    recorder.arm();
    sender.arm();
    ASSERT_TRUE(waitUntil([&] { return recorder.heard(0); }, 10s))
        << "no note reached the program\n"
        << TTempFolder::contents(playLog);
    sender.startRounds();
    waitUntil([&] { return sender.done(); }, 20s, 10ms);
    if (sender.done()) waitUntil([&] { return recorder.reached(sender.end()); }, 5s);
    sender.close();
    recorder.close();
    play.signal(SIGTERM);
    EXPECT_EQ(play.wait(10.0), 0) << TTempFolder::contents(playLog);
    ASSERT_TRUE(sender.done()) << "the sender's cycles did not run";

    // A loaded machine makes the server skip a cycle now and then; a round it
    // touched is left out, and every other one must be exact.
    int32_t checked = 0;
    for (int32_t round = 0; round < TMidiSender::kRounds; ++round) {
        const TRoundCheck c = checkRound(sender, recorder, round);
        if (!c.complete) continue;
        ++checked;
        for (int32_t channel = 0; channel < 2; ++channel)
            EXPECT_EQ(c.found[channel], c.expected[channel])
                << (channel == 0 ? "gate" : "controller") << " of round " << round
                << " changes at (cycle:frame)" << framesText(c.found[channel]) << ", sent at"
                << framesText(c.expected[channel]);
    }
    EXPECT_GT(checked, 0) << "no round of " << TMidiSender::kRounds << " went through undisturbed";
}
