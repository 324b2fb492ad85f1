// Delay lines: "Static Delay", "Mod. Delay" (whole-sample and interpolating
// routines) and "Diffuser Delay", with their memory.
//
// Per-voice words of all three:
//   0  N, the ring length in frames (integer; 0 without memory)
//   1  low 32 bits of the address of the voice's frame 0
//   2  high 32 bits of that address (an address does not fit one word)
//   3  output "Out"
//   4  read index r (integer, 0 .. N-1)
//   5  write index w (integer, 0 .. N-1)
//   6  last "Dly" event value in ms ("Static Delay", "Diffuser Delay")
//   7  diffusion coefficient k ("Diffuser Delay")
// Indices advance by one and wrap from N - 1 to 0 with a compare, never a modulo.
// Every routine first checks N, so a voice without memory never touches any.
#include "modules/delays.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "base/message.h"
#include "engine/enginelock.h"
#include "engine/lists.h"
#include "engine/routines.h"
#include "mod/smodul.h"
#include "modules/floatbits.h"
#include "samples/delaybuf.h"

namespace {

enum : int32_t {
    kLength = 0,
    kFramesLow = 1,
    kFramesHigh = 2,
    kOut = 3,
    kRead = 4,
    kWrite = 5,
    kDelayMs = 6,
    kDiffusion = 7,
};

enum : int32_t {
    kTypeStaticDelay = 79,
    kTypeModDelay = 120,
    kTypeDiffuser = 166,
};

float* framesOf(const KModRun& r, int32_t v) {
    const uint64_t a = (uint64_t(r.state[kFramesHigh * r.voiceStride + v].u) << 32) |
                       r.state[kFramesLow * r.voiceStride + v].u;
    return reinterpret_cast<float*>(static_cast<uintptr_t>(a));
}

void setFramesOf(KModRun& r, int32_t v, float* frames) {
    const uint64_t a = reinterpret_cast<uintptr_t>(frames);
    r.word(v, kFramesLow).u = static_cast<uint32_t>(a);
    r.word(v, kFramesHigh).u = static_cast<uint32_t>(a >> 32);
}

inline int32_t wrapUp(int32_t i, int32_t n) {
    return i >= n ? i - n : i;
}
inline int32_t wrapDown(int32_t i, int32_t n) {
    return i < 0 ? i + n : i;
}

// Where to read for a delay of x samples (x = ms x samplesPerMs), reading after this
// sample's write at w: x of N or more (or NaN) gives the oldest frame, x below one
// sample (negative too) the frame just written. Needs n > 0.
int32_t readIndexFor(float x, int32_t w, int32_t n) {
    if (!(x < static_cast<float>(n))) return wrapUp(w + 1, n);
    if (x < 1.0f) return w;
    return wrapDown(w - static_cast<int32_t>(x), n);
}

void setReadFromDelay(KModRun& r, int32_t v) {
    const int32_t n = r.word(v, kLength).i;
    if (n <= 0) return;
    r.word(v, kRead).i =
        readIndexFor(r.out(v, kDelayMs) * gConsts.samplesPerMs, r.word(v, kWrite).i, n);
}

// --- Routines ----------------------------------------------------------------------

// "Dly" of "Static Delay" and "Diffuser Delay": the delay changes only here, in whole
// samples; between events r and w advance together.
void delayEvent(KModRun* r, int32_t v, float ms) {
    r->out(v, kDelayMs) = ms;
    setReadFromDelay(*r, v);
}

// "Dffs": clamped to -1 .. 1 (a NaN counts as out of range).
void diffusionEvent(KModRun* r, int32_t v, float value) {
    static const int32_t kOneBits = floatBits(1.0f);
    float k = value;
    if (floatBits(value) > kOneBits)
        k = 1.0f;
    else if (!(value >= -1.0f))
        k = -1.0f;
    r->out(v, kDiffusion) = k;
}

// Input 0 "In". Write first, so a delay of 0 passes this sample's input.
void staticDelayAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const float x = r->in(v, 0);
        const int32_t n = r->word(v, kLength).i;
        if (n <= 0) {
            r->out(v, kOut) = x;
            continue;
        }
        float* f = framesOf(*r, v);
        int32_t& w = r->word(v, kWrite).i;
        int32_t& rd = r->word(v, kRead).i;
        f[w] = x;
        w = wrapUp(w + 1, n);
        r->out(v, kOut) = f[rd];
        rd = wrapUp(rd + 1, n);
    }
}

// Inputs: 0 "In", 1 "Dly" (ms, read every sample). Without memory the output keeps
// its value.
void modDelayWholeAudio() {
    KModRun* r = currentRun();
    const float perMs = gConsts.samplesPerMs;
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const int32_t n = r->word(v, kLength).i;
        if (n <= 0) continue;
        float* f = framesOf(*r, v);
        int32_t& w = r->word(v, kWrite).i;
        const int32_t p = readIndexFor(r->in(v, 1) * perMs, w, n);
        f[w] = r->in(v, 0);
        w = wrapUp(w + 1, n);
        r->out(v, kOut) = f[p];
    }
}

// Fractional delay b samples: between the frame c = trunc(b) samples back and the one
// before it, weighted by b - c. Delays below one sample interpolate between this
// sample's input and the previous one.
void modDelayInterpolatingAudio() {
    KModRun* r = currentRun();
    const float perMs = gConsts.samplesPerMs;
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const int32_t n = r->word(v, kLength).i;
        if (n <= 0) continue;
        float* f = framesOf(*r, v);
        int32_t& w = r->word(v, kWrite).i;
        const float b = r->in(v, 1) * perMs;
        const int32_t at = w;
        f[at] = r->in(v, 0);
        w = wrapUp(w + 1, n);
        if (!(b < static_cast<float>(n))) {
            r->out(v, kOut) = f[wrapUp(at + 1, n)];
        } else if (b < 0.0f) {
            r->out(v, kOut) = f[at];
        } else {
            const int32_t c = static_cast<int32_t>(b);
            const int32_t p = wrapDown(at - c, n);
            const int32_t s = wrapDown(p - 1, n);
            r->out(v, kOut) = f[p] + (b - static_cast<float>(c)) * (f[s] - f[p]);
        }
    }
}

// Allpass y[n] = k v[n] + v[n - D], v[n] = x[n] - k v[n - D], D = d + 1 samples. The
// delayed value is read once, before the write: when the delay reaches the memory
// length r meets the freshly advanced w, and reading first keeps the loop an allpass
// of D = N instead of feeding the new value straight through. Without memory the
// input passes unchanged.
void diffuserAudio() {
    KModRun* r = currentRun();
    for (int32_t v = 0; v < r->voiceCount; ++v) {
        const float x = r->in(v, 0);
        const int32_t n = r->word(v, kLength).i;
        if (n <= 0) {
            r->out(v, kOut) = x;
            continue;
        }
        float* f = framesOf(*r, v);
        int32_t& w = r->word(v, kWrite).i;
        int32_t& rd = r->word(v, kRead).i;
        const float k = r->out(v, kDiffusion);
        w = wrapUp(w + 1, n);
        const float delayed = f[rd];
        const float loop = x - k * delayed;
        f[w] = loop;
        r->out(v, kOut) = k * loop + delayed;
        rd = wrapUp(rd + 1, n);
    }
}

// --- Memory --------------------------------------------------------------------------

// Points every voice at its frames; a voice without frames gets N = 0. The write
// index stays where it is when it lies in the ring (else 0) and the read index
// follows the stored "Dly" value.
void attachLines(KModRun& run, IDelayBuffer* memory) {
    const int32_t frames = memory ? memory->framesPerVoice() : 0;
    for (int32_t v = 0; v < run.voiceCount; ++v) {
        float* f = memory ? memory->voiceFrames(v) : nullptr;
        const int32_t n = f ? frames : 0;
        run.word(v, kLength).i = n;
        setFramesOf(run, v, f);
        int32_t& w = run.word(v, kWrite).i;
        if (w < 0 || w >= n) w = 0;
        run.word(v, kRead).i = w;
        setReadFromDelay(run, v);
    }
}

int32_t timeOf(const KModRun& run) {
    const float ms = run.paramB;
    if (!(ms > 0.0f)) return 0;
    return ms >= static_cast<float>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(ms);
}

// One compiled delay module's memory. The memory calls back around every rebuild:
// the engine lock keeps the audio thread out while the frames change, and the
// module's voices are attached to the new frames before it may run again.
class TDelayLine : public IDelayBufferHost {
  public:
    TDelayLine(KModRun& run, TAttachDelayMemory attach) : m_run(run), m_attach(attach) {
        // Start without frames, then ask for the module's time: a failure leaves a
        // valid buffer of time 0.
        m_memory = std::make_unique<TDelayBuffer>(this, run.voiceCount, 0, gConsts.sampleRate);
    }

    TDelayBuffer& memory() { return *m_memory; }

    void suspendForDelay() override { lockEngine(); }
    void delayMemoryChanged() override { m_attach(m_run, m_memory.get()); }
    void resumeForDelay() override { unlockEngine(); }

    // Runs f (which may raise the memory message); on failure the module's time
    // becomes the 0 ms actually obtained, and the error travels on.
    template <class F> void change(F f) {
        try {
            f();
        } catch (const TError&) {
            m_run.paramB = 0.0f;
            if (m_run.module) m_run.module->maxValue = 0.0f;
            throw;
        }
    }

  private:
    KModRun& m_run;
    const TAttachDelayMemory m_attach;
    std::unique_ptr<TDelayBuffer> m_memory;
};

// Records of the compiled delay modules (user-interface thread, under the lock).
std::unordered_map<const KModRun*, std::unique_ptr<TDelayLine>>& lines() {
    static std::unordered_map<const KModRun*, std::unique_ptr<TDelayLine>> map;
    return map;
}

TDelayLine* lineOf(const KModRun* run) {
    auto it = lines().find(run);
    return it == lines().end() ? nullptr : it->second.get();
}

void enterDelay(KModRun& run) {
    enterDelayMemory(run, attachLines);
}

TAudioRoutine chooseModDelay(const KModRun& run) {
    const int32_t quality = run.module ? interpolationQuality(*run.module) : 0;
    return quality == 0 ? modDelayWholeAudio : modDelayInterpolatingAudio;
}

constexpr KRoutineBinding delay(int32_t type, TAudioRoutine routine, TAudioChooser chooser) {
    return KRoutineBinding{.group = 0,
                           .type = type,
                           .audio = routine,
                           .chooseAudio = chooser,
                           .init = enterDelay,
                           .leave = leaveDelayMemory,
                           .followChange = followDelayMemory};
}

constexpr KRoutineBinding kBindings[] = {
    delay(kTypeStaticDelay, staticDelayAudio, nullptr),
    delay(kTypeModDelay, nullptr, chooseModDelay),
    delay(kTypeDiffuser, diffuserAudio, nullptr),
};

constexpr KEventBinding kEvents[] = {
    {60, delayEvent},
    {62, diffusionEvent},
};

} // namespace

// A failure is shown here, since the compile of the other modules must go on; the
// module then runs without memory.
void enterDelayMemory(KModRun& run, TAttachDelayMemory attach) {
    try {
        auto line = std::make_unique<TDelayLine>(run, attach);
        TDelayLine* l = line.get();
        lines()[&run] = std::move(line);
        l->change([&] { l->memory().setTime(timeOf(run)); });
    } catch (const TError&) {
        showCurrentError();
    }
}

void leaveDelayMemory(KModRun& run) {
    lines().erase(&run);
}

void followDelayMemory(KModRun& run) {
    TDelayLine* l = lineOf(&run);
    if (!l) return;
    try {
        l->change([&] {
            if (l->memory().rate() != gConsts.sampleRate) l->memory().setRate(gConsts.sampleRate);
            if (l->memory().timeMs() != timeOf(run)) l->memory().setTime(timeOf(run));
        });
    } catch (const TError&) {
        showCurrentError();
    }
}

int32_t interpolationQuality(const KSModul& module) {
    return static_cast<int32_t>((module.flags & kQualityMask) >> kQualityShift);
}

IDelayBuffer* delayMemoryOf(const KSModul& module) {
    TDelayLine* l = lineOf(module.run);
    return l ? &l->memory() : nullptr;
}

void setDelayTime(KSModul& module, int32_t ms) {
    if (ms < 0) ms = 0;
    module.maxValue = static_cast<float>(ms);
    TDelayLine* l = lineOf(module.run);
    if (!l) return;
    module.run->paramB = static_cast<float>(ms);
    l->change([&] { l->memory().setTime(ms); });
}

// Listed in the registry (routines.cpp).
extern const KRoutineFamily kDelayFamily = {"delay lines", kBindings,
                                            static_cast<int32_t>(std::size(kBindings)), kEvents,
                                            static_cast<int32_t>(std::size(kEvents))};
