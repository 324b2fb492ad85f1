// KSModul: positions, value tables and switch positions of panel sources and switches.
//
// A position is 0..127 (for a switch: the selected index). The value table maps each
// position to the value the source sends; the engine's runtime record points at the
// node's own tables, so once allocated they never move.
#include <algorithm>
#include <cmath>

#include "mod/enginehooks.h"
#include "mod/ensemble.h"
#include "mod/modtype.h"
#include "mod/ports.h"
#include "mod/smodul.h"
#include "mod/typenumbers.h"

namespace {

constexpr int32_t kLastPosition = kPositions - 1;
constexpr int32_t kButtonOn = 64;  // buttons: positions from here on are "on"
constexpr int32_t kButtonOff = 63; // position of value for a button that is off

bool isButton(const KSModul& m) {
    return m.group == kGroupSource && m.type == kSourceButton;
}
bool isPitchBend(const KSModul& m) {
    return m.group == kGroupSource && m.type == kSourcePitchBend;
}
// Types whose range has a step: faders and knobs, "Controller", "SelPolyAT".
bool takesStep(const KSModul& m) {
    // Only these types keep a step in setRange. Every other type gets step 0 and so a linear
    // table.
    return m.group == kGroupSource &&
           (m.type == kSourceFader || m.type == kSourceController || m.type == kSourceSelPolyAT);
}

// Null when the node has no ensemble. The position accessors then fall back to the node's own
// stored position.
IEngineHooks* hooksOf(const KSModul& m) {
    return m.ensemble ? m.ensemble->engine() : nullptr;
}

} // namespace

// Allocated and zero-filled on the first call only. Later calls return the same pointer.
float* KSModul::ensureValueTable() {
    if (!m_valueTable) {
        m_valueTable = std::make_unique<float[]>(kPositions);
        std::fill_n(m_valueTable.get(), kPositions, 0.0f);
    }
    return m_valueTable.get();
}

int32_t* KSModul::ensureSnapshotTable() {
    if (!m_snapTable) {
        m_snapTable = std::make_unique<int32_t[]>(kPositions);
        std::fill_n(m_snapTable.get(), kPositions, 0);
    }
    return m_snapTable.get();
}

// While running with an engine, the engine's position is the live one, and m_position is only the
// last stored copy.
int32_t KSModul::currentPosition() const {
    IEngineHooks* h = hooksOf(*this);
    return (run && h) ? h->runPosition(*this) : m_position;
}

// The local copy is always written, so currentPosition still has it once the node stops running.
void KSModul::storePosition(int32_t p) {
    m_position = p;
    IEngineHooks* h = hooksOf(*this);
    if (run && h) h->setRunPosition(*this, p);
}

// Bounds are clamped so that at least one position separates them: lowest 127 and highest 50
// become lo 126 and then hi 127, because the lo >= hi case moves hi just above lo.
void KSModul::setRange(int32_t lowest, int32_t highest, float minimum, float maximum, double step) {
    int32_t lo = std::clamp(lowest, 0, kLastPosition - 1);
    int32_t hi = std::clamp(highest, 1, kLastPosition);
    if (lo >= hi) hi = lo + 1;
    if (!(step >= 1e-12) || !takesStep(*this)) // NaN and negative steps count as 0 too
        step = 0.0;
    lowPos = lo;
    highPos = hi;
    minValue = minimum;
    maxValue = maximum;
    resolution = step;
    // Only nodes that own a value table get their table rebuilt. Others just take the new bounds.
    if (ownsValueTable()) {
        ensureValueTable();
        buildValueTable();
    }
    // The engine is told after the table is rebuilt, so it sees the new values.
    if (IEngineHooks* h = hooksOf(*this); run && h) h->rangeChanged(*this);
}

void KSModul::buildValueTable() {
    float* t = ensureValueTable();
    const double mn = minValue;
    const double mx = maxValue;
    // Pitch bend ignores lowPos and highPos and centres on position 64. With minimum -2 and
    // maximum 2, position 0 gives 2, position 32 gives 1, position 64 gives 0, and position 127
    // gives 2.
    if (isPitchBend(*this)) {
        for (int32_t i = 0; i <= kLastPosition; ++i)
            t[i] = static_cast<float>(i <= 64 ? mn * (64 - i) / 64.0 : mx * (i - 64) / 63.0);
        return;
    }
    const int32_t lo = lowPos;
    const int32_t hi = highPos;
    const double span = hi - lo;
    const double s = resolution;
    for (int32_t i = 0; i <= lo; ++i)
        t[i] = minValue;
    // Linear case: with lo 0, hi 127, minimum 0 and maximum 1, position 64 gives 64/127, about
    // 0.504.
    if (s == 0.0) {
        for (int32_t i = lo + 1; i < hi; ++i)
            t[i] = static_cast<float>(mn + (mx - mn) * (i - lo) / span);
        for (int32_t i = hi; i <= kLastPosition; ++i)
            t[i] = maxValue;
        return;
    }
    // Stepped case: the distance from the minimum is cut down to whole steps. With lo 0, hi 10,
    // range 0..1 and step 0.25, position 3 is 0.3, which becomes 1 step, so 0.25.
    for (int32_t i = lo + 1; i <= hi; ++i)
        t[i] = static_cast<float>(mn + std::trunc(((i - lo) / span) * (mx - mn) / s) * s);
    // A step finer than one position would leave the top short of the maximum.
    if (s < std::fabs((mx - mn) / span)) t[hi] = maxValue;
    // Positions above hi repeat the top entry, so a forced maximum carries on to 127.
    for (int32_t i = hi + 1; i <= kLastPosition; ++i)
        t[i] = t[hi];
}

float KSModul::valueOfPosition() const {
    return valueAt(currentPosition());
}

float KSModul::valueAt(int32_t p) const {
    p = std::clamp(p, 0, kLastPosition);
    // Buttons use no table: positions 64..127 give the maximum, and all others give the minimum.
    if (isButton(*this)) return p >= kButtonOn ? maxValue : minValue;
    if (m_valueTable) return m_valueTable[p];
    return minValue;
}

// Toggle buttons act only on a press (p of 64 or more). A press flips the state, to 0 when it was
// on and to 64 when it was off. A release keeps the current position and raises neither flag.
KControlMove KSModul::moveFrom(int32_t current, int32_t p) const {
    p = std::clamp(p, 0, kLastPosition);
    const bool on = p >= kButtonOn;
    if (isButton(*this)) {
        switch (ctrlStyle) {
        case kStyleTrigger:
            return {p, on ? maxValue : minValue, true, on};
        case kStyleGate:
            return {p, on ? maxValue : minValue, true, true};
        default: // toggle
            if (!on) return {current, valueAt(current), false, false};
            if (current >= kButtonOn) return {0, minValue, true, true};
            return {kButtonOn, maxValue, true, true};
        }
    }
    // A node without its own table never moves.
    if (!ownsValueTable()) return {current, valueAt(current), false, false};
    const float value = valueAt(p);
    const bool changed = value != valueAt(current);
    return {p, value, changed, changed};
}

// While running, the engine performs the move. Otherwise moveFrom decides the stored position.
void KSModul::setPosition(int32_t p) {
    if (isSwitch()) {
        setSwitchPosition(p);
        return;
    }
    if (IEngineHooks* h = hooksOf(*this); run && h) {
        h->moveControl(*this, p);
        return;
    }
    storePosition(moveFrom(currentPosition(), p).position);
}

// Without this check, a toggle given the value of its present state would be flipped by moveFrom's
// toggle rule.
void KSModul::setValue(float value) {
    const int32_t p = positionOfValue(value);
    if (isButton(*this) && ctrlStyle == kStyleToggle &&
        (p >= kButtonOn) == (currentPosition() >= kButtonOn))
        return;
    setPosition(p);
}

// Returns the first position in lo..hi whose table entry reaches the value. A value between two
// entries therefore lands on the later position.
int32_t KSModul::positionOfValue(float value) const {
    if (isButton(*this)) return value <= minValue ? kButtonOff : kButtonOn;
    const float* t = m_valueTable.get();
    if (!t) return currentPosition();
    const int32_t lo = lowPos;
    const int32_t hi = highPos;
    // A falling range (maximum below minimum) is searched with the comparisons
    // mirrored; otherwise every value would land on the lowest position.
    if (t[hi] < t[lo]) {
        if (value >= t[lo]) return lo;
        if (value <= t[hi]) return hi;
        for (int32_t i = lo; i <= hi; ++i)
            if (t[i] <= value) return i;
        return hi;
    }
    if (value <= t[lo]) return lo;
    if (value >= t[hi]) return hi;
    for (int32_t i = lo; i <= hi; ++i)
        if (t[i] >= value) return i;
    return hi;
}

void KSModul::setSwitchPosition(int32_t index) {
    if (!isSwitch()) return;
    // A switch with fewer than two inputs still accepts index 1. With three inputs the range is
    // 0..2.
    const int32_t last = m_inCount <= 1 ? 1 : m_inCount - 1;
    index = std::clamp(index, 0, last);
    if (index == currentPosition()) return;
    KChangeBracket change(ensemble);
    storePosition(index);
    applySwitchPosition();
}

// A plain switch enables the input counted from the end: with 4 inputs, index 1 enables input 2.
// KTracer follows only inputs without kPortSwitchedOff.
void KSModul::applySwitchPosition() {
    const int32_t index = currentPosition();
    for (int32_t i = 0; i < m_inCount; ++i) {
        bool on;
        if (isSwitch2x2())
            on = index == 0 ? (i == 1 || i == 3) : (i == 0 || i == 2);
        else
            on = i == m_inCount - 1 - index;
        m_ins[i]->flags =
            on ? (m_ins[i]->flags & ~kPortSwitchedOff) : (m_ins[i]->flags | kPortSwitchedOff);
    }
}
