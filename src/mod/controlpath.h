// Panel controls addressed by their label path, as command-line tools name them:
// "Synth/Cutoff" is the control labelled "Cutoff" inside the instrument or macro
// labelled "Synth" in the top instrument; "Volume" is a control of the top
// instrument itself. User-interface thread.
#pragma once

#include <string>

class KSModul;

// The fader, knob, button or switch at `path` below `top`, or nullptr with `error`
// set: when a step names no module (or no panel control at the end), or names more
// than one module, since a label may repeat within a container.
KSModul* findControl(KSModul& top, const std::string& path, std::string& error);

// Sets a control as the panel would (KSModul::setValue; for a switch setPosition).
// A fader, knob or button takes a value from its minimum to its maximum, a switch a
// position from 0 to its last one; anything else leaves the control as it was and
// returns false with `error` set.
bool setControlValue(KSModul& control, double value, std::string& error);
