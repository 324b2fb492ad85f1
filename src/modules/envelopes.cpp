// Envelopes: trigger envelopes (started by an audio trigger), gate envelopes (started
// and ended by gate events) and multi-ramp envelopes that report their stage.
//
// Time events are converted once, when they arrive, into what their stage needs
// (per-sample increments, decay factors, hold counts); the per-sample code only adds
// and multiplies. Exponential stages add 1e-12 before every multiply, which keeps the
// level out of the denormal range.
//
// Several types share one event routine number (a "D" routine serves every decay,
// "G" every plain gate...), while their state words differ, so the event routines
// find the type's word layout through the record's routine binding. A word a type
// does not have is -1 and is never written. The decay factor sits in word 1 of every
// type with a "D" or "D2" input, because the same routine number also serves the
// release ("Rel") of the peak detector, whose factor is its word 1.
//
// Word layouts per voice (L = level, p = peak, f = decay factor, a = attack rate):
//   H - Env      0 out, 1 hold samples (int), 2 armed, 3 countdown (int)
//   HR - Env     0 out, 1 hold samples, 2 f_R, 3 armed, 4 countdown, 5 L
//   D - Env      0 out, 1 f_D, 2 armed, 3 L
//   AD - Env     0 out, 1 f_D, 2 a, 3 armed, 4 attacking, 5 L
//   gate envs    0 L, 1 f_D (f_D2 on breakpoint types; a on AR), 2 stage (int: 0
//                release, 1, 2, 3 attack), 3 p, 4 f_R, then in order the breakpoint
//                words (d1, b, b x p, D1 slope), the sustain words (s, s x p,
//                distance e) and the attack words (a except on AR, attack increment)
//   Peak Detect. (its "Rel" shares the decay routine) 1 release factor
//   ramp envs    0 stage (float, the "St" output), 1 L, 2 p, 3 target, 4 slope,
//                5 release rate, ramp k = 1 .. M: rate in 6 + 2(k - 1), level
//                fraction in 7 + 2(k - 1) (level M is the sustain level "LS")
//
// Audio and refresh routines run on the audio thread; event routines on whichever
// thread delivers the event.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "engine/eventsend.h"
#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/smodul.h"
#include "modules/displayflag.h"
#include "modules/envelopeshape.h"
#include "modules/graphs.h"
#include "modules/maths.h"
#include "modules/pervoice.h"
#include "modules/voicelanes.h"

extern const KRoutineFamily kEnvelopeFamily;

namespace {

constexpr float kDenormalGuard = 1e-12f;

enum : int32_t { kStageRelease = 0, kStageOne = 1, kStageTwo = 2, kStageAttack = 3 };

struct TEnvLayout {
    int32_t words; // state words the routines need
    int32_t out;
    int32_t level;
    int32_t armed;
    int32_t hold;
    int32_t countdown;
    int32_t attacking;
    int32_t stage;
    int32_t peak;
    int32_t decay;
    int32_t release;
    int32_t attack;
    int32_t attackInc;
    int32_t d1;
    int32_t breakpoint;
    int32_t breakLevel;
    int32_t breakSlope;
    int32_t sustain;
    int32_t sustainLevel;
    int32_t distance;
};

constexpr TEnvLayout kNone{0,  -1, -1, -1, -1, -1, -1, -1, -1, -1,
                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

constexpr TEnvLayout triggerLayout(int32_t words, int32_t level, int32_t armed, int32_t hold,
                                   int32_t countdown, int32_t attacking, int32_t decay,
                                   int32_t release, int32_t attack) {
    TEnvLayout l = kNone;
    l.words = words;
    l.out = 0;
    l.level = level;
    l.armed = armed;
    l.hold = hold;
    l.countdown = countdown;
    l.attacking = attacking;
    l.decay = decay;
    l.release = release;
    l.attack = attack;
    return l;
}

constexpr TEnvLayout kH = triggerLayout(4, -1, 2, 1, 3, -1, -1, -1, -1);
constexpr TEnvLayout kHR = triggerLayout(6, 5, 3, 1, 4, -1, -1, 2, -1);
constexpr TEnvLayout kD = triggerLayout(4, 3, 2, -1, -1, -1, 1, -1, -1);
constexpr TEnvLayout kAD = triggerLayout(6, 5, 3, -1, -1, 4, 1, -1, 2);

// Gate envelopes: words 0 .. 4 in common, then breakpoint, sustain and attack words.
constexpr TEnvLayout gateLayout(bool attack, bool breakpoint, bool sustain) {
    TEnvLayout l = kNone;
    l.out = 0;
    l.level = 0;
    l.decay = 1;
    l.stage = 2;
    l.peak = 3;
    l.release = 4;
    int32_t next = 5;
    if (breakpoint) {
        l.d1 = next++;
        l.breakpoint = next++;
        l.breakLevel = next++;
        l.breakSlope = next++;
    }
    if (sustain) {
        l.sustain = next++;
        l.sustainLevel = next++;
        l.distance = next++;
    }
    if (attack) {
        l.attack = next++;
        l.attackInc = next++;
    }
    l.words = next;
    return l;
}

constexpr TEnvLayout arLayout() {
    TEnvLayout l = kNone;
    l.words = 6;
    l.out = 0;
    l.level = 0;
    l.attack = 1;
    l.stage = 2;
    l.peak = 3;
    l.release = 4;
    l.attackInc = 5;
    return l;
}

// The peak detector's release factor, written by the shared decay routine.
constexpr TEnvLayout peakDetectLayout() {
    TEnvLayout l = kNone;
    l.words = 2;
    l.decay = 1;
    return l;
}

constexpr TEnvLayout kAR = arLayout();
constexpr TEnvLayout kDR = gateLayout(false, false, false);
constexpr TEnvLayout kDSR = gateLayout(false, false, true);
constexpr TEnvLayout kADR = gateLayout(true, false, false);
constexpr TEnvLayout kADSR = gateLayout(true, false, true);
constexpr TEnvLayout kDBDR = gateLayout(false, true, false);
constexpr TEnvLayout kDBDSR = gateLayout(false, true, true);
constexpr TEnvLayout kADBDR = gateLayout(true, true, false);
constexpr TEnvLayout kADBDSR = gateLayout(true, true, true);
constexpr TEnvLayout kPeakDetect = peakDetectLayout();

// Ramp envelopes.
constexpr int32_t kRampStage = 0;
constexpr int32_t kRampLevel = 1;
constexpr int32_t kRampPeak = 2;
constexpr int32_t kRampTarget = 3;
constexpr int32_t kRampSlope = 4;
constexpr int32_t kRampRelease = 5;
constexpr int32_t rampRateWord(int32_t k) {
    return 6 + 2 * (k - 1);
}
constexpr int32_t rampLevelWord(int32_t k) {
    return 7 + 2 * (k - 1);
}
constexpr int32_t rampWords(int32_t ramps) {
    return 6 + 2 * ramps;
}
constexpr float kMinLevelSpacing = 0.004f;

// The layout of a record's type; kNone when the record has no binding of ours.
const TEnvLayout& layoutOf(const KModRun* t) {
    if (!t->routines || t->routines->group != 0) return kNone;
    switch (t->routines->type) {
    case 32:
        return kH;
    case 33:
        return kHR;
    case 35:
        return kD;
    case 132:
        return kAD;
    case 34:
        return kAR;
    case 36:
        return kDR;
    case 37:
        return kDSR;
    case 192:
        return kADR;
    case 38:
        return kADSR;
    case 95:
        return kDBDR;
    case 191:
        return kDBDSR;
    case 39:
        return kADBDR;
    case 97:
        return kADBDSR;
    case 133:
        return kPeakDetect;
    default:
        return kNone;
    }
}

// Ramps of a multi-ramp envelope (its sustain stage is this plus one); 0 otherwise.
int32_t rampCountOf(const KModRun* t) {
    if (!t->routines || t->routines->group != 0) return 0;
    switch (t->routines->type) {
    case 183:
        return 3;
    case 184:
        return 4;
    case 185:
        return 5;
    default:
        return 0;
    }
}

// Word access that skips words the type lacks (or the record is too short for).
inline bool has(const KModRun* t, int32_t word) {
    return word >= 0 && word < t->stateCount;
}
inline float get(KModRun* t, int32_t v, int32_t word) {
    return has(t, word) ? t->out(v, word) : 0.0f;
}
inline void put(KModRun* t, int32_t v, int32_t word, float value) {
    if (has(t, word)) t->out(v, word) = value;
}

// --- Time conversions ------------------------------------------------------------

// Per-sample rate 1/(t fs) of a log time value.
inline float ratePerSample(float time) {
    return timeToRate(time) * gConsts.samplePeriod;
}
// Exponential factor per sample; 0 when the time is shorter than a sample.
inline float decayFactor(float time) {
    const float r = ratePerSample(time);
    return r > 1.0f ? 0.0f : 1.0f - r;
}

// --- Time and level event routines ---------------------------------------------------

void attackTime(KModRun* t, int32_t v, float time) {
    put(t, v, layoutOf(t).attack, ratePerSample(time));
    markDisplayChanged(t);
}

// "D" and "D2".
void decayTime(KModRun* t, int32_t v, float time) {
    put(t, v, layoutOf(t).decay, decayFactor(time));
    markDisplayChanged(t);
}

void releaseTime(KModRun* t, int32_t v, float time) {
    put(t, v, layoutOf(t).release, decayFactor(time));
    markDisplayChanged(t);
}

void holdTime(KModRun* t, int32_t v, float time) {
    const TEnvLayout& l = layoutOf(t);
    if (has(t, l.hold))
        t->word(v, l.hold).i = static_cast<int32_t>(timeToSeconds(time) * gConsts.sampleRate);
    markDisplayChanged(t);
}

// Linear decay to the breakpoint: the slope follows only while the breakpoint lies
// below the peak.
void decay1Time(KModRun* t, int32_t v, float time) {
    const TEnvLayout& l = layoutOf(t);
    const float d1 = ratePerSample(time);
    put(t, v, l.d1, d1);
    const float p = get(t, v, l.peak);
    const float bp = get(t, v, l.breakLevel);
    if (bp < p) put(t, v, l.breakSlope, d1 * (bp - p));
    markDisplayChanged(t);
}

void breakpointLevel(KModRun* t, int32_t v, float value) {
    const TEnvLayout& l = layoutOf(t);
    const float b = std::fmin(value, 1.0f);
    const float p = get(t, v, l.peak);
    put(t, v, l.breakpoint, b);
    put(t, v, l.breakLevel, b * p);
    put(t, v, l.breakSlope, get(t, v, l.d1) * (b * p - p));
    markDisplayChanged(t);
}

void sustainLevel(KModRun* t, int32_t v, float s) {
    const TEnvLayout& l = layoutOf(t);
    put(t, v, l.sustain, s);
    put(t, v, l.sustainLevel, s * get(t, v, l.peak));
    markDisplayChanged(t);
}

// --- Gate envelopes ------------------------------------------------------------------

// "G": a positive gate sets the peak; from a level at or below it the attack runs,
// from a level above it the envelope continues with the decay from where it is.
// A non-positive gate (compared on the bit pattern, so -0.0 counts) releases, and so
// does any gate that arrives while the engine resets modules or distributes initial
// values: an upstream event module may turn that initial 0.0 into a positive value,
// which must not start an attack at every edit.
void gate(KModRun* t, int32_t v, float g) {
    const TEnvLayout& l = layoutOf(t);
    if (!has(t, l.stage)) return;
    TWord bits;
    bits.f = g;
    if (bits.i <= 0 || initialValuesPhase()) {
        t->word(v, l.stage).i = kStageRelease;
        return;
    }
    const float level = t->out(v, l.level);
    float p;
    int32_t stage;
    if (level <= g) {
        p = g;
        put(t, v, l.attackInc, get(t, v, l.attack) * g);
        stage = kStageAttack;
    } else {
        p = level;
        stage = kStageOne;
    }
    put(t, v, l.peak, p);
    const float sLevel = get(t, v, l.sustain) * p;
    put(t, v, l.sustainLevel, sLevel);
    put(t, v, l.distance, p - sLevel);
    const float bLevel = get(t, v, l.breakpoint) * p;
    put(t, v, l.breakLevel, bLevel);
    put(t, v, l.breakSlope, get(t, v, l.d1) * (bLevel - p));
    t->word(v, l.stage).i = stage;
}

// One sample of a gate envelope whose layout is L (chosen at compile).
template <const TEnvLayout& L> void gateEnvelopeVoice(KModRun& r, int32_t v) {
    constexpr bool kAttack = L.attack >= 0;
    constexpr bool kSustain = L.sustain >= 0;
    constexpr bool kBreakpoint = L.breakpoint >= 0;
    constexpr bool kHoldsPeak = L.decay < 0; // AR: stage 1 holds the peak
    // The voice's words through locals: stores into state words could otherwise
    // alias the record's own fields and force a reload for every access.
    TWord* const words = r.state + v;
    const int32_t stride = r.voiceStride;
    const auto w = [words, stride](int32_t word) -> float& { return words[word * stride].f; };
    float& level = w(L.level);
    int32_t& stage = words[L.stage * stride].i;
    switch (stage) {
    case kStageAttack: {
        const float p = w(L.peak);
        if constexpr (kAttack) {
            level += w(L.attackInc);
            if (level > p) {
                level = p;
                stage = kStageOne;
            }
        } else {
            level = p;
            stage = kStageOne;
        }
        break;
    }
    case kStageOne:
        if constexpr (kHoldsPeak) {
            level += w(L.attackInc);
            if (level > w(L.peak)) level = w(L.peak);
        } else if constexpr (kBreakpoint) {
            level += w(L.breakSlope);
            const float bLevel = w(L.breakLevel);
            if (level <= bLevel) {
                level = bLevel;
                if constexpr (kSustain) w(L.distance) = bLevel - w(L.sustainLevel);
                stage = kStageTwo;
            }
        } else if constexpr (kSustain) {
            float& e = w(L.distance);
            e = (e + kDenormalGuard) * w(L.decay);
            level = e + w(L.sustainLevel);
        } else {
            level = (level + kDenormalGuard) * w(L.decay);
        }
        break;
    case kStageTwo:
        if constexpr (kBreakpoint && kSustain) {
            float& e = w(L.distance);
            e = (e + kDenormalGuard) * w(L.decay);
            level = e + w(L.sustainLevel);
        } else if constexpr (kBreakpoint) {
            level = (level + kDenormalGuard) * w(L.decay);
        }
        break;
    default:
        level = (level + kDenormalGuard) * w(L.release);
        break;
    }
}

// Several voices of gateEnvelopeVoice<L>: every stage's step is computed and each
// lane keeps the one of its own stage (any stage number other than 1, 2, 3 releases).
template <const TEnvLayout& L> struct GateEnvelopeLanes {
    template <class W> static void step(const lanes::Words& r, int32_t v) {
        using namespace lanes;
        using F4 = typename W::F;
        using I4 = typename W::I;
        constexpr bool kAttack = L.attack >= 0;
        constexpr bool kSustain = L.sustain >= 0;
        constexpr bool kBreakpoint = L.breakpoint >= 0;
        constexpr bool kHoldsPeak = L.decay < 0;
        const auto w = [&r, v](int32_t word) { return loadWord<W>(r, word, v); };
        int32_t* const stageWords = &r.state[L.stage * r.stride + v].i;
        const I4 stage = load<I4>(stageWords);
        const I4 inAttack = stage == splatInt<I4>(kStageAttack);
        const I4 inOne = stage == splatInt<I4>(kStageOne);
        const I4 inTwo = stage == splatInt<I4>(kStageTwo);
        const F4 level = w(L.level);

        const F4 p = w(L.peak);
        F4 attackLevel = p;
        I4 attackStage = splatInt<I4>(kStageOne);
        if constexpr (kAttack) {
            const F4 rising = level + w(L.attackInc);
            const I4 over = rising > p;
            attackLevel = over ? p : rising;
            attackStage = over ? attackStage : stage;
        }

        F4 oneLevel = level;
        F4 twoLevel = level;
        I4 oneStage = stage;
        [[maybe_unused]] F4 distance;
        [[maybe_unused]] F4 oneDistance;
        [[maybe_unused]] F4 twoDistance;
        if constexpr (kSustain) distance = oneDistance = twoDistance = w(L.distance);
        if constexpr (kHoldsPeak) {
            const F4 rising = level + w(L.attackInc);
            oneLevel = rising > w(L.peak) ? w(L.peak) : rising;
        } else if constexpr (kBreakpoint) {
            const F4 falling = level + w(L.breakSlope);
            const F4 bLevel = w(L.breakLevel);
            const I4 reached = falling <= bLevel;
            oneLevel = reached ? bLevel : falling;
            if constexpr (kSustain) oneDistance = reached ? bLevel - w(L.sustainLevel) : distance;
            oneStage = reached ? splatInt<I4>(kStageTwo) : stage;
        } else if constexpr (kSustain) {
            oneDistance = (distance + kDenormalGuard) * w(L.decay);
            oneLevel = oneDistance + w(L.sustainLevel);
        } else {
            oneLevel = (level + kDenormalGuard) * w(L.decay);
        }
        if constexpr (kBreakpoint && kSustain) {
            twoDistance = (distance + kDenormalGuard) * w(L.decay);
            twoLevel = twoDistance + w(L.sustainLevel);
        } else if constexpr (kBreakpoint) {
            twoLevel = (level + kDenormalGuard) * w(L.decay);
        }
        const F4 releaseLevel = (level + kDenormalGuard) * w(L.release);

        storeWord(r, L.level, v,
                  inAttack ? attackLevel : (inOne ? oneLevel : (inTwo ? twoLevel : releaseLevel)));
        store(stageWords, inAttack ? attackStage : (inOne ? oneStage : stage));
        if constexpr (kSustain)
            storeWord(r, L.distance, v, inOne ? oneDistance : (inTwo ? twoDistance : distance));
    }
};

// --- Trigger envelopes ------------------------------------------------------------

// Trigger detection: the armed flag clears while "Trig" is not positive (-0.0
// included); the first positive sample after that starts the envelope.
inline bool triggerStarts(float trig, float& armed) {
    if (!(trig > 0.0f)) {
        armed = 0.0f;
        return false;
    }
    if (armed != 0.0f) return false;
    armed = 1.0f;
    return true;
}

// "H - Env": sends "A" on a start and 0 when the hold has run out; a hold of 0
// samples never closes. Inputs "Trig" 0, "A" 1.
void holdEnvelope() {
    KModRun& r = *currentRun();
    const TEnvLayout& l = kH;
    for (int32_t v = 0; v < r.voiceCount; ++v) {
        int32_t& countdown = r.word(v, l.countdown).i;
        if (triggerStarts(r.in(v, 0), r.out(v, l.armed))) {
            countdown = r.word(v, l.hold).i;
            storeAndSend(&r, 0, l.out, v, r.in(v, 1));
        } else if (countdown != 0 && --countdown == 0) {
            storeAndSend(&r, 0, l.out, v, 0.0f);
        }
    }
}

// "HR - Env": holds 1 for the hold time, then releases.
void holdReleaseVoice(KModRun& r, int32_t v) {
    const TEnvLayout& l = kHR;
    float& level = r.out(v, l.level);
    int32_t& countdown = r.word(v, l.countdown).i;
    if (countdown != 0)
        --countdown;
    else
        level = (level + kDenormalGuard) * r.out(v, l.release);
    if (triggerStarts(r.in(v, 0), r.out(v, l.armed))) {
        level = 1.0f;
        countdown = r.word(v, l.hold).i;
    }
    r.out(v, l.out) = level * r.in(v, 1);
}

// "D - Env": jumps to 1 on a start and decays.
void decayVoice(KModRun& r, int32_t v) {
    const TEnvLayout& l = kD;
    float& level = r.out(v, l.level);
    level = (level + kDenormalGuard) * r.out(v, l.decay);
    if (triggerStarts(r.in(v, 0), r.out(v, l.armed))) level = 1.0f;
    r.out(v, l.out) = level * r.in(v, 1);
}

// "AD - Env": a start ramps from the current level up to 1, then it decays.
void attackDecayVoice(KModRun& r, int32_t v) {
    const TEnvLayout& l = kAD;
    float& level = r.out(v, l.level);
    float& attacking = r.out(v, l.attacking);
    if (triggerStarts(r.in(v, 0), r.out(v, l.armed))) attacking = 1.0f;
    if (attacking != 0.0f) {
        level += r.out(v, l.attack);
        if (level > 1.0f) {
            level = 1.0f;
            attacking = 0.0f;
        }
    } else {
        level = (level + kDenormalGuard) * r.out(v, l.decay);
    }
    r.out(v, l.out) = level * r.in(v, 1);
}

// --- Multi-ramp envelopes -----------------------------------------------------------

inline void sendStage(KModRun* t, int32_t v, float stage) {
    storeAndSend(t, 0, kRampStage, v, stage);
}

// "G": on heads for p x L1 from the current level; off releases toward 0.
void rampGate(KModRun* t, int32_t v, float g) {
    if (rampCountOf(t) == 0) return;
    TWord bits;
    bits.f = g;
    const float level = t->out(v, kRampLevel);
    if (bits.i > 0) {
        const float target = g * t->out(v, rampLevelWord(1));
        t->out(v, kRampPeak) = g;
        t->out(v, kRampTarget) = target;
        t->out(v, kRampSlope) = (target - level) * t->out(v, rampRateWord(1));
        sendStage(t, v, 1.0f);
    } else {
        t->out(v, kRampTarget) = 0.0f;
        t->out(v, kRampSlope) = -level * t->out(v, kRampRelease);
        sendStage(t, v, -1.0f);
    }
}

template <int32_t K> void rampTime(KModRun* t, int32_t v, float time) {
    if (rampCountOf(t) < K) return;
    t->out(v, rampRateWord(K)) = ratePerSample(time);
    markDisplayChanged(t);
}

void rampReleaseTime(KModRun* t, int32_t v, float time) {
    if (rampCountOf(t) == 0) return;
    t->out(v, kRampRelease) = ratePerSample(time);
    markDisplayChanged(t);
}

// Level K (the last one is the sustain level). A level closer than 0.004 to the one
// before it (0 before L1), then to the one after it, is moved to exactly 0.004 from
// that neighbour on its own side, so no ramp has zero height and every ramp ends.
template <int32_t K> void rampLevel(KModRun* t, int32_t v, float value) {
    const int32_t ramps = rampCountOf(t);
    if (ramps < K) return;
    const float before = K == 1 ? 0.0f : t->out(v, rampLevelWord(K - 1));
    if (std::fabs(value - before) < kMinLevelSpacing)
        value = value >= before ? before + kMinLevelSpacing : before - kMinLevelSpacing;
    if (K < ramps) {
        const float after = t->out(v, rampLevelWord(K + 1));
        if (std::fabs(value - after) < kMinLevelSpacing)
            value = value > after ? after + kMinLevelSpacing : after - kMinLevelSpacing;
    }
    t->out(v, rampLevelWord(K)) = value;
    markDisplayChanged(t);
}

// One sample: move along the slope; once the target is passed in the direction of
// travel, land on it and start the next stage, reporting it on "St".
template <int32_t Ramps> void rampEnvelopeVoice(KModRun& r, int32_t v) {
    float& level = r.out(v, kRampLevel);
    float& slope = r.out(v, kRampSlope);
    float& target = r.out(v, kRampTarget);
    level += slope;
    if (!(slope * (level - target) > 0.0f)) return;
    level = target;
    const float stage = r.out(v, kRampStage);
    float next;
    if (stage >= 1.0f && stage < static_cast<float>(Ramps)) {
        const int32_t k = static_cast<int32_t>(stage) + 1;
        const float newTarget = r.out(v, kRampPeak) * r.out(v, rampLevelWord(k));
        slope = (newTarget - target) * r.out(v, rampRateWord(k));
        target = newTarget;
        next = static_cast<float>(k);
    } else {
        slope = 0.0f;
        next = stage == static_cast<float>(Ramps) ? static_cast<float>(Ramps + 1) : 0.0f;
    }
    sendStage(&r, v, next);
}

// --- Routine table ------------------------------------------------------------------

// A record shorter than its layout computes nothing rather than write past its state.
template <TAudioRoutine Audio, int32_t Words> TAudioRoutine chooseIfRoomy(const KModRun& run) {
    return run.stateCount >= Words ? Audio : nullptr;
}

template <TAudioRoutine Audio, int32_t Words> constexpr KRoutineBinding env(int32_t type) {
    return {.group = 0,
            .type = type,
            .chooseAudio = chooseIfRoomy<Audio, Words>,
            .refresh = refreshGraph};
}

// The gate envelopes also have their four-voice form.
template <const TEnvLayout& L> TAudioRoutine chooseGateEnvelope(const KModRun& run) {
    if (run.stateCount < L.words) return nullptr;
    return chooseVoiceForm<gateEnvelopeVoice<L>, GateEnvelopeLanes<L>>(run);
}

template <const TEnvLayout& L> constexpr KRoutineBinding gateEnv(int32_t type) {
    return {
        .group = 0, .type = type, .chooseAudio = chooseGateEnvelope<L>, .refresh = refreshGraph};
}

template <int32_t Ramps> constexpr KRoutineBinding rampEnv(int32_t type) {
    return env<perVoice<rampEnvelopeVoice<Ramps>>, rampWords(Ramps)>(type);
}

const KRoutineBinding kBindings[] = {
    env<holdEnvelope, kH.words>(32),
    env<perVoice<holdReleaseVoice>, kHR.words>(33),
    env<perVoice<decayVoice>, kD.words>(35),
    env<perVoice<attackDecayVoice>, kAD.words>(132),
    gateEnv<kAR>(34),
    gateEnv<kDR>(36),
    gateEnv<kDSR>(37),
    gateEnv<kADR>(192),
    gateEnv<kADSR>(38),
    gateEnv<kDBDR>(95),
    gateEnv<kDBDSR>(191),
    gateEnv<kADBDR>(39),
    gateEnv<kADBDSR>(97),
    rampEnv<3>(183),
    rampEnv<4>(184),
    rampEnv<5>(185),
};

const KEventBinding kEvents[] = {
    {63, gate},         {64, gate},
    {65, rampGate},     {66, holdTime},
    {67, attackTime},   {68, decayTime},
    {69, decay1Time},   {70, releaseTime},
    {71, sustainLevel}, {72, breakpointLevel},
    {73, rampTime<1>},  {74, rampTime<2>},
    {75, rampTime<3>},  {76, rampTime<4>},
    {77, rampTime<5>},  {78, rampReleaseTime},
    {79, rampLevel<1>}, {80, rampLevel<2>},
    {81, rampLevel<3>}, {82, rampLevel<4>},
    {83, rampLevel<5>},
};

// --- Shape for the graph ---------------------------------------------------------------
// How each stage is drawn is envelopegraph.cpp's; which stages there are and their
// times are read from the words here.

void gateShape(KModRun* t, const TEnvLayout& l, TEnvelopeShape& shape) {
    if (has(t, l.attack))
        shape.add(TCurve::Linear, linearWidth(get(t, 0, l.attack)), 1.0f);
    else
        shape.startAt(1.0f);
    if (has(t, l.breakpoint))
        shape.add(TCurve::Linear, linearWidth(get(t, 0, l.d1)), get(t, 0, l.breakpoint));
    const float floor = has(t, l.sustain) ? get(t, 0, l.sustain) : 0.0f;
    if (has(t, l.decay))
        shape.add(TCurve::Falling, exponentialWidth(get(t, 0, l.decay)), floor);
    else
        shape.add(TCurve::Level, 0.0f, 1.0f);
    shape.release(TCurve::Falling, exponentialWidth(get(t, 0, l.release)));
}

void triggerShape(KModRun* t, const TEnvLayout& l, TEnvelopeShape& shape) {
    if (has(t, l.attack))
        shape.add(TCurve::Linear, linearWidth(get(t, 0, l.attack)), 1.0f);
    else
        shape.startAt(1.0f);
    if (has(t, l.hold)) {
        const int32_t samples = t->word(0, l.hold).i;
        // A hold of 0 samples never closes.
        shape.add(TCurve::Level, samples > 0 ? stageWidth(samples * gConsts.samplePeriod) : 1.0f,
                  1.0f);
        if (has(t, l.release))
            shape.add(TCurve::Falling, exponentialWidth(get(t, 0, l.release)), 0.0f);
        else
            shape.add(TCurve::Linear, kMinStageWidth, 0.0f);
    }
    if (has(t, l.decay)) shape.add(TCurve::Falling, exponentialWidth(get(t, 0, l.decay)), 0.0f);
}

void rampShape(KModRun* t, int32_t ramps, TEnvelopeShape& shape) {
    for (int32_t k = 1; k <= ramps; ++k)
        shape.add(TCurve::Linear, linearWidth(t->out(0, rampRateWord(k))),
                  t->out(0, rampLevelWord(k)));
    shape.add(TCurve::Level, 0.0f, 0.0f);
    shape.release(TCurve::Linear, linearWidth(t->out(0, kRampRelease)));
}

} // namespace

bool envelopeShape(const KModRun& run, TEnvelopeShape& shape) {
    auto* t = const_cast<KModRun*>(&run);
    const TEnvLayout& l = layoutOf(t);
    if (const int32_t ramps = rampCountOf(t))
        rampShape(t, ramps, shape);
    else if (has(t, l.stage))
        gateShape(t, l, shape);
    else if (l.words > 0)
        triggerShape(t, l, shape);
    else
        return false;
    return true;
}

const KRoutineFamily kEnvelopeFamily = {"envelopes", kBindings,
                                        static_cast<int32_t>(std::size(kBindings)), kEvents,
                                        static_cast<int32_t>(std::size(kEvents))};
