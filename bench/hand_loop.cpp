// The reference patch written as a plain per-sample C++ loop, the yardstick for the
// engine: 16 voices of band-smoothed saw -> resonant two-pole low-pass whose cutoff
// an envelope sweeps -> amplifier envelope, summed into both channels of a 16-bit
// stereo WAV file at 44100 Hz. It plays the notes of bench/workload.mid (every
// second, note 36 + 3i starts at i/16 s and lasts 0.75 s, i = 0 .. 15, each on its
// own voice) and does the work the engine does per sample, without its generality:
// coefficients at note and envelope-stage changes, adds and multiplies per sample.
//
// Usage: hand_loop [--seconds N] -o OUT.wav
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    float f = (v.hz + sweep) * (6.283f / kRate);
    f = f > v.fMax ? v.fMax : (f < 0.0f ? 0.0f : f);
    const float hp = x - v.lp - v.q * v.bp;
    v.bp += f * hp;
    v.lp += f * v.bp + kGuard;
    return v.lp;
}

void noteOn(Voice& v, int key) {
    const float hz = 440.0f * std::pow(2.0f, (key - 69) / 12.0f);
    v.inc = std::fmin(hz * 2.0f / kRate, 1.0f);
    v.filterEnv.gateOn(kSweepHz);
    v.ampEnv.gateOn(kVoiceGain);
}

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
    std::fprintf(code ? stderr : stdout, "usage: hand_loop [--seconds N] -o OUT.wav\n"
                                         "Renders the reference patch with a plain loop.\n");
    return code;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) return usage(0);
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-o") && i + 1 < argc)
            outPath = argv[++i];
        else
            return usage(2);
    }
    if (!outPath || seconds <= 0) return usage(2);
    std::FILE* out = std::fopen(outPath, "wb");
    if (!out) {
        std::perror(outPath);
        return 1;
    }

    Voice voices[kVoices] = {};
    const float baseRes = kResonance;
    for (Voice& v : voices) {
        v.hz = kBaseHz;
        v.q = 2.0f - 2.0f * baseRes;
        v.fMax = 0.7352f + 0.293f * baseRes * (baseRes + 1.3075f);
        v.filterEnv.setTimes(5, 200, 0.3f, 200);
        v.ampEnv.setTimes(5, 100, 0.7f, 200);
    }

    // Note starts and ends in frame order: each voice's note ends before it starts again.
    struct Event {
        int64_t frame;
        int voice;
        bool on;
    };
    std::vector<Event> events;
    for (int k = 0; k < seconds; ++k)
        for (int i = 0; i < kVoices; ++i) {
            const double t = k + i / 16.0;
            events.push_back({std::llround(t * 44100), i, true});
            events.push_back({std::llround((t + 0.75) * 44100), i, false});
        }
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.frame < b.frame; });

    const int64_t frames = static_cast<int64_t>(seconds) * 44100;
    writeWavHeader(out, static_cast<uint32_t>(frames));
    std::vector<int16_t> block(2 * kBlock);
    int filled = 0;
    size_t next = 0;
    for (int64_t s = 0; s < frames; ++s) {
        for (; next < events.size() && events[next].frame == s; ++next) {
            Voice& v = voices[events[next].voice];
            if (events[next].on) {
                noteOn(v, 36 + 3 * events[next].voice);
            } else {
                v.filterEnv.gateOff();
                v.ampEnv.gateOff();
            }
        }
        float sum = 0.0f;
        for (Voice& v : voices) {
            const float saw = sawStep(v);
            const float lp = lowPassStep(v, saw, v.filterEnv.step());
            sum += lp * v.ampEnv.step();
        }
        block[2 * filled] = block[2 * filled + 1] = toSample(sum);
        if (++filled == kBlock) {
            std::fwrite(block.data(), sizeof(int16_t), block.size(), out);
            filled = 0;
        }
    }
    std::fwrite(block.data(), sizeof(int16_t), 2 * static_cast<size_t>(filled), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
