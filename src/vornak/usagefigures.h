// Per-module processor-usage figures (KSModul::usage, in percent) while a measurement
// runs: the module boxes of the structure windows show them in place of their names.
//
// Thread: user-interface thread only. The engine keeps counting per audio-list entry;
// these walks read the counts through the port and never touch a window themselves:
// the caller's notice repaints what changed.
#pragma once

#include <functional>

class IAudioInOut;
class KSModul;
class TWindows;

// Called for a node whose box must show something else: its figure's tenths changed
// (the value times 10, truncated), or the figure came or went (a box shows its name
// while its figure is 0).
using TUsageChanged = std::function<void(KSModul& node)>;

// The usage of a compiled module's audio-list entry; false when it has no entry.
using TEntryUsage = std::function<bool(const KSModul& module, float& usage)>;

// For every node below and including `top`, depth-first: a container's figure is the
// sum of its children's; a compiled module takes the usage of its audio-list entry (a
// compiled module without an entry keeps its figure); a module that is not compiled
// gets 0. Returns top's figure.
float updateUsageFigures(KSModul& top, const TEntryUsage& entryUsage, const TUsageChanged& changed);
// The entries' usage as the port measures it.
TEntryUsage entryUsageOf(const IAudioInOut& port);

// Every figure of the tree back to 0, with the same notice.
void clearUsageFigures(KSModul& top, const TUsageChanged& changed);

// The notice that repaints the node's box in its parent's structure window, when that
// window is open.
TUsageChanged repaintBoxIn(TWindows& windows);
