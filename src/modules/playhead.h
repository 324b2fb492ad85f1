// The sample playhead of the sample players and of the grain players' traversal:
// the sample fetch at the three interpolation qualities, the loop region, the
// advance with its loop and end rules, and the start of a playhead.
//
// A playhead reads the float blocks of a sample-map entry (one per channel, with
// kMargin zero frames on either side, so the fetch may read three frames past the
// last one). Positions are frames of the sample; a position is an integer frame and
// a fraction in [0, 1). The loop region is [loopStart, loopEnd): loopEnd is the first
// frame after it, so the whole sample is [0, length).
//
// Thread: the audio thread runs the fetch and the advance, event routines run the
// start; the entry is attached on the user-interface thread under the engine lock.
#pragma once

#include <cstdint>

class TAudioFileMapEntry;

struct TPlayhead {
    const TAudioFileMapEntry* entry = nullptr; // null: nothing to play
    const float* left = nullptr;               // frame 0 of channel 0
    const float* right = nullptr;              // frame 0 of channel 1; left for a mono sample
    int32_t length = 0;                        // frames
    float framesPerMs = 0.0f;
    float speedPerHz = 0.0f; // frames per output sample for 1 Hz of pitch (unsigned)
    bool reverse = false;
    bool loopOn = false;
    bool loopAlternate = false;
    bool loopInRelease = false;

    int32_t position = 0;
    float fraction = 0.0f;
    int32_t direction = 0; // +1, -1, 0 when stopped
    float pitch = 0.0f;    // the last "P" value
    float pitchHz = 0.0f;
    float increment = 0.0f; // pitchHz x speedPerHz x direction
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    float gate = 0.0f;
    int32_t key = -1; // the key that selected the entry; -1 before the first start
    float residualL = 0.0f;
    float residualR = 0.0f;

    bool running() const { return direction != 0; }
    // Frames per output sample for a frequency of hz, signed by the direction.
    float speedFor(float hz) const {
        return hz * speedPerHz * static_cast<float>(direction < 0 ? -1 : 1);
    }
    float lengthMs() const { return framesPerMs > 0.0f ? length / framesPerMs : 0.0f; }
};

// The loop inputs of a module: the current "LS" and "LL" values in ms, each null when
// the module has no such input or it is not wired (the entry's loop counts then).
struct TLoopInputs {
    const float* startMs = nullptr;
    const float* lengthMs = nullptr;
};

// The interpolated value of s at frame i plus fraction x, at quality Q (0 none,
// 1 linear, 2 cubic through frames i+1 and i+2).
template <int Q> inline float fetchSample(const float* s, int32_t i, float x) {
    if constexpr (Q == 0) {
        return s[i];
    } else if constexpr (Q == 1) {
        return s[i] + (s[i + 1] - s[i]) * x;
    } else {
        const float y0 = s[i], y1 = s[i + 1], y2 = s[i + 2], y3 = s[i + 3];
        const float e = y3 - y2 + y1 - y0;
        return y1 + x * (y2 - y0) + x * x * (y0 - y1 - e) + x * x * x * e;
    }
}

// Takes the entry's sample and settings (or clears the playhead's sample for null or
// an entry without data) and stops the playhead.
void loadEntry(TPlayhead& p, const TAudioFileMapEntry* entry);
// Recomputes the loop region from the entry or the wired loop inputs.
void computeLoop(TPlayhead& p, const TLoopInputs& loop);
// Starts at `frames` (the start request) by the start rules: direction from the
// entry's reverse flag, position limited to the sample and the loop region.
void startPlayhead(TPlayhead& p, float frames, const TLoopInputs& loop);
// The gate closed: unless the entry loops in release, the region becomes the whole
// sample so that the sound plays out to its end.
void closeGate(TPlayhead& p);
// The position left the region (moving forward when `forward`): loops, reflects or
// stops by the loop rules.
void leaveRegion(TPlayhead& p, bool forward, const TLoopInputs& loop);

// Adds inc to the fraction and takes the whole frames out of it: returns them (rounded
// toward minus infinity) and leaves the fraction in [0, 1).
inline int32_t wholeFrames(float& fraction, float inc) {
    float f = fraction + inc;
    // Steps beyond any sample length (and NaN) are bounded so the sums stay integers.
    if (!(f > -5.0e8f)) f = f < 0.0f ? -5.0e8f : 0.0f;
    if (f > 5.0e8f) f = 5.0e8f;
    int32_t n = static_cast<int32_t>(f);
    if (static_cast<float>(n) > f) --n;
    fraction = f - static_cast<float>(n);
    return n;
}

// Moves the position by inc frames (the fraction stays in [0, 1)) and applies the
// loop or end rules when it leaves the region. Only for a running playhead.
inline void advancePlayhead(TPlayhead& p, float inc, const TLoopInputs& loop) {
    const int32_t n = wholeFrames(p.fraction, inc);
    p.position += n;
    if (n >= 0) {
        if (p.position >= p.loopEnd) leaveRegion(p, true, loop);
    } else if (p.position < p.loopStart) {
        leaveRegion(p, false, loop);
    }
}
