// What a panel shows and how its keys move a control.
#include "vornak/panelctrl.h"

#include <algorithm>
#include <cstdlib>

#include "mod/mod.h"

namespace {

constexpr int32_t kLockBit = 1; // in the container's panel option word

// The instrument and macro checks come first, so their type's panelKind is never read. A module
// without a type counts as kPanelNone and shows on no panel.
int32_t panelKindOf(const KSModul& m) {
    if (m.isInstrument()) return kPanelInstrument;
    if (m.isMacro()) return kPanelMacro;
    return m.modType ? m.modType->panelKind : kPanelNone;
}

// The walk is depth first, and each module is pushed before its children are walked, which gives
// parents before children. Containers are walked even when they are not shown themselves.
void collect(KSModul& node, bool ensemblePanel, std::vector<KSModul*>& out) {
    for (int32_t i = 0; i < node.childCount(); ++i) {
        KSModul& c = *node.child(i);
        if (shownOnPanel(c, ensemblePanel)) out.push_back(&c);
        // An instrument's panel stops at nested instruments; the ensemble panel does not.
        if (c.isContainer() && (ensemblePanel || !c.isInstrument())) collect(c, ensemblePanel, out);
    }
}

bool isButtonModule(const KSModul& m) {
    return m.group == kGroupSource && m.type == kSourceButton;
}

} // namespace

bool shownOnPanel(const KSModul& m, bool ensemblePanel) {
    if (panelKindOf(m) == kPanelNone) return false;
    return (m.flags & (ensemblePanel ? kModShowInEnsemble : kModShowInInstr)) != 0;
}

std::vector<KSModul*> panelModules(KSModul& container, bool ensemblePanel) {
    std::vector<KSModul*> out;
    collect(container, ensemblePanel, out);
    return out;
}

// The walk starts from the parent, so a module does not lie inside itself.
bool liesInside(const KSModul& module, const KSModul& frame) {
    for (const KSModul* p = module.parent; p; p = p->parent)
        if (p == &frame) return true;
    return false;
}

TPnt& panelPosition(KSModul& m, bool ensemblePanel) {
    return ensemblePanel ? m.ensPanelPos : m.panelPos;
}

bool isOperable(const KSModul& m) {
    return m.isPanelControl();
}

int32_t steppedPosition(const KSModul& m, int32_t n) {
    const int32_t p = m.currentPosition();
    if (m.isSwitch()) {
        if (m.inCount() <= 1) {
            if (n >= 1) return 0;
            return n < 0 ? 1 : p;
        }
        // Example: with 4 positions at 1, n = 10 gives 3.
        return std::clamp(p + n, 0, m.switchPositions() - 1);
    }
    if (isButtonModule(m)) {
        // A button jumps straight to kPanelButtonOn or 0, whatever |n| is.
        if (n >= 1 && p < kPanelButtonOn) return kPanelButtonOn;
        if (n < 0 && p >= kPanelButtonOn) return 0;
        return p;
    }
    if (!m.valueTable()) return p;
    // Faders and knobs walk within their own positions: below the lowest one every
    // position has the same value, and the picture would show no frame for it.
    const int32_t lo = std::clamp(m.lowPos, 0, kPositions - 1);
    const int32_t hi = std::clamp(m.highPos, lo, kPositions - 1);
    const int32_t dir = n > 0 ? 1 : -1;
    // Example: lo 10, hi 20 and p 5 start the walk at 10. One step up skips 11 and 12 if they
    // share 10's value and lands on 13. A walk that runs past lo or hi keeps the last distinct
    // position it reached.
    int32_t at = std::clamp(p, lo, hi);
    for (int32_t step = 0; step < std::abs(n); ++step) {
        const float from = m.valueAt(at);
        int32_t next = at;
        do
            next += dir;
        while (next >= lo && next <= hi && m.valueAt(next) == from);
        if (next < lo || next > hi) break;
        at = next;
    }
    return at;
}

bool panelLocked(const KSModul& container) {
    return (container.panelOption & kLockBit) != 0;
}

void setPanelLocked(KSModul& container, bool locked) {
    container.panelOption =
        locked ? container.panelOption | kLockBit : container.panelOption & ~kLockBit;
}

// The search starts at the parent, so an instrument's owner is the instrument above it. A module
// with no instrument above it is its own owner.
KSModul& lockOwnerOf(const KSModul& module) {
    KSModul* p = module.parent;
    while (p && !p->isInstrument())
        p = p->parent;
    return p ? *p : const_cast<KSModul&>(module);
}

// Example: lo 10, hi 20 and position 15, whose value differs from 14's, give (15 - 10) * 127 / 10
// = 63. When hi equals lo, frame 0 is returned before the division.
int32_t faderFrame(const KSModul& m) {
    const int32_t lo = std::clamp(m.lowPos, 0, kPositions - 1);
    const int32_t hi = std::clamp(m.highPos, lo, kPositions - 1);
    if (hi == lo) return 0;
    int32_t n = std::clamp(m.currentPosition(), lo, hi);
    if (m.valueTable())
        while (n > lo && m.valueAt(n) == m.valueAt(n - 1))
            --n;
    return (n - lo) * (kStripFrames - 1) / (hi - lo);
}
