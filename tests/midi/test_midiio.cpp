// The device-independent MIDI port: channel registration, dispatch into instruments,
// MIDI learn, clock under external sync, the activity flags and the formatting and
// routing of sent messages.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../engine/fakebindings.h"
#include "base/tstr.h"
#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/enginelock.h"
#include "engine/handover.h"
#include "engine/modrun.h"
#include "midi/mididevice.h"
#include "midi/midiio.h"
#include "mod/mod.h"

namespace {

std::vector<std::string> gLog;
std::map<const KModRun*, std::string> gNames;

void logOn(KModRun* r, int32_t a, int32_t b, int32_t v, int32_t) {
    gLog.push_back(gNames[r] + " on " + std::to_string(a) + " " + std::to_string(b));
}
void logOff(KModRun* r, int32_t a, int32_t b, int32_t v, int32_t) {
    gLog.push_back(gNames[r] + " off " + std::to_string(a) + " " + std::to_string(b));
}
void logCtl(KModRun* r, int32_t a, int32_t b, int32_t, int32_t) {
    gLog.push_back(gNames[r] + " ctl " + std::to_string(a) + " " + std::to_string(b));
}

uint32_t msg(int32_t status, int32_t d1, int32_t d2 = 0) {
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(d1) << 8 |
           static_cast<uint32_t>(d2) << 16;
}

// An instrument of its own (no structure) with probes that log by name.
struct Probe {
    explicit Probe(const std::string& name) : instr(nullptr, nullptr, false) {
        gNames[&run] = name;
        instr.addDispatch(kDispatchNoteOn, &run, reinterpret_cast<KDispatchFn>(&logOn), false);
        instr.addDispatch(kDispatchNoteOff, &run, reinterpret_cast<KDispatchFn>(&logOff), false);
        instr.addDispatch(kDispatchController, &run, reinterpret_cast<KDispatchFn>(&logCtl), false);
    }
    KInstr instr;
    KModRun run{};
};

class FakeClock : public IMidiClock {
  public:
    bool externalSync() const override { return sync; }
    void clockTick() override { calls.push_back("tick"); }
    void clockStart() override { calls.push_back("start"); }
    void clockStop() override { calls.push_back("stop"); }
    bool sync = false;
    std::vector<std::string> calls;
};

class Port : public ::testing::Test {
  protected:
    void SetUp() override { gLog.clear(); }
    // Applied at once: no audio runs.
    void receive(uint32_t m) { port.receive(inbox->uiLane(), m); }

    std::unique_ptr<TEventInbox> inbox = std::make_unique<TEventInbox>();
    FakeClock clock;
    TMidiInOut port{nullptr, &clock, inbox.get()};
};

TEST_F(Port, ThirtySecondInstrumentOnAChannelIsIgnored) {
    std::vector<std::unique_ptr<Probe>> probes;
    for (int32_t i = 0; i < 32; ++i) {
        probes.push_back(std::make_unique<Probe>("i" + std::to_string(i)));
        port.registerInstrument(&probes.back()->instr, 5);
    }
    EXPECT_EQ(port.instrumentCount(5), 31);
    receive(msg(0x95, 60, 100));
    ASSERT_EQ(gLog.size(), 31u);
    EXPECT_EQ(gLog.front(), "i0 on 60 100");
    EXPECT_EQ(gLog.back(), "i30 on 60 100") << "registration order";
    // Removing one of the first 31 keeps the order and lets the next one in.
    port.unregisterInstrument(&probes[3]->instr, 5);
    port.registerInstrument(&probes[31]->instr, 5);
    EXPECT_EQ(port.instrument(5, 3), &probes[4]->instr);
    EXPECT_EQ(port.instrument(5, 30), &probes[31]->instr);
    // Out-of-range channels and repeated registrations change nothing.
    port.registerInstrument(&probes[0]->instr, 16);
    port.registerInstrument(&probes[0]->instr, -1);
    port.registerInstrument(&probes[31]->instr, 5);
    EXPECT_EQ(port.instrumentCount(5), 31);
    // Other channels are not reached.
    gLog.clear();
    receive(msg(0x94, 60, 100));
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Port, KeyRangeTransposeAndNoteOffs) {
    Probe p("p");
    port.registerInstrument(&p.instr, 0);
    receive(msg(0x90, 72, 100)); // starts key 72 while the range is open
    p.instr.lowKey = 36;
    p.instr.highKey = 60;
    struct Case {
        uint32_t message;
        int32_t transpose;
        std::vector<std::string> log;
    } cases[] = {
        {msg(0x90, 72, 0), 0, {"p off 72 0"}},    // velocity 0: a note-off, no range test
        {msg(0x90, 72, 100), 0, {}},              // outside the range
        {msg(0x90, 60, 100), 0, {"p on 60 100"}}, // range is inclusive
        {msg(0x80, 60, 33), 0, {"p off 60 -33"}}, // release velocity negated
        {msg(0x90, 36, 1), 91, {"p on 127 1"}},   // 36 + 91 clamped
        {msg(0x80, 36, 0), 91, {"p off 127 0"}},
        {msg(0x90, 35, 100), 12, {}}, // range before transpose
    };
    for (const Case& c : cases) {
        gLog.clear();
        p.instr.transpose = c.transpose;
        receive(c.message);
        EXPECT_EQ(gLog, c.log) << std::hex << c.message;
    }
    p.instr.lowKey = 0;
    p.instr.highKey = 127;
    p.instr.transpose = 12;
    gLog.clear();
    receive(msg(0x90, 120, 5));
    EXPECT_EQ(gLog, (std::vector<std::string>{"p on 127 5"}));
}

TEST_F(Port, MalformedStatusAndDataBytes) {
    Probe p("p");
    port.registerInstrument(&p.instr, 0);
    receive(msg(0x3C, 64, 0)); // a data byte where the status belongs
    EXPECT_TRUE(gLog.empty());
    EXPECT_FALSE(port.midiReceived());
    receive(msg(0x90, 0xBC, 0xE4)); // data bytes are 7 bits
    EXPECT_EQ(gLog, (std::vector<std::string>{"p on 60 100"}));
}

TEST_F(Port, ClockFollowsOnlyUnderExternalSync) {
    for (bool sync : {false, true}) {
        clock.sync = sync;
        clock.calls.clear();
        for (int32_t s : {0xF8, 0xFA, 0xF8, 0xFB, 0xFC, 0xF0, 0xFE, 0xF9})
            receive(msg(s, 0));
        EXPECT_EQ(clock.calls,
                  sync ? (std::vector<std::string>{"tick", "start", "tick", "start", "stop"})
                       : std::vector<std::string>{});
    }
    EXPECT_FALSE(port.midiReceived()) << "system messages are not channel messages";
}

// An engine without audio, for what the port asks of it.
class BareEngine final : public TEngine {
  protected:
    void silenceOutput() override {}
    TAudioRoutine audioInRoutine() const override { return nothing; }
    TAudioRoutine audioOutRoutine() const override { return nothing; }
    void suspendForAudioIn() override {}
    void resumeForAudioIn() override {}
    int32_t outputChannels() const override { return 2; }
    void outputChannelUsed(int32_t, bool) override {}

  private:
    static void nothing() {}
};

// A port drives the clock of the engine its own ensemble runs on, not the process's
// newest engine (a renderer made beside the live port is a second one).
TEST(PortClock, FollowsTheEngineOfItsEnsemble) {
    BareEngine played;
    KEnsemble ens;
    ens.setEngine(&played);
    BareEngine other; // made last: the process's current engine
    ASSERT_EQ(TEngine::current(), &other);
    played.setExternalSync(true);
    auto inbox = std::make_unique<TEventInbox>();
    TMidiInOut port(&ens, nullptr, inbox.get());
    port.receive(inbox->uiLane(), msg(0xFA, 0));
    EXPECT_TRUE(played.clockRunning()) << "the played engine follows external sync";
    port.receive(inbox->uiLane(), msg(0xFC, 0));
    EXPECT_FALSE(played.clockRunning());
    // Without external sync on its own engine the port leaves the clock alone, whatever
    // the other engine says.
    played.setExternalSync(false);
    other.setExternalSync(true);
    port.receive(inbox->uiLane(), msg(0xFA, 0));
    EXPECT_FALSE(played.clockRunning());
    ens.setEngine(nullptr);
}

TEST_F(Port, ActivityFlagsAndPlayNote) {
    Probe a("a"), b("b");
    port.registerInstrument(&a.instr, 0);
    b.instr.setMidiChannel(3);
    port.registerInstrument(&b.instr, 2);
    port.setSelectedInstrument(&b.instr);
    receive(msg(0xB0, 1, 1));
    EXPECT_TRUE(port.midiReceived());
    EXPECT_FALSE(port.midiReceived()) << "reading clears";
    EXPECT_FALSE(port.selectedInstrumentReceivedMidi());
    receive(msg(0xB2, 1, 1));
    EXPECT_TRUE(port.selectedInstrumentReceivedMidi());
    EXPECT_FALSE(port.selectedInstrumentReceivedMidi());
    gLog.clear();
    port.playNote(64, 90); // on the selected instrument's channel (3, index 2)
    EXPECT_EQ(gLog, (std::vector<std::string>{"b on 64 90"}));
    port.setSelectedInstrument(nullptr);
    gLog.clear();
    port.playNote(64, 90);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Port, ProgramChangeRecallsTheSnapshotLater) {
    Probe p("p");
    port.registerInstrument(&p.instr, 0);
    p.instr.programRecallsSnapshot = true;
    EXPECT_FALSE(port.deferredPending());
    receive(msg(0xC0, 9));
    receive(msg(0xC0, 12)); // the latest program wins
    EXPECT_EQ(p.instr.currentSnapshot, 0) << "not on the engine side";
    EXPECT_TRUE(port.deferredPending());
    port.processDeferred();
    EXPECT_EQ(p.instr.currentSnapshot, 12);
    EXPECT_FALSE(port.deferredPending());
    // An unregistered instrument has nothing left pending.
    receive(msg(0xC0, 20));
    port.unregisterInstrument(&p.instr, 0);
    EXPECT_FALSE(port.deferredPending());
    port.processDeferred();
    EXPECT_EQ(p.instr.currentSnapshot, 12);
}

class FakeOut : public IMidiOutput {
  public:
    explicit FakeOut(const char* n) : m_name(n) {}
    const TStr& name() const override { return m_name; }
    bool sendShort(uint32_t m) override {
        sent.push_back(m);
        return false; // a refusal changes nothing
    }
    std::vector<uint32_t> sent;

  private:
    TStr m_name;
};

TEST_F(Port, SendingFormatsAndRoutesShortMessages) {
    FakeOut one("one"), two("two");
    port.installOutput(&one);
    port.installOutput(&two);
    using Send = void (*)(TMidiInOut&, int32_t port);
    struct Case {
        Send send;
        uint32_t expected;
    } cases[] = {
        {[](TMidiInOut& p, int32_t n) { p.sendControlChange(n, 3, 7, 100); }, 0x6407B3},
        {[](TMidiInOut& p, int32_t n) { p.sendProgramChange(n, 15, 5); }, 0x0005CF},
        {[](TMidiInOut& p, int32_t n) { p.sendPitchBend(n, 0, 0x11, 0x40); }, 0x4011E0},
        {[](TMidiInOut& p, int32_t n) { p.sendNoteOn(n, 9, 60, 127); }, 0x7F3C99},
        {[](TMidiInOut& p, int32_t n) { p.sendNoteOff(n, 1, 60, 0); }, 0x003C81},
        {[](TMidiInOut& p, int32_t n) { p.sendPolyPressure(n, 2, 61, 30); }, 0x1E3DA2},
        {[](TMidiInOut& p, int32_t n) { p.sendChannelPressure(n, 4, 90); }, 0x005AD4},
        // Channel and data bytes are masked: channel 17 is 1, 200 is 72, 128 is 0.
        {[](TMidiInOut& p, int32_t n) { p.sendNoteOn(n, 17, 200, 128); }, 0x004891},
    };
    for (const Case& c : cases) {
        one.sent.clear();
        two.sent.clear();
        c.send(port, 0); // every output, in order
        EXPECT_EQ(one.sent, std::vector<uint32_t>{c.expected});
        EXPECT_EQ(two.sent, std::vector<uint32_t>{c.expected});
        c.send(port, 2); // the second only
        EXPECT_EQ(one.sent.size(), 1u);
        EXPECT_EQ(two.sent.size(), 2u);
        c.send(port, 3); // fewer than three installed: nothing
        c.send(port, -1);
        EXPECT_EQ(one.sent.size() + two.sent.size(), 3u);
    }
    port.uninstallOutput(0);
    one.sent.clear();
    two.sent.clear();
    port.sendNoteOn(1, 0, 60, 1);
    EXPECT_TRUE(one.sent.empty());
    EXPECT_EQ(two.sent.size(), 1u);
}

// MIDI learn through the port, on an instrument with a selected fader.
class Learn : public Port {
  protected:
    void SetUp() override {
        Port::SetUp();
        setControlBindings(&bindings);
        ens.setMidiPort(&port);
        node = ens.top()->createChild(9, 0);
        ASSERT_NE(node, nullptr);
        instr = node->ownInstr();
        instr->setMidiChannel(3); // channel index 2, away from the top instrument
        fader = node->createChild(1, 1);
        ASSERT_NE(fader, nullptr);
        bindings.selected[fader] = true;
    }
    void TearDown() override {
        ens.setMidiPort(nullptr);
        setControlBindings(nullptr);
    }
    // A fresh start: a message elsewhere ends any run of controllers.
    void arm() {
        receive(msg(0xB5, 0, 0));
        port.processDeferred();
        bindings.bindings.clear();
        instr->midiLearn.set(true);
    }

    FakeBindings bindings;
    KEnsemble ens;
    KSModul* node = nullptr;
    KInstr* instr = nullptr;
    KSModul* fader = nullptr;
};

TEST_F(Learn, ModeFromTheTwoValues) {
    struct Case {
        int32_t first, second;
        bool incremental;
    } cases[] = {
        {65, 65, true}, {10, 11, false}, {60, 64, false}, {60, 73, false}, {60, 55, false},
        {60, 60, true}, {70, 66, true},  {80, 66, false}, {50, 60, false}, {64, 66, false},
        {64, 60, true}, {58, 70, false}, {63, 68, true},  {70, 62, true},  {72, 56, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        arm();
        receive(msg(0xB2, 7, c.first));
        EXPECT_FALSE(bindings.binding(*fader).remote) << "one message teaches nothing";
        receive(msg(0xB2, 7, c.second));
        const KMidiBinding b = bindings.binding(*fader);
        EXPECT_TRUE(b.remote);
        EXPECT_EQ(b.kind, kMidiByController);
        EXPECT_EQ(b.number, 7);
        EXPECT_EQ(b.incremental, c.incremental);
        EXPECT_TRUE(instr->midiLearn.value()) << "switched off on the interface thread";
        EXPECT_TRUE(port.deferredPending());
        port.processDeferred();
        EXPECT_FALSE(instr->midiLearn.value());
        EXPECT_FALSE(port.deferredPending());
    }
}

TEST_F(Learn, NeedsTheSameControllerTwiceInARowOnTheChannel) {
    struct Case {
        std::vector<uint32_t> messages;
        int32_t learned; // controller number, or -1
    } cases[] = {
        {{msg(0xB2, 7, 10), msg(0xB2, 7, 11)}, 7},
        {{msg(0xB3, 7, 10), msg(0xB2, 7, 11)}, -1},                  // other channel first
        {{msg(0xB2, 8, 10), msg(0xB2, 7, 11)}, -1},                  // other controller
        {{msg(0x92, 7, 10), msg(0xB2, 7, 11)}, -1},                  // a note, not a controller
        {{msg(0xB2, 7, 10), msg(0xB3, 1, 1), msg(0xB2, 7, 11)}, -1}, // not in a row
        {{msg(0xB2, 7, 10), msg(0xF8, 0), msg(0xB2, 7, 11)}, 7}, // clock is not a channel message
        {{msg(0xB2, 9, 10), msg(0xB2, 9, 11), msg(0xB2, 9, 12)}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.learned);
        arm();
        for (uint32_t m : c.messages)
            receive(m);
        const KMidiBinding b = bindings.binding(*fader);
        EXPECT_EQ(b.remote, c.learned >= 0);
        if (c.learned >= 0) {
            EXPECT_EQ(b.number, c.learned);
        }
    }
    // With the switch off nothing is learned.
    arm();
    instr->midiLearn.set(false);
    receive(msg(0xB2, 7, 10));
    receive(msg(0xB2, 7, 11));
    EXPECT_FALSE(bindings.binding(*fader).remote);
}

TEST_F(Learn, LearnsOnceUntilTheSwitchIsOff) {
    arm();
    receive(msg(0xB2, 7, 10));
    receive(msg(0xB2, 7, 11));
    receive(msg(0xB2, 9, 10));
    receive(msg(0xB2, 9, 11)); // the switch is still on until the interface thread runs
    EXPECT_EQ(bindings.binding(*fader).number, 7);
    port.processDeferred();
    EXPECT_FALSE(instr->midiLearn.value());
}

// A MIDI input thread and an audio thread: notes posted on the input thread reach the
// instrument on the audio thread, in order, under the engine lock.
TEST(PortThreads, InputThreadToAudioThread) {
    auto inbox = std::make_unique<TEventInbox>();
    FakeClock clock;
    TMidiInOut port(nullptr, &clock, inbox.get());
    Probe p("p");
    p.instr.setVoices(64);
    port.registerInstrument(&p.instr, 0);
    gLog.clear();
    constexpr int32_t kNotes = 3000;
    inbox->setAudioRunning(true);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load()) {
            TEngineLock lock;
            for (int32_t next = inbox->beginBlock(64); next < 64;)
                next = inbox->applyAt(next);
            inbox->endBlock();
        }
    });
    std::thread input([&] {
        TEventLane* lane = port.acquireInputLane();
        ASSERT_NE(lane, nullptr);
        for (int32_t i = 0; i < kNotes; ++i) {
            port.receive(*lane, msg(0x90, i % 128, 1 + i % 127));
            port.receive(*lane, msg(0x80, i % 128, 0));
        }
        port.releaseInputLane(lane);
    });
    input.join();
    inbox->setAudioRunning(false);
    stop.store(true);
    audio.join();
    ASSERT_EQ(gLog.size(), static_cast<size_t>(2 * kNotes));
    for (int32_t i = 0; i < kNotes; ++i) {
        ASSERT_EQ(gLog[2 * i],
                  "p on " + std::to_string(i % 128) + " " + std::to_string(1 + i % 127));
        ASSERT_EQ(gLog[2 * i + 1], "p off " + std::to_string(i % 128) + " 0");
    }
    for (int32_t u = 0; u < 64; ++u)
        EXPECT_EQ(p.instr.key[u], kFreeKey);
}

} // namespace
