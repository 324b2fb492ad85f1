// The display-changed flag of a module with a graph (filter curve, envelope shape,
// oscillator display). Event routines raise it on whichever thread delivers the
// event; the refresh routine, on the audio thread, turns it into a repaint request
// that the user-interface thread takes back to idle when it paints.
#pragma once

struct KModRun;

// A graph parameter changed.
void markDisplayChanged(KModRun* run);
// Refresh routine of every module with a graph (every refresh tick).
void refreshGraph(KModRun* run);
// Asks the module's views to repaint now (lamps and meters on their refresh tick).
void requestRepaint(KModRun* run);
// A change or a repaint is waiting for the views.
bool repaintPending(const KModRun* run);
