// TMidiInOut: channel registration, dispatch with MIDI learn, clock, sending.
#include "midi/midiio.h"

#include "engine/controlmoves.h"
#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/enginelock.h"
#include "engine/engineof.h"
#include "engine/handover.h"
#include "midi/mididevice.h"
#include "mod/instr.h"

// The tempo clock of the engine the port's ensemble runs on (a renderer made beside the
// live port has an engine of its own); without one the clock messages do nothing.
class TEnsembleMidiClock final : public IMidiClock {
  public:
    // With a null ensemble every clock call does nothing and externalSync is false.
    explicit TEnsembleMidiClock(const KEnsemble* ensemble) : m_ensemble(ensemble) {}
    bool externalSync() const override {
        const TEngine* e = engine();
        return e && e->externalSync();
    }
    void clockTick() override {
        if (TEngine* e = engine()) e->clockTick();
    }
    void clockStart() override {
        if (TEngine* e = engine()) e->clockStart();
    }
    void clockStop() override {
        if (TEngine* e = engine()) e->clockStop();
    }

  private:
    // The engine is looked up at each call, not stored.
    TEngine* engine() const { return m_ensemble ? engineOf(*m_ensemble) : nullptr; }
    const KEnsemble* m_ensemble;
};

namespace {

constexpr int32_t kStatusNoteOff = 0x80;
constexpr int32_t kStatusNoteOn = 0x90;
constexpr int32_t kStatusPolyPressure = 0xA0;
constexpr int32_t kStatusControlChange = 0xB0;
constexpr int32_t kStatusProgramChange = 0xC0;
constexpr int32_t kStatusChannelPressure = 0xD0;
constexpr int32_t kStatusPitchBend = 0xE0;

// The second data byte sits in the top byte, so learn() reads the previous value with a shift of
// 24 and dispatch() compares the low 24 bits to match kind, channel and controller.
constexpr uint32_t packPrevious(int32_t kind, int32_t channel, int32_t d1, int32_t d2) {
    return static_cast<uint32_t>(kind) | static_cast<uint32_t>(channel) << 8 |
           static_cast<uint32_t>(d1) << 16 | static_cast<uint32_t>(d2) << 24;
}

// The learn mode from the new value b and the value d the controller sent before: a
// controller that jumps, or sits far from the centre, is absolute; one that repeats a
// value near the centre, or steps around it, sends increments.
bool learnIncremental(int32_t b, int32_t d) {
    auto farFromCentre = [](int32_t v) { return v > 72 || v < 56 || v == 64; };
    // The range 56..72 counts as near, except 64 itself. A value of exactly 64 is learnt as
    // absolute.
    if (farFromCentre(b)) return false;
    if (b == d) return true;
    // Both values on the same side of 64: incremental only when the earlier value is also near.
    // For example, 60 after 58 gives true, and 60 after 40 gives false.
    if ((b < 64) == (d < 64)) return !farFromCentre(d);
    auto nearCentre = [](int32_t v) { return v > 61 && v < 67; };
    // Across the centre: incremental only when one value is within 62..66. For example, 65 after
    // 63 gives true, and 58 after 70 gives false.
    return nearCentre(b) || nearCentre(d);
}

} // namespace

// m_ownClock is declared before m_clock, so it exists when m_clock binds to it. It is made even
// when a clock is passed in.
TMidiInOut::TMidiInOut(KEnsemble* ensemble, IMidiClock* clock, TEventInbox* inbox)
    : m_ensemble(ensemble), m_ownClock(std::make_unique<TEnsembleMidiClock>(ensemble)),
      m_clock(clock ? *clock : *m_ownClock), m_inbox(inbox ? *inbox : engineInbox()) {}

TMidiInOut::~TMidiInOut() {
    // Under the engine lock no dispatch can run while the inbox discards what concerns this port.
    TEngineLock lock;
    m_inbox.discard(this);
}

// --- Instruments ------------------------------------------------------------------------

void TMidiInOut::registerInstrument(KInstr* instr, int32_t channel) {
    // A null instrument or a channel outside 0..15 is ignored.
    if (!instr || channel < 0 || channel >= kMidiChannelCount) return;
    TEngineLock lock;
    int32_t& count = m_channelCount[channel];
    if (count >= kMaxInstrPerChannel) return;
    for (int32_t i = 0; i < count; ++i)
        if (m_channels[channel][i] == instr) return;
    m_channels[channel][count++] = instr;
}

void TMidiInOut::unregisterInstrument(KInstr* instr, int32_t channel) {
    if (channel < 0 || channel >= kMidiChannelCount) return;
    TEngineLock lock;
    int32_t& count = m_channelCount[channel];
    // Compacts in place, keeping the order and removing every copy of instr. The cleared tail
    // leaves no stale pointers.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
        if (m_channels[channel][i] != instr) m_channels[channel][kept++] = m_channels[channel][i];
    for (int32_t i = kept; i < count; ++i)
        m_channels[channel][i] = nullptr;
    count = kept;
    // Drops any learn or recall still waiting for instr, so processDeferred() never touches it
    // after removal.
    forgetDeferred(instr);
}

int32_t TMidiInOut::instrumentCount(int32_t channel) const {
    return channel >= 0 && channel < kMidiChannelCount ? m_channelCount[channel] : 0;
}

KInstr* TMidiInOut::instrument(int32_t channel, int32_t i) const {
    // instrumentCount returns 0 for a bad channel, so this one check also covers the channel.
    if (i < 0 || i >= instrumentCount(channel)) return nullptr;
    return m_channels[channel][i];
}

// --- Input ------------------------------------------------------------------------------

TEventLane* TMidiInOut::acquireInputLane() {
    return m_inbox.acquireLane();
}

void TMidiInOut::releaseInputLane(TEventLane* lane) {
    m_inbox.releaseLane(lane);
}

void TMidiInOut::applyMessage(void* port, const TEngineEvent& event) {
    static_cast<TMidiInOut*>(port)->dispatch(event.data);
}

void TMidiInOut::receive(TEventLane& lane, uint32_t message) {
    TEngineEvent e;
    e.apply = &applyMessage;
    e.target = this;
    e.data = message;
    m_inbox.post(lane, e);
}

bool TMidiInOut::receiveAt(TEventLane& lane, uint32_t message, int64_t time) {
    TEngineEvent e;
    e.apply = &applyMessage;
    e.target = this;
    e.time = time;
    e.data = message;
    return m_inbox.postAt(lane, e);
}

void TMidiInOut::playNote(int32_t note, int32_t velocity) {
    // With no selected instrument nothing is sent. Otherwise the note goes through the
    // user-interface lane and dispatch(), like real input.
    const KInstr* selected = m_selected.load();
    if (!selected) return;
    receive(m_inbox.uiLane(), packShort(kStatusNoteOn, selected->midiChannel(), note, velocity));
}

void TMidiInOut::dispatchSystem(int32_t status) {
    // Clock messages are ignored while the engine is not externally synced.
    if (!m_clock.externalSync()) return;
    // The low nibble selects 0xF8 tick, 0xFA start, 0xFB continue (which restarts the clock too)
    // and 0xFC stop; other system bytes do nothing.
    switch (status & 0x0F) {
    case 0x8:
        m_clock.clockTick();
        break;
    case 0xA:
    case 0xB:
        m_clock.clockStart();
        break;
    case 0xC:
        m_clock.clockStop();
        break;
    default:
        break;
    }
}

void TMidiInOut::dispatch(uint32_t message) {
    const int32_t status = static_cast<int32_t>(message & 0xFF);
    if (status < 0x80) return; // a data byte where the status belongs: not a message
    // For example, 0x90 gives kind 1, 0xB3 gives kind 3 on channel 3, and 0xF8 gives kind 7.
    const int32_t kind = (status >> 4) & 7;
    if (kind == 7) {
        dispatchSystem(status);
        return;
    }
    const int32_t channel = status & 0x0F;
    const int32_t d1 = static_cast<int32_t>((message >> 8) & 0x7F);
    const int32_t d2 = static_cast<int32_t>((message >> 16) & 0x7F);
    // Relaxed order is enough because dispatch() runs under the engine lock.
    const uint32_t previous = m_previous.load(std::memory_order_relaxed);
    // Learning needs the same controller twice in a row on this channel.
    const bool learnable =
        kind == kMidiControlChange && (previous & 0xFFFFFF) == packPrevious(kind, channel, d1, 0);
    const KInstr* selected = m_selected.load();
    for (int32_t i = 0; i < m_channelCount[channel]; ++i) {
        KInstr& instr = *m_channels[channel][i];
        // learnPending stops an instrument from being listed twice before processDeferred() turns
        // its switch off. This keeps m_learned to one entry per distinct instrument, within
        // kMaxDeferred.
        if (learnable && instr.midiLearn.value() && !learnPending(&instr))
            learn(instr, channel, d1, d2);
        handleMessage(instr, kind, d1, d2);
        // deferRecall keeps one entry per instrument, and the latest program wins.
        if (kind == kMidiProgramChange && instr.programRecallsSnapshot) deferRecall(&instr, d1);
        if (&instr == selected) m_selectedReceived.store(true);
    }
    // Stored after the loop, so learn() still reads the message before this one.
    m_previous.store(packPrevious(kind, channel, d1, d2), std::memory_order_relaxed);
    m_received.store(true);
}

void TMidiInOut::learn(KInstr& instr, int32_t channel, int32_t controller, int32_t value) {
    // The top byte is the value the same controller sent just before.
    const int32_t before = static_cast<int32_t>(m_previous.load(std::memory_order_relaxed) >> 24);
    teachController(instr, controller, learnIncremental(value, before));
    m_learned[m_learnedCount++] = &instr;
    m_deferredWaiting.store(true, std::memory_order_release);
}

bool TMidiInOut::learnPending(const KInstr* instr) const {
    for (int32_t i = 0; i < m_learnedCount; ++i)
        if (m_learned[i] == instr) return true;
    return false;
}

void TMidiInOut::deferRecall(KInstr* instr, int32_t program) {
    for (int32_t i = 0; i < m_recallCount; ++i)
        if (m_recalls[i].instr == instr) {
            m_recalls[i].program = program;
            return;
        }
    m_recalls[m_recallCount++] = Recall{instr, program};
    m_deferredWaiting.store(true, std::memory_order_release);
}

void TMidiInOut::forgetDeferred(const KInstr* instr) {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_learnedCount; ++i)
        if (m_learned[i] != instr) m_learned[kept++] = m_learned[i];
    m_learnedCount = kept;
    kept = 0;
    for (int32_t i = 0; i < m_recallCount; ++i)
        if (m_recalls[i].instr != instr) m_recalls[kept++] = m_recalls[i];
    m_recallCount = kept;
    // Recomputed, since other entries may still be waiting.
    m_deferredWaiting.store(m_learnedCount + m_recallCount > 0, std::memory_order_release);
}

bool TMidiInOut::deferredPending() const {
    return m_deferredWaiting.load(std::memory_order_acquire) || switchMovesWaiting();
}

void TMidiInOut::processDeferred() {
    // Copies are taken so that the lock is held only while copying; the calls below run without
    // it.
    KInstr* learned[kMaxDeferred];
    Recall recalls[kMaxDeferred];
    int32_t learnedCount = 0;
    int32_t recallCount = 0;
    {
        TEngineLock lock;
        learnedCount = m_learnedCount;
        recallCount = m_recallCount;
        for (int32_t i = 0; i < learnedCount; ++i)
            learned[i] = m_learned[i];
        for (int32_t i = 0; i < recallCount; ++i)
            recalls[i] = m_recalls[i];
        m_learnedCount = 0;
        m_recallCount = 0;
        // Cleared under the lock: whatever dispatch() adds after this point waits for the next
        // call.
        m_deferredWaiting.store(false, std::memory_order_release);
    }
    // Both notify windows and may change the structure: outside the lock, in order.
    for (int32_t i = 0; i < learnedCount; ++i)
        learned[i]->midiLearn.set(false);
    for (int32_t i = 0; i < recallCount; ++i)
        recalls[i].instr->recallSnapshot(recalls[i].program, true);
    applyDeferredSwitchMoves();
}

// --- Output -----------------------------------------------------------------------------

bool TMidiInOut::installOutput(IMidiOutput* output) {
    if (!output) return false;
    TEngineLock lock;
    if (m_outputCount >= kMaxMidiOutputs) return false;
    m_outputs[m_outputCount++] = output;
    return true;
}

void TMidiInOut::uninstallOutput(int32_t position) {
    TEngineLock lock;
    if (position < 0 || position >= m_outputCount) return;
    // Shifting keeps the order, so the port number of each later output drops by one.
    for (int32_t i = position; i + 1 < m_outputCount; ++i)
        m_outputs[i] = m_outputs[i + 1];
    m_outputs[--m_outputCount] = nullptr;
}

// The low nibble of statusBase is dropped. For example, packShort(0x90, 2, 60, 100) gives
// 0x00643C92.
uint32_t TMidiInOut::packShort(int32_t statusBase, int32_t channel, int32_t first, int32_t second) {
    return static_cast<uint32_t>((statusBase & 0xF0) | (channel & 0x0F)) |
           static_cast<uint32_t>(first & 0x7F) << 8 | static_cast<uint32_t>(second & 0x7F) << 16;
}

void TMidiInOut::sendShort(int32_t port, uint32_t message) {
    // Port 0 reaches every output; numbers above outputCount(), and negative ones, send nothing.
    if (port == 0) {
        for (int32_t i = 0; i < m_outputCount; ++i)
            m_outputs[i]->sendShort(message);
    } else if (port >= 1 && port <= m_outputCount) {
        m_outputs[port - 1]->sendShort(message);
    }
}

void TMidiInOut::sendControlChange(int32_t port, int32_t channel, int32_t controller,
                                   int32_t value) {
    sendShort(port, packShort(kStatusControlChange, channel, controller, value));
}

void TMidiInOut::sendProgramChange(int32_t port, int32_t channel, int32_t program) {
    // The second byte is 0 and goes unused by the two-byte program change.
    sendShort(port, packShort(kStatusProgramChange, channel, program, 0));
}

// first and second go out as given; the standard puts the low seven bits of the bend first.
void TMidiInOut::sendPitchBend(int32_t port, int32_t channel, int32_t first, int32_t second) {
    sendShort(port, packShort(kStatusPitchBend, channel, first, second));
}

void TMidiInOut::sendNoteOn(int32_t port, int32_t channel, int32_t note, int32_t velocity) {
    sendShort(port, packShort(kStatusNoteOn, channel, note, velocity));
}

void TMidiInOut::sendNoteOff(int32_t port, int32_t channel, int32_t note, int32_t velocity) {
    sendShort(port, packShort(kStatusNoteOff, channel, note, velocity));
}

void TMidiInOut::sendPolyPressure(int32_t port, int32_t channel, int32_t note, int32_t pressure) {
    sendShort(port, packShort(kStatusPolyPressure, channel, note, pressure));
}

void TMidiInOut::sendChannelPressure(int32_t port, int32_t channel, int32_t pressure) {
    sendShort(port, packShort(kStatusChannelPressure, channel, pressure, 0));
}
