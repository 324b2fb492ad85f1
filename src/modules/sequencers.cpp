// Step sequencers (6, 8, 12 and 16 steps) and the position-addressed demultiplexer.
//
// Sequencer, monophonic, voice 0 only. Inputs: 0 "C", 1 "Rst", 2 "GA", 3 .. 2 + S the
// step values. Words: 0 "Out", 1 "G", 2 "Stp", 3 clock-high flag, 4 reset-high flag
// (integers 0/1), 5 step pointer (integer: the input index of the next step to play,
// 3 .. 2 + S; 0 after compile, which the range check turns into step 1).
// Edges are detected on the raw bit pattern, so +0.0 and -0.0 are both low. The reset
// is looked at before the clock, so a reset arriving with a clock edge plays step 1.
//
// Demux, per voice, event only. Inputs: 0 "Len", 1 .. 16 the values "0" .. "15".
// Words: 0 "Stp", 1 "Bar", 2 "Out", 3 unused, 4 unused (a record pointer does not fit a
// 32-bit word; the event routine is handed its record anyway), 5 the voice's own index,
// written at compile. The Demux always sends voice to voice with that index, also when
// it is monophonic: a mono Demux reaches only voice 0 of a polyphonic target.
#include <cstdint>
#include <iterator>

#include "engine/eventsend.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "modules/floatbits.h"
#include "modules/maths.h"

namespace {

constexpr int32_t kInClock = 0;
constexpr int32_t kInReset = 1;
constexpr int32_t kInGateLevel = 2;
constexpr int32_t kFirstStep = 3;

constexpr int32_t kWordOut = 0;
constexpr int32_t kWordGate = 1;
constexpr int32_t kWordStep = 2;
constexpr int32_t kWordClockHigh = 3;
constexpr int32_t kWordResetHigh = 4;
constexpr int32_t kWordPointer = 5;

template <int32_t Steps> void sequencer() {
    KModRun* r = currentRun();
    int32_t& resetHigh = r->word(0, kWordResetHigh).i;
    int32_t& clockHigh = r->word(0, kWordClockHigh).i;
    int32_t& pointer = r->word(0, kWordPointer).i;

    if (!isPositiveBits(r->in(0, kInReset))) {
        resetHigh = 0;
    } else if (resetHigh == 0) {
        resetHigh = 1;
        pointer = kFirstStep;
    }

    if (isPositiveBits(r->in(0, kInClock))) {
        if (clockHigh != 0) return;
        clockHigh = 1;
        if (pointer > kFirstStep - 1 + Steps || pointer < kFirstStep) pointer = kFirstStep;
        const int32_t at = pointer++;
        // Each value is read just before it is sent: a send may change what the next
        // input points at (events are delivered depth-first).
        storeAndSend(r, 0, kWordOut, 0, r->in(0, at));
        storeAndSend(r, 1, kWordGate, 0, r->in(0, kInGateLevel));
        storeAndSend(r, 2, kWordStep, 0, static_cast<float>(at - (kFirstStep - 1)));
    } else if (clockHigh != 0) {
        clockHigh = 0;
        storeAndSend(r, 1, kWordGate, 0, 0.0f);
    }
}

// --- Demux ------------------------------------------------------------------------

constexpr int32_t kDemuxInLength = 0;
constexpr int32_t kDemuxFirstValue = 1;
constexpr int32_t kDemuxMaxLength = 16;
constexpr int32_t kDemuxWordStep = 0;
constexpr int32_t kDemuxWordBar = 1;
constexpr int32_t kDemuxWordOut = 2;
constexpr int32_t kDemuxWordVoice = 5;

// Stores the value and sends it to every target in the given voice only.
void sendToVoice(KModRun* r, int32_t output, int32_t word, int32_t voice, float value) {
    r->out(voice, word) = value;
    const int32_t n = r->eventTargetCount[output];
    TEventRoutine* const routines = r->eventTargetRoutines[output];
    KModRun** const targets = r->eventTargets[output];
    for (int32_t i = 0; i < n; ++i)
        routines[i](targets[i], voice, value);
}

// Truncation toward zero into 0 .. INT32_MAX; negative values and NaN give 0.
int32_t positionOf(float v) {
    if (!(v >= 1.0f)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Truncated "Len" within 1 .. 16; an unwired "Len" means 16.
int32_t lengthOf(const KModRun& r, int32_t voice) {
    const float* len = r.inputs[kDemuxInLength * r.voiceStride + voice];
    if (len == &gConsts.zeroSource) return kDemuxMaxLength;
    const float l = *len;
    if (!(l >= 1.0f)) return 1;
    if (l >= static_cast<float>(kDemuxMaxLength)) return kDemuxMaxLength;
    return static_cast<int32_t>(l);
}

void demuxPosition(KModRun* r, int32_t voice, float value) {
    const int32_t b = positionOf(value);
    const int32_t c = lengthOf(*r, voice);
    const int32_t step = b % c;
    const int32_t own = r->word(voice, kDemuxWordVoice).i;
    sendToVoice(r, 0, kDemuxWordStep, own, static_cast<float>(step));
    sendToVoice(r, 1, kDemuxWordBar, own, static_cast<float>(b / c));
    sendToVoice(r, 2, kDemuxWordOut, own, r->in(voice, kDemuxFirstValue + step));
}

void demuxInit(KModRun& r) {
    for (int32_t v = 0; v < r.voiceCount; ++v)
        r.word(v, kDemuxWordVoice).i = v;
}

constexpr KRoutineBinding sequencerOf(int32_t type, TAudioRoutine audio) {
    return {.group = 0, .type = type, .audio = audio};
}

constexpr KRoutineBinding kBindings[] = {
    sequencerOf(26, sequencer<6>),
    sequencerOf(27, sequencer<8>),
    sequencerOf(28, sequencer<12>),
    sequencerOf(29, sequencer<16>),
    {.group = 0, .type = 197, .init = demuxInit},
};

constexpr KEventBinding kEvents[] = {
    {144, demuxPosition},
};

} // namespace

extern const KRoutineFamily kSequencerFamily = {"sequencers", kBindings,
                                                static_cast<int32_t>(std::size(kBindings)), kEvents,
                                                static_cast<int32_t>(std::size(kEvents))};
