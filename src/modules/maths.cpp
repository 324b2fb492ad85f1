/*
 * Holds the out-of-line parts of maths.h: amplitude-to-dB and Hz-to-pitch conversions, and
 * fillWord.
 */
#include "modules/maths.h"

#include <cmath>

float ampToLevel(float amp) {
    return amp > 0.0f ? 8.68589f * std::log(amp) : -300.0f;
}

float hzToPitch(float hz) {
    // 17.31234 is 12/ln 2; 440 Hz gives about 69.
    return hz > 0.0f ? 17.31234f * std::log(hz) - 36.37632f : -300.0f;
}

void fillWord(KModRun& run, int32_t word, TWord value) {
    for (int32_t v = 0; v < run.voiceCount; ++v)
        run.word(v, word) = value;
}
