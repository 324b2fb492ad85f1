// Event modules without a time base: arithmetic, logic, routing and selection,
// counting, and the voice combiners.
//
// Every routine here is an event routine: it runs when an event reaches one of the
// module's inputs, in the voice that came with the event, computes the new output,
// stores it in the output's state word and sends it on (storeAndSend,
// engine/eventsend.h). An event output's number is the state word that holds its value.
//
// Thread: whichever delivers the event, always with the engine lock held.
#include "engine/eventsend.h"
#include "engine/initialvalues.h"

#include <cmath>
#include <iterator>

#include "engine/modrun.h"
#include "engine/routines.h"
#include "modules/floatbits.h"
#include "modules/maths.h"

namespace {

void send(KModRun* r, int32_t word, int32_t voice, float value) {
    storeAndSend(r, word, word, voice, value);
}

// --- Arithmetic -------------------------------------------------------------------------
// Word 0 is the result, words 1.. the inputs' last values. The result is computed
// from the new value and the other inputs' stored values and sent before the new
// value is stored, so a chain that loops back into this module sees the old input.

template <int32_t Input> void addInput(KModRun* r, int32_t v, float x) {
    float sum = x;
    for (int32_t w = 1; w < r->stateCount; ++w)
        if (w != Input + 1) sum += r->out(v, w);
    send(r, 0, v, sum);
    r->out(v, Input + 1) = x;
}

// The 0.0 the engine hands every event input when it (re)attaches the wiring would
// zero the product for good through an unwired factor; during that phase such a factor
// returns to its neutral start value instead. A result that an upstream module sends
// through a wire during the phase is a real factor and is kept.
template <int32_t Input> void multiplyInput(KModRun* r, int32_t v, float x) {
    if (initialValuesPhase() && !deliveredByWire(r, &multiplyInput<Input>)) x = 1.0f;
    float product = x;
    for (int32_t w = 1; w < r->stateCount; ++w)
        if (w != Input + 1) product *= r->out(v, w);
    send(r, 0, v, product);
    r->out(v, Input + 1) = x;
}

// Unwired factors must not zero the product.
void multiplierInit(KModRun& r) {
    TWord one;
    one.f = 1.0f;
    for (int32_t w = 1; w < r.stateCount; ++w)
        fillWord(r, w, one);
}

void invert(KModRun* r, int32_t v, float x) {
    send(r, 0, v, -x);
}

void reciprocal(KModRun* r, int32_t v, float x) {
    send(r, 0, v, x == 0.0f ? 0.0f : 1.0f / x);
}

constexpr int32_t kDivX = 1, kDivY = 2;

void divideX(KModRun* r, int32_t v, float x) {
    const float y = r->out(v, kDivY);
    send(r, 0, v, y == 0.0f ? 0.0f : x / y);
    r->out(v, kDivX) = x;
}

void divideY(KModRun* r, int32_t v, float y) {
    send(r, 0, v, y == 0.0f ? 0.0f : r->out(v, kDivX) / y);
    r->out(v, kDivY) = y;
}

// --- Logic ------------------------------------------------------------------------------
// Words: 0 "Out", 1 "Not", 2 and 3 the inputs' states (1.0 or 0.0). An input is true
// when its pattern is positive, so -0.0 is false like +0.0.

enum class TLogic { And, Or, Exor, Not };

template <TLogic Op, int32_t Input> void logicInput(KModRun* r, int32_t v, float x) {
    const bool in = isPositiveBits(x);
    r->out(v, 2 + Input) = in ? 1.0f : 0.0f;
    const bool a = r->out(v, 2) > 0.0f;
    const bool b = Op != TLogic::Not && r->out(v, 3) > 0.0f;
    bool result = false;
    switch (Op) {
    case TLogic::And:
        result = a && b;
        break;
    case TLogic::Or:
        result = a || b;
        break;
    case TLogic::Exor:
        result = a != b;
        break;
    case TLogic::Not:
        result = !a;
        break;
    }
    send(r, 0, v, result ? 1.0f : 0.0f);
    send(r, 1, v, result ? 0.0f : 1.0f);
}

// --- Routing and selection ------------------------------------------------------------------

constexpr int32_t kCtrlInput = 0;

// "In" (Router 1) and "In 1" (Router 2): pass while "Ctrl" is positive (bit test).
void routeFirst(KModRun* r, int32_t v, float x) {
    if (isPositiveBits(r->in(v, kCtrlInput))) send(r, 0, v, x);
}

// "In 2" (Router 2): pass while "Ctrl" is not positive (bit test).
void routeSecond(KModRun* r, int32_t v, float x) {
    if (!isPositiveBits(r->in(v, kCtrlInput))) send(r, 0, v, x);
}

constexpr int32_t kLoWord = 0, kHiWord = 1;

void separate(KModRun* r, int32_t v, float x) {
    send(r, x > r->in(v, 0) ? kHiWord : kLoWord, v, x);
}

// Event-clocked sample and hold: the event's own value does not matter.
void sampleValue(KModRun* r, int32_t v, float) {
    send(r, 0, v, r->in(v, 0));
}

// Drops repeats, so several event sources can feed one audio input.
void merge(KModRun* r, int32_t v, float x) {
    if (x == r->out(v, 0)) return;
    send(r, 0, v, x);
}

constexpr int32_t kRegisterWord = 1;

void randomizeInit(KModRun& r) {
    TWord seed;
    seed.u = NoiseRegister::kSeed;
    fillWord(r, kRegisterWord, seed);
}

// One register (voice 0's) serves all voices in the order their events arrive.
void randomize(KModRun* r, int32_t v, float x) {
    uint32_t& reg = r->word(0, kRegisterWord).u;
    NoiseRegister::step(reg, 5);
    send(r, 0, v, x + NoiseRegister::bipolar(reg & 0xFFFFu) * r->in(v, 0));
}

// Rounds half away from zero onto the grid Ofs + k * St.
void quantize(KModRun* r, int32_t v, float x) {
    const float ofs = r->in(v, 0);
    const float st = r->in(v, 1);
    float q = x;
    if (st != 0.0f) {
        const float h = (x - ofs) / st;
        q = ofs + st * std::trunc(h > 0.0f ? h + 0.5f : h - 0.5f);
    }
    send(r, 0, v, q);
    send(r, 1, v, q - x);
}

// Frequency divider. Words: 0 output, 1 count of positive input events.
constexpr int32_t kCountWord = 1;
constexpr float kPassNext = 1e30f;

void divideIn(KModRun* r, int32_t v, float x) {
    if (initialValuesPhase() || !(x > 0.0f)) return;
    float& count = r->out(v, kCountWord);
    count += 1.0f;
    const float n = r->in(v, 0);
    if (count > n - 1.0f) {
        count = 0.0f;
        send(r, 0, v, x);
    } else if (r->out(v, 0) != 0.0f && count > n * r->in(v, 1) - 1.0f) {
        send(r, 0, v, 0.0f); // the pulse closes after its width
    }
}

void divideReset(KModRun* r, int32_t v, float x) {
    if (initialValuesPhase() || !(x > 0.0f)) return;
    if (r->out(v, 0) != 0.0f) send(r, 0, v, 0.0f);
    r->out(v, kCountWord) = kPassNext;
}

// --- Counting ---------------------------------------------------------------------------

void accumulate(KModRun* r, int32_t v, float x) {
    send(r, 0, v, r->out(v, 0) + x);
}

void setValue(KModRun* r, int32_t v, float x) {
    send(r, 0, v, x);
}

void countUp(KModRun* r, int32_t v, float x) {
    if (x > 0.0f) send(r, 0, v, r->out(v, 0) + 1.0f);
}

void countDown(KModRun* r, int32_t v, float x) {
    if (x > 0.0f) send(r, 0, v, r->out(v, 0) - 1.0f);
}

// --- Voice handling ---------------------------------------------------------------------
// A poly module with a mono output: the value lives in voice 0 and reaches every voice
// of every target, whatever voice it came from.

void sendToAllVoices(KModRun* r, float value) {
    r->out(0, 0) = value;
    const int32_t n = r->eventTargetCount[0];
    TEventRoutine* const routines = r->eventTargetRoutines[0];
    KModRun** const targets = r->eventTargets[0];
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < targets[i]->voiceCount; ++j)
            routines[i](targets[i], j, value);
}

void combine(KModRun* r, int32_t, float x) {
    sendToAllVoices(r, x);
}

// Select Max and Select Min. Words: 0 output (voice 0), 1 active flag, 2 last value.
constexpr int32_t kActiveWord = 1, kValueWord = 2;

template <bool Max> bool beats(float a, float b) {
    return Max ? a >= b : a <= b;
}

// Whether an active voice other than `skip` holds a value that beats x.
template <bool Max> bool activeBeats(KModRun* r, int32_t skip, float x) {
    for (int32_t u = 0; u < r->voiceCount; ++u)
        if (u != skip && r->out(u, kActiveWord) > 0.0f && beats<Max>(r->out(u, kValueWord), x))
            return true;
    return false;
}

// The addressed voice competes with the value it held before this event, so a
// leading voice that lowers its value keeps the output until a gate or a higher
// value arrives.
template <bool Max> void selectValue(KModRun* r, int32_t v, float x) {
    const bool blocked = activeBeats<Max>(r, v, x) ||
                         (r->out(v, kActiveWord) > 0.0f && beats<Max>(r->out(v, kValueWord), x));
    r->out(v, kValueWord) = x;
    if (!blocked) sendToAllVoices(r, x);
}

template <bool Max> void selectGate(KModRun* r, int32_t v, float g) {
    if (initialValuesPhase()) return;
    if (g > 0.0f) {
        r->out(v, kActiveWord) = 1.0f;
        const float x = r->out(v, kValueWord);
        if (!activeBeats<Max>(r, v, x)) sendToAllVoices(r, x);
        return;
    }
    r->out(v, kActiveWord) = 0.0f;
    bool any = false;
    float best = 0.0f;
    for (int32_t u = 0; u < r->voiceCount; ++u) {
        if (!(r->out(u, kActiveWord) > 0.0f)) continue;
        const float x = r->out(u, kValueWord);
        if (!any || (Max ? x > best : x < best)) best = x;
        any = true;
    }
    if (any) sendToAllVoices(r, best);
}

constexpr KRoutineBinding kBindings[] = {
    {.group = 0, .type = 12, .init = multiplierInit},
    {.group = 0, .type = 14, .init = multiplierInit},
    {.group = 0, .type = 102, .init = multiplierInit},
    {.group = 0, .type = 68, .init = randomizeInit},
};

constexpr KEventBinding kEvents[] = {
    {3, addInput<0>},
    {4, addInput<1>},
    {5, addInput<2>},
    {6, addInput<3>},
    {7, addInput<4>},
    {8, addInput<5>},
    {9, invert},
    {10, multiplyInput<0>},
    {11, multiplyInput<1>},
    {12, multiplyInput<2>},
    {13, multiplyInput<3>},
    {14, reciprocal},
    {15, divideX},
    {16, divideY},
    {17, merge},
    {87, routeFirst},
    {88, routeSecond},
    {89, separate},
    {90, randomize},
    {91, divideIn},
    {92, divideReset},
    {93, quantize},
    {95, combine},
    {96, selectValue<true>},
    {97, selectGate<true>},
    {98, selectValue<false>},
    {99, selectGate<false>},
    {105, accumulate},
    {106, setValue},
    {107, countUp},
    {108, countDown},
    {109, setValue},
    {110, logicInput<TLogic::And, 0>},
    {111, logicInput<TLogic::And, 1>},
    {112, logicInput<TLogic::Or, 0>},
    {113, logicInput<TLogic::Or, 1>},
    {114, logicInput<TLogic::Exor, 0>},
    {115, logicInput<TLogic::Exor, 1>},
    {116, logicInput<TLogic::Not, 0>},
    {117, sampleValue},
};

} // namespace

extern const KRoutineFamily kEventLogicFamily;
const KRoutineFamily kEventLogicFamily{"event logic", kBindings,
                                       static_cast<int32_t>(std::size(kBindings)), kEvents,
                                       static_cast<int32_t>(std::size(kEvents))};
