// The block of engine constants every routine reads instead of dividing at run time.
//
// One global block. The rate-dependent words are rewritten by the user-interface
// thread only while the engine lock is held (sample-rate, control-rate and tempo
// changes); the clock words and currentEntry are written by the audio thread inside
// compute buffer. The tables are built once, before the first port exists, and are
// read-only afterwards.
#pragma once

#include <cstdint>

struct KEngineConsts {
    float samplePeriod;     // 1/fs
    float twoPerSample;     // 2/fs
    float threePerSample;   // 3/fs
    float fourPerSample;    // 4/fs
    float fivePerSample;    // 5/fs
    float sixPerSample;     // 6/fs
    float eightPerSample;   // 8/fs
    float msPerSample;      // 1000/fs
    float angularPerSample; // 6.283/fs (2 pi rounded to 6.283 on purpose)
    float sineStepPerHz;    // 256/fs: sine-table positions per Hz and sample
    float controlPeriod;    // 1/cr
    float twoPerControl;    // 2/cr
    float sampleRate;       // fs
    float samplesPerMs;     // fs * 0.001
    float samplesPer100us;  // fs * 0.0001
    float clockPhase;       // 0..1, a tick each time it passes 1
    float tempo;            // beats per minute
    int32_t clockTicks;     // internal clock ticks counted since clock start (-1 at start)
    int32_t currentEntry;   // audio-list entry whose audio routine runs
    float zeroSource;       // always 0.0: unwired audio inputs point here
    float unused20;
    float unused21;
    const float* expTable;        // 2401 entries, 2^((i - 1200)/60)
    const float* expSlope;        // 2400 entries, expTable[i+1] - expTable[i]
    const float* sineTable;       // 257 entries, sin(i * 2 pi / 256)
    const float* sineSlope;       // 257 entries, sineTable[i+1] - sineTable[i]; [256] = [0]
    const float* filterFreqTable; // 11 x 11 frequency coefficients, row = resonance
    const float* filterDampTable; // 11 x 11 damping coefficients

    // Derived values kept beside the block.
    int32_t controlReload; // trunc(fs / cr): control countdown reload
    int32_t refreshReload; // trunc(0.04 * fs): refresh countdown reload
    float clockIncrement;  // 0.4 * tempo / fs: 24 ticks per quarter note
    float controlRate;     // cr in Hz

    // The tempo clock as the per-sample routines that follow it see it (audio thread,
    // or under the lock): ticks delivered while it ran, internal or external, and the
    // number of starts, both counting on and wrapping; and whether it runs.
    uint32_t clockTickCount;
    uint32_t clockStartCount;
    bool clockRunning;
};

extern KEngineConsts gConsts;

constexpr int32_t kExpTableSize = 2401;
constexpr int32_t kSineTableSize = 257;
constexpr int32_t kFilterGridSize = 121;
constexpr float kDefaultControlRate = 200.0f;
constexpr float kDefaultTempo = 120.0f;
constexpr float kDeviceRate = 44100.0f;

// Builds the shared tables and points the block at them. Idempotent; call on the
// main thread before any routine runs.
void buildEngineTables();

// Recompute words 0..14, the reloads and the clock increment from fs, cr and tempo.
// Callers hold the engine lock while audio may run.
void setEngineSampleRate(float fs);
void setEngineControlRate(float cr);
void setEngineTempo(float bpm);
