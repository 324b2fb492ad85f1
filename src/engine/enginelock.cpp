#include "engine/enginelock.h"

#include "base/critsec.h"
#include "base/message.h"

void lockEngine() {
    engineLock().enter();
}
void unlockEngine() {
    engineLock().leave();
    showPendingMessages(); // after the outermost release only
}
bool engineLockedHere() {
    return engineLock().isHeldByCurrentThread();
}
