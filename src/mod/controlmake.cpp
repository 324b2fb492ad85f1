/*
 * Makes a fader or button source beside a module and wires it to one of the module's inputs. The
 * control's style, range, step and default all come from that input's catalogue slot. Everything
 * happens inside one change bracket, so the engine only meets the control once it is wired.
 */
#include "mod/controlmake.h"

#include "mod/mod.h"

KSModul* createControlFor(KSModul& m, int32_t input) {
    if (!m.modType || !m.parent || input >= m.modType->inputs->count) return nullptr;
    const KInSlot& slot = m.modType->inputs->slots[input];
    const bool fader = slot.ctrlStyle == kCtrlFader || slot.ctrlStyle == kCtrlKnob;
    // Every style from kCtrlTrigger through kCtrlToggle becomes a button source; fader and knob
    // styles both become a fader source.
    const bool button = slot.ctrlStyle >= kCtrlTrigger && slot.ctrlStyle <= kCtrlToggle;
    if (!fader && !button) return nullptr;
    KChangeBracket bracket(m.ensemble);
    KSModul* c = m.parent->createChild(kGroupSource, fader ? kSourceFader : kSourceButton);
    if (!c) return nullptr;
    if (m.isContainer() || m.isSwitch())
        c->label = m.in(input)->label;
    else if (m.isOutTerminal())
        c->label = m.label;
    else
        c->label = slot.longLabel;
    c->flags &= ~kModLabelFollows;
    if (fader) {
        c->setRange(0, 127, slot.min, slot.max, slot.step);
        c->storePosition(c->positionOfValue(slot.def));
    } else {
        // A button has just two positions: 63 maps to the slot minimum and 64 to its maximum, and
        // it starts at 63.
        c->setRange(63, 64, slot.min, slot.max, slot.step);
        c->storePosition(63);
    }
    c->ctrlStyle = slot.ctrlStyle;
    m.in(input)->connect(*c->out(0));
    return c;
}
