// Panel controls: faders and knobs (1.1), buttons (1.17) and switches (group 7).
//
// A fader or button has one mono output (word 0) that carries the value of its
// current position (run->position). It sends that value whenever the engine lets
// sources send again (load, the end of every change bracket, a snapshot recall) and
// whenever it is moved (engine/controlmoves.h). A switch has no routine of its own:
// its position chooses which input the wiring passes on.
//
// Under MIDI control ("Remote") the instrument's dispatch calls the routines below
// (engine side, engine lock held): a controller or aftertouch value is the new
// position, or with "Incremental" a step of (value - 64) positions from the current
// one; a note moves a button on with its note-on and off with its note-off, and a
// fader to the note-on velocity. A switch maps values 0..127 evenly onto its
// positions (a one-input switch is on from 64 up) or steps by one position per
// incremental message; its move is handed over to the user-interface thread.
#include <algorithm>
#include <iterator>

#include "engine/controlmoves.h"
#include "engine/dispatch.h"
#include "engine/modrun.h"
#include "engine/routines.h"
#include "mod/smodul.h"

namespace {

constexpr int32_t kCentre = 64; // incremental controllers: 64 + step
constexpr int32_t kOn = 127;

KMidiBinding bindingOf(const KModRun* r) {
    return controlBindings()->binding(*r->module);
}

void moveSwitch(KModRun* r, int32_t value, bool incremental) {
    const KSModul& m = *r->module;
    const int32_t n = m.switchPositions();
    int32_t index;
    if (incremental) {
        const int32_t step = value > kCentre ? 1 : value < kCentre ? -1 : 0;
        // A one-input switch is on at index 0: stepping up switches it on.
        index = m.inCount() <= 1 ? (step > 0 ? 0 : step < 0 ? 1 : r->position) : r->position + step;
    } else if (m.inCount() <= 1) {
        index = value >= kCentre ? 0 : 1;
    } else {
        index = value / (128 / n);
    }
    deferSwitchMove(*r, std::clamp(index, 0, n - 1));
}

// A controller or aftertouch value, or a note-on velocity, for a control in any mode.
void receive(KModRun* r, int32_t value, bool incremental) {
    if (!r->module) return;
    if (r->module->isSwitch()) {
        moveSwitch(r, value, incremental);
        return;
    }
    moveControlRun(*r, incremental ? r->position + value - kCentre : value);
}

bool bound(const KModRun* r, int32_t number, KMidiBinding& b) {
    if (!r->module) return false;
    b = bindingOf(r);
    return b.number == number;
}

void controllerMoves(KModRun* r, int32_t number, int32_t value, int32_t, int32_t) {
    KMidiBinding b;
    if (bound(r, number, b)) receive(r, value, b.incremental);
}

// Called for every voice playing the key: the first call moves the control, the
// others find it already there.
void aftertouchMoves(KModRun* r, int32_t note, int32_t pressure, int32_t, int32_t) {
    KMidiBinding b;
    if (bound(r, note, b)) receive(r, pressure, b.incremental);
}

void noteOnMoves(KModRun* r, int32_t note, int32_t velocity, int32_t, int32_t) {
    KMidiBinding b;
    if (!bound(r, note, b)) return;
    const bool button = r->module->group == 1 && r->module->type == 17;
    receive(r, button ? kOn : velocity, false);
}

void noteOffMoves(KModRun* r, int32_t note, int32_t, int32_t, int32_t) {
    KMidiBinding b;
    if (bound(r, note, b) && r->module->group == 1 && r->module->type == 17) receive(r, 0, false);
}

void resendPosition(KModRun& r) {
    sendControlValue(r);
}

constexpr KRoutineBinding kBindings[] = {
    {.group = 1, .type = 1, .resend = resendPosition},
    {.group = 1, .type = 17, .resend = resendPosition},
};

constexpr KSourceRoutines control(int32_t group, int32_t type) {
    return {group,           type,    noteOnMoves, noteOffMoves, aftertouchMoves,
            controllerMoves, nullptr, nullptr,     nullptr};
}

// (group, type, note-on, note-off, poly aftertouch, controller, bend, channel AT, program)
constexpr KSourceRoutines kSources[] = {
    control(1, 1),  control(1, 17), control(7, 0),  control(7, 1),  control(7, 2),  control(7, 3),
    control(7, 4),  control(7, 5),  control(7, 6),  control(7, 7),  control(7, 8),  control(7, 9),
    control(7, 10), control(7, 11), control(7, 12), control(7, 13), control(7, 14),
};

// Handed to the note handling while the program starts (see midisources.cpp).
const bool kSourcesAdded = (addSourceRoutines(kSources, std::size(kSources)), true);

} // namespace

extern const KRoutineFamily kPanelControlFamily;
const KRoutineFamily kPanelControlFamily{"panel controls", kBindings,
                                         static_cast<int32_t>(std::size(kBindings)), nullptr, 0};
