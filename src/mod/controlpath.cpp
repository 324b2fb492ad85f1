// Finding panel controls by label path and setting them from outside the panel.
#include "mod/controlpath.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "mod/smodul.h"

namespace {

// The one child of `container` labelled `label` that `wanted` accepts; counts the
// matches so that a repeated label is refused rather than guessed.
template <class Pred>
KSModul* onlyChild(KSModul& container, const std::string& label, Pred wanted, int32_t& matches) {
    // found keeps the last match but is returned only when matches is exactly one; for zero or
    // several it gives nullptr, and the caller tells those apart by matches.
    KSModul* found = nullptr;
    matches = 0;
    for (int32_t i = 0; i < container.childCount(); ++i) {
        KSModul* c = container.child(i);
        if (label != c->label.c_str() || !wanted(*c)) continue;
        found = c;
        ++matches;
    }
    return matches == 1 ? found : nullptr;
}

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

} // namespace

KSModul* findControl(KSModul& top, const std::string& path, std::string& error) {
    KSModul* container = &top;
    size_t start = 0;
    // Walks the path one slash-separated label at a time; each step but the last must name a
    // container, the last a panel control. For "Synth/Cutoff", "Synth" is sought among top's
    // containers, then "Cutoff" among Synth's panel controls.
    for (;;) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string::npos;
        // An empty label, as from a doubled or trailing slash, is looked up like any other.
        const std::string label = path.substr(start, last ? std::string::npos : slash - start);
        int32_t matches = 0;
        KSModul* next = last ? onlyChild(
                                   *container, label,
                                   [](const KSModul& m) { return m.isPanelControl(); }, matches)
                             : onlyChild(
                                   *container, label,
                                   [](const KSModul& m) { return m.isContainer(); }, matches);
        if (matches > 1) {
            error = "\"" + path + "\" is ambiguous: " + std::to_string(matches) + " modules in " +
                    (container == &top ? std::string("the ensemble") : container->label.c_str()) +
                    " are labelled \"" + label + "\"";
            return nullptr;
        }
        if (!next) {
            // For a missing container the message names the path only up to the failing step.
            error = last ? "no panel control \"" + path + "\""
                         : "no instrument or macro \"" + path.substr(0, slash) + "\"";
            return nullptr;
        }
        if (last) return next;
        container = next;
        start = slash + 1;
    }
}

bool setControlValue(KSModul& control, double value, std::string& error) {
    // A switch takes a whole position number: 2.0 is position 2, while 2.5, -1 or anything above
    // the last position is refused.
    if (control.isSwitch()) {
        const int32_t last = control.switchPositions() - 1;
        if (value != std::floor(value) || value < 0 || value > last) {
            error = number(value) + " is not a position of the switch \"" +
                    std::string(control.label.c_str()) + "\" (0 to " + std::to_string(last) + ")";
            return false;
        }
        control.setPosition(static_cast<int32_t>(value));
        return true;
    }
    // The limits are ordered first because minValue may exceed maxValue; a NaN fails both
    // comparisons and is refused by the negated test.
    const double low = std::min(control.minValue, control.maxValue);
    const double high = std::max(control.minValue, control.maxValue);
    if (!(value >= low && value <= high)) {
        error = number(value) + " is outside the range of \"" + std::string(control.label.c_str()) +
                "\" (" + number(low) + " to " + number(high) + ")";
        return false;
    }
    control.setValue(static_cast<float>(value));
    return true;
}
