// Sample conversion between the card's fixed format (16-bit frames at the device
// rate, interleaved: left then right, or outputs 1 to 8) and the engine's rate (the
// device rate x factor).
//
// The Audio In and Audio Out routines of every port: the sound-card port, the
// 8-output port and the offline port. One routine per sample-rate factor, installed when the module
// is compiled or the factor changes, so the per-sample code never asks which factor is in force.
// Before each block the port points the stream at its buffers; the routines then walk them on the
// audio thread. Running off the end of a buffer reads silence and writes nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/routinetypes.h"

// Sample-rate factors in table order.
constexpr int32_t kFactorCount = 6;
extern const float kFactors[kFactorCount]; // 0.5, 0.75, 1, 1.5, 2, 3
// Index of a factor in kFactors, or 2 (factor 1) for anything else.
int32_t factorIndex(float factor);

// Card frames and engine samples per conversion cycle of each factor.
extern const int32_t kFramesPerCycle[kFactorCount];  // 2, 4, 1, 2, 1, 1
extern const int32_t kSamplesPerCycle[kFactorCount]; // 1, 3, 1, 3, 2, 3

struct TPortStream {
    const int16_t* inRead; // next input frame; null or inRead == inEnd: silence
    const int16_t* inEnd;
    int16_t* outWrite; // next output frame
    int16_t* outEnd;
    // 16-bit values per output frame: 2, or 8 on the 8-output port. An Audio Out
    // with fewer channels leaves the rest of each frame as it was (the port clears
    // its blocks); one with more writes only the first outStride channels.
    int32_t outStride;
    int32_t inPhase;  // engine sample within the input factor's cycle
    int32_t outPhase; // engine sample within the output factor's cycle
    // Level accumulators, written by the audio thread, read and reset by the
    // user-interface thread. Input in full-scale units, output in 16-bit units.
    // Outputs 1, 3, 5, 7 meter on the left, 2, 4, 6, 8 on the right.
    std::atomic<float> inMin[2];
    std::atomic<float> inMax[2];
    std::atomic<float> outMin[2];
    std::atomic<float> outMax[2];
    // The last frame written (audio thread; read under the engine lock).
    int16_t lastOut[8]; // per output channel
    // Stereo Audio Out at factor one: left, right of each engine sample in 16-bit
    // units before the clamp, converted into frames by finishStreamBlock (one extra
    // frame of room for the conversion's pairs).
    static constexpr int32_t kStageFrames = 64;
    float stage[2 * (kStageFrames + 1)];
    int32_t staged; // frames in stage
};

extern TPortStream gPortStream;

// Points the stream at one block: `inFrames` stereo frames to read (in may be null)
// and `outFrames` frames of `outStride` values (2 or 8) to fill.
void setStreamBlock(const int16_t* in, int32_t inFrames, int16_t* out, int32_t outFrames,
                    int32_t outStride = 2);
// Converts what the stereo Audio Out has staged into the block's frames, meters and
// last frame, as if written sample by sample. The port calls it after computing a block,
// before the block leaves it; the Audio Out also calls it whenever the stage is full.
void finishStreamBlock();
// Starts every conversion cycle afresh (streaming starts, factor changes).
void resetStreamPhases();

TAudioRoutine cardInRoutine(int32_t factorIdx);
TAudioRoutine cardOutRoutine(int32_t factorIdx);

// The last value written to the output on a channel, in 16-bit units; 0 again after
// clearLastOutput (a new port has written nothing yet).
float lastOutputValue(int32_t channel);
void clearLastOutput();

// Peak since the last read, scaled to about 1.0 at full scale, and reset.
float takeInputPeak(int32_t channel);  // x 1.0204081
float takeOutputPeak(int32_t channel); // x 1/32767

// Audio Out state words: word 0 the linear output level (written by the "Lvl"
// event), then three history words per channel starting at word 3c + 1.
constexpr int32_t kAudioOutLevelWord = 0;
