/*
 * Supplies the routines that the engine tests bind by group and type: audio, control, refresh,
 * clock and event routines that record into gTest instead of producing sound. bindTestRoutines
 * adds them as one family, and a static flag keeps it to a single addition per process. The audio
 * routine for type 140 adds 1 to output 2 and advances gTest.sample on each pass, so the control
 * routine can log the sample at which it ran.
 */
#include "engine/eventsend.h"
#include "enginefixture.h"

TestLog gTest;

namespace {

void audioAdd() {
    KModRun& r = *currentRun();
    for (int v = 0; v < r.voiceCount; ++v)
        r.out(v, 0) = r.in(v, 0) + r.in(v, 1);
}

void sineCounter() {
    KModRun& r = *currentRun();
    for (int v = 0; v < r.voiceCount; ++v)
        r.out(v, 2) += 1.0f;
    ++gTest.sample;
}

void logEvent(const char* which, KModRun* t, int32_t v, float x) {
    gTest.events.push_back(std::string(which) + " " + std::to_string(t->module->type) + " " +
                           std::to_string(v) + " " + std::to_string(static_cast<int>(x)));
}

// Event "+": word 1 and 2 hold the two addends, word 0 the sum that is sent.
void add1(KModRun* t, int32_t v, float x) {
    logEvent("add1", t, v, x);
    t->out(v, 1) = x;
    storeAndSend(t, 0, 0, v, t->out(v, 1) + t->out(v, 2));
}
void add2(KModRun* t, int32_t v, float x) {
    logEvent("add2", t, v, x);
    t->out(v, 2) = x;
    storeAndSend(t, 0, 0, v, t->out(v, 1) + t->out(v, 2));
}
void sinePitch(KModRun* t, int32_t v, float x) {
    logEvent("pitch", t, v, x);
}

void control(KModRun*) {
    ++gTest.controlRuns;
    gTest.controlAt.push_back(static_cast<int>(gTest.sample));
}
void refresh(KModRun*) {
    ++gTest.refreshRuns;
}
void clockRoutine(KModRun*) {
    ++gTest.clockRuns;
}

const KRoutineBinding kBindings[] = {
    {.group = 0, .type = 0, .audio = audioAdd},
    {.group = 0, .type = 140, .audio = sineCounter},
    {.group = 0, .type = 6},
    {.group = 0, .type = 190, .control = control},
    {.group = 0, .type = 152, .refresh = refresh},
    {.group = 1, .type = 18, .clock = clockRoutine},
};
const KEventBinding kEvents[] = {{3, add1}, {4, add2}, {38, sinePitch}};
const KRoutineFamily kFamily = {"engine tests", kBindings, 6, kEvents, 3};

} // namespace

void bindTestRoutines() {
    static bool done = false;
    if (done) return;
    done = true;
    addRoutineFamily(&kFamily);
}
