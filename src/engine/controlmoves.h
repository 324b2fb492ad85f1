// Panel controls moved inside the engine: by the model's set position, by a learned
// MIDI message, by a snapshot recall. A fader, knob, button or source moves at once
// under the engine lock; a switch re-routes wiring, which only the user-interface
// thread may change, so a switch moved by MIDI is handed over to it.
#pragma once

#include <cstdint>

struct KModRun;
class KSModul;

// Moves a compiled fader, knob, button or source (KSModul::moveFrom) and sends what
// the move sends on its output. Engine lock held.
void moveControlRun(KModRun& run, int32_t position);
// Sends the value of the control's current position (at load, at the end of every
// change bracket, after a snapshot recall). Engine lock held.
void sendControlValue(KModRun& run);

// Switch moves asked for on the engine side (engine lock held); a later move of the
// same switch replaces an earlier one. At most 64 switches wait at a time; a move
// beyond that is dropped.
void deferSwitchMove(KModRun& run, int32_t index);
// Applies the waiting moves through KSModul::setSwitchPosition, in the order asked.
// User-interface thread, engine lock not held.
void applyDeferredSwitchMoves();
// Whether a move waits, without the lock (any thread): lets an idle loop skip the
// lock that applying takes.
bool switchMovesWaiting();
// A module leaving the engine drops its waiting move. Engine lock held.
void forgetDeferredSwitchMove(const KSModul& module);
