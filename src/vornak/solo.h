// Solo from a module's or a control's menu: the module's first outputs go to the
// Audio Out (the ensemble's monitoring); a second Solo ends it. One undo step each.
// User-interface thread.
#pragma once

class KSModul;

void toggleSolo(KSModul& module);
bool isSoloed(const KSModul& module);
