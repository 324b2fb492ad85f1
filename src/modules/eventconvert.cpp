// Event modules with a time base: the timer, the event delay and the hold, the
// converters from audio to events, and the two smoothers.
//
// Audio routines run on the audio thread once per sample for every voice; control
// routines once per control tick; event routines on whichever thread delivers the
// event, with the engine lock held. Times come in ms and are compared with elapsed
// times kept in state words, so nothing divides per sample.
#include <iterator>

#include "engine/engineconsts.h"
#include "engine/eventsend.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/modrun.h"
#include "engine/routines.h"
#include "modules/floatbits.h"
#include "modules/maths.h"

namespace {

void send(KModRun* r, int32_t word, int32_t voice, float value) {
    storeAndSend(r, word, word, voice, value);
}

// --- Timer: words 0 "T" (ms), 1 "F" (Hz), 2 samples since the last event -------------

constexpr int32_t kTimeWord = 0, kFreqWord = 1, kSamplesWord = 2;

void timerAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v)
        ++r->word(v, kSamplesWord).u;
}

void timerIn(KModRun* r, int32_t v, float x) {
    if (initialValuesPhase() || !(x > 0.0f)) return;
    TWord& count = r->word(v, kSamplesWord);
    const float t = static_cast<float>(count.u) * gConsts.msPerSample;
    count.u = 0;
    send(r, kTimeWord, v, t);
    if (t > 0.0f) send(r, kFreqWord, v, 1000.0f / t);
}

// --- Event Delay: words 0 output, 1 value, 2 elapsed ms, 3 pending flag ------------------

constexpr int32_t kDelayValue = 1, kElapsed = 2, kPending = 3;

// Only one event waits per voice; a new one replaces it and starts the time again.
void delayIn(KModRun* r, int32_t v, float x) {
    r->out(v, kDelayValue) = x;
    r->out(v, kElapsed) = 0.0f;
    r->out(v, kPending) = 1.0f;
}

// The time grows by one sample while it has not passed the delay; the value goes out
// at the first sample whose elapsed time exceeds it (so a delay of 0 waits one sample).
void delayAudio() {
    KModRun* r = currentRun();
    const float step = gConsts.msPerSample;
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        if (r->out(v, kPending) == 0.0f) continue;
        const float delay = r->in(v, 0);
        float& elapsed = r->out(v, kElapsed);
        if (delay >= elapsed) elapsed += step;
        if (elapsed > delay) {
            r->out(v, kPending) = 0.0f;
            send(r, 0, v, r->out(v, kDelayValue));
        }
    }
}

// --- Hold: words 0 output, 1 elapsed seconds ---------------------------------------------

constexpr int32_t kHoldElapsed = 1;

void holdGate(KModRun* r, int32_t v, float g) {
    if (!(g > 0.0f)) return;
    r->out(v, kHoldElapsed) = 0.0f;
    send(r, 0, v, g);
}

void holdControl(KModRun* r) {
    const float period = gConsts.controlPeriod;
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        if (!(r->out(v, 0) > 0.0f)) continue;
        float& elapsed = r->out(v, kHoldElapsed);
        elapsed += period;
        if (r->in(v, 0) * 0.001f < elapsed) {
            elapsed = 0.0f;
            send(r, 0, v, 0.0f);
        }
    }
}

// --- Audio to event ----------------------------------------------------------------------

// "A/E": every control tick, every voice.
void audioToEventControl(KModRun* r) {
    for (int32_t v = 0; v < r->voiceCount; ++v)
        send(r, 0, v, r->in(v, 0));
}

// Word 1 remembers whether the clock or trigger input was positive (bit test) at the
// previous sample.
constexpr int32_t kWasPositive = 1;

// "A to E Trig": "In" goes out on each rise of "C" above 0.
void triggerAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const bool positive = isPositiveBits(r->in(v, 0));
        TWord& was = r->word(v, kWasPositive);
        if (positive && was.i == 0) send(r, 0, v, r->in(v, 1));
        was.i = positive ? 1 : 0;
    }
}

// "A to Gate": a rise of "T" sends "A", the next sample with "T" not positive sends 0.
void gateAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const bool positive = isPositiveBits(r->in(v, 0));
        TWord& was = r->word(v, kWasPositive);
        if (positive && was.i == 0)
            send(r, 0, v, r->in(v, 1));
        else if (!positive && was.i != 0)
            send(r, 0, v, 0.0f);
        was.i = positive ? 1 : 0;
    }
}

// "A to E Perm": a phase from -1 to 1 runs at "F" Hz; every wrap sends "In".
constexpr int32_t kPhaseWord = 1;

void periodicAudio() {
    KModRun* r = currentRun();
    const float k = gConsts.twoPerSample;
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        float& x = r->out(v, kPhaseWord);
        x += r->in(v, 0) * k;
        if (x > 1.0f) {
            x -= 2.0f;
            send(r, 0, v, r->in(v, 1));
        }
    }
}

// --- Smoothers: words 0 level, 1 target, 2 step; parameter B is the time in ms ----------

constexpr int32_t kLevel = 0, kTarget = 1, kStep = 2;

// Adds the step; once the level has passed the target it lands there and stops.
void glide(KModRun* r) {
    float& level = r->out(0, kLevel);
    float& step = r->out(0, kStep);
    const float target = r->out(0, kTarget);
    level += step;
    if (step * (level - target) > 0.0f) {
        level = target;
        step = 0.0f;
    }
}

// Event to audio: an event sets the target and a step that covers the distance in T ms.
void smootherEvent(KModRun* r, int32_t, float x) {
    r->out(0, kTarget) = x;
    const float t = r->paramB;
    if (!(t > 0.0f)) { // no time to glide: jump
        r->out(0, kLevel) = x;
        r->out(0, kStep) = 0.0f;
        return;
    }
    r->out(0, kStep) = (x - r->out(0, kLevel)) * gConsts.msPerSample / t;
}

void smootherAudio() {
    KModRun* r = currentRun();
    if (r->out(0, kStep) != 0.0f) glide(r);
}

// Audio to event, at the control rate. Parameter A switches smoothing on. A record's
// first tick counts as part of the initial-value phase (run->sourceFlag marks that it
// has ticked), so a freshly compiled smoother starts at its input, not at 0.
void smootherControl(KModRun* r) {
    const bool initial = initialValuesPhase() || r->sourceFlag == 0;
    r->sourceFlag = 1;
    const float x = r->in(0, 0);
    if (x != r->out(0, kTarget) || initial) {
        r->out(0, kTarget) = x;
        const float t = r->paramB;
        if (r->paramA == 0.0f || initial || !(t > 0.0f)) {
            r->out(0, kStep) = 0.0f;
            send(r, kLevel, 0, x);
            return;
        }
        r->out(0, kStep) = (x - r->out(0, kLevel)) * gConsts.controlPeriod / (t * 0.001f);
    }
    if (r->out(0, kStep) == 0.0f) return;
    glide(r);
    sendEvent(r, 0, 0, r->out(0, kLevel));
}

constexpr KRoutineBinding kBindings[] = {
    {.group = 0, .type = 53, .audio = delayAudio},
    {.group = 0, .type = 99, .audio = triggerAudio},
    {.group = 0, .type = 108, .audio = gateAudio},
    {.group = 0, .type = 112, .audio = periodicAudio},
    {.group = 0, .type = 139, .audio = timerAudio},
    {.group = 0, .type = 167, .audio = smootherAudio},
    {.group = 0, .type = 168, .control = smootherControl},
    {.group = 0, .type = 193, .control = audioToEventControl},
    {.group = 0, .type = 198, .control = holdControl},
};

constexpr KEventBinding kEvents[] = {
    {61, delayIn},
    {94, timerIn},
    {104, smootherEvent},
    {145, holdGate},
};

} // namespace

extern const KRoutineFamily kEventTimingFamily;
const KRoutineFamily kEventTimingFamily{"event timing", kBindings,
                                        static_cast<int32_t>(std::size(kBindings)), kEvents,
                                        static_cast<int32_t>(std::size(kEvents))};
