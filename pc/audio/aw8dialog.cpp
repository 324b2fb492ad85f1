/*
 * Formats the buffer-size slider's label and maps a buffer length to its nearest slider position.
 */
#include "pc/audio/aw8dialog.h"

#include <cstdio>
#include <cstdlib>

std::string aw8BufferLabel(int32_t frames) {
    char text[32];
    // Frames over 44.1 gives milliseconds at 44100 Hz: 512 frames give "11.6 ms".
    std::snprintf(text, sizeof text, "%.1f ms", frames / 44.1);
    return text;
}

int32_t aw8BufferPosition(int32_t frames) {
    int32_t best = 0;
    for (int32_t i = 1; i < kAw8BufferPositions; ++i)
        if (std::abs(kAw8BufferSizes[i] - frames) < std::abs(kAw8BufferSizes[best] - frames))
            best = i;
    return best;
}
