// The grain device of the grain players: a grain playhead reads a short stretch of a
// source (a sample-map entry, or a voice's delay ring) from its start frame, and each
// voice keeps two of them, the current grain and the fading one, with a linear
// crossfade weight that moves the output from the fading grain to the new one.
//
// Source: channel blocks addressed by frame (left, right; right is left for mono).
// A sample source is the entry's float blocks with their zero margins (mask all ones,
// so the index is the frame itself); a ring source is a power-of-two ring whose index
// is the frame masked with size - 1, and which keeps copies of its first three frames
// after its end so that a fetch at the last index reads on without wrapping; its
// frames are absolute write-index values, a ring grain's length is the write index and
// its first frame the oldest one the ring still holds at the next fetch, both of which
// the owner keeps current.
// The fetch is the sample players' fetchSample at the module's quality, at
// index(g) and the grain's fraction.
//
// A silent grain reads a block of zeros (mask 0: every frame is its index 0) with gains
// 0 and does not move, so the per-sample path needs no test for a grain that has
// stopped or never started, and an end rule may move it anywhere.
//
// Thread: audio thread (per-sample routines and the event routines they share the
// voice with); nothing here allocates.
#pragma once

#include <cstdint>

#include "modules/playhead.h"

// Four zero frames: the source of a silent grain.
extern const float kSilentFrames[4];

struct TGrainPlayhead {
    const float* left = kSilentFrames;  // channel 0 at frame 0
    const float* right = kSilentFrames; // channel 1 at frame 0; left for a mono source
    uint32_t mask = 0;                  // frame to index: all ones for a sample, 0 silent
    int32_t length = 1;     // end of the source: a sample's frames, a ring's write index
    int32_t first = 0;      // oldest frame the source holds: 0 for a sample; for a ring,
                            // the oldest the next write leaves (the owner keeps it current)
    int32_t start = 0;      // first frame of the grain in the source
    int32_t offset = 0;     // frames read since the start
    float fraction = 0.0f;  // in [0, 1)
    float increment = 0.0f; // frames per output sample, signed
    float gainL = 0.0f;
    float gainR = 0.0f;
    // What the grain does when its frame leaves first .. length - 1.
    enum End : uint8_t {
        kHold,   // stays on the last frame it reached (increment 0)
        kWrap,   // continues from the other end of the source
        kBounce, // at length: turns back from there; below first: held at first
    } end = kHold;

    int32_t frame() const { return start + offset; }
    int32_t index() const { return static_cast<int32_t>(static_cast<uint32_t>(frame()) & mask); }
};

// Makes the grain read the playhead's sample (channel 1 is channel 0 for mono).
void setGrainSample(TGrainPlayhead& g, const TPlayhead& sample);
// Makes the grain read a ring of `size` frames (a power of two, followed by copies of
// its first three frames) of one channel, or of two for stereo.
void setGrainRing(TGrainPlayhead& g, const float* left, const float* right, uint32_t size);
// Starts the grain at frame `start` (fraction in [0, 1)), reading `increment` frames per
// output sample, with the gains of amplitude a at pan position pan (-1 left .. 1 right).
void startGrain(TGrainPlayhead& g, int32_t start, float fraction, float increment, float a,
                float pan);
// The pan law: p = (pan + 1) / 2 clamped to 0 .. 1; gainL = a (1 - p^2),
// gainR = a (1 - (1 - p)^2). The centre gives 0.75 a on either side.
void setGrainGains(TGrainPlayhead& g, float a, float pan);
// Silences the grain: zero source, gains 0, no movement.
void silenceGrain(TGrainPlayhead& g);
// The grain's frame left first .. length - 1: its end rule applies.
void grainLeftSource(TGrainPlayhead& g);

// Moves the grain by its increment (the integer part of the new fraction moves the
// offset) and applies the end rule when it leaves first .. length - 1.
inline void advanceGrain(TGrainPlayhead& g) {
    g.offset += wholeFrames(g.fraction, g.increment);
    const int32_t at = g.frame();
    if (at < g.first || at >= g.length) grainLeftSource(g);
}

// The two grains of a voice and their crossfade. w is the weight of the current
// grain; while w <= 1 the fading grain sounds with 1 - w, above 1 it is out.
struct TGrainPair {
    TGrainPlayhead current;
    TGrainPlayhead fading;
    float w = 10.0f;
    float wStep = 0.0f;

    // A new grain is about to start: the current one becomes the fading one.
    void handOver() { fading = current; }
    // Both grains silent, no crossfade.
    void silence() {
        silenceGrain(current);
        silenceGrain(fading);
        w = 10.0f;
        wStep = 0.0f;
    }
};

// One output sample of the pair at quality Q (Stereo: right from the source's
// channel 1, else both sides from channel 0) at the weight w as it stands: the current
// grain, crossfaded with the fading one while w <= 1 (which then advances); then the
// current grain advances.
template <int Q, bool Stereo> inline void grainPairMix(TGrainPair& p, float& left, float& right) {
    TGrainPlayhead& c = p.current;
    const float cl = fetchSample<Q>(c.left, c.index(), c.fraction);
    const float cr = Stereo ? fetchSample<Q>(c.right, c.index(), c.fraction) : cl;
    if (p.w <= 1.0f) {
        TGrainPlayhead& f = p.fading;
        const float fl = fetchSample<Q>(f.left, f.index(), f.fraction);
        const float fr = Stereo ? fetchSample<Q>(f.right, f.index(), f.fraction) : fl;
        const float v = 1.0f - p.w;
        left = p.w * cl * c.gainL + v * fl * f.gainL;
        right = p.w * cr * c.gainR + v * fr * f.gainR;
        advanceGrain(f);
    } else {
        left = cl * c.gainL;
        right = cr * c.gainR;
    }
    advanceGrain(c);
}

// The same after w grows by wStep.
template <int Q, bool Stereo> inline void grainPairOut(TGrainPair& p, float& left, float& right) {
    p.w += p.wStep;
    grainPairMix<Q, Stereo>(p, left, right);
}
