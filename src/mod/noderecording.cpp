/*
 * Decides which nodes own a recording buffer, makes that buffer on first request, and reports its
 * length in seconds and the engine rate rounded to whole samples.
 */
#include "mod/noderecording.h"

#include <cmath>

#include "base/shared.h"
#include "mod/smodul.h"

int KNodeRecording::engineRate() const {
    return static_cast<int>(std::lround(double(gSampleRate.value()) * gSampleRateFactor.value()));
}

float KNodeRecording::lengthSeconds() const {
    const TAudioBuf& b = buffer.buffer();
    return b.rate() > 0 ? static_cast<float>(double(b.frames()) / b.rate()) : 0.0f;
}

bool ownsRecording(int32_t group, int32_t type) {
    return group == 0 && (type == 80 || type == 81);
}

KNodeRecording* KSModul::ensureRecording() {
    if (!m_recording && ownsRecording(group, type)) {
        // maxValue is taken as seconds: 20.0 gives 20000 ms, and zero or less gives an empty
        // buffer.
        const double ms = maxValue > 0.0f ? double(maxValue) * 1000.0 : 0.0;
        // Values too large for int32_t become INT32_MAX instead of overflowing the cast.
        const int32_t lengthMs = ms < 2147483647.0 ? static_cast<int32_t>(ms) : INT32_MAX;
        m_recording = std::make_unique<KNodeRecording>(type == 81 ? 2 : 1, lengthMs);
    }
    return m_recording.get();
}
