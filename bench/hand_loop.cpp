// The reference patch written as a plain per-sample C++ loop, the yardstick for the
// engine: 16 voices of band-smoothed saw -> resonant two-pole low-pass whose cutoff
// an envelope sweeps -> amplifier envelope, summed into both channels of a 16-bit
// stereo WAV file at 44100 Hz. It plays the notes of bench/workload.mid (every
// second, note 36 + 3i starts at i/16 s and lasts 0.75 s, i = 0 .. 15, each on its
// own voice) and does the work the engine does per sample, without its generality:
// coefficients at note and envelope-stage changes, adds and multiplies per sample.
//
// Two forms of the same loop: the scalar one, voice after voice, and the practical
// limit of the machine, eight voices side by side in the AVX2 vector registers (still
// sample by sample), each lane doing the scalar form's operations in the same order,
// so that both write the same bits. --compare renders both and checks that.
//
// Usage: hand_loop [--seconds N] [--avx2] -o OUT.wav | hand_loop [--seconds N] --compare
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kVoices = 16;
constexpr float kRate = 44100.0f;
constexpr int kBlock = 1024; // frames written per fwrite

// Patch values, as in the workload ensemble.
constexpr float kBaseHz = 200.0f;
constexpr float kSweepHz = 4000.0f;
constexpr float kResonance = 0.5f;
constexpr float kVoiceGain = 1.0f / 16.0f;
constexpr float kGuard = 1e-12f; // keeps decaying states out of the denormal range
constexpr float kAngularPerSample = 6.283f / kRate;
constexpr float kDamping = 2.0f - 2.0f * kResonance;
constexpr float kFMax = 0.7352f + 0.293f * kResonance * (kResonance + 1.3075f);

struct Adsr {
    float attack, decay, sustain, release; // increment per sample, factors, level
    float peak, level, distance;
    int stage; // 0 release, 1 decay/sustain, 3 attack

    void setTimes(float aMs, float dMs, float s, float rMs) {
        attack = 1000.0f / (aMs * kRate);
        decay = 1.0f - 1000.0f / (dMs * kRate);
        sustain = s;
        release = 1.0f - 1000.0f / (rMs * kRate);
    }
    void gateOn(float g) {
        peak = g;
        distance = g - sustain * g;
        stage = 3;
    }
    void gateOff() { stage = 0; }
    float step() {
        switch (stage) {
        case 3:
            level += attack * peak;
            if (level > peak) {
                level = peak;
                stage = 1;
            }
            break;
        case 1:
            distance = (distance + kGuard) * decay;
            level = distance + sustain * peak;
            break;
        default:
            level = (level + kGuard) * release;
            break;
        }
        return level;
    }
};

struct Voice {
    float inc, phase;  // saw: phase increment and phase over (-1, 1]
    float hz, q, fMax; // filter: base cutoff, damping, stability limit
    float bp, lp;      // filter states
    Adsr filterEnv, ampEnv;
};

float sawStep(Voice& v) {
    v.phase += v.inc;
    if (v.inc * 0.5f < 1.0f - v.phase) return v.phase;
    const float out = (1.0f - v.phase) * (2.0f / v.inc - 1.0f);
    v.phase -= 2.0f;
    return out;
}

float lowPassStep(Voice& v, float x, float sweep) {
    float f = (v.hz + sweep) * kAngularPerSample;
    f = f > v.fMax ? v.fMax : (f < 0.0f ? 0.0f : f);
    const float hp = x - v.lp - v.q * v.bp;
    v.bp += f * hp;
    v.lp += f * v.bp + kGuard;
    return v.lp;
}

float incrementOf(int key) {
    const float hz = 440.0f * std::pow(2.0f, (key - 69) / 12.0f);
    return std::fmin(hz * 2.0f / kRate, 1.0f);
}

// The scalar form: one voice after the other.
class ScalarPatch {
  public:
    ScalarPatch() {
        for (Voice& v : m_voices) {
            v.hz = kBaseHz;
            v.q = kDamping;
            v.fMax = kFMax;
            v.filterEnv.setTimes(5, 200, 0.3f, 200);
            v.ampEnv.setTimes(5, 100, 0.7f, 200);
        }
    }
    void noteOn(int voice, int key) {
        Voice& v = m_voices[voice];
        v.inc = incrementOf(key);
        v.filterEnv.gateOn(kSweepHz);
        v.ampEnv.gateOn(kVoiceGain);
    }
    void noteOff(int voice) {
        m_voices[voice].filterEnv.gateOff();
        m_voices[voice].ampEnv.gateOff();
    }
    float step() {
        float sum = 0.0f;
        for (Voice& v : m_voices) {
            const float saw = sawStep(v);
            const float lp = lowPassStep(v, saw, v.filterEnv.step());
            sum += lp * v.ampEnv.step();
        }
        return sum;
    }

  private:
    Voice m_voices[kVoices] = {};
};

// --- The eight-lane form ----------------------------------------------------------

using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));
constexpr int kLanes = 8;

// What a function of the eight-lane form is compiled for: AVX2, one instruction per
// operation on eight voices.
#if defined(__x86_64__) && defined(__GNUC__)
#define LANES_TARGET [[gnu::target("avx2")]]
#else
#define LANES_TARGET
#endif

bool hasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// An envelope per voice, field by field: voice v of a field at [v].
struct AdsrRows {
    alignas(32) float attack[kVoices], decay[kVoices], sustain[kVoices], release[kVoices];
    alignas(32) float peak[kVoices], level[kVoices], distance[kVoices];
    alignas(32) int32_t stage[kVoices];

    void setTimes(int v, float aMs, float dMs, float s, float rMs) {
        Adsr a{};
        a.setTimes(aMs, dMs, s, rMs);
        attack[v] = a.attack;
        decay[v] = a.decay;
        sustain[v] = a.sustain;
        release[v] = a.release;
    }
    void gateOn(int v, float g) {
        peak[v] = g;
        distance[v] = g - sustain[v] * g;
        stage[v] = 3;
    }
};

template <typename V, typename T> LANES_TARGET inline V load(const T* p) {
    V x;
    std::memcpy(&x, p, sizeof x);
    return x;
}
template <typename V, typename T> LANES_TARGET inline void store(T* p, V x) {
    std::memcpy(p, &x, sizeof x);
}

// Adsr::step for voices b .. b+7: every stage's step computed, each lane keeping its own.
LANES_TARGET inline F8 adsrStep(AdsrRows& e, int b) {
    const F8 level = load<F8>(e.level + b);
    const F8 peak = load<F8>(e.peak + b);
    const I8 stage = load<I8>(e.stage + b);
    const F8 attacked = level + load<F8>(e.attack + b) * peak;
    const I8 peaked = attacked > peak;
    const F8 distance = (load<F8>(e.distance + b) + kGuard) * load<F8>(e.decay + b);
    const F8 decayed = distance + load<F8>(e.sustain + b) * peak;
    const F8 released = (level + kGuard) * load<F8>(e.release + b);
    const I8 inAttack = stage == 3;
    const I8 inDecay = stage == 1;
    const F8 next = inAttack ? (peaked ? peak : attacked) : (inDecay ? decayed : released);
    store(e.level + b, next);
    store(e.distance + b, inDecay ? distance : load<F8>(e.distance + b));
    store(e.stage + b, inAttack & peaked ? I8{} + 1 : stage);
    return next;
}

// The eight-lane form: voices b .. b+7 in one step.
class LanePatch {
  public:
    LanePatch() {
        for (int v = 0; v < kVoices; ++v) {
            m_hz[v] = kBaseHz;
            m_q[v] = kDamping;
            m_fMax[v] = kFMax;
            m_filterEnv.setTimes(v, 5, 200, 0.3f, 200);
            m_ampEnv.setTimes(v, 5, 100, 0.7f, 200);
        }
    }
    void noteOn(int voice, int key) {
        m_inc[voice] = incrementOf(key);
        m_filterEnv.gateOn(voice, kSweepHz);
        m_ampEnv.gateOn(voice, kVoiceGain);
    }
    void noteOff(int voice) {
        m_filterEnv.stage[voice] = 0;
        m_ampEnv.stage[voice] = 0;
    }
    LANES_TARGET float step() {
        alignas(32) float voiceOut[kVoices];
        for (int b = 0; b < kVoices; b += kLanes) {
            // Saw.
            const F8 inc = load<F8>(m_inc + b);
            const F8 phase = load<F8>(m_phase + b) + inc;
            const I8 plain = inc * 0.5f < 1.0f - phase;
            const F8 wrapped = (1.0f - phase) * (2.0f / inc - 1.0f);
            store(m_phase + b, plain ? phase : phase - 2.0f);
            const F8 saw = plain ? phase : wrapped;
            // Low-pass swept by the filter envelope.
            F8 f = (load<F8>(m_hz + b) + adsrStep(m_filterEnv, b)) * kAngularPerSample;
            const F8 fMax = load<F8>(m_fMax + b);
            f = f > fMax ? fMax : (f < 0.0f ? F8{} : f);
            F8 bp = load<F8>(m_bp + b);
            F8 lp = load<F8>(m_lp + b);
            const F8 hp = saw - lp - load<F8>(m_q + b) * bp;
            bp += f * hp;
            lp += f * bp + kGuard;
            store(m_bp + b, bp);
            store(m_lp + b, lp);
            store(voiceOut + b, lp * adsrStep(m_ampEnv, b));
        }
        // Summed in voice order, as the scalar form adds.
        float sum = 0.0f;
        for (float x : voiceOut)
            sum += x;
        return sum;
    }

  private:
    alignas(32) float m_inc[kVoices] = {}, m_phase[kVoices] = {};
    alignas(32) float m_hz[kVoices] = {}, m_q[kVoices] = {}, m_fMax[kVoices] = {};
    alignas(32) float m_bp[kVoices] = {}, m_lp[kVoices] = {};
    AdsrRows m_filterEnv{}, m_ampEnv{};
};

void writeWavHeader(std::FILE* f, uint32_t frames) {
    const uint32_t data = frames * 4;
    unsigned char h[44];
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    auto put16 = [&](int at, uint32_t v) {
        h[at] = static_cast<unsigned char>(v);
        h[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    std::memcpy(h, "RIFF", 4);
    put32(4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 44100 * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, data);
    std::fwrite(h, 1, sizeof h, f);
}

int16_t toSample(float x) {
    const float v = x * 32768.0f;
    return static_cast<int16_t>(v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v));
}

int usage(int code) {
    std::fprintf(code ? stderr : stdout, "usage: hand_loop [--seconds N] [--avx2] -o OUT.wav\n"
                                         "       hand_loop [--seconds N] --compare\n"
                                         "Renders the reference patch with a plain loop: "
                                         "voice by voice, or eight voices\nper AVX2 "
                                         "instruction (--avx2); --compare checks that both "
                                         "give the same samples.\n");
    return code;
}

// Note starts and ends in frame order: each voice's note ends before it starts again.
struct Event {
    int64_t frame;
    int voice;
    bool on;
};

std::vector<Event> benchNotes(int seconds) {
    std::vector<Event> events;
    for (int k = 0; k < seconds; ++k)
        for (int i = 0; i < kVoices; ++i) {
            const double t = k + i / 16.0;
            events.push_back({std::llround(t * 44100), i, true});
            events.push_back({std::llround((t + 0.75) * 44100), i, false});
        }
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return events;
}

// Plays the notes through the patch, handing every frame's sample to `sink`.
template <class Patch, class Sink>
void render(int64_t frames, const std::vector<Event>& events, Sink sink) {
    Patch patch;
    size_t next = 0;
    for (int64_t s = 0; s < frames; ++s) {
        for (; next < events.size() && events[next].frame == s; ++next) {
            if (events[next].on)
                patch.noteOn(events[next].voice, 36 + 3 * events[next].voice);
            else
                patch.noteOff(events[next].voice);
        }
        sink(toSample(patch.step()));
    }
}

template <class Patch>
int writeWav(const char* path, int64_t frames, const std::vector<Event>& events) {
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    writeWavHeader(out, static_cast<uint32_t>(frames));
    std::vector<int16_t> block(2 * kBlock);
    int filled = 0;
    render<Patch>(frames, events, [&](int16_t sample) {
        block[2 * filled] = block[2 * filled + 1] = sample;
        if (++filled == kBlock) {
            std::fwrite(block.data(), sizeof(int16_t), block.size(), out);
            filled = 0;
        }
    });
    std::fwrite(block.data(), sizeof(int16_t), 2 * static_cast<size_t>(filled), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

// Both forms into memory, compared sample by sample; also that the render is not silent.
int compareForms(int64_t frames, const std::vector<Event>& events) {
    std::vector<int16_t> scalar, lanes;
    render<ScalarPatch>(frames, events, [&](int16_t x) { scalar.push_back(x); });
    render<LanePatch>(frames, events, [&](int16_t x) { lanes.push_back(x); });
    int64_t loud = 0;
    for (size_t i = 0; i < scalar.size(); ++i) {
        if (scalar[i] != lanes[i]) {
            std::printf("the forms differ first at frame %zu: %d (scalar) vs %d (eight lanes)\n", i,
                        scalar[i], lanes[i]);
            return 1;
        }
        loud += scalar[i] > 1000 || scalar[i] < -1000;
    }
    if (loud < frames / 10) {
        std::printf("the render is nearly silent (%lld loud frames)\n",
                    static_cast<long long>(loud));
        return 1;
    }
    std::printf("the scalar and the eight-lane forms agree on all %lld frames\n",
                static_cast<long long>(frames));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    const char* outPath = nullptr;
    bool lanes = false;
    bool compare = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) return usage(0);
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-o") && i + 1 < argc)
            outPath = argv[++i];
        else if (!std::strcmp(argv[i], "--avx2"))
            lanes = true;
        else if (!std::strcmp(argv[i], "--compare"))
            compare = true;
        else
            return usage(2);
    }
    if (seconds <= 0 || compare == (outPath != nullptr)) return usage(2);
    const int64_t frames = static_cast<int64_t>(seconds) * 44100;
    const std::vector<Event> events = benchNotes(seconds);
    if ((compare || lanes) && !hasAvx2()) {
        std::fprintf(stderr, "hand_loop: this processor has no AVX2\n");
        return 1;
    }
    if (compare) return compareForms(frames, events);
    return lanes ? writeWav<LanePatch>(outPath, frames, events)
                 : writeWav<ScalarPatch>(outPath, frames, events);
}
