// Clock sources: the free-running "Clock Osc" and the tempo-clock sources "1/96" and
// "Sync".
//
// Clock Osc, monophonic, voice 0. Inputs: 0 "W", 1 "A" (audio); "F" and "Snc" are
// events. Words: 0 "Out", 1 phase (-1 .. 1), 2 phase increment per sample (0 .. 1).
// The audio routine only watches the phase and sends events on its edges; the
// increment is worked out when "F" arrives. Until then it is 0 and the clock stands.
//
// "1/96" and "Sync" run from the clock list on the audio thread, once per tempo-clock
// tick (24 per quarter note) while the clock runs. Word 0 is the output; "Sync" keeps
// its tick counter in word 1 (integer), which clock stop clears. Parameter A is the
// value they send. "Sync" reads its period and pulse length, both in ticks, from the
// module each tick, so property changes apply at once.
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/eventsend.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/smodul.h"
#include "modules/floatbits.h"
#include "modules/maths.h"

namespace {

constexpr int32_t kInWidth = 0;
constexpr int32_t kInAmplitude = 1;
constexpr int32_t kWordOut = 0;
constexpr int32_t kWordPhase = 1;
constexpr int32_t kWordIncrement = 2;

void clockOsc() {
    KModRun* r = currentRun();
    float& phase = r->out(0, kWordPhase);
    phase += r->out(0, kWordIncrement);
    if (phase > 1.0f) {
        phase -= 2.0f;
        storeAndSend(r, 0, kWordOut, 0, r->in(0, kInAmplitude));
    } else if (!isZeroBits(r->out(0, kWordOut)) && phase > r->in(0, kInWidth)) {
        storeAndSend(r, 0, kWordOut, 0, 0.0f);
    }
}

// "F" in Hz: one period of fs/|F| samples, at most one period per two samples. A NaN
// frequency stops the clock rather than poisoning the phase.
void clockOscFrequency(KModRun* r, int32_t voice, float hz) {
    float inc = std::fabs(hz) * gConsts.twoPerSample;
    if (!(inc >= 0.0f)) inc = 0.0f;
    if (inc > 1.0f) inc = 1.0f;
    r->out(voice, kWordIncrement) = inc;
}

// "Snc": a positive event restarts the period with a rising edge; others are ignored.
void clockOscSync(KModRun* r, int32_t voice, float value) {
    if (!isPositiveBits(value)) return;
    storeAndSend(r, 0, kWordOut, voice, r->in(voice, kInAmplitude));
    r->out(voice, kWordPhase) = -1.0f;
}

// --- Tempo-clock sources ------------------------------------------------------------

constexpr int32_t kWordCounter = 1;

void tick96(KModRun* r) {
    storeAndSend(r, 0, kWordOut, 0, r->paramA);
}

// Opens a pulse of value A every period ticks and closes it pulse-length ticks later.
// A pulse length of 0, or one not below the period, never closes it between periods.
// The counter wraps at the period or beyond, so shortening the period below the
// current count (or a period below 1) cannot leave the counter running away.
void tickSync(KModRun* r) {
    const KSModul* m = r->module;
    int32_t& counter = r->word(0, kWordCounter).i;
    if (counter == 0)
        storeAndSend(r, 0, kWordOut, 0, r->paramA);
    else if (counter == m->syncPulse)
        storeAndSend(r, 0, kWordOut, 0, 0.0f);
    if (++counter >= m->syncPeriod) counter = 0;
}

constexpr KRoutineBinding kBindings[] = {
    {.group = 0, .type = 164, .audio = clockOsc},
    {.group = 1, .type = 18, .clock = tick96},
    {.group = 1, .type = 21, .clock = tickSync},
};

constexpr KEventBinding kEvents[] = {
    {41, clockOscFrequency},
    {42, clockOscSync},
};

} // namespace

extern const KRoutineFamily kClockFamily = {"clocks", kBindings,
                                            static_cast<int32_t>(std::size(kBindings)), kEvents,
                                            static_cast<int32_t>(std::size(kEvents))};
