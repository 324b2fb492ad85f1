/*
 * A module counts as soloed while its ensemble monitors it; toggling records one undo step first,
 * then starts or ends monitoring.
 */
#include "vornak/solo.h"

#include "mod/mod.h"
#include "mod/undo.h"

bool isSoloed(const KSModul& module) {
    return module.ensemble->monitored() == &module;
}

void toggleSolo(KSModul& module) {
    KEnsemble& ens = *module.ensemble;
    const bool soloed = isSoloed(module);
    ens.undo().recordNow(soloed ? kUndoUnsolo : kUndoSolo, &module);
    if (soloed)
        ens.endMonitor();
    else
        ens.monitor(&module);
}
