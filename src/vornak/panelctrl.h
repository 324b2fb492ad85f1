// What a panel shows and how its keys move a control: the model side of the panel
// windows, without any drawing.
//
// A panel belongs to a container: an instrument (its own panel) or the top module
// (the ensemble panel). An instrument's panel shows the modules below it, through
// macros but not into nested instruments, that are flagged "visible in instrument";
// the ensemble panel shows every module of the tree flagged "visible in ensemble".
// Each module keeps one position per panel.
//
// Thread: user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "base/shared.h"

class KSModul;

// Buttons: positions from 64 on are "on".
constexpr int32_t kPanelButtonOn = 64;
constexpr int32_t kStripFrames = 128; // frames of a fader or knob film strip

// Whether the module is shown on that panel (its flag; frames and graphs included).
bool shownOnPanel(const KSModul& module, bool ensemblePanel);
// The modules the panel of `container` shows, in structure order (parents before
// their children). `container` is the top module for the ensemble panel.
std::vector<KSModul*> panelModules(KSModul& container, bool ensemblePanel);
// Whether `module` lies inside `frame` (at any depth).
bool liesInside(const KSModul& module, const KSModul& frame);

// The module's position on that panel.
TPnt& panelPosition(KSModul& module, bool ensemblePanel);

// The position n key steps away (Up +1, Down -1, Page Up +10, Page Down -10): a
// fader or knob moves |n| times to the next position whose value differs, never past
// its lowest or highest position; a button goes on for n >= 1 and off for n < 0; a
// switch moves its index by n (a one-input switch goes on at 0 for n >= 1 and off
// at 1 for n < 0). Anything else stays where it is.
int32_t steppedPosition(const KSModul& module, int32_t n);

// Whether the module is moved by the panel's pointer and keys (fader, knob, button,
// switch).
bool isOperable(const KSModul& module);

// The panel lock of a container (kept with the structure).
bool panelLocked(const KSModul& container);
void setPanelLocked(KSModul& container, bool locked);
// The container whose panel lock applies to a module: its own instrument's node.
KSModul& lockOwnerOf(const KSModul& module);

// The film-strip frame (0..127) a fader or knob shows: its position clamped to its
// lowest..highest positions and walked back to the first position of its value, but
// never below the lowest position, scaled to the strip.
int32_t faderFrame(const KSModul& module);
