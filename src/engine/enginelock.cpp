#include "engine/enginelock.h"

#include "base/critsec.h"

void lockEngine() {
    engineLock().enter();
}
void unlockEngine() {
    engineLock().leave();
}
bool engineLockedHere() {
    return engineLock().isHeldByCurrentThread();
}
