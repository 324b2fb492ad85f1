// KInstr: voices, MIDI channel, tuning, snapshots and dispatch lists of an instrument.
#include "mod/instr.h"

#include <algorithm>
#include <vector>

#include "mod/enginehooks.h"
#include "mod/ensemble.h"
#include "mod/modmsg.h"
#include "mod/smodul.h"

namespace {

// MIDI channels are stored as 0..15; setMidiChannel clamps the shown number 1..16 to this count
// before subtracting one.
constexpr int32_t kMidiChannels = 16;

// Gives null when there is no ensemble or no engine is installed, so every engine step in
// setVoices and recallSnapshot is then skipped.
IEngineHooks* hooksOf(const KEnsemble* e) {
    return e ? e->engine() : nullptr;
}

// Visits the nodes that belong to `container`'s instrument: through macros at any depth,
// but not into nested instruments (which are passed to onInstr instead).
template <class Node, class Instr>
void walkInstrument(KSModul* container, Node&& onNode, Instr&& onInstr) {
    // Recursion goes only into non-instrument containers (macros), so a nested instrument's nodes
    // are reached only through its own KInstr. An instrument child without a KInstr is skipped
    // entirely.
    for (int32_t i = 0; i < container->childCount(); ++i) {
        KSModul* c = container->child(i);
        if (c->isInstrument()) {
            if (c->ownInstr()) onInstr(*c->ownInstr());
            continue;
        }
        onNode(c);
        if (c->isContainer()) walkInstrument(c, onNode, onInstr);
    }
}

} // namespace

// The program map starts at -1 everywhere, so a recall by program does nothing until an entry is
// set. resetVoices needs m_voices from the initializer, and registerMidi uses the default channel
// 0.
KInstr::KInstr(KSModul* node, KEnsemble* ensemble, bool topLevel)
    : node(node), ensemble(ensemble), midiLearn("Learn"), m_voices(topLevel ? 1 : 6) {
    programMap.fill(-1);
    resetVoices();
    registerMidi();
}

KInstr::~KInstr() {
    unregisterMidi();
}

KInstr* KInstr::parentInstr() const {
    return node && node->parent ? node->parent->instr() : nullptr;
}

// --- Voices ----------------------------------------------------------------------------

void KInstr::setVoices(int32_t voices, int32_t unison, int32_t guaranteed) {
    // A negative voices keeps the count; 0 gives 1 and 100 gives 64. A negative unison or
    // guaranteed keeps its value, and 0 becomes 1.
    const int32_t newVoices = voices < 0 ? m_voices : std::clamp(voices, 1, kMaxVoices);
    if (unison >= 0) m_unison = std::max(unison, 1);
    if (guaranteed >= 0) m_guaranteed = std::max(guaranteed, 1);
    if (newVoices != m_voices) {
        KChangeBracket change(ensemble);
        IEngineHooks* hooks = hooksOf(ensemble);
        // Every runtime record is sized by the voice count: rebuild them all.
        std::vector<KSModul*> compiled;
        if (hooks) {
            // Collects every compiled node of the whole ensemble, not only this instrument's,
            // parents first. Removal runs in reverse (children before parents); recompilation runs
            // forward.
            ensemble->forEachNode([&](KSModul* m) {
                if (m->run) compiled.push_back(m);
            });
            for (auto it = compiled.rbegin(); it != compiled.rend(); ++it)
                hooks->removeModule(**it);
        }
        // The count changes between removal and recompilation, so new records get the new size.
        // Example: 6 to 2 voices with unison 4 gives unison 2, and guaranteed is capped at 2.
        m_voices = newVoices;
        clampUnison();
        resetVoices();
        if (hooks) {
            hooks->voicesChanged(*this);
            // A rebuilt record starts from nothing: each module takes its initial
            // values again (an Audio Out its level), as when it was first compiled.
            for (KSModul* m : compiled) {
                hooks->compileModule(*m);
                // Initial values are sent only when the compile left a runtime record on the node.
                if (m->run) hooks->sendInitialValues(*m);
            }
        }
    }
    // Also runs when the count is unchanged, so new unison values still fit. Example: with 6
    // voices, setVoices(-1, 9, 3) gives unison 6 and guaranteed 3.
    clampUnison();
}

void KInstr::clampUnison() {
    // Unison is clamped first, so guaranteed is checked against the already reduced unison.
    m_unison = std::clamp(m_unison, 1, m_voices);
    m_guaranteed = std::clamp(m_guaranteed, 1, m_unison);
}

// All 64 entries are cleared, but only the first n are linked into the ring. For n = 3: next is
// 1,2,0, prev is 2,0,1, freeStart 0, freeEnd 2. With one voice, voice 0 links to itself.
void KInstr::resetVoices() {
    key.fill(kFreeKey);
    rank.fill(0);
    heldBySustain.fill(0);
    heldBySostenuto.fill(0);
    nextVoice.fill(0);
    prevVoice.fill(0);
    const int32_t n = m_voices;
    for (int32_t i = 0; i < n; ++i) {
        nextVoice[i] = (i + 1) % n;
        prevVoice[i] = (i + n - 1) % n;
    }
    freeEnd = n - 1;
    freeStart = 0;
    sustainDown = false;
}

// --- MIDI ------------------------------------------------------------------------------

void KInstr::setMidiChannel(int32_t channel1to16) {
    const int32_t channel = std::clamp(channel1to16, 1, kMidiChannels) - 1;
    // An unchanged channel returns without touching the registration.
    if (channel == m_channel) return;
    m_channel = channel;
    registerMidi();
}

void KInstr::registerMidi() {
    // Unregistering first leaves at most one registration. With no ensemble or no port, the
    // instrument ends up unregistered.
    unregisterMidi();
    IMidiRegistry* port = ensemble ? ensemble->midiPort() : nullptr;
    if (!port) return;
    port->registerInstrument(this, m_channel);
    m_midi = port;
    m_registeredChannel = m_channel;
}

void KInstr::unregisterMidi() {
    // Uses the recorded port and channel, not the ensemble's current port or m_channel, so it
    // reaches the registration that was actually made.
    if (m_midi) m_midi->unregisterInstrument(this, m_registeredChannel);
    m_midi = nullptr;
    m_registeredChannel = -1;
}

// --- Tuning ----------------------------------------------------------------------------

void KInstr::setTune(float semitones) {
    m_tune = semitones;
    updateEffectiveTunes();
}

void KInstr::updateEffectiveTunes() {
    const KInstr* parent = parentInstr();
    // Relies on the parent's effective tune being current, so updates run top-down. Example: a
    // parent at 2 and an own tune of -0.5 give 1.5, and nested instruments then build on 1.5.
    m_effectiveTune = (parent ? parent->m_effectiveTune : 0.0f) + m_tune;
    if (node)
        walkInstrument(
            node, [](KSModul*) {}, [](KInstr& nested) { nested.updateEffectiveTunes(); });
}

// --- Snapshots -------------------------------------------------------------------------

bool KInstr::storeSnapshot(int32_t n, const char* name) {
    if (n < 0 || n >= kSnapshots) return false;
    KSnapshot& s = snapshots[n];
    s.stored = true;
    if (name) s.name = name;
    s.unison = m_unison;
    s.guaranteed = m_guaranteed;
    s.spread = unisonSpread;
    currentSnapshot = n;
    if (node)
        walkInstrument(
            node,
            [n](KSModul* m) {
                // Only modules owning a snapshot table record a position. Nested instruments'
                // modules are left alone because onInstr does nothing.
                if (m->ownsSnapshotTable()) m->ensureSnapshotTable()[n] = m->currentPosition();
            },
            [](KInstr&) {});
    return true;
}

void KInstr::recallSnapshot(int32_t n, bool byProgram) {
    const int32_t asked = n;
    // Example: programMap[5] = 12 recalls snapshot 12. An unmapped entry (-1), or a number outside
    // 0..127, returns at the next line without changing currentSnapshot or visiting nested
    // instruments.
    if (byProgram && programMapPresent) n = (n >= 0 && n < kSnapshots) ? programMap[n] : -1;
    if (n < 0 || n >= kSnapshots) return;
    const KSnapshot& s = snapshots[n];
    if (s.stored) {
        // Switches re-route the wiring, and the bracket's end sends every recalled value.
        KChangeBracket change(ensemble);
        if (IEngineHooks* hooks = hooksOf(ensemble)) hooks->recallSnapshot(*this, n);
        // Switches, and controls the engine does not hold, take their position here.
        if (node)
            walkInstrument(
                node,
                [n](KSModul* m) {
                    // Modules with a nonzero snapshotFlag are skipped. Switches always move. Other
                    // controls are written here only when they have no runtime record, because
                    // compiled ones were handled by hooks->recallSnapshot.
                    if (!m->ownsSnapshotTable() || m->snapshotFlag != 0) return;
                    const int32_t p = std::clamp(m->ensureSnapshotTable()[n], 0, kPositions - 1);
                    if (m->isSwitch())
                        m->setSwitchPosition(p);
                    else if (!m->run)
                        m->storePosition(p);
                },
                [](KInstr&) {});
        // With voices -1 the count is kept, so only unison and guaranteed are restored and
        // clamped, and no engine rebuild happens.
        setVoices(-1, s.unison, s.guaranteed);
        unisonSpread = s.spread;
    }
    // The number becomes current even for an unstored snapshot, and the mapped number is what goes
    // out as the program change.
    currentSnapshot = n;
    if (sendsProgram && m_midi) m_midi->sendProgramChange(0, m_channel, n);
    // Nested instruments always recall with byProgram true and the original number, each applying
    // its own program map, even when this instrument's snapshot was empty.
    if (node)
        walkInstrument(
            node, [](KSModul*) {}, [asked](KInstr& nested) { nested.recallSnapshot(asked, true); });
}

// --- Dispatch lists --------------------------------------------------------------------

void KInstr::addDispatch(KDispatchKind list, KModRun* run, KDispatchFn routine, bool atFront) {
    KDispatchList& l = dispatch[list];
    // At 400 entries the error is raised before any entry is moved or written.
    if (l.count >= kDispatchCapacity) raiseError(msgTooManyModules);
    if (atFront) {
        // Shifts from the end downwards. Example: with count 3, entry 2 moves to 3, 1 to 2, and 0
        // to 1; the new entry then goes to 0.
        for (int32_t i = l.count; i > 0; --i)
            l.entries[i] = l.entries[i - 1];
        l.entries[0] = KDispatchEntry{run, routine};
    } else {
        l.entries[l.count] = KDispatchEntry{run, routine};
    }
    ++l.count;
}

void KInstr::removeDispatch(const KModRun* run) {
    for (KDispatchList& l : dispatch) {
        // A stable in-place compaction that drops every entry of run, duplicates included. The
        // tail past the new count is reset to empty entries, so no run pointer remains there.
        int32_t kept = 0;
        for (int32_t i = 0; i < l.count; ++i)
            if (l.entries[i].run != run) l.entries[kept++] = l.entries[i];
        for (int32_t i = kept; i < l.count; ++i)
            l.entries[i] = KDispatchEntry{};
        l.count = kept;
    }
}
