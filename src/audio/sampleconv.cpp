#include "audio/sampleconv.h"

#include "engine/lists.h"

const float kFactors[kFactorCount] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};
const int32_t kFramesPerCycle[kFactorCount] = {2, 4, 1, 2, 1, 1};
const int32_t kSamplesPerCycle[kFactorCount] = {1, 3, 1, 3, 2, 3};

TPortStream gPortStream = {};

int32_t factorIndex(float factor) {
    for (int32_t i = 0; i < kFactorCount; ++i)
        if (kFactors[i] == factor) return i;
    return 2;
}

void setStreamBlock(const int16_t* in, int32_t inFrames, int16_t* out, int32_t outFrames) {
    TPortStream& s = gPortStream;
    s.inRead = in;
    s.inEnd = in ? in + 2 * inFrames : nullptr;
    s.outWrite = out;
    s.outEnd = out ? out + 2 * outFrames : nullptr;
}

void resetStreamPhases() {
    gPortStream.inPhase = 0;
    gPortStream.outPhase = 0;
}

namespace {

constexpr float kInScale = 1.0f / 32768.0f; // 2^-15

inline void accumulate(std::atomic<float>& mn, std::atomic<float>& mx, float v) {
    if (v < mn.load(std::memory_order_relaxed)) mn.store(v, std::memory_order_relaxed);
    if (v > mx.load(std::memory_order_relaxed)) mx.store(v, std::memory_order_relaxed);
}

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

void inHalf() {
    const TInRefs w = inRefs();
    const TFrame a = readFrame();
    const TFrame b = readFrame();
    for (int c = 0; c < 2; ++c) {
        *w.out[c] = 0.25f * *w.h0[c] + 0.5f * pick(a, c) + 0.25f * pick(b, c);
        *w.h0[c] = pick(b, c);
    }
}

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

void inOne() {
    const TInRefs w = inRefs();
    const TFrame x = readFrame();
    *w.out[0] = x.l;
    *w.out[1] = x.r;
}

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
    return v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
}

// One frame from two values already in 16-bit range; truncated toward zero.
inline void writeFrame(float l, float r) {
    TPortStream& s = gPortStream;
    if (s.outWrite >= s.outEnd) return;
    s.outWrite[0] = s.lastOut[0] = static_cast<int16_t>(static_cast<int32_t>(l));
    s.outWrite[1] = s.lastOut[1] = static_cast<int16_t>(static_cast<int32_t>(r));
    s.outWrite += 2;
}

// The Audio Out record: level in word 0, channel inputs 0 and 1, history p, x0, x1
// at 3c+1..3c+3. A one-channel record computes one channel and sends it to both
// sides of the card.
struct TOutRefs {
    int n; // channels computed: 1 or 2
    float level;
    float x[2];
    float* p[2];
    float* x0[2];
    float* x1[2];
};

inline TOutRefs outRefs() {
    KModRun& r = *currentRun();
    const int n = r.inputCount > 1 && r.stateCount >= 7 ? 2 : 1;
    const int32_t right = n - 1;
    return {n,
            r.out(0, kAudioOutLevelWord),
            {r.in(0, 0), r.in(0, right)},
            {&r.out(0, 1), &r.out(0, 1 + 3 * right)},
            {&r.out(0, 2), &r.out(0, 2 + 3 * right)},
            {&r.out(0, 3), &r.out(0, 3 + 3 * right)}};
}

// Level of channel c; a one-channel record drives both meters.
inline void outLevel(const TOutRefs& w, int c, float v) {
    accumulate(gPortStream.outMin[c], gPortStream.outMax[c], v);
    if (w.n == 1) accumulate(gPortStream.outMin[1], gPortStream.outMax[1], v);
}

inline void writeFrame(const TOutRefs& w, const float* f) {
    writeFrame(f[0], f[w.n - 1]);
}

void outHalf() {
    const TOutRefs w = outRefs();
    float a[2], b[2];
    for (int c = 0; c < w.n; ++c) {
        const float v = clip16(w.x[c] * 32768.0f * w.level);
        outLevel(w, c, v);
        a[c] = (*w.p[c] + v) * 0.5f;
        b[c] = v;
        *w.p[c] = v;
    }
    writeFrame(w, a);
    writeFrame(w, b);
}

void outThreeQuarter() {
    const TOutRefs w = outRefs();
    int32_t& phase = gPortStream.outPhase;
    float v[2];
    for (int c = 0; c < w.n; ++c) {
        v[c] = clip16(w.x[c] * 32768.0f * w.level);
        outLevel(w, c, v[c]);
    }
    if (phase == 0) {
        float f[2];
        for (int c = 0; c < w.n; ++c) {
            f[c] = 0.618042f * *w.p[c] + 0.381958f * v[c];
            *w.x0[c] = v[c];
        }
        writeFrame(w, f);
        phase = 1;
    } else if (phase == 1) {
        float f[2];
        for (int c = 0; c < w.n; ++c) {
            f[c] = 0.048625f * *w.p[c] + 0.778138f * *w.x0[c] + 0.173237f * v[c];
            *w.x1[c] = v[c];
        }
        writeFrame(w, f);
        phase = 2;
    } else {
        float f[2], g[2];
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

void outOne() {
    const TOutRefs w = outRefs();
    float v[2];
    for (int c = 0; c < w.n; ++c) {
        v[c] = clip16(w.x[c] * 32768.0f * w.level);
        outLevel(w, c, v[c]);
    }
    writeFrame(w, v);
}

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
        float f[2], g[2];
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

void outTwo() {
    const TOutRefs w = outRefs();
    int32_t& phase = gPortStream.outPhase;
    if (phase == 0) {
        for (int c = 0; c < w.n; ++c)
            *w.x0[c] = w.x[c];
        phase = 1;
    } else {
        float f[2];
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
        float f[2];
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

const TAudioRoutine kInRoutines[kFactorCount] = {inHalf,        inThreeQuarter, inOne,
                                                 inThreeHalves, inTwo,          inThree};
const TAudioRoutine kOutRoutines[kFactorCount] = {outHalf,        outThreeQuarter, outOne,
                                                  outThreeHalves, outTwo,          outThree};

} // namespace

TAudioRoutine cardInRoutine(int32_t factorIdx) {
    return kInRoutines[factorIdx >= 0 && factorIdx < kFactorCount ? factorIdx : 2];
}

TAudioRoutine cardOutRoutine(int32_t factorIdx) {
    return kOutRoutines[factorIdx >= 0 && factorIdx < kFactorCount ? factorIdx : 2];
}

float lastOutputValue(int32_t c) {
    return gPortStream.lastOut[c & 1];
}

void clearLastOutput() {
    gPortStream.lastOut[0] = gPortStream.lastOut[1] = 0;
}

float takeInputPeak(int32_t c) {
    return takePeak(gPortStream.inMin[c & 1], gPortStream.inMax[c & 1]) * 1.0204081f;
}

float takeOutputPeak(int32_t c) {
    return takePeak(gPortStream.outMin[c & 1], gPortStream.outMax[c & 1]) * 0.0000305185f;
}
