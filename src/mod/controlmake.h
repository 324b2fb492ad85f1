// The panel control made for a module's input: a fader (or knob) or a button whose
// range, resolution, initial value and style come from the input's slot in the type
// catalogue, wired to the input. The structure editor's "create control" command and
// the library builders both make their controls this way.
//
// User-interface thread; runs inside a change bracket.
#pragma once

#include <cstdint>

class KSModul;

// Creates the control beside `module` (in its container) for input `input` and wires
// it. The control is labelled with the slot's long label for an ordinary module, the
// port's own label for a container or switch and the terminal's label for an
// out-terminal. A fader spans the slot's range over positions 0 to 127 and starts at
// the slot's default; a button sends the minimum at 63 and the maximum at 64. Returns
// nullptr, making nothing, when the slot asks for no control or the container is full.
KSModul* createControlFor(KSModul& module, int32_t input);
