// MIDI output modules: events become channel messages on the engine's MIDI sender
// (the MIDI port, engine/midisend.h), on the MIDI channel of the module's instrument,
// sent to every installed output (port 0).
//
// Each module maps its event value x from its range Min .. Max (parameters A and B)
// to a data byte d = trunc((x - Min) * 127 / (Max - Min)), clamped to 0..127; an
// empty range sends nothing. Parameter C is the controller or note number.
//
// Thread: whichever delivers the event (the audio thread for events from audio
// routines), engine lock held. Sending goes straight to the devices, which neither
// allocate nor wait (midi/mididevice.h).
//
// The engine hands every event input 0.0 whenever it (re)attaches the wiring; a
// controller, aftertouch, bend or program output would pass that on to the connected
// instruments at every edit, so these modules drop events of that phase. The note
// output still honours a gate-off then: it ends a sounding note rather than leave it
// hanging.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/engine.h"
#include "engine/engineof.h"
#include "engine/initialvalues.h"
#include "engine/midisend.h"
#include "engine/modrun.h"
#include "engine/routines.h"
#include "mod/instr.h"
#include "mod/smodul.h"

namespace {

constexpr int32_t kAllOutputs = 0;

struct TMidiTarget {
    IMidiSender* port;
    int32_t channel;
};

// The sender and the channel of the module's instrument; a null sender when there is
// no engine, no sender installed or no instrument.
TMidiTarget targetOf(const KModRun* r) {
    const KSModul* m = r->module;
    const TEngine* engine = m ? engineOf(*m) : nullptr;
    if (!m || !m->instr() || !engine) return {nullptr, 0};
    return {engine->midiSender(), m->instr()->midiChannel()};
}

// x scaled to 0..127 of the range, unclamped; false for an empty range.
bool scaled(const KModRun* r, float x, float& c) {
    const float lo = r->paramA;
    const float hi = r->paramB;
    if (hi == lo) return false;
    c = (x - lo) * 127.0f / (hi - lo);
    return true;
}

int32_t dataByte(float c) {
    if (!(c > 0.0f)) return 0; // NaN too
    if (c >= 127.0f) return 127;
    return static_cast<int32_t>(c);
}

// Scales x and hands the data byte to `send`; nothing without a port or a range.
template <class Send> void sendScaled(KModRun* r, float x, Send&& send) {
    if (initialValuesPhase()) return;
    float c;
    if (!scaled(r, x, c)) return;
    const TMidiTarget t = targetOf(r);
    if (t.port) send(*t.port, t.channel, dataByte(c));
}

void controller(KModRun* r, int32_t, float x) {
    sendScaled(r, x, [r](IMidiSender& p, int32_t ch, int32_t d) {
        p.sendControlChange(kAllOutputs, ch, r->paramC, d);
    });
}

void selectedPolyAftertouch(KModRun* r, int32_t, float x) {
    sendScaled(r, x, [r](IMidiSender& p, int32_t ch, int32_t d) {
        p.sendPolyPressure(kAllOutputs, ch, r->paramC, d);
    });
}

void programChange(KModRun* r, int32_t, float x) {
    sendScaled(r, x, [](IMidiSender& p, int32_t ch, int32_t d) {
        p.sendProgramChange(kAllOutputs, ch, d);
    });
}

void channelAftertouch(KModRun* r, int32_t, float x) {
    sendScaled(r, x, [](IMidiSender& p, int32_t ch, int32_t d) {
        p.sendChannelPressure(kAllOutputs, ch, d);
    });
}

// The byte d is the MSB; the fraction left over gives the LSB. Outside the range both
// bytes stick to 0 or 127.
void pitchBend(KModRun* r, int32_t, float x) {
    if (initialValuesPhase()) return;
    float c;
    if (!scaled(r, x, c)) return;
    const TMidiTarget t = targetOf(r);
    if (!t.port) return;
    int32_t msb, lsb;
    if (!(c >= 0.0f)) {
        msb = lsb = 0;
    } else if (c > 127.0f) {
        msb = lsb = 127;
    } else {
        msb = dataByte(c);
        lsb = std::clamp(static_cast<int32_t>(127.0f * (c - static_cast<float>(msb))), 0, 127);
    }
    t.port->sendPitchBend(kAllOutputs, t.channel, lsb, msb);
}

// Note: words 0 note-on flag, 1 the sounding note, per voice.
constexpr int32_t kNoteOnWord = 0, kNoteWord = 1, kPitchInput = 0;

void noteGate(KModRun* r, int32_t v, float g) {
    if (r->paramA == r->paramB) return; // an empty range sends nothing
    TWord& on = r->word(v, kNoteOnWord);
    if (!(g > 0.0f)) {
        if (on.i == 0) return;
        on.i = 0;
        const TMidiTarget t = targetOf(r);
        if (t.port) t.port->sendNoteOff(kAllOutputs, t.channel, r->word(v, kNoteWord).i, 0);
        return;
    }
    if (initialValuesPhase() || on.i != 0) return;
    const int32_t velocity = static_cast<int32_t>(std::min(g * 127.0f, 127.0f));
    if (velocity <= 0) return;
    float c;
    scaled(r, r->in(v, kPitchInput), c);
    const int32_t note = dataByte(c);
    const TMidiTarget t = targetOf(r);
    if (!t.port) return;
    on.i = 1;
    r->word(v, kNoteWord).i = note;
    t.port->sendNoteOn(kAllOutputs, t.channel, note, velocity);
}

constexpr KEventBinding kEvents[] = {
    {123, controller}, {124, selectedPolyAftertouch}, {125, noteGate},
    {126, pitchBend},  {127, programChange},          {128, channelAftertouch},
};

} // namespace

extern const KRoutineFamily kMidiOutFamily;
const KRoutineFamily kMidiOutFamily{"midi outputs", nullptr, 0, kEvents,
                                    static_cast<int32_t>(std::size(kEvents))};
