// Moving panel controls on the engine side, and the hand-over of switch moves.
#include "engine/controlmoves.h"

#include <atomic>

#include "engine/engine.h"
#include "engine/eventsend.h"
#include "engine/modrun.h"
#include "mod/smodul.h"

namespace {

constexpr int32_t kControlOutput = 0; // faders, knobs and buttons: one output, word 0
constexpr int32_t kMaxDeferredSwitches = 64;

// One waiting switch move: the module to move and the position index it should take.
struct TSwitchMove {
    KSModul* module;
    int32_t index;
};
// Written under the engine lock only.
TSwitchMove gDeferred[kMaxDeferredSwitches];
// Valid entries sit at the front of gDeferred. Change the count only through setCount, so that
// gWaiting follows it.
int32_t gDeferredCount = 0;
// gDeferredCount > 0, for readers without the lock.
std::atomic<bool> gWaiting{false};

void setCount(int32_t count) {
    gDeferredCount = count;
    // The release store pairs with the acquire load in switchMovesWaiting, so a thread that sees
    // true also sees the entries written before the count.
    gWaiting.store(count > 0, std::memory_order_release);
}

} // namespace

void moveControlRun(KModRun& run, int32_t position) {
    if (!run.module) return;
    // moveFrom gives the new position and says whether the value is stored and whether it is also
    // sent. The position is kept even when nothing is stored.
    const KControlMove move = run.module->moveFrom(run.position, position);
    run.position = move.position;
    if (!move.store) return;
    // Without send, the value is only written to output word 0 and nothing goes out.
    if (move.send)
        storeAndSend(&run, kControlOutput, kControlOutput, 0, move.value);
    else
        run.out(0, kControlOutput) = move.value;
}

void sendControlValue(KModRun& run) {
    if (run.module)
        storeAndSend(&run, kControlOutput, kControlOutput, 0, run.module->valueAt(run.position));
}

void TEngine::moveControl(KSModul& module, int32_t position) {
    if (!module.run) return;
    TEngineLock lock;
    moveControlRun(*module.run, position);
}

void deferSwitchMove(KModRun& run, int32_t index) {
    if (!run.module) return;
    // There is one entry per module: a repeated request overwrites the index and keeps its place
    // in the order.
    for (int32_t i = 0; i < gDeferredCount; ++i)
        if (gDeferred[i].module == run.module) {
            gDeferred[i].index = index;
            return;
        }
    // When the table is full, a move for a switch not already waiting is dropped silently.
    if (gDeferredCount == kMaxDeferredSwitches) return;
    gDeferred[gDeferredCount] = {run.module, index};
    setCount(gDeferredCount + 1);
}

bool switchMovesWaiting() {
    return gWaiting.load(std::memory_order_acquire);
}

void applyDeferredSwitchMoves() {
    // Moves are copied out and the table is emptied under the lock, then applied after it is
    // released. A move deferred in the meantime lands in the emptied table.
    TSwitchMove moves[kMaxDeferredSwitches];
    int32_t count = 0;
    {
        TEngineLock lock;
        count = gDeferredCount;
        for (int32_t i = 0; i < count; ++i)
            moves[i] = gDeferred[i];
        setCount(0);
    }
    // Each move opens a change bracket, which takes the lock itself.
    for (int32_t i = 0; i < count; ++i)
        moves[i].module->setSwitchPosition(moves[i].index);
}

void forgetDeferredSwitchMove(const KSModul& module) {
    int32_t kept = 0;
    // Compacts in place and keeps the order of the other moves. A module with no entry leaves the
    // count unchanged.
    for (int32_t i = 0; i < gDeferredCount; ++i)
        if (gDeferred[i].module != &module) gDeferred[kept++] = gDeferred[i];
    setCount(kept);
}
