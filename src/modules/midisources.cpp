// MIDI source modules (group 1): the note-driven sources that the instrument's note
// handling calls for one voice (pitch, velocities, gates, unison spread) and the
// sources driven by controller-type messages (controller, aftertouch, pitch bend,
// program change).
//
// Thread: the engine side of the event hand-over with the engine lock held (see
// engine/dispatch.h), or the user-interface thread under the lock for "resend".
// Each routine looks its value up in the module's 128-entry value table
// (run->snapValues, built from the module's range), stores it in output word 0 of
// the voice and sends it on. A monophonic module keeps everything in voice 0 and
// broadcasts to all voices of its targets.
//
// The controller-type sources keep the last data byte they received as the record's
// current position (run->position): it is the panel position a snapshot stores, and
// a byte equal to it is dropped.
#include <algorithm>

#include "engine/dispatch.h"
#include "engine/eventsend.h"
#include "engine/routines.h"
#include "mod/instr.h"
#include "mod/smodul.h"
#include "modules/maths.h"

namespace {

constexpr int32_t kOutWord = 0;
constexpr int32_t kHeldWord = 1;   // gates: remembered voice as a float, -1 = none
constexpr int32_t kUnisonWord = 1; // "Spread": unison number of the voice
constexpr int32_t kSpreadWord = 2; // "Spread": last "Spread" input value (voice 0)
constexpr float kNone = -1.0f;

float tableAt(const KModRun* r, int32_t i) {
    i = std::clamp(i, 0, 127);
    return r->snapValues ? r->snapValues[i] : static_cast<float>(i);
}

// The voice a note routine works in: 0 for a mono module, -1 when the voice is not
// one of the module's (a record built for a different voice count).
int32_t voiceOf(const KModRun* r, int32_t voice) {
    if (r->voiceCount == 1) return 0;
    return voice >= 0 && voice < r->voiceCount ? voice : -1;
}

void put(KModRun* r, int32_t voice, float value) {
    storeAndSend(r, 0, kOutWord, voice, value);
}

// Offset of unison number u for a step d: 0, +d, -d, +2d, -2d, ...
float unisonOffset(int32_t u, float d) {
    if (u & 1) return d * static_cast<float>((u + 1) / 2);
    return -d * static_cast<float>(u / 2);
}

const KInstr* instrOf(const KModRun* r) {
    return r->module ? r->module->instr() : nullptr;
}

// --- Note-driven sources ----------------------------------------------------------------

void notePitchOn(KModRun* r, int32_t note, int32_t, int32_t voice, int32_t rank) {
    const int32_t v = voiceOf(r, voice);
    if (v < 0) return;
    float pitch = tableAt(r, note);
    if (const KInstr* in = instrOf(r))
        pitch += in->effectiveTune() + unisonOffset(rank, in->unisonSpread);
    put(r, v, pitch);
}

void onVelocityOn(KModRun* r, int32_t, int32_t velocity, int32_t voice, int32_t) {
    const int32_t v = voiceOf(r, voice);
    if (v >= 0) put(r, v, tableAt(r, velocity));
}

// A received release velocity arrives negated; a note-off that carries none (a
// positive value cannot come from a device) counts as the middle velocity 64.
void offVelocityOff(KModRun* r, int32_t, int32_t velocity, int32_t voice, int32_t) {
    const int32_t v = voiceOf(r, voice);
    if (v >= 0) put(r, v, tableAt(r, velocity <= 0 ? -velocity : 64));
}

void gateOn(KModRun* r, int32_t, int32_t velocity, int32_t voice, int32_t) {
    if (r->voiceCount == 1) {
        r->out(0, kHeldWord) = static_cast<float>(voice);
        put(r, 0, tableAt(r, velocity));
        return;
    }
    const int32_t v = voiceOf(r, voice);
    if (v >= 0) put(r, v, tableAt(r, velocity));
}

void gateOff(KModRun* r, int32_t, int32_t, int32_t voice, int32_t) {
    if (r->voiceCount == 1) {
        if (r->out(0, kHeldWord) == static_cast<float>(voice)) put(r, 0, 0.0f);
        return;
    }
    const int32_t v = voiceOf(r, voice);
    if (v >= 0) put(r, v, 0.0f);
}

// Single trigger: only the first of overlapping notes opens the gate, and only the
// most recent note's release closes it.
void singleTriggerOn(KModRun* r, int32_t, int32_t velocity, int32_t voice, int32_t) {
    const bool held = r->out(0, kHeldWord) != kNone;
    r->out(0, kHeldWord) = static_cast<float>(voice);
    if (!held) put(r, 0, tableAt(r, velocity));
}

void singleTriggerOff(KModRun* r, int32_t, int32_t, int32_t voice, int32_t) {
    if (r->out(0, kHeldWord) != static_cast<float>(voice)) return;
    put(r, 0, 0.0f);
    r->out(0, kHeldWord) = kNone;
}

void selectedGateOn(KModRun* r, int32_t note, int32_t velocity, int32_t, int32_t) {
    if (note == r->paramC) put(r, 0, tableAt(r, velocity));
}

void selectedGateOff(KModRun* r, int32_t note, int32_t, int32_t, int32_t) {
    if (note == r->paramC) put(r, 0, 0.0f);
}

float spreadStep(const KModRun* r) {
    return r->out(0, kSpreadWord);
}

void spreadOn(KModRun* r, int32_t, int32_t, int32_t voice, int32_t rank) {
    const int32_t v = voiceOf(r, voice);
    if (v < 0) return;
    r->word(v, kUnisonWord).i = rank;
    put(r, v, unisonOffset(rank, spreadStep(r)));
}

// "Spread" input (event routine 122): a new step moves every voice's offset.
void spreadInput(KModRun* r, int32_t, float s) {
    r->out(0, kSpreadWord) = s;
    for (int32_t v = 0; v < r->voiceCount; ++v)
        put(r, v, unisonOffset(r->word(v, kUnisonWord).i, s));
}

// Polyphonic aftertouch of the voice's note.
void polyAftertouch(KModRun* r, int32_t, int32_t pressure, int32_t voice, int32_t) {
    const int32_t v = voiceOf(r, voice);
    if (v >= 0) put(r, v, tableAt(r, pressure));
}

// --- Controller-type sources --------------------------------------------------------------

// Sends table[data] unless data repeats the last byte received.
void receiveByte(KModRun* r, int32_t data) {
    data = std::clamp(data, 0, 127);
    if (r->sourceFlag && data == r->position) return;
    r->sourceFlag = 1;
    r->position = data;
    put(r, 0, tableAt(r, data));
}

void controller(KModRun* r, int32_t number, int32_t value, int32_t, int32_t) {
    if (number == r->paramC) receiveByte(r, value);
}

void selectedPolyAftertouch(KModRun* r, int32_t note, int32_t pressure, int32_t, int32_t) {
    if (note == r->paramC) receiveByte(r, pressure);
}

void valueByte(KModRun* r, int32_t value) {
    receiveByte(r, value);
}

// Interpolates between table[msb] and table[msb + 1] by lsb / 128; msb 127 is the top.
float bendValue(const KModRun* r, int32_t lsb, int32_t msb) {
    msb = std::clamp(msb, 0, 127);
    if (msb == 127) return tableAt(r, 127);
    const float lo = tableAt(r, msb);
    return lo +
           (tableAt(r, msb + 1) - lo) * static_cast<float>(std::clamp(lsb, 0, 127)) * 0.0078125f;
}

void pitchBend(KModRun* r, int32_t lsb, int32_t msb) {
    const float value = bendValue(r, lsb, msb);
    if (r->sourceFlag && value == r->out(0, kOutWord)) return; // a repeated bend
    r->sourceFlag = 1;
    r->position = std::clamp(msb, 0, 127);
    put(r, 0, value);
}

// --- Compile and resend hooks -------------------------------------------------------------

void noteHeldNone(KModRun& r) {
    r.out(0, kHeldWord) = kNone;
}

// Pitches, velocities and spreads are levels and may be sent again at any time; gates
// are not (a repeated gate would start every envelope again).
void resendVoices(KModRun& r) {
    for (int32_t v = 0; v < r.voiceCount; ++v)
        sendEvent(&r, 0, v, r.out(v, kOutWord));
}

// The value of the current position; a snapshot recall sets the position first.
void resendPosition(KModRun& r) {
    put(&r, 0, tableAt(&r, r.position));
}

// A bend that has been received keeps its interpolated value.
void resendBend(KModRun& r) {
    put(&r, 0, r.sourceFlag ? r.out(0, kOutWord) : tableAt(&r, r.position));
}

constexpr KRoutineBinding kBindings[] = {
    {.group = 1, .type = 3, .init = noteHeldNone},
    {.group = 1, .type = 4, .resend = resendVoices},
    {.group = 1, .type = 5, .resend = resendVoices},
    {.group = 1, .type = 6, .init = noteHeldNone},
    {.group = 1, .type = 7, .resend = resendVoices},
    {.group = 1, .type = 8},
    {.group = 1, .type = 9, .resend = resendVoices},
    {.group = 1, .type = 10, .resend = resendBend},
    {.group = 1, .type = 11, .resend = resendPosition},
    {.group = 1, .type = 12, .resend = resendPosition},
    {.group = 1, .type = 13, .resend = resendPosition},
    {.group = 1, .type = 24, .resend = resendVoices},
    {.group = 1, .type = 26, .resend = resendPosition},
};

constexpr KEventBinding kEvents[] = {
    {122, spreadInput},
};

// (group, type, note-on, note-off, poly aftertouch, controller, bend, channel AT, program)
constexpr KSourceRoutines kSources[] = {
    {1, 3, singleTriggerOn, singleTriggerOff, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1, 4, onVelocityOn, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1, 5, nullptr, offVelocityOff, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1, 6, gateOn, gateOff, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1, 7, notePitchOn, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1, 8, selectedGateOn, selectedGateOff, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1, 9, nullptr, nullptr, polyAftertouch, nullptr, nullptr, nullptr, nullptr},
    {1, 10, nullptr, nullptr, nullptr, nullptr, pitchBend, nullptr, nullptr},
    {1, 11, nullptr, nullptr, nullptr, nullptr, nullptr, valueByte, nullptr},
    {1, 12, nullptr, nullptr, nullptr, controller, nullptr, nullptr, nullptr},
    {1, 13, nullptr, nullptr, selectedPolyAftertouch, nullptr, nullptr, nullptr, nullptr},
    {1, 24, spreadOn, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {1, 26, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, valueByte},
};

// The note handling finds these through findSourceRoutines(); they are handed over
// while the program starts, before any module is compiled. This file is always
// linked, since the routine registry names its family.
const bool kSourcesAdded = (addSourceRoutines(kSources, std::size(kSources)), true);

} // namespace

extern const KRoutineFamily kMidiSourceFamily;
const KRoutineFamily kMidiSourceFamily{"midi sources", kBindings,
                                       static_cast<int32_t>(std::size(kBindings)), kEvents,
                                       static_cast<int32_t>(std::size(kEvents))};
