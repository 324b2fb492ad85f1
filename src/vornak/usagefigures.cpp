/*
 * Computes per-module usage figures over a module tree and reports each node whose displayed value
 * changes. refreshTree walks depth-first: leaves read their figure through a TEntryUsage callback,
 * and containers sum their children after those are refreshed. setFigure stores each figure in
 * KSModul::usage and calls the TUsageChanged notice only when the shown tenths or the
 * zero/non-zero state change. entryUsageOf and repaintBoxIn build the usual callbacks: one reads
 * an audio port's counts, the other invalidates the node's box in its parent's open structure
 * window.
 */
#include "vornak/usagefigures.h"

#include <cmath>

#include "audio/iaudioio.h"
#include "mod/smodul.h"
#include "vornak/structviews.h"
#include "vornak/structwnd.h"
#include "vornak/windows.h"

namespace {

// The boxes show "%.1f" in place of the name while the figure is above 0: a repaint is
// due when the tenths change, and when the figure comes or goes.
void setFigure(KSModul& node, float figure, const TUsageChanged& changed) {
    // For example, going from 2.34 to 2.38 keeps the tenths at 23 with no notice, while 2.41 gives
    // 24 and a notice. Going from 0 to 0.05 has equal tenths (0) but the figure appears, so a
    // notice is sent.
    const bool shownChanged = std::trunc(node.usage * 10.0f) != std::trunc(figure * 10.0f) ||
                              (node.usage > 0.0f) != (figure > 0.0f);
    node.usage = figure;
    if (shownChanged) changed(node);
}

void refreshTree(KSModul& node, const TEntryUsage& entryUsage, const TUsageChanged& changed) {
    if (node.isContainer()) {
        float sum = 0.0f;
        for (int32_t i = 0; i < node.childCount(); ++i) {
            refreshTree(*node.child(i), entryUsage, changed);
            // The sum reads each child's figure after its own refresh, so nested containers add up
            // from the leaves.
            sum += node.child(i)->usage;
        }
        setFigure(node, sum, changed);
    } else if (!node.run) {
        setFigure(node, 0.0f, changed);
    } else if (float usage = 0.0f; entryUsage(node, usage)) {
        setFigure(node, usage, changed);
    }
}

void clearTree(KSModul& node, const TUsageChanged& changed) {
    // Children are cleared before their parent, the same order as refreshTree.
    for (int32_t i = 0; i < node.childCount(); ++i)
        clearTree(*node.child(i), changed);
    setFigure(node, 0.0f, changed);
}

} // namespace

float updateUsageFigures(KSModul& top, const TEntryUsage& entryUsage,
                         const TUsageChanged& changed) {
    refreshTree(top, entryUsage, changed);
    return top.usage;
}

TEntryUsage entryUsageOf(const IAudioInOut& port) {
    return [&port](const KSModul& module, float& usage) {
        const int entry = port.audioListIndexOf(module);
        if (entry < 0) return false;
        usage = port.moduleUsage(entry);
        return true;
    };
}

void clearUsageFigures(KSModul& top, const TUsageChanged& changed) {
    clearTree(top, changed);
}

TUsageChanged repaintBoxIn(TWindows& windows) {
    return [&windows](KSModul& node) {
        // A node without a parent (the top) has no box in any structure window.
        if (!node.parent) return;
        TStructWnd* wnd = windows.structureOf(*node.parent);
        if (!wnd) return;
        // Nothing happens when the parent's window is closed or holds no view for the node.
        if (TModView* box = wnd->viewOf(node)) box->invalidate();
    };
}
