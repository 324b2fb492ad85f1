/*
 * Implements the per-factor Audio In and Audio Out routines that move samples between the card's
 * 16-bit frames and the engine, plus a staged path for stereo output. setStreamBlock points the
 * shared gPortStream at a block's buffers. The routine chosen through cardInRoutine or
 * cardOutRoutine is then called once per engine sample: it reads or writes card frames through
 * readFrame and writeFrame, keeps its place in the factor's cycle in inPhase or outPhase, and
 * keeps interpolation history in the module's state words. The stereo Audio Out at factor one
 * instead collects values in stage, and finishStreamBlock turns them into frames, meters and
 * lastOut. The meters collect per-side extremes, which takePeak hands over and resets.
 */
#include "audio/sampleconv.h"

#include <cstring>

#include "engine/lists.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The three tables share an index: kFactors[i] engine samples per card frame, in cycles of
// kFramesPerCycle[i] card frames and kSamplesPerCycle[i] engine samples; for 0.75 that is 4 frames
// and 3 samples, and 3 / 4 = 0.75.
const float kFactors[kFactorCount] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};
const int32_t kFramesPerCycle[kFactorCount] = {2, 4, 1, 2, 1, 1};
const int32_t kSamplesPerCycle[kFactorCount] = {1, 3, 1, 3, 2, 3};

TPortStream gPortStream = {};

// Compares exactly, so only the six listed values match; 0.7499 or NaN falls back to index 2,
// factor one.
int32_t factorIndex(float factor) {
    for (int32_t i = 0; i < kFactorCount; ++i)
        if (kFactors[i] == factor) return i;
    return 2;
}

void setStreamBlock(const int16_t* in, int32_t inFrames, int16_t* out, int32_t outFrames,
                    int32_t outStride) {
    TPortStream& s = gPortStream;
    s.inRead = in;
    // A null buffer gives a null end, so inRead >= inEnd holds at once and readFrame returns
    // silence; each frame is two values, so 100 frames end 200 values on.
    s.inEnd = in ? in + 2 * inFrames : nullptr;
    // Any stride other than 8 becomes 2, so outEnd and the per-frame advance in writeFrame agree
    // with one of the two frame shapes.
    s.outStride = outStride == 8 ? 8 : 2;
    s.outWrite = out;
    s.outEnd = out ? out + s.outStride * outFrames : nullptr;
}

// Only the cycle positions restart; the history words in the module records and any staged stereo
// frames are left as they are.
void resetStreamPhases() {
    gPortStream.inPhase = 0;
    gPortStream.outPhase = 0;
}

namespace {

// Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
constexpr float kInScale = 1.0f / 32768.0f; // 2^-15

// Widens the stored range to include v; for mn = -0.2, mx = 0.4 and v = 0.7, only mx changes, to
// 0.7.
inline void accumulate(std::atomic<float>& mn, std::atomic<float>& mx, float v) {
    if (v < mn.load(std::memory_order_relaxed)) mn.store(v, std::memory_order_relaxed);
    if (v > mx.load(std::memory_order_relaxed)) mx.store(v, std::memory_order_relaxed);
}

// Returns the larger magnitude of the two extremes and restarts both at 0, so the next range
// always contains 0; with mx 0.3 and mn -0.5 it returns 0.5.
float takePeak(std::atomic<float>& mn, std::atomic<float>& mx) {
    const float hi = mx.exchange(0.0f, std::memory_order_relaxed);
    const float lo = mn.exchange(0.0f, std::memory_order_relaxed);
    return hi > -lo ? hi : -lo;
}

// ---- Input -----------------------------------------------------------------------

struct TFrame {
    float l, r;
};

inline TFrame readFrame() {
    TPortStream& s = gPortStream;
    // Past the end, or with no input buffer, the frame is silent and neither the read pointer nor
    // the meters move.
    if (s.inRead >= s.inEnd) return {0.0f, 0.0f};
    const TFrame f{s.inRead[0] * kInScale, s.inRead[1] * kInScale};
    s.inRead += 2;
    accumulate(s.inMin[0], s.inMax[0], f.l);
    accumulate(s.inMin[1], s.inMax[1], f.r);
    return f;
}

// Audio In: outputs L and R in words 0 and 1, two history words per channel
// (2, 3 for the left, 4, 5 for the right).
struct TInRefs {
    float* out[2];
    float* h0[2];
    float* h1[2];
};

inline TInRefs inRefs() {
    KModRun& r = *currentRun();
    return {
        {&r.out(0, 0), &r.out(0, 1)}, {&r.out(0, 2), &r.out(0, 4)}, {&r.out(0, 3), &r.out(0, 5)}};
}

inline float pick(const TFrame& f, int c) {
    return c == 0 ? f.l : f.r;
}

// Factor 0.5: each engine sample consumes two card frames and weights the previous call's second
// frame, a and b by 1/4, 1/2 and 1/4; h0 carries b to the next call. With h0 = 0, a = 1 and b = 1
// the output is 0.75.
void inHalf() {
    const TInRefs w = inRefs();
    const TFrame a = readFrame();
    const TFrame b = readFrame();
    for (int c = 0; c < 2; ++c) {
        *w.out[c] = 0.25f * *w.h0[c] + 0.5f * pick(a, c) + 0.25f * pick(b, c);
        *w.h0[c] = pick(b, c);
    }
}

// Factor 0.75: four card frames per three engine samples, read one, one and two across phases 0, 1
// and 2. In phase 0, h0 holds the previous cycle's last frame; in phase 1 it holds the frame read
// in phase 0; phase 2 leaves it holding this cycle's last frame for the next cycle.
void inThreeQuarter() {
    const TInRefs w = inRefs();
    int32_t& phase = gPortStream.inPhase;
    const TFrame x = readFrame();
    if (phase == 0) {
        for (int c = 0; c < 2; ++c) {
            *w.out[c] = (pick(x, c) + *w.h0[c]) * 0.5f;
            *w.h0[c] = pick(x, c);
        }
        phase = 1;
    } else if (phase == 1) {
        for (int c = 0; c < 2; ++c)
            *w.out[c] = 0.25f * *w.h0[c] + 0.75f * pick(x, c);
        phase = 2;
    } else {
        const TFrame next = readFrame();
        for (int c = 0; c < 2; ++c) {
            *w.out[c] = 0.75f * pick(x, c) + 0.25f * pick(next, c);
            *w.h0[c] = pick(next, c);
        }
        phase = 0;
    }
}

// Factor one: the frame passes straight through and the history words are not touched.
void inOne() {
    const TInRefs w = inRefs();
    const TFrame x = readFrame();
    *w.out[0] = x.l;
    *w.out[1] = x.r;
}

// Factor 1.5: two frames per three engine samples, read in phases 0 and 1 and none in phase 2. h0
// and h1 keep the cycle's two frames, so phase 2 can interpolate between them. h1 still holds the
// second frame when the next cycle's phase 0 averages it with the new one.
void inThreeHalves() {
    const TInRefs w = inRefs();
    int32_t& phase = gPortStream.inPhase;
    if (phase == 0) {
        const TFrame x = readFrame();
        for (int c = 0; c < 2; ++c) {
            *w.out[c] = (pick(x, c) + *w.h1[c]) * 0.5f; // h1 holds the last frame read
            *w.h0[c] = pick(x, c);
        }
        phase = 1;
    } else if (phase == 1) {
        const TFrame x = readFrame();
        for (int c = 0; c < 2; ++c) {
            *w.out[c] = 0.75f * *w.h0[c] + 0.25f * pick(x, c);
            *w.h1[c] = pick(x, c);
        }
        phase = 2;
    } else {
        for (int c = 0; c < 2; ++c)
            *w.out[c] = 0.25f * *w.h0[c] + 0.75f * *w.h1[c];
        phase = 0;
    }
}

// Factor two: phase 0 reads a frame and outputs its average with the previous one, and phase 1
// repeats that frame; a constant 2 starting from h0 = 0 gives 1, 2, 2, 2.
void inTwo() {
    const TInRefs w = inRefs();
    int32_t& phase = gPortStream.inPhase;
    if (phase == 0) {
        const TFrame x = readFrame();
        for (int c = 0; c < 2; ++c) {
            *w.out[c] = (pick(x, c) + *w.h0[c]) * 0.5f;
            *w.h0[c] = pick(x, c);
        }
        phase = 1;
    } else {
        for (int c = 0; c < 2; ++c)
            *w.out[c] = *w.h0[c];
        phase = 0;
    }
}

// Factor three: one frame per three samples, interpolated linearly from h0, the previous frame,
// towards h1, the new one, so output runs one frame behind. With h0 = 0 and a new frame of 3 the
// outputs are about 1, 2 and 3, and phase 2 then copies h1 into h0.
void inThree() {
    const TInRefs w = inRefs();
    int32_t& phase = gPortStream.inPhase;
    if (phase == 0) {
        const TFrame x = readFrame();
        for (int c = 0; c < 2; ++c) {
            *w.h1[c] = pick(x, c);
            *w.out[c] = 0.667f * *w.h0[c] + 0.333f * *w.h1[c];
        }
        phase = 1;
    } else if (phase == 1) {
        for (int c = 0; c < 2; ++c)
            *w.out[c] = 0.333f * *w.h0[c] + 0.667f * *w.h1[c];
        phase = 2;
    } else {
        for (int c = 0; c < 2; ++c) {
            *w.out[c] = *w.h1[c];
            *w.h0[c] = *w.h1[c];
        }
        phase = 0;
    }
}

// ---- Output ----------------------------------------------------------------------

inline float clip16(float v) {
    // A NaN fails both comparisons and comes back unchanged.
    return v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
}

// The 8-output port's frame width, which is also the most channels a record computes.
constexpr int32_t kMaxOutChannels = 8;

// The Audio Out record: level in word 0, channel inputs 0.., history p, x0, x1 at
// 3c+1..3c+3. A one-channel record computes one channel and sends it to both sides
// of a stereo frame.
struct TOutRefs {
    int n; // channels computed: 1, 2 or 8 (at most the frame's stride)
    float level;
    float x[kMaxOutChannels];
    float* p[kMaxOutChannels];
    float* x0[kMaxOutChannels];
    float* x1[kMaxOutChannels];
};

inline TOutRefs outRefs() {
    KModRun& r = *currentRun();
    const int32_t stride = gPortStream.outStride == 8 ? 8 : 2;
    int n = r.inputCount;
    if (n > stride) n = stride;
    // A record with no inputs, or with fewer than 1 + 3n state words for its history, is computed
    // as one channel; two inputs with stateCount 4 give n = 1.
    if (n < 1 || r.stateCount < 1 + 3 * n) n = 1;
    TOutRefs w;
    w.n = n;
    w.level = r.out(0, kAudioOutLevelWord);
    for (int c = 0; c < n; ++c) {
        w.x[c] = r.in(0, c);
        w.p[c] = &r.out(0, 1 + 3 * c);
        w.x0[c] = &r.out(0, 2 + 3 * c);
        w.x1[c] = &r.out(0, 3 + 3 * c);
    }
    return w;
}

// Level of channel c; a one-channel record drives both meters.
inline void outLevel(const TOutRefs& w, int c, float v) {
    // Channel c meters on side c & 1, so outputs 1, 3, 5 and 7 (c = 0, 2, 4, 6) go to the left.
    accumulate(gPortStream.outMin[c & 1], gPortStream.outMax[c & 1], v);
    if (w.n == 1) accumulate(gPortStream.outMin[1], gPortStream.outMax[1], v);
}

// One frame from values already in 16-bit range, truncated toward zero.
inline void writeFrame(const TOutRefs& w, const float* f) {
    TPortStream& s = gPortStream;
    // With no room left the frame is dropped, but callers have already metered it.
    if (s.outWrite >= s.outEnd) return;
    // A mono record fills both sides of the frame and both lastOut entries; otherwise the stride's
    // remaining channels keep what the port put there.
    if (w.n == 1) {
        s.outWrite[0] = s.outWrite[1] = s.lastOut[0] = s.lastOut[1] =
            static_cast<int16_t>(static_cast<int32_t>(f[0]));
    } else {
        for (int c = 0; c < w.n; ++c)
            s.outWrite[c] = s.lastOut[c] = static_cast<int16_t>(static_cast<int32_t>(f[c]));
    }
    // Advances by the whole stride even when fewer channels were written.
    s.outWrite += s.outStride;
}

// Factor 0.5: one engine sample gives two card frames, the midpoint between the previous value p
// and the new one, then the new one itself. p keeps the scaled, clamped 16-bit value; from p = 0
// and v = 1000 the frames are 500 and 1000.
void outHalf() {
    const TOutRefs w = outRefs();
    float a[kMaxOutChannels], b[kMaxOutChannels];
    for (int c = 0; c < w.n; ++c) {
        // Full scale 1.0 at level 1 becomes 32768, which clip16 holds at 32767.
        const float v = clip16(w.x[c] * 32768.0f * w.level);
        outLevel(w, c, v);
        a[c] = (*w.p[c] + v) * 0.5f;
        b[c] = v;
        *w.p[c] = v;
    }
    writeFrame(w, a);
    writeFrame(w, b);
}

// Factor 0.75: three engine samples give four frames, one, one and two across phases 0, 1 and 2.
// Each frame's weights sum to one (0.618042 + 0.381958, and 0.048625 + 0.778138 + 0.173237), so a
// constant input comes out unchanged. p is the previous cycle's last sample; x0 and x1 are this
// cycle's first two.
void outThreeQuarter() {
    const TOutRefs w = outRefs();
    int32_t& phase = gPortStream.outPhase;
    float v[kMaxOutChannels];
    // Every sample is metered on arrival, whether or not its phase writes a frame.
    for (int c = 0; c < w.n; ++c) {
        v[c] = clip16(w.x[c] * 32768.0f * w.level);
        outLevel(w, c, v[c]);
    }
    if (phase == 0) {
        float f[kMaxOutChannels];
        for (int c = 0; c < w.n; ++c) {
            f[c] = 0.618042f * *w.p[c] + 0.381958f * v[c];
            *w.x0[c] = v[c];
        }
        writeFrame(w, f);
        phase = 1;
    } else if (phase == 1) {
        float f[kMaxOutChannels];
        for (int c = 0; c < w.n; ++c) {
            f[c] = 0.048625f * *w.p[c] + 0.778138f * *w.x0[c] + 0.173237f * v[c];
            *w.x1[c] = v[c];
        }
        writeFrame(w, f);
        phase = 2;
    } else {
        float f[kMaxOutChannels], g[kMaxOutChannels];
        for (int c = 0; c < w.n; ++c) {
            f[c] = 0.173237f * *w.x0[c] + 0.778138f * *w.x1[c] + 0.048625f * v[c];
            g[c] = 0.381958f * *w.x1[c] + 0.618042f * v[c];
            *w.p[c] = v[c];
        }
        writeFrame(w, f);
        writeFrame(w, g);
        phase = 0;
    }
}

// Two channels into stereo frames, the usual case, without the general form's tables:
// the same values, meters and frames as the general form below, converted a stage at
// a time (finishStreamBlock).
void outOneStereo(const KModRun& r) {
    TPortStream& s = gPortStream;
    const float level = r.out(0, kAudioOutLevelWord);
    float* f = &s.stage[2 * s.staged];
    f[0] = r.in(0, 0) * 32768.0f * level;
    f[1] = r.in(0, 1) * 32768.0f * level;
    // A full stage is converted at once, so staged stays below kStageFrames between calls and the
    // extra frame slot stays free for convertStage's padding.
    if (++s.staged == TPortStream::kStageFrames) finishStreamBlock();
}

void outOne() {
    const KModRun& r = *currentRun();
    // These are the conditions under which outRefs would give n = 2 on a stereo stride: two inputs
    // capped at 2, and 1 + 3 * 2 = 7 state words.
    if (gPortStream.outStride == 2 && r.inputCount >= 2 && r.stateCount >= 7) {
        outOneStereo(r);
        return;
    }
    const TOutRefs w = outRefs();
    float v[kMaxOutChannels];
    for (int c = 0; c < w.n; ++c) {
        v[c] = clip16(w.x[c] * 32768.0f * w.level);
        outLevel(w, c, v[c]);
    }
    writeFrame(w, v);
}

// Factor 1.5: three engine samples make two frames, all in phase 2; phases 0 and 1 only store x0
// and x1, and write and meter nothing. Unlike the routines for factors 0.5 to 1, the history words
// here hold raw engine values, which are scaled only when a frame is made. With p = x0 = 0.5 at
// level 1, f = 16384 * 1.0 = 16384.
void outThreeHalves() {
    const TOutRefs w = outRefs();
    int32_t& phase = gPortStream.outPhase;
    if (phase == 0) {
        for (int c = 0; c < w.n; ++c)
            *w.x0[c] = w.x[c];
        phase = 1;
    } else if (phase == 1) {
        for (int c = 0; c < w.n; ++c)
            *w.x1[c] = w.x[c];
        phase = 2;
    } else {
        float f[kMaxOutChannels], g[kMaxOutChannels];
        for (int c = 0; c < w.n; ++c) {
            f[c] = clip16(16384.0f * (*w.p[c] + *w.x0[c]) * w.level);
            g[c] = clip16(21846.4256f * (0.25f * (*w.x0[c] + w.x[c]) + *w.x1[c]) * w.level);
            outLevel(w, c, f[c]);
            outLevel(w, c, g[c]);
            *w.p[c] = w.x[c];
        }
        writeFrame(w, f);
        writeFrame(w, g);
        phase = 0;
    }
}

// Factor two: two engine samples per frame, written in phase 1 as 32768 * level * (p/4 + x0/2 +
// x/4); with p = x = 0 and x0 = 1 at level 1 that is 16384. p then takes the current sample for
// the next cycle.
void outTwo() {
    const TOutRefs w = outRefs();
    int32_t& phase = gPortStream.outPhase;
    if (phase == 0) {
        for (int c = 0; c < w.n; ++c)
            *w.x0[c] = w.x[c];
        phase = 1;
    } else {
        float f[kMaxOutChannels];
        for (int c = 0; c < w.n; ++c) {
            f[c] = clip16(16384.0f * ((*w.p[c] + w.x[c]) * 0.5f + *w.x0[c]) * w.level);
            outLevel(w, c, f[c]);
            *w.p[c] = w.x[c];
        }
        writeFrame(w, f);
        phase = 0;
    }
}

void outThree() {
    const TOutRefs w = outRefs();
    int32_t& phase = gPortStream.outPhase;
    if (phase == 0) {
        for (int c = 0; c < w.n; ++c)
            *w.x0[c] = w.x[c];
        phase = 1;
    } else if (phase == 1) {
        for (int c = 0; c < w.n; ++c)
            *w.x1[c] = w.x[c];
        phase = 2;
    } else {
        float f[kMaxOutChannels];
        for (int c = 0; c < w.n; ++c) {
            f[c] =
                clip16(10921.5744f * ((*w.p[c] + w.x[c]) * 0.5f + *w.x0[c] + *w.x1[c]) * w.level);
            outLevel(w, c, f[c]);
            *w.p[c] = w.x[c];
        }
        writeFrame(w, f);
        phase = 0;
    }
}

// Indexed like kFactors, so the routine at index i handles kFactors[i]; reordering one table alone
// breaks the pairing.
const TAudioRoutine kInRoutines[kFactorCount] = {inHalf,        inThreeQuarter, inOne,
                                                 inThreeHalves, inTwo,          inThree};
const TAudioRoutine kOutRoutines[kFactorCount] = {outHalf,        outThreeQuarter, outOne,
                                                  outThreeHalves, outTwo,          outThree};

} // namespace

namespace {

// Lowest and highest value of each channel (NaN left out) over the stage's frames;
// the frames [0, written) go to `out`.
struct TStageSpan {
    float lo[2];
    float hi[2];
};

#if defined(__SSE2__)
// Two frames per vector; the odd last frame is paired with a copy of itself, which
// changes no extreme and is not written. Max and min return their second operand for
// NaN, so the clamp keeps NaN as clip16 does and a NaN never passes an extreme;
// truncation gives NaN the integer minimum, whose low 16 bits (0) are what the frame
// gets, as in writeFrame.
TStageSpan convertStage(float* stage, int32_t n, int16_t* out, int32_t written) {
    // An odd count fills the slot after the last frame, which stage always has, so the loop's last
    // four-float load stays inside stage.
    if (n & 1) {
        stage[2 * n] = stage[2 * n - 2];
        stage[2 * n + 1] = stage[2 * n - 1];
    }
    const __m128 top = _mm_set1_ps(32767.0f);
    const __m128 bottom = _mm_set1_ps(-32768.0f);
    __m128 lo = _mm_set1_ps(__builtin_inff());
    __m128 hi = _mm_set1_ps(-__builtin_inff());
    // Each pass clamps frames i and i + 1 as lanes left, right, left, right, so lanes 0 and 2
    // collect the left extremes and lanes 1 and 3 the right.
    for (int32_t i = 0; i < n; i += 2) {
        const __m128 v = _mm_min_ps(top, _mm_max_ps(bottom, _mm_loadu_ps(stage + 2 * i)));
        lo = _mm_min_ps(v, lo);
        hi = _mm_max_ps(v, hi);
        // The low 16 bits of each of the four integers, in order.
        __m128i h = _mm_cvttps_epi32(v);
        h = _mm_shufflelo_epi16(h, _MM_SHUFFLE(3, 3, 2, 0));
        h = _mm_shufflehi_epi16(h, _MM_SHUFFLE(3, 3, 2, 0));
        h = _mm_shuffle_epi32(h, _MM_SHUFFLE(3, 3, 2, 0));
        // Stores both frames when both fit, only frame i when one does, and nothing past written;
        // frames past written still count in lo and hi.
        if (i + 2 <= written)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), h);
        else if (i < written)
            *reinterpret_cast<int32_t*>(out + 2 * i) = _mm_cvtsi128_si32(h);
    }
    // Folds lanes 2 and 3 onto 0 and 1, leaving the left extremes in lane 0 and the right in lane
    // 1.
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    TStageSpan span;
    _mm_storel_pi(reinterpret_cast<__m64*>(span.lo), lo);
    _mm_storel_pi(reinterpret_cast<__m64*>(span.hi), hi);
    return span;
}
#else
TStageSpan convertStage(float* stage, int32_t n, int16_t* out, int32_t written) {
    TStageSpan span = {{__builtin_inff(), __builtin_inff()},
                       {-__builtin_inff(), -__builtin_inff()}};
    // Even i are left values and odd i are right, so i & 1 picks the channel; a NaN fails both
    // comparisons and stays out of the span.
    for (int32_t i = 0; i < 2 * n; ++i) {
        const float v = clip16(stage[i]);
        if (v < span.lo[i & 1]) span.lo[i & 1] = v;
        if (v > span.hi[i & 1]) span.hi[i & 1] = v;
        if (i < 2 * written) out[i] = static_cast<int16_t>(static_cast<int32_t>(v));
    }
    return span;
}
#endif

} // namespace

void finishStreamBlock() {
    TPortStream& s = gPortStream;
    const int32_t n = s.staged;
    // An empty stage changes nothing, so a second call right after a flush does no work.
    if (n == 0) return;
    s.staged = 0;
    // Room counts the whole stereo frames left in the block, or 0 once outWrite has reached
    // outEnd; with 64 staged and room 10, ten frames are written and the other 54 are only
    // metered.
    const int32_t room =
        s.outWrite < s.outEnd ? static_cast<int32_t>(s.outEnd - s.outWrite) / 2 : 0;
    const int32_t written = n < room ? n : room;
    const TStageSpan span = convertStage(s.stage, n, s.outWrite, written);
    if (written > 0) {
        // lastOut takes the last frame actually written, as writeFrame would leave it.
        std::memcpy(s.lastOut, s.outWrite + 2 * (written - 1), 2 * sizeof(int16_t));
        s.outWrite += 2 * written;
    }
    // Merges the stage's extremes into the meters; a stage of only NaN keeps the infinities, which
    // never pass a stored extreme.
    for (int c = 0; c < 2; ++c) {
        if (span.lo[c] < s.outMin[c].load(std::memory_order_relaxed))
            s.outMin[c].store(span.lo[c], std::memory_order_relaxed);
        if (span.hi[c] > s.outMax[c].load(std::memory_order_relaxed))
            s.outMax[c].store(span.hi[c], std::memory_order_relaxed);
    }
}

TAudioRoutine cardInRoutine(int32_t factorIdx) {
    // Indices outside 0 to 5 get factor one's routine.
    return kInRoutines[factorIdx >= 0 && factorIdx < kFactorCount ? factorIdx : 2];
}

TAudioRoutine cardOutRoutine(int32_t factorIdx) {
    return kOutRoutines[factorIdx >= 0 && factorIdx < kFactorCount ? factorIdx : 2];
}

float lastOutputValue(int32_t c) {
    // Channels outside 0 to 7 read as 0.
    return c >= 0 && c < 8 ? gPortStream.lastOut[c] : 0.0f;
}

void clearLastOutput() {
    for (int16_t& v : gPortStream.lastOut)
        v = 0;
}

float takeInputPeak(int32_t c) {
    // c & 1 picks the side, 0 for left and 1 for right; an input peak of 0.98 reads as about 1.0.
    return takePeak(gPortStream.inMin[c & 1], gPortStream.inMax[c & 1]) * 1.0204081f;
}

float takeOutputPeak(int32_t c) {
    // A 16-bit peak of 32767 reads as about 1.0.
    return takePeak(gPortStream.outMin[c & 1], gPortStream.outMax[c & 1]) * 0.0000305185f;
}
