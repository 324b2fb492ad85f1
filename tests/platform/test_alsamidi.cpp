// The ALSA sequencer MIDI backend over a fake sequencer: the device lists and their
// names, the ports and subscriptions installing makes, sequencer events reaching the
// MIDI port as short messages, sent messages leaving as events, and a sequencer that
// cannot be opened.
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tstr.h"
#include "engine/handover.h"
#include "engine/modrun.h"
#include "fakeseq.h"
#include "midi/midiio.h"
#include "mod/mod.h"
#include "pc/midi/alsamidi.h"
#include "pc/midi/seqmessages.h"

namespace {

using TKind = TSeqEvent::TKind;

// Fills only the fields the conversions and the fake read; the channel is narrowed to uint8_t, and
// the port defaults to 0, so events fed without one arrive on port 0.
TSeqEvent event(TKind kind, int32_t channel, int32_t param, int32_t value, int32_t port = 0) {
    TSeqEvent e;
    e.kind = kind;
    e.channel = static_cast<uint8_t>(channel);
    e.param = param;
    e.value = value;
    e.port = port;
    return e;
}

// Packs a short message with the status in the low byte, then data1 and data2. For example,
// msg(0x90, 60, 100) is 0x643C90.
uint32_t msg(int32_t status, int32_t data1, int32_t data2) {
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 |
           static_cast<uint32_t>(data2) << 16;
}

// Turns the backend's TStr lists into std::string so EXPECT_EQ compares whole vectors and prints
// them readably on failure.
std::vector<std::string> names(const std::vector<TStr>& list) {
    std::vector<std::string> out;
    for (const TStr& n : list)
        out.emplace_back(n.c_str());
    return out;
}

// Pitch bend moves the signed value up by 8192 into 14 bits, with the low seven in data1 and the
// high seven in data2. A value of 0 becomes 8192, which is data 0 and 64. A 14-bit controller 1 at
// 0x1234 (4660) becomes MSB 4660>>7 = 0x24 on controller 1 and LSB 4660&127 = 0x34 on controller
// 33. Controller 70 gets one plain message, and controller 200 gets none.
TEST(SeqMessages, EventsBecomeTheShortMessagesThePortTakes) {
    struct Case {
        TSeqEvent event;
        std::vector<uint32_t> messages;
    } cases[] = {
        {event(TSeqEvent::kNoteOn, 0, 60, 100), {msg(0x90, 60, 100)}},
        {event(TSeqEvent::kNoteOn, 15, 72, 0), {msg(0x9F, 72, 0)}}, // velocity 0 stays a note-on
        {event(TSeqEvent::kNoteOff, 3, 60, 64), {msg(0x83, 60, 64)}},
        {event(TSeqEvent::kKeyPressure, 1, 61, 5), {msg(0xA1, 61, 5)}},
        {event(TSeqEvent::kController, 2, 7, 127), {msg(0xB2, 7, 127)}},
        {event(TSeqEvent::kProgram, 9, 0, 42), {msg(0xC9, 42, 0)}},
        {event(TSeqEvent::kChannelPressure, 4, 0, 99), {msg(0xD4, 99, 0)}},
        {event(TSeqEvent::kPitchBend, 0, 0, 0), {msg(0xE0, 0, 64)}},        // centre
        {event(TSeqEvent::kPitchBend, 0, 0, -8192), {msg(0xE0, 0, 0)}},     // lowest
        {event(TSeqEvent::kPitchBend, 0, 0, 8191), {msg(0xE0, 127, 127)}},  // highest
        {event(TSeqEvent::kPitchBend, 0, 0, 20000), {msg(0xE0, 127, 127)}}, // clamped
        {event(TSeqEvent::kPitchBend, 5, 0, 1), {msg(0xE5, 1, 64)}},        // LSB first
        {event(TSeqEvent::kController14, 0, 1, 0x1234),
         {msg(0xB0, 1, 0x24), msg(0xB0, 33, 0x34)}}, // MSB, LSB
        {event(TSeqEvent::kController14, 0, 70, 0x55), {msg(0xB0, 70, 0x55)}},
        {event(TSeqEvent::kController14, 0, 200, 1), {}},
        {event(TSeqEvent::kClock, 0, 0, 0), {0xF8}},
        {event(TSeqEvent::kStart, 0, 0, 0), {0xFA}},
        {event(TSeqEvent::kContinue, 0, 0, 0), {0xFB}},
        {event(TSeqEvent::kStop, 0, 0, 0), {0xFC}},
        {event(TSeqEvent::kOther, 0, 0, 0), {}},
        {event(TSeqEvent::kController, 0, 300, 200),
         {msg(0xB0, 300 & 0x7F, 200 & 0x7F)}}, // data kept to 7 bits
    };
    for (const Case& c : cases) {
        // Two slots because a 14-bit controller is the only case here that yields two messages.
        // Only the first n slots are compared.
        uint32_t out[2] = {};
        const int32_t n = seqEventToShort(c.event, out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.messages)
            << "kind " << int(c.event.kind) << " value " << c.event.value;
    }
}

// Only single-message kinds are round-tripped, so each event must come back as exactly one
// message.
TEST(SeqMessages, ShortMessagesLeaveAsTheEventsTheyStandFor) {
    // Every channel message comes back as itself.
    for (uint32_t message :
         {msg(0x90, 60, 100), msg(0x9F, 72, 0), msg(0x83, 60, 64), msg(0xA1, 61, 5),
          msg(0xB2, 7, 127), msg(0xC9, 42, 0), msg(0xD4, 99, 0), msg(0xE0, 0, 64), msg(0xE0, 0, 0),
          msg(0xE0, 127, 127), msg(0xF8, 0, 0), msg(0xFA, 0, 0), msg(0xFC, 0, 0)}) {
        TSeqEvent e;
        ASSERT_TRUE(shortToSeqEvent(message, e)) << std::hex << message;
        uint32_t back[2] = {};
        ASSERT_EQ(seqEventToShort(e, back), 1) << std::hex << message;
        EXPECT_EQ(back[0], message) << std::hex << message;
    }
    TSeqEvent e;
    // The bend bytes decode as (0x20<<7 | 1) - 8192 = 4097 - 8192 = -4095, which checks that data1
    // is read as the low seven bits.
    ASSERT_TRUE(shortToSeqEvent(msg(0xE3, 1, 0x20), e));
    EXPECT_EQ(e.kind, TSeqEvent::kPitchBend);
    EXPECT_EQ(e.channel, 3);
    EXPECT_EQ(e.value, (0x20 << 7 | 1) - 8192);
    // Rejected inputs are a system exclusive start, 0xF2, 0xFE, and 0x40, a byte whose top bit is
    // clear and so is no status.
    for (uint32_t message : {0xF0u, 0xF2u, 0xFEu, 0x40u})
        EXPECT_FALSE(shortToSeqEvent(message, e)) << std::hex << message;
}

// Logs what reaches an instrument of its own, as the dispatcher hands it over.
std::vector<std::string> gLog;

// The two trailing ints of each dispatch callback are ignored. Only the note or controller and its
// value reach gLog.
void logOn(KModRun*, int32_t note, int32_t velocity, int32_t, int32_t) {
    gLog.push_back("on " + std::to_string(note) + " " + std::to_string(velocity));
}
void logOff(KModRun*, int32_t note, int32_t velocity, int32_t, int32_t) {
    gLog.push_back("off " + std::to_string(note) + " " + std::to_string(velocity));
}
void logController(KModRun*, int32_t controller, int32_t value, int32_t, int32_t) {
    gLog.push_back("ctl " + std::to_string(controller) + " " + std::to_string(value));
}

// Realtime clock, start and stop events are logged into the same gLog as notes, so one expected
// list checks their order against the channel messages.
class SyncedClock : public IMidiClock {
  public:
    bool externalSync() const override { return true; }
    void clockTick() override { gLog.push_back("clock"); }
    void clockStart() override { gLog.push_back("start"); }
    void clockStop() override { gLog.push_back("stop"); }
};

class AlsaMidi : public ::testing::Test {
  protected:
    void SetUp() override {
        gLog.clear();
        auto owned = std::make_unique<TFakeSeq>();
        seq = owned.get();
        // The two flags on each port decide the lists below. Keys is only a source, Synth In only
        // a destination, Synth Thru both, and Sequencer Port neither, so it appears in no list.
        seq->others = {
            {20, 0, "Keys", "Keys MIDI 1", true, false},
            {24, 0, "Synth", "Synth In", false, true},
            {24, 1, "Synth", "Synth Thru", true, true},
            {128, 0, "Sequencer", "Sequencer Port", false, false}, // nothing to subscribe
        };
        // owned is moved into the backend, so seq was taken from it first to let the tests inspect
        // and drive the fake afterwards.
        std::string problem;
        backend = createAlsaMidiBackend(std::move(owned), problem);
        ASSERT_TRUE(backend) << problem;
        instr.addDispatch(kDispatchNoteOn, &run, reinterpret_cast<KDispatchFn>(&logOn), false);
        instr.addDispatch(kDispatchNoteOff, &run, reinterpret_cast<KDispatchFn>(&logOff), false);
        instr.addDispatch(kDispatchController, &run, reinterpret_cast<KDispatchFn>(&logController),
                          false);
        // The instrument is registered on channel 0, which is why the test below sees nothing of a
        // note on channel 1.
        port.registerInstrument(&instr, 0);
    }

    TFakeSeq* seq = nullptr;
    std::unique_ptr<IMidiBackend> backend;
    // inbox and clock are declared before port because members are built in declaration order and
    // port's initializer takes their addresses.
    std::unique_ptr<TEventInbox> inbox = std::make_unique<TEventInbox>();
    SyncedClock clock;
    TMidiInOut port{nullptr, &clock, inbox.get()};
    KInstr instr{nullptr, nullptr, false};
    KModRun run{};
};

TEST_F(AlsaMidi, ListsSourcesAndDestinationsByClientAndPortName) {
    EXPECT_EQ(seq->client, kAlsaMidiClientName);
    // Sources are named "ALSA: client:port" in the fake's order, and the internal port comes last
    // among the inputs.
    EXPECT_EQ(names(backend->inputNames()),
              (std::vector<std::string>{"ALSA: Keys:Keys MIDI 1", "ALSA: Synth:Synth Thru",
                                        kInternalMidiPortName}));
    EXPECT_EQ(names(backend->outputNames()),
              (std::vector<std::string>{"ALSA: Synth:Synth In", "ALSA: Synth:Synth Thru"}));
    // The lists follow the system: a client that comes later is listed next time.
    seq->others.push_back({32, 0, "Pads", "Pads Out", true, false});
    // Index 2 shows the new client is inserted before the internal port, and that the names are
    // gathered again on each call rather than kept from the first one.
    EXPECT_EQ(backend->inputNames()[2], TStr("ALSA: Pads:Pads Out"));
}

TEST_F(AlsaMidi, InstallingAnInputSubscribesItsSourceToAPortOfOurs) {
    EXPECT_EQ(backend->openInput(TStr("ALSA: Synth:Synth In")), nullptr); // a destination
    EXPECT_EQ(backend->openInput(TStr("Keys:Keys MIDI 1")), nullptr);     // no prefix
    EXPECT_EQ(backend->openInput(TStr("JACK: Keys:Keys MIDI 1")), nullptr);
    EXPECT_TRUE(seq->own.empty()) << "a refused device left a port behind";

    std::unique_ptr<IMidiInput> in = backend->openInput(TStr("ALSA: Keys:Keys MIDI 1"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->name(), TStr("ALSA: Keys:Keys MIDI 1"));
    ASSERT_EQ(seq->own.size(), 1u);
    // The backend's own port number is what the subscription must connect from. Its fourth field
    // marks it as an input subscription.
    const int32_t ours = seq->own.begin()->first;
    EXPECT_TRUE(seq->own.begin()->second.input);
    EXPECT_EQ(seq->subscriptions, (std::vector<TFakeSeq::TSubscription>{{ours, 20, 0, true}}));
    in.reset();
    EXPECT_TRUE(seq->own.empty()) << "closing keeps the port";

    // A source that refuses the subscription is not opened, and no port stays.
    seq->refused.insert({24, 1});
    EXPECT_EQ(backend->openInput(TStr("ALSA: Synth:Synth Thru")), nullptr);
    EXPECT_TRUE(seq->own.empty());
    seq->refuseNewPorts = true;
    EXPECT_EQ(backend->openInput(TStr("ALSA: Keys:Keys MIDI 1")), nullptr);
}

TEST_F(AlsaMidi, TheInternalPortIsAPortOfOursThatOthersSubscribeTo) {
    std::unique_ptr<IMidiInput> in = backend->openInput(TStr(kInternalMidiPortName));
    ASSERT_TRUE(in);
    // ownPort gives -1 when no port of ours has that name, so the check only asks that the named
    // port exists.
    EXPECT_GE(seq->ownPort(kInternalMidiPortName), 0);
    EXPECT_TRUE(seq->subscriptions.empty());
}

TEST_F(AlsaMidi, StartedInputsHandTheirEventsToTheMidiPort) {
    std::unique_ptr<IMidiInput> keys = backend->openInput(TStr("ALSA: Keys:Keys MIDI 1"));
    std::unique_ptr<IMidiInput> internal = backend->openInput(TStr(kInternalMidiPortName));
    ASSERT_TRUE(keys && internal);
    const int32_t keysPort = seq->ownPort("midi_in");
    const int32_t internalPort = seq->ownPort(kInternalMidiPortName);
    ASSERT_TRUE(keys->start(port));
    ASSERT_TRUE(internal->start(port));

    // Every event carries the number of the port it arrived on, and that number is how the backend
    // picks the input to deliver to. The event on keysPort + 100 matches no port of ours.
    seq->feed(event(TSeqEvent::kNoteOn, 0, 60, 100, keysPort));
    seq->feed(event(TSeqEvent::kController, 0, 7, 90, internalPort));
    seq->feed(event(TSeqEvent::kNoteOn, 0, 60, 0, keysPort));   // a note-off
    seq->feed(event(TSeqEvent::kNoteOn, 1, 61, 100, keysPort)); // another channel
    seq->feed(event(TSeqEvent::kController14, 0, 1, 0x1234, keysPort));
    seq->feed(event(TSeqEvent::kOther, 0, 0, 0, keysPort));
    seq->feed(event(TSeqEvent::kClock, 0, 0, 0, internalPort));
    seq->feed(event(TSeqEvent::kNoteOn, 0, 62, 100, keysPort + 100)); // not ours
    // The expected log shows what the MIDI port itself does with these events. A note-on with
    // velocity 0 arrives as "off", the 14-bit controller splits into controllers 1 and 33 (36 and
    // 52), and the kOther event vanishes.
    ASSERT_TRUE(seq->waitRead());
    EXPECT_EQ(gLog, (std::vector<std::string>{"on 60 100", "ctl 7 90", "off 60 0", "ctl 1 36",
                                              "ctl 33 52", "clock"}));

    // A stopped input delivers nothing; the other goes on.
    gLog.clear();
    keys->stop();
    seq->feed(event(TSeqEvent::kNoteOn, 0, 64, 100, keysPort));
    seq->feed(event(TSeqEvent::kNoteOn, 0, 65, 100, internalPort));
    ASSERT_TRUE(seq->waitRead());
    EXPECT_EQ(gLog, (std::vector<std::string>{"on 65 100"}));

    // Started again after the reading thread ended with the last input.
    internal->stop();
    // Restarting keys alone must bring reading back, even with internal still stopped, so only
    // keys' controller is logged.
    ASSERT_TRUE(keys->start(port));
    gLog.clear();
    seq->feed(event(TSeqEvent::kController, 0, 1, 1, internalPort));
    seq->feed(event(TSeqEvent::kController, 0, 2, 2, keysPort));
    ASSERT_TRUE(seq->waitRead());
    EXPECT_EQ(gLog, (std::vector<std::string>{"ctl 2 2"}));
}

TEST_F(AlsaMidi, OutputsSubscribeToTheirDestinationAndSendEvents) {
    EXPECT_EQ(backend->openOutput(TStr("ALSA: Keys:Keys MIDI 1")), nullptr); // a source
    std::unique_ptr<IMidiOutput> out = backend->openOutput(TStr("ALSA: Synth:Synth In"));
    ASSERT_TRUE(out);
    const int32_t ours = seq->ownPort("midi_out");
    ASSERT_GE(ours, 0);
    // The own port is created as not an input, and its subscription runs from ours to Synth In
    // with the direction flag false.
    EXPECT_FALSE(seq->own[ours].input);
    EXPECT_EQ(seq->subscriptions, (std::vector<TFakeSeq::TSubscription>{{ours, 24, 0, false}}));

    ASSERT_TRUE(port.installOutput(out.get()));
    port.sendNoteOn(0, 2, 60, 100);
    // The bend bytes 0 and 64 are the centre, so they reach the fake as value 0, matching the
    // table in the first test.
    port.sendPitchBend(1, 0, 0, 64);
    port.sendProgramChange(0, 15, 5);
    ASSERT_EQ(seq->written.size(), 3u);
    const TSeqEvent& on = seq->written[0];
    EXPECT_EQ(on.kind, TSeqEvent::kNoteOn);
    EXPECT_EQ(on.port, ours);
    EXPECT_EQ(on.channel, 2);
    EXPECT_EQ(on.param, 60);
    EXPECT_EQ(on.value, 100);
    EXPECT_EQ(seq->written[1].kind, TSeqEvent::kPitchBend);
    EXPECT_EQ(seq->written[1].value, 0);
    EXPECT_EQ(seq->written[2].kind, TSeqEvent::kProgram);
    EXPECT_EQ(seq->written[2].value, 5);
    EXPECT_FALSE(out->sendShort(0xF0)) << "system exclusive has no event here";
    // The output is uninstalled before out is reset so that the MIDI port holds no pointer to it
    // while it is destroyed.
    port.uninstallOutput(0);
    out.reset();
    EXPECT_EQ(seq->ownPort("midi_out"), -1);
}

TEST(AlsaMidiOpen, ASequencerThatCannotBeOpenedListsNothingAndSaysWhy) {
    auto seq = std::make_unique<TFakeSeq>();
    // The fake's open error reaches the caller's problem text word for word, and no backend is
    // made.
    seq->openError = "The ALSA sequencer cannot be opened (No such file or directory)";
    std::string problem;
    EXPECT_EQ(createAlsaMidiBackend(std::move(seq), problem), nullptr);
    EXPECT_EQ(problem, "The ALSA sequencer cannot be opened (No such file or directory)");

    // The real sequencer on a machine without one.
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
    problem.clear();
    EXPECT_EQ(createAlsaMidiBackend(createAlsaSeq(), problem), nullptr);
    EXPECT_NE(problem.find("ALSA sequencer cannot be opened"), std::string::npos) << problem;
}

} // namespace
