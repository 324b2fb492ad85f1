// MIDI output modules: events in, the exact messages handed to the engine's MIDI
// sender out, packed as short messages (status | data1 << 8 | data2 << 16).
#include <cstdint>
#include <vector>

#include "engine/initialvalues.h"
#include "engine/midisend.h"
#include "engine/modrun.h"
#include "engine/routines.h"
#include "fixture.h"
#include "mod/instr.h"

namespace {

// The MIDI sender's operations, recorded as the short messages the port would
// hand its devices (status + channel | data1 << 8 | data2 << 16). Only port 0 (every
// installed output) is recorded; any other port is a fault.
class TFakePort : public IMidiSender {
  public:
    void sendControlChange(int32_t port, int32_t ch, int32_t c, int32_t v) override {
        put(port, 0xB0, ch, c, v);
    }
    void sendProgramChange(int32_t port, int32_t ch, int32_t p) override {
        put(port, 0xC0, ch, p, 0);
    }
    void sendPitchBend(int32_t port, int32_t ch, int32_t first, int32_t second) override {
        put(port, 0xE0, ch, first, second);
    }
    void sendNoteOn(int32_t port, int32_t ch, int32_t n, int32_t v) override {
        put(port, 0x90, ch, n, v);
    }
    void sendNoteOff(int32_t port, int32_t ch, int32_t n, int32_t v) override {
        put(port, 0x80, ch, n, v);
    }
    void sendPolyPressure(int32_t port, int32_t ch, int32_t n, int32_t p) override {
        put(port, 0xA0, ch, n, p);
    }
    void sendChannelPressure(int32_t port, int32_t ch, int32_t p) override {
        put(port, 0xD0, ch, p, 0);
    }
    std::vector<uint32_t> sent;

  private:
    void put(int32_t port, int32_t status, int32_t ch, int32_t d1, int32_t d2) {
        EXPECT_EQ(port, 0);
        EXPECT_TRUE(ch >= 0 && ch <= 15 && d1 >= 0 && d1 <= 127 && d2 >= 0 && d2 <= 127)
            << ch << " " << d1 << " " << d2;
        sent.push_back(static_cast<uint32_t>(status | ch) | static_cast<uint32_t>(d1) << 8 |
                       static_cast<uint32_t>(d2) << 16);
    }
};

uint32_t shortMessage(uint32_t status, uint32_t d1, uint32_t d2) {
    return status | d1 << 8 | d2 << 16;
}

class MidiOut : public ModuleRig {
  protected:
    void SetUp() override {
        ModuleRig::SetUp();
        engine.setMidiSender(&device);
        node = addInstrument();
        node->ownInstr()->setMidiChannel(3); // channel 2 in the status byte
    }
    void TearDown() override {
        ModuleRig::TearDown();
        engine.setMidiSender(nullptr);
    }

    // A MIDI output module with range Min .. Max and number C.
    KSModul* output(int32_t type, float min, float max, int32_t c = 0) {
        KSModul* m = add(0, type, node);
        m->run->paramA = min;
        m->run->paramB = max;
        m->run->paramC = c;
        device.sent.clear(); // whatever the structure change sent
        return m;
    }
    static void deliver(KSModul* m, int32_t port, float x, int32_t voice = 0) {
        const TEventRoutine r = eventRoutine(m->in(port)->index);
        ASSERT_NE(r, nullptr);
        r(m->run, voice, x);
    }

    TFakePort device;
    KSModul* node = nullptr;
};

// A MIDI output sends through the engine its own ensemble runs on, also while another
// engine is the process's latest one (a renderer made beside the live port).
TEST_F(MidiOut, SendsThroughTheEngineOfItsOwnEnsemble) {
    KSModul* m = output(156, 0.0f, 1.0f, 7);
    TFakePort otherDevice;
    {
        TestRigEngine other;
        other.setMidiSender(&otherDevice);
        deliver(m, 0, 1.0f);
        other.setMidiSender(nullptr);
    }
    EXPECT_EQ(device.sent, std::vector<uint32_t>{shortMessage(0xB2, 7, 127)});
    EXPECT_TRUE(otherDevice.sent.empty());
}

struct ScaleCase {
    int32_t type;
    float min, max;
    float x;
    uint32_t message; // 0: nothing sent
};

// d = trunc((x - Min) * 127 / (Max - Min)) clamped to 0..127, on channel 2.
TEST_F(MidiOut, ValueModulesScaleToOneDataByte) {
    const ScaleCase cases[] = {
        {156, 0.0f, 1.0f, 0.5f, shortMessage(0xB2, 7, 63)},
        {156, 0.0f, 1.0f, 1.0f, shortMessage(0xB2, 7, 127)},
        {156, 0.0f, 1.0f, 2.0f, shortMessage(0xB2, 7, 127)},
        {156, 0.0f, 1.0f, -1.0f, shortMessage(0xB2, 7, 0)},
        {156, 1.0f, 0.0f, 0.25f, shortMessage(0xB2, 7, 95)}, // falling range
        {156, 0.5f, 0.5f, 0.5f, 0},                          // empty range: nothing
        {157, 0.0f, 127.0f, 100.0f, shortMessage(0xA2, 7, 100)},
        {181, 0.0f, 127.0f, 12.9f, shortMessage(0xC2, 12, 0)},
        {182, -1.0f, 1.0f, 0.0f, shortMessage(0xD2, 63, 0)},
    };
    for (const ScaleCase& c : cases) {
        KSModul* m = output(c.type, c.min, c.max, 7);
        deliver(m, 0, c.x);
        const std::vector<uint32_t> expected =
            c.message ? std::vector<uint32_t>{c.message} : std::vector<uint32_t>{};
        EXPECT_EQ(device.sent, expected) << c.type << " x " << c.x;
    }
}

struct BendCase {
    float x;
    uint32_t lsb, msb;
};

// MSB = d, LSB = trunc(127 * (c - d)); both 0 below Min and 127 above Max. The first
// data byte of a bend message is the LSB.
TEST_F(MidiOut, PitchbendSplitsTheScaledValue) {
    const BendCase cases[] = {
        {0.0f, 63, 63},   // c = 63.5
        {-2.0f, 0, 0},    // c = 0
        {-3.0f, 0, 0},    // below Min
        {2.0f, 0, 127},   // c = 127
        {2.5f, 127, 127}, // above Max
        {1.0f, 31, 95},   // c = 95.25
    };
    for (const BendCase& c : cases) {
        KSModul* m = output(159, -2.0f, 2.0f);
        deliver(m, 0, c.x);
        EXPECT_EQ(device.sent, (std::vector<uint32_t>{shortMessage(0xE2, c.lsb, c.msb)})) << c.x;
    }
}

// Min 0, Max 127, P = 60, gate 1.0: note 60 at velocity 127; a second gate-on before
// the gate-off sends nothing; the gate-off ends the remembered note even when P moved.
TEST_F(MidiOut, NoteSendsOnAndOffForTheRememberedNote) {
    KSModul* m = output(158, 0.0f, 127.0f);
    float pitch = 60.0f;
    for (int32_t v = 0; v < m->run->voiceCount; ++v)
        m->run->inputPtr(v, 0) = &pitch;
    deliver(m, 1, 1.0f);
    deliver(m, 1, 0.5f);
    pitch = 72.0f;
    deliver(m, 1, 0.0f);
    deliver(m, 1, 0.0f);   // no note on: nothing
    deliver(m, 1, 0.5f);   // velocity trunc(63.5) = 63, the new pitch
    deliver(m, 1, 0.001f); // a note is on: nothing
    deliver(m, 1, -1.0f);
    const std::vector<uint32_t> expected{shortMessage(0x92, 60, 127), shortMessage(0x82, 60, 0),
                                         shortMessage(0x92, 72, 63), shortMessage(0x82, 72, 0)};
    EXPECT_EQ(device.sent, expected);
}

TEST_F(MidiOut, NoteWithZeroVelocityOrEmptyRangeSendsNothing) {
    KSModul* m = output(158, 0.0f, 127.0f);
    deliver(m, 1, 0.005f); // trunc(0.635) = 0
    EXPECT_TRUE(device.sent.empty());
    m->run->paramB = 0.0f;
    deliver(m, 1, 1.0f);
    EXPECT_TRUE(device.sent.empty());
}

// The 0.0 the engine sends to every event input at each structure change must not
// reach the connected instruments; a gate-off then still ends a sounding note.
TEST_F(MidiOut, InitialValuesSendNothingButEndSoundingNotes) {
    KSModul* cc = output(156, 0.0f, 1.0f, 1);
    KSModul* note = output(158, 0.0f, 127.0f);
    {
        TInitialValuesScope initial;
        deliver(cc, 0, 0.0f);
        deliver(note, 1, 1.0f);
    }
    EXPECT_TRUE(device.sent.empty());
    float pitch = 64.0f;
    note->run->inputPtr(0, 0) = &pitch;
    deliver(note, 1, 1.0f);
    {
        TInitialValuesScope initial;
        deliver(note, 1, 0.0f);
    }
    EXPECT_EQ(device.sent,
              (std::vector<uint32_t>{shortMessage(0x92, 64, 127), shortMessage(0x82, 64, 0)}));
}

// Through a real wire: an event "+" feeds the controller output, which sends on the
// instrument's channel.
TEST_F(MidiOut, ControllerFedThroughAWire) {
    KSModul* cc = output(156, 0.0f, 10.0f, 74);
    KSModul* sum = add(0, 6, node);
    ASSERT_TRUE(sum->setMono(true)); // a poly source cannot feed the mono output
    ASSERT_TRUE(cc->in(0)->connect(*sum->out(0)));
    cc->run->paramA = 0.0f; // the structure change left the record as it was
    cc->run->paramB = 10.0f;
    cc->run->paramC = 74;
    device.sent.clear();
    deliver(sum, 0, 2.0f);
    deliver(sum, 1, 3.0f);
    EXPECT_EQ(device.sent,
              (std::vector<uint32_t>{shortMessage(0xB2, 74, 25), shortMessage(0xB2, 74, 63)}));
}

} // namespace
