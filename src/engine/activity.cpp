// Activity analysis: only modules that feed a sink (or a display fed by something
// that is computed) are computed at all.
#include <vector>

#include "engine/engine.h"
#include "mod/ensemble.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"
#include "mod/typenumbers.h"

namespace {

struct TTypeId {
    int32_t group;
    int32_t type;
};

// Sinks besides the Audio Out: tapedecks and the Scope.
constexpr TTypeId kSinks[] = {
    {kGroupBasic, kBasicTapedeck1}, {kGroupBasic, kBasicTapedeck2}, {kGroupBasic, kBasicScope}};
// Displays: lamps, level lamp, meters and the MIDI outputs.
constexpr TTypeId kDisplays[] = {{kGroupBasic, kBasicLamp1},
                                 {kGroupBasic, kBasicLamp2},
                                 {kGroupBasic, kBasicLevelLamp},
                                 {kGroupBasic, kBasicLevelMeter},
                                 {kGroupBasic, kBasicMeter},
                                 {kGroupBasic, kBasicMidiOutController},
                                 {kGroupBasic, kBasicMidiOutSelPolyAT},
                                 {kGroupBasic, kBasicMidiOutNote},
                                 {kGroupBasic, kBasicMidiOutPitchbend},
                                 {kGroupBasic, kBasicMidiOutProgram},
                                 {kGroupBasic, kBasicMidiOutChannelAT}};
// Panel sources that are always computed (with all switches).
constexpr TTypeId kPanelSources[] = {{kGroupSource, kSourceFader}, {kGroupSource, kSourceButton}};

template <std::size_t N> bool listed(const TTypeId (&ids)[N], const KSModul& m) {
    for (const TTypeId& id : ids)
        if (id.group == m.group && id.type == m.type) return true;
    return false;
}

bool isSink(const KSModul& m) {
    return m.isAudioOut() || listed(kSinks, m) || (m.flags & kModForcedSink) != 0;
}

bool blocksFeed(const KInPort& in) {
    return (in.flags & (kPortDisabled | kPortIncompatible)) != 0;
}

bool unreached(const KSModul& m) {
    return (m.flags & kModUnreached) != 0;
}

// Walks the nodes feeding a node, backwards through wires, containers and
// terminals, stopping at muted nodes and blocked ports.
class TFeedWalker {
  public:
    // Visits `node` and every node upstream of it once; `visit` returns false to
    // stop the walk beyond that node.
    template <class Visit> void walk(KSModul* node, Visit&& visit) {
        m_stack.clear();
        ++m_generation;
        push(node);
        while (!m_stack.empty()) {
            KSModul* n = m_stack.back();
            m_stack.pop_back();
            if (!visit(n)) continue;
            // A container is passed through at its out-terminals; its own inputs
            // count only where an in-terminal inside is reached.
            if (!n->isContainer())
                for (int32_t i = 0; i < n->inCount(); ++i)
                    followInput(*n->in(i));
            if (n->isInTerminal())
                if (KInPort* outer = n->terminalInPort()) followInput(*outer);
        }
    }

  private:
    void push(KSModul* n) {
        if (!n || n->isMuted() || n->visitMark[0] == m_generation) return;
        n->visitMark[0] = m_generation;
        m_stack.push_back(n);
    }

    void followInput(const KInPort& in) {
        if (blocksFeed(in)) return;
        for (int32_t w = 0; w < in.wireCount(); ++w) {
            KOutPort* src = in.wire(w).source;
            if (!src) continue;
            KSModul* p = src->owner;
            if (p->isContainer()) {
                push(p);
                push(p->outTerminalFor(src->number()));
            } else {
                push(p);
            }
        }
    }

    std::vector<KSModul*> m_stack;
    // Each walk stamps the nodes it has queued with a fresh generation.
    static inline int32_t m_generation = 0;
};

} // namespace

void TEngine::analyseActivity(KEnsemble& ensemble) {
    std::vector<KSModul*> nodes;
    ensemble.forEachNode([&](KSModul* n) {
        n->flags |= kModUnreached;
        nodes.push_back(n);
    });
    TFeedWalker walker;
    auto reach = [](KSModul* n) {
        n->flags &= ~kModUnreached;
        return true;
    };
    for (KSModul* n : nodes)
        if (isSink(*n) && !n->isMuted()) walker.walk(n, reach);

    // Panel sources first, so that a display fed by a fader counts as fed.
    for (KSModul* n : nodes)
        if (!n->isMuted() && (listed(kPanelSources, *n) || n->group == kGroupSwitch))
            n->flags &= ~kModUnreached;

    for (bool changed = true; changed;) {
        changed = false;
        for (KSModul* d : nodes) {
            if (!unreached(*d) || !listed(kDisplays, *d) || d->isMuted()) continue;
            bool fed = false;
            walker.walk(d, [&](KSModul* n) {
                if (n != d && !unreached(*n)) fed = true;
                return !fed;
            });
            if (!fed) continue;
            walker.walk(d, reach);
            changed = true;
        }
    }

    TEngineLock lock;
    for (KSModul* n : nodes) {
        const bool marked = unreached(*n);
        if (marked && !n->isInactive()) {
            n->flags |= kModInactive;
            if (!n->isMuted()) removeModule(*n);
        } else if (!marked && n->isInactive()) {
            n->flags &= ~kModInactive;
            if (!n->isMuted() && n->isProcessing()) {
                compileModule(*n);
                if (n->run) sendInitial(*n->run);
            }
        }
    }
}
