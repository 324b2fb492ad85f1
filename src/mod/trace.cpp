// Source tracing: from an input port back through containers, terminals and switches
// to the output ports that really produce its signal, and the incompatibility test.
#include "mod/instr.h"
#include "mod/modmsg.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"

// Walks the wires of one input. Paths made only of containers, terminals and switches
// can form loops (a switch feeding a macro whose out-terminal feeds the switch); an
// input already on the current path is not entered again, so such a loop resolves to
// nothing instead of recursing without end. The depth is bounded by the same rule.
class KTracer {
  public:
    explicit KTracer(KInPort& target) : m_target(target) {}

    void run() {
        m_target.m_sourceCount = 0;
        followInput(m_target);
    }

  private:
    static constexpr int32_t kMaxDepth = 256;

    void followInput(const KInPort& in) {
        if (m_full || m_depth >= kMaxDepth) return;
        for (int32_t i = 0; i < m_depth; ++i)
            if (m_path[i] == &in) return;
        m_path[m_depth++] = &in;
        for (int32_t i = 0; i < in.wireCount() && !m_full; ++i)
            followOutput(*in.wire(i).source);
        --m_depth;
    }

    void followOutput(KOutPort& out) {
        KSModul* node = out.owner;
        if (node->isContainer()) {
            if (node->isMuted()) return;
            KSModul* terminal = node->outTerminalFor(out.number());
            if (!terminal || terminal->isMuted() || terminal->inCount() < 1) return;
            followInput(*terminal->in(0));
        } else if (node->isSwitch() && !node->isMuted()) {
            if (node->isSwitch2x2()) {
                const int32_t first = out.number() == 0 ? 0 : 2;
                for (int32_t i = first; i < first + 2 && i < node->inCount(); ++i)
                    if (!(node->in(i)->flags & kPortSwitchedOff)) followInput(*node->in(i));
            } else {
                for (int32_t i = 0; i < node->inCount(); ++i)
                    if (!(node->in(i)->flags & (kPortSwitchedOff | kPortDisabled)))
                        followInput(*node->in(i));
            }
        } else if (node->isInTerminal()) {
            if (node->isMuted()) return;
            if (KInPort* port = node->terminalInPort()) followInput(*port);
        } else {
            add(&out);
        }
    }

    void add(KOutPort* out) {
        if (m_target.m_sourceCount >= kMaxSources) {
            m_full = true;
            showMessage(msgTooManySources);
            return;
        }
        m_target.m_sources[m_target.m_sourceCount++] = out;
    }

    KInPort& m_target;
    const KInPort* m_path[kMaxDepth] = {};
    int32_t m_depth = 0;
    bool m_full = false;
};

namespace {

int32_t voicesOf(const KSModul* node) {
    const KInstr* instr = node->instr();
    return instr ? instr->voices() : 1;
}

} // namespace

void KInPort::retrace() {
    KTracer(*this).run();
    bool incompatible = false;
    for (int32_t i = 0; i < m_sourceCount && !incompatible; ++i) {
        const KOutPort* src = m_sources[i];
        const KSModul* from = src->owner;
        if (!src->isPoly() || from->mono || voicesOf(from) <= 1) continue;
        incompatible = from->instr() != owner->instr() || !isPolyKind(kind) || owner->mono;
    }
    flags = incompatible ? (flags | kPortIncompatible) : (flags & ~kPortIncompatible);
}
