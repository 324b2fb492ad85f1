// Dispatch-list registration and the handling of one channel message by an instrument.
#include "engine/dispatch.h"

#include <algorithm>
#include <cstddef>

#include "engine/controlbindings.h"
#include "engine/engine.h"
#include "engine/engineof.h"
#include "engine/modrun.h"
#include "engine/voices.h"
#include "mod/instr.h"
#include "mod/modmsg.h"
#include "mod/modtype.h"
#include "mod/smodul.h"
#include "mod/typenumbers.h"

namespace {

// --- Routine tables ----------------------------------------------------------------------

constexpr int32_t kMaxSourceTables = 16;
// Holds a table handed to addSourceRoutines by pointer only, so the caller's table has to stay
// alive while lookups run.
struct SourceTable {
    const KSourceRoutines* table;
    int32_t count;
};
// Filled from index 0; gSourceTableCount counts the used slots, at most 16.
SourceTable gSourceTables[kMaxSourceTables] = {};
int32_t gSourceTableCount = 0;

IControlBindings* gBindings = nullptr; // null: the modules' own fields

// --- Registration plan ---------------------------------------------------------------------

struct PlanEntry {
    // One list entry to make: the list, its routine (null allowed) and whether it goes at the
    // front.
    KDispatchKind list;
    KDispatchFn routine;
    bool atFront;
};
struct Plan {
    // Everything a module needs is planned before anything is entered, so fits() can check every
    // list first and registration is all or nothing.
    PlanEntry entries[kDispatchKinds];
    int32_t count = 0;
    bool clockListener = false;

    template <class Fn> void add(KDispatchKind list, Fn routine, bool atFront = false) {
        // Every routine type is stored as the generic KDispatchFn; the callers cast it back to the
        // type that matches its list.
        entries[count++] = PlanEntry{list, reinterpret_cast<KDispatchFn>(routine), atFront};
    }
    // A snapshot entry has no routine: it holds a place in the list and is skipped when the list
    // is called.
    void add(KDispatchKind list, std::nullptr_t) {
        entries[count++] = PlanEntry{list, nullptr, false};
    }
};

Plan planFor(const KSModul& m, const KMidiBinding& binding) {
    // A type with no routine table gets all-null routines, so its entries are still planned.
    static const KSourceRoutines kNone{};
    const KSourceRoutines* found = findSourceRoutines(m.group, m.type);
    const KSourceRoutines& r = found ? *found : kNone;
    Plan plan;
    // Panel controls plan by their binding. Note binds note-on and note-off, aftertouch binds poly
    // aftertouch, and anything else binds controller; an unbound control plans only the snapshot
    // entry. For example, a fader remote on controller 7 with snapshotFlag 0 plans controller plus
    // snapshot.
    if (isPanelControl(m)) {
        if (binding.remote) {
            if (binding.kind == kMidiByNote) {
                plan.add(kDispatchNoteOn, r.noteOn);
                plan.add(kDispatchNoteOff, r.noteOff);
            } else if (binding.kind == kMidiByAftertouch) {
                plan.add(kDispatchPolyAT, r.polyAftertouch);
            } else {
                plan.add(kDispatchController, r.controller);
            }
        }
        if (m.snapshotFlag == 0) plan.add(kDispatchSnapshot, nullptr);
        return plan;
    }
    if (m.group != kGroupSource) return plan;
    switch (m.type) {
    case kSourceNotePitch:
    case kSourceSpread:
    case kSourceType25:
        // These three go to the front, so they run before the other note-on entries for the same
        // message.
        plan.add(kDispatchNoteOn, r.noteOn, true);
        break;
    case kSourceGate:
    case kSourceStGate:
    case kSourceSelGate:
        plan.add(kDispatchNoteOn, r.noteOn);
        plan.add(kDispatchNoteOff, r.noteOff);
        break;
    case kSourceOnVelocity:
        plan.add(kDispatchNoteOn, r.noteOn);
        break;
    case kSourceOffVelocity:
        plan.add(kDispatchNoteOff, r.noteOff);
        break;
    case kSourcePolyAT:
        plan.add(kDispatchPolyAT, r.polyAftertouch);
        break;
    case kSourceSelPolyAT:
        plan.add(kDispatchPolyAT, r.polyAftertouch);
        if (m.snapshotFlag == 0) plan.add(kDispatchSnapshot, nullptr);
        break;
    case kSourceController:
        plan.add(kDispatchController, r.controller);
        if (m.snapshotFlag == 0) plan.add(kDispatchSnapshot, nullptr);
        break;
    case kSourcePitchBend:
        plan.add(kDispatchPitchbend, r.pitchbend);
        break;
    case kSourceChannelAT:
        plan.add(kDispatchChannelAT, r.channelAftertouch);
        break;
    case kSourceProgram:
        plan.add(kDispatchProgram, r.program);
        break;
    case kSourceStart:
    case kSourceStartStop:
        // Start sources take no list entry; enter() registers them with the engine's clock
        // instead.
        plan.clockListener = true;
        break;
    default:
        break;
    }
    return plan;
}

KMidiBinding bindingOf(const KSModul& m) {
    // Only panel controls have a binding; sources plan by group and type alone.
    return isPanelControl(m) ? controlBindings()->binding(m) : KMidiBinding{};
}

// Each plan names a list at most once, so one free slot per list is enough.
bool fits(const KInstr& in, const Plan& plan) {
    for (int32_t i = 0; i < plan.count; ++i)
        if (in.dispatch[plan.entries[i].list].count >= kDispatchCapacity) return false;
    return true;
}

void enter(KInstr& in, KModRun& run, const Plan& plan) {
    for (int32_t i = 0; i < plan.count; ++i)
        in.addDispatch(plan.entries[i].list, &run, plan.entries[i].routine,
                       plan.entries[i].atFront);
    // The clock listener is registered only when the module belongs to an engine.
    if (plan.clockListener && run.module)
        if (TEngine* engine = engineOf(*run.module)) engine->registerClockListener(&run);
}

template <class Fn> void forEachControl(KSModul* container, Fn&& fn) {
    for (int32_t i = 0; i < container->childCount(); ++i) {
        KSModul* c = container->child(i);
        if (c->isInstrument()) continue; // nested instruments learn for themselves
        if (isPanelControl(*c)) fn(*c);
        // Containers are searched recursively, so controls in sub-containers of this instrument
        // are included.
        if (c->isContainer()) forEachControl(c, fn);
    }
}

// A transposed key outside 0..127 is pinned to the nearest end; for example, key 120 with
// transpose +12 becomes 127.
int32_t clampKey(int32_t key) {
    return std::clamp(key, 0, 127);
}

} // namespace

void addSourceRoutines(const KSourceRoutines* table, int32_t count) {
    // Null or empty tables, and any table beyond the sixteenth, are ignored without notice.
    if (!table || count <= 0 || gSourceTableCount >= kMaxSourceTables) return;
    gSourceTables[gSourceTableCount++] = SourceTable{table, count};
}

const KSourceRoutines* findSourceRoutines(int32_t group, int32_t type) {
    // Searches the newest table first and each table from its end, so a later table, and a later
    // row within one, wins for the same group and type.
    for (int32_t t = gSourceTableCount - 1; t >= 0; --t)
        for (int32_t i = gSourceTables[t].count - 1; i >= 0; --i) {
            const KSourceRoutines& r = gSourceTables[t].table[i];
            if (r.group == group && r.type == type) return &r;
        }
    return nullptr;
}

void setControlBindings(IControlBindings* bindings) {
    gBindings = bindings;
}

IControlBindings* controlBindings() {
    return gBindings ? gBindings : &moduleControlBindings();
}

bool isPanelControl(const KSModul& m) {
    return m.isPanelControl();
}

bool tryRegisterDispatch(KInstr& in, KModRun& run) noexcept {
    if (!run.module) return false;
    const Plan plan = planFor(*run.module, bindingOf(*run.module));
    // Nothing is entered unless every planned list has room, so a failure leaves the instrument
    // unchanged.
    if (!fits(in, plan)) return false;
    enter(in, run, plan);
    return true;
}

void registerDispatch(KInstr& in, KModRun& run) {
    // A record with no module returns quietly instead of raising.
    if (!tryRegisterDispatch(in, run) && run.module) raiseError(msgTooManyModules);
}

void unregisterDispatch(KInstr& in, KModRun& run) {
    in.removeDispatch(&run);
    // Also leaves the clock listeners of the module's engine, when there is one.
    if (TEngine* engine = run.module ? engineOf(*run.module) : nullptr)
        engine->unregisterClockListener(&run);
}

void teachController(KInstr& in, int32_t controller, bool incremental) {
    if (!in.node) return;
    IControlBindings* const bindings = controlBindings();
    forEachControl(in.node, [&](KSModul& m) {
        const KMidiBinding old = bindings->binding(m);
        KMidiBinding now = old;
        // A selected control is bound to this controller. An unselected control on the same
        // controller is released, keeping its kind and number. Every other control is left alone.
        if (bindings->isSelected(m)) {
            now = KMidiBinding{true, kMidiByController, controller, incremental};
        } else if (old.remote && old.kind == kMidiByController && old.number == controller) {
            now.remote = false;
        } else {
            return;
        }
        // An uncompiled control only changes its binding; it is entered by that binding when it
        // compiles.
        if (!m.run) {
            bindings->setBinding(m, now);
            return;
        }
        // The old entries go first, so the new plan is checked against lists without them.
        in.removeDispatch(m.run);
        bindings->setBinding(m, now);
        if (tryRegisterDispatch(in, *m.run)) return;
        // Its old entries were just removed, so they fit again.
        bindings->setBinding(m, old);
        // The result is ignored, because the old plan's slots were just freed.
        tryRegisterDispatch(in, *m.run);
    });
}

void callNoteEntries(KInstr& in, KDispatchKind list, int32_t data1, int32_t data2, int32_t voice,
                     int32_t rank) {
    const KDispatchList& l = in.dispatch[list];
    // Entries with a null routine are skipped. Calls follow list order, so front entries run
    // first.
    for (int32_t i = 0; i < l.count; ++i)
        if (const KDispatchFn fn = l.entries[i].routine)
            reinterpret_cast<TNoteRoutine>(fn)(l.entries[i].run, data1, data2, voice, rank);
}

namespace {

void callValueEntries(KInstr& in, KDispatchKind list, int32_t value) {
    const KDispatchList& l = in.dispatch[list];
    for (int32_t i = 0; i < l.count; ++i)
        if (const KDispatchFn fn = l.entries[i].routine)
            reinterpret_cast<TValueHandler>(fn)(l.entries[i].run, value);
}

} // namespace

void handleMessage(KInstr& in, int32_t kind, int32_t d1, int32_t d2) {
    switch (kind) {
    case kMidiNoteOn:
        // A note-on with velocity 0 acts as a note-off with velocity 0. The key range tests the
        // untransposed key and filters note-ons only.
        if (d2 > 0) {
            if (d1 < in.lowKey || d1 > in.highKey) return;
            voicesNoteOn(in, clampKey(d1 + in.transpose), d2);
            return;
        }
        voicesNoteOff(in, clampKey(d1 + in.transpose), 0);
        return;
    case kMidiNoteOff:
        // The release velocity is passed negated: note-off velocity 64 reaches voicesNoteOff as
        // -64.
        voicesNoteOff(in, clampKey(d1 + in.transpose), -d2);
        return;
    case kMidiPolyPressure: {
        if (in.dispatch[kDispatchPolyAT].count == 0) return;
        const int32_t key = clampKey(d1 + in.transpose);
        // Each voice holding the transposed key gets a call with its own voice index and unison
        // rank.
        for (int32_t u = 0; u < in.voices(); ++u)
            if (in.key[u] == key) callNoteEntries(in, kDispatchPolyAT, key, d2, u, in.rank[u]);
        return;
    }
    case kMidiControlChange:
        // Values 64..127 press a pedal and 0..63 release it. The message still goes to the
        // controller list afterwards, whatever its number.
        if (d1 == in.sostenutoCtrl) setSostenuto(in, d2 >= 64);
        if (d1 == in.sustainCtrl) setSustain(in, d2 >= 64);
        callNoteEntries(in, kDispatchController, d1, d2, 0, 0);
        return;
    case kMidiProgramChange:
        callValueEntries(in, kDispatchProgram, d1);
        return;
    case kMidiChannelPressure:
        callValueEntries(in, kDispatchChannelAT, d1);
        return;
    case kMidiPitchBend: {
        // Pitch bend passes its two data bytes unchanged as LSB and MSB, with no key range or
        // transpose.
        const KDispatchList& l = in.dispatch[kDispatchPitchbend];
        for (int32_t i = 0; i < l.count; ++i)
            if (const KDispatchFn fn = l.entries[i].routine)
                reinterpret_cast<TBendHandler>(fn)(l.entries[i].run, d1, d2);
        return;
    }
    // Any other kind value is ignored.
    default:
        return;
    }
}
