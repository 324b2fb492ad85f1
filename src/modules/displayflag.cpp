/*
 * Moves a module's displayChanged word between idle, changed and repaint-due with relaxed atomic
 * operations, so any thread may touch it; each function does nothing, or reports false, when the
 * record has no module.
 */
#include "modules/displayflag.h"

#include <atomic>

#include "engine/modrun.h"
#include "mod/smodul.h"

void markDisplayChanged(KModRun* run) {
    if (run->module)
        std::atomic_ref<int32_t>(run->module->displayChanged)
            .store(kDisplayChanged, std::memory_order_relaxed);
}

void refreshGraph(KModRun* run) {
    if (!run->module) return;
    // The compare-exchange promotes only a pending change; an idle or already-due flag stays as it
    // is.
    int32_t expected = kDisplayChanged;
    std::atomic_ref<int32_t>(run->module->displayChanged)
        .compare_exchange_strong(expected, kDisplayRepaintDue, std::memory_order_relaxed);
}

void requestRepaint(KModRun* run) {
    if (run->module)
        std::atomic_ref<int32_t>(run->module->displayChanged)
            .store(kDisplayRepaintDue, std::memory_order_relaxed);
}

bool repaintPending(const KModRun* run) {
    return run->module &&
           std::atomic_ref<int32_t>(run->module->displayChanged).load(std::memory_order_relaxed) !=
               kDisplayIdle;
}
