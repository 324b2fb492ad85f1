// Tapedecks: "Tapedeck 1" (mono) and "Tapedeck 2" (stereo) record their input into
// the node's recording buffer (16-bit values, interleaved) and play it back.
//
// Both are monophonic. Words of voice 0:
//   0 "Out" ("Tapedeck 1"); 8 "L", 9 "R" ("Tapedeck 2")
//   1 recording (integer 0/1), 2 playing, 3 looping
//   4 write frame, 5 read frame (integers)
// Audio inputs: 0 "In" / "In L", 1 "In R".
//
// The routine takes the buffer's frames afresh each sample, so a buffer that was
// reallocated (under the engine lock) is used at once; positions beyond its end end
// the recording or the playback.
#include <cstdint>
#include <iterator>

#include "engine/initialvalues.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/noderecording.h"
#include "mod/smodul.h"
#include "mod/typenumbers.h"

namespace {

enum : int32_t { kRecording = 1, kPlaying = 2, kLooping = 3, kWrite = 4, kRead = 5 };

constexpr float kHighest = 0.999969482421875f; // 32767 / 32768
constexpr float kToFloat = 3.0517578125e-05f;  // 1 / 32768

TRecordBuffer* bufferOf(const KModRun& r) {
    KNodeRecording* rec = r.module ? r.module->recording() : nullptr;
    return rec ? &rec->buffer : nullptr;
}

inline float clampInput(float x) {
    if (!(x > -1.0f)) return -1.0f; // NaN too
    return x > kHighest ? kHighest : x;
}

// One sample of a deck with C channels; outputs at words out[0..C-1].
template <int C> void deckStep(KModRun& r, const int32_t (&out)[C]) {
    float x[C];
    for (int c = 0; c < C; ++c)
        x[c] = clampInput(r.in(0, c));
    TRecordBuffer* rec = bufferOf(r);
    TAudioBuf* buf = rec ? &rec->buffer() : nullptr;
    int16_t* frames = buf ? static_cast<int16_t*>(buf->data()) : nullptr;
    const int32_t length = frames ? buf->frames() : 0;
    if (r.word(0, kRecording).i) {
        int32_t& w = r.word(0, kWrite).i;
        if (w < length) {
            for (int c = 0; c < C; ++c)
                frames[w * C + c] = static_cast<int16_t>(x[c] * 32768.0f);
            ++w;
        }
        if (w >= length) { // the buffer is full: the recording ends there
            w = length;
            r.word(0, kRecording).i = 0;
            if (rec) rec->setRecordedFrames(length);
        }
    }
    if (r.word(0, kPlaying).i) {
        int32_t& rd = r.word(0, kRead).i;
        const int32_t recorded = rec ? rec->recordedFrames() : 0;
        if (rd >= recorded) rd = 0;
        if (recorded <= 0) {
            r.word(0, kPlaying).i = 0;
        } else {
            for (int c = 0; c < C; ++c)
                r.out(0, out[c]) = frames[rd * C + c] * kToFloat;
            if (++rd >= recorded) {
                rd = 0;
                if (!r.word(0, kLooping).i) r.word(0, kPlaying).i = 0;
            }
            return;
        }
    }
    for (int c = 0; c < C; ++c)
        r.out(0, out[c]) = x[c]; // input monitoring
}

void tapedeck1Audio() {
    static constexpr int32_t kOut[1] = {0};
    deckStep<1>(*currentRun(), kOut);
}

void tapedeck2Audio() {
    static constexpr int32_t kOut[2] = {8, 9};
    deckStep<2>(*currentRun(), kOut);
}

// "Rec": above 0 starts a fresh recording at the buffer start (playback stops); 0
// ends it where it is and tells the buffer the recorded length.
void recEvent(KModRun* r, int32_t v, float value) {
    if (initialValuesPhase() || v != 0) return;
    TRecordBuffer* rec = bufferOf(*r);
    if (value > 0.0f) {
        if (r->word(0, kRecording).i) return;
        if (rec) rec->setRecordedFrames(0);
        r->word(0, kWrite).i = 0;
        r->word(0, kRecording).i = 1;
        r->word(0, kPlaying).i = 0;
    } else if (r->word(0, kRecording).i) {
        r->word(0, kRecording).i = 0;
        if (rec) rec->setRecordedFrames(r->word(0, kWrite).i);
    }
}

// "Play": above 0 plays from the buffer start when anything is recorded; 0 stops.
void playEvent(KModRun* r, int32_t v, float value) {
    if (initialValuesPhase() || v != 0) return;
    const TRecordBuffer* rec = bufferOf(*r);
    if (value > 0.0f) {
        if (!rec || rec->recordedFrames() <= 0) return;
        r->word(0, kRead).i = 0;
        r->word(0, kPlaying).i = 1;
    } else {
        r->word(0, kPlaying).i = 0;
    }
}

// "Loop" (also during the initial values).
void loopEvent(KModRun* r, int32_t v, float value) {
    if (v == 0) r->word(0, kLooping).i = value > 0.0f ? 1 : 0;
}

constexpr KRoutineBinding deck(int32_t type, TAudioRoutine routine) {
    return KRoutineBinding{.group = 0, .type = type, .audio = routine};
}

constexpr KRoutineBinding kBindings[] = {
    deck(kBasicTapedeck1, tapedeck1Audio),
    deck(kBasicTapedeck2, tapedeck2Audio),
};

constexpr KEventBinding kEvents[] = {
    {119, recEvent},
    {120, playEvent},
    {121, loopEvent},
};

} // namespace

// Listed in the registry (routines.cpp).
extern const KRoutineFamily kTapedeckFamily = {"tapedecks", kBindings,
                                               static_cast<int32_t>(std::size(kBindings)), kEvents,
                                               static_cast<int32_t>(std::size(kEvents))};
