// Display modules: the "Scope" capture, the lamps "Lmp" and "Lvl" and the meters
// "Lvl" and "Mtr". They compute nothing that is heard; their refresh routines (audio
// thread, every refresh tick of 0.04 s) decide when their views repaint, and the
// views draw from the words below (and the Scope's graph, graphs.cpp).
//
// Word layouts (voice 0; all are monophonic):
//   "Lmp"          0 on (1 or 0)
//   "Lvl" lamp     0 on, 1 squared peak, 2 lower threshold 10^(A/10), 3 upper 10^(B/10)
//   "Lvl" meter    1 squared peak
//   "Mtr"          1 value shown
//   "Scope"        see the kScope... words: the capture memory's address and length,
//                  the frame positions (integers, relative to the memory's start;
//                  -1 for none) and the view's time and level settings
//
// The Scope's memory (parameter B ms, 1000 when unset) is taken when the module is
// compiled, on the user-interface thread under the engine lock, and given back
// when it leaves the engine; a Scope without memory captures nothing.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/displayflag.h"
#include "modules/graphs.h"

namespace {

enum : int32_t {
    kLampOn = 0,
    kPeak = 1,
    kLowThreshold = 2,
    kHighThreshold = 3,
    kMeterValue = 1,
};

enum : int32_t {
    kScopeMemoryLow = 0, // address of frame 0, low and high 32 bits
    kScopeMemoryHigh = 1,
    kScopeFrames = 2,     // memory length in frames (integer)
    kScopeDisplayEnd = 3, // trunc(TP + TS), within the memory (integer)
    kScopeReadyEnd = 4,   // end of the valid capture; -1 none (integer)
    kScopeWrite = 5,      // capture position; -1 idle (integer)
    kScopeTp = 6,         // shown span's start, frames
    kScopeTs = 7,         // shown span, frames
    kScopeYp = 8,         // vertical offset
    kScopeYScale = 9,     // 1 / "YS", 0 for 0
};

constexpr int32_t kNone = -1;
constexpr float kDefaultScopeMs = 1000.0f;
constexpr float kMaxScopeMs = 60000.0f;
constexpr float kPeakFall = 0.75f; // per refresh tick: about 1.25 dB
constexpr float kPeakFloor = 1e-12f;

// --- Lamps and meters ---------------------------------------------------------------

void setLamp(KModRun* r, bool on) {
    const float value = on ? 1.0f : 0.0f;
    if (r->out(0, kLampOn) == value) return;
    r->out(0, kLampOn) = value;
    requestRepaint(r);
}

// "Lmp": on while A < x <= B.
void refreshLamp(KModRun* r) {
    const float x = r->in(0, 0);
    setLamp(r, r->paramA < x && x <= r->paramB);
}

// Both "Lvl" types: the squared peak of the input, every sample.
void squaredPeak() {
    KModRun& r = *currentRun();
    const float x = r.in(0, 0);
    r.out(0, kPeak) = std::max(r.out(0, kPeak), x * x);
}

void fallPeak(KModRun* r) {
    r->out(0, kPeak) = r->out(0, kPeak) * kPeakFall + kPeakFloor;
}

void refreshLevelLamp(KModRun* r) {
    const float peak = r->out(0, kPeak);
    setLamp(r, r->out(0, kLowThreshold) < peak && peak <= r->out(0, kHighThreshold));
    fallPeak(r);
}

// The thresholds in squared amplitude, from A and B in dB.
void enterLevelLamp(KModRun& r) {
    r.out(0, kLowThreshold) = std::pow(10.0f, r.paramA / 10.0f);
    r.out(0, kHighThreshold) = std::pow(10.0f, r.paramB / 10.0f);
}

void refreshLevelMeter(KModRun* r) {
    requestRepaint(r);
    fallPeak(r);
}

void refreshMeter(KModRun* r) {
    const float x = r->in(0, 0);
    if (x == r->out(0, kMeterValue)) return;
    r->out(0, kMeterValue) = x;
    requestRepaint(r);
}

// --- Scope ---------------------------------------------------------------------------

// The memory of every compiled Scope (user-interface thread, under the engine lock).
std::unordered_map<const KModRun*, std::vector<float>>& scopeMemories() {
    static std::unordered_map<const KModRun*, std::vector<float>> memories;
    return memories;
}

float* memoryOf(const KModRun& r) {
    const uint64_t a =
        (uint64_t(r.word(0, kScopeMemoryHigh).u) << 32) | r.word(0, kScopeMemoryLow).u;
    return reinterpret_cast<float*>(static_cast<uintptr_t>(a));
}

int32_t& intWord(KModRun& r, int32_t w) {
    return r.word(0, w).i;
}

void enterScope(KModRun& r) {
    const float ms = r.paramB > 0.0f ? std::min(r.paramB, kMaxScopeMs) : kDefaultScopeMs;
    const auto frames = int32_t(ms * gConsts.samplesPerMs);
    float* memory = nullptr;
    try {
        std::vector<float>& held = scopeMemories()[&r];
        held.assign(size_t(std::max(frames, 0)), 0.0f);
        memory = held.data();
    } catch (const std::bad_alloc&) {
        scopeMemories().erase(&r);
    }
    const auto a = reinterpret_cast<uintptr_t>(memory);
    r.word(0, kScopeMemoryLow).u = uint32_t(a);
    r.word(0, kScopeMemoryHigh).u = uint32_t(uint64_t(a) >> 32);
    intWord(r, kScopeFrames) = memory ? frames : 0;
    intWord(r, kScopeReadyEnd) = kNone;
    intWord(r, kScopeWrite) = kNone;
    intWord(r, kScopeDisplayEnd) = 0;
}

void leaveScope(KModRun& r) {
    scopeMemories().erase(&r);
}

void scopeCapture() {
    KModRun& r = *currentRun();
    int32_t& write = intWord(r, kScopeWrite);
    if (write == kNone) return;
    memoryOf(r)[write] = r.in(0, 0);
    ++write;
    int32_t& ready = intWord(r, kScopeReadyEnd);
    if (ready == kNone && write == intWord(r, kScopeDisplayEnd) && !repaintPending(&r)) {
        ready = write;
        markDisplayChanged(&r);
    }
    if (write >= intWord(r, kScopeFrames)) {
        ready = intWord(r, kScopeFrames);
        write = kNone;
    }
}

// A capture still filling the shown span, or a repaint not yet done.
bool scopeBusy(KModRun* r) {
    const int32_t write = intWord(*r, kScopeWrite);
    return (write != kNone && write < intWord(*r, kScopeDisplayEnd)) || repaintPending(r);
}

void scopeTrigger(KModRun* r, int32_t, float) {
    if (initialValuesPhase() || scopeBusy(r)) return;
    intWord(*r, kScopeReadyEnd) = kNone;
    intWord(*r, kScopeWrite) = intWord(*r, kScopeFrames) > 0 ? 0 : kNone;
}

void scopeSettingChanged(KModRun* r) {
    const double end = std::trunc(double(r->out(0, kScopeTp)) + r->out(0, kScopeTs));
    intWord(*r, kScopeDisplayEnd) =
        int32_t(std::clamp(end, 0.0, double(intWord(*r, kScopeFrames))));
    if (!scopeBusy(r)) markDisplayChanged(r);
}

void scopeTimePosition(KModRun* r, int32_t, float ms) {
    r->out(0, kScopeTp) = ms * gConsts.samplesPerMs;
    scopeSettingChanged(r);
}

void scopeTimeSpan(KModRun* r, int32_t, float ms) {
    r->out(0, kScopeTs) = ms * gConsts.samplesPerMs;
    scopeSettingChanged(r);
}

void scopeLevelPosition(KModRun* r, int32_t, float yp) {
    r->out(0, kScopeYp) = yp;
    scopeSettingChanged(r);
}

void scopeLevelScale(KModRun* r, int32_t, float ys) {
    r->out(0, kScopeYScale) = ys == 0.0f ? 0.0f : 1.0f / ys;
    scopeSettingChanged(r);
}

// --- Routine table ---------------------------------------------------------------

constexpr KRoutineBinding display(int32_t type, TAudioRoutine audio, TTickRoutine refresh,
                                  TRunHook enter = nullptr, TRunHook leave = nullptr) {
    return {.group = 0,
            .type = type,
            .audio = audio,
            .refresh = refresh,
            .init = enter,
            .leave = leave};
}

const KRoutineBinding kBindings[] = {
    display(152, nullptr, refreshLamp),
    display(153, nullptr, refreshLamp),
    display(199, squaredPeak, refreshLevelLamp, enterLevelLamp),
    display(154, squaredPeak, refreshLevelMeter),
    display(155, nullptr, refreshMeter),
    display(165, scopeCapture, refreshGraph, enterScope, leaveScope),
};

const KEventBinding kEvents[] = {
    {139, scopeTrigger},       {140, scopeTimePosition}, {141, scopeTimeSpan},
    {142, scopeLevelPosition}, {143, scopeLevelScale},
};

} // namespace

void scopeGraph(const KModRun& run, TGraphColumns& columns) {
    auto& r = const_cast<KModRun&>(run);
    const float* memory = memoryOf(r);
    const int32_t ready = intWord(r, kScopeReadyEnd);
    const float tp = r.out(0, kScopeTp), ts = r.out(0, kScopeTs);
    const float yp = r.out(0, kScopeYp), yScale = r.out(0, kScopeYScale);
    const int32_t w = columns.width;
    for (int32_t i = 0; i < w; ++i) {
        const double x = w > 1 ? double(i) / (w - 1) : 0.0;
        const double k = std::trunc(x * ts + tp);
        if (!memory || ready == kNone || k < 0 || k >= ready) {
            columns.values[i] = kGraphNoData;
            continue;
        }
        const float v = memory[int32_t(k)] * yScale + yp;
        columns.values[i] = (v + 1.0f) * float(columns.height - 1) / 2.0f;
    }
}

float scopeLevelOffset(const KModRun& run) {
    return run.out(0, kScopeYp);
}

// Listed in the registry (routines.cpp); extern so that the constant has external
// linkage.
extern const KRoutineFamily kDisplayFamily = {"lamps, meters and the Scope", kBindings,
                                              static_cast<int32_t>(std::size(kBindings)), kEvents,
                                              static_cast<int32_t>(std::size(kEvents))};
