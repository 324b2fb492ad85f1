/*
 * Implements the playhead operations that are not inline: attaching an entry's float blocks,
 * deriving the loop region from the entry or the loop inputs, starting, gate release, and the loop
 * or end rules that advancePlayhead applies when the position leaves the region. startPlayhead
 * recomputes the region before placing the position, and leaveRegion does so when it loops.
 */
#include "modules/playhead.h"

#include <algorithm>

#include "samples/filemap.h"

void loadEntry(TPlayhead& p, const TAudioFileMapEntry* entry) {
    const TAudioBuf* buf = entry ? &entry->sample().buffer() : nullptr;
    // An entry whose buffer is empty, not float, or interleaved leaves the playhead with no entry,
    // as null does.
    const bool usable = buf && buf->hasData() && buf->isFloat() && !buf->interleaved() &&
                        buf->frames() > 0 && buf->rate() > 0;
    p.direction = 0;
    p.fraction = 0.0f;
    if (!usable) {
        p.entry = nullptr;
        p.left = p.right = nullptr;
        p.length = 0;
        p.framesPerMs = 0.0f;
        p.speedPerHz = 0.0f;
        p.position = p.loopStart = p.loopEnd = 0;
        return;
    }
    p.entry = entry;
    p.left = buf->floatData(0);
    p.right = buf->channels() > 1 ? buf->floatData(1) : p.left;
    p.length = buf->frames();
    p.framesPerMs = static_cast<float>(buf->rate()) * 0.001f;
    p.speedPerHz = static_cast<float>(entry->pitchFactor());
    p.reverse = entry->values.reverse != 0;
    p.loopOn = entry->values.loopOn != 0;
    p.loopAlternate = entry->values.alternating != 0;
    p.loopInRelease = entry->values.loopInRelease != 0;
    // The old position is kept but pulled inside the new sample: 5000 in a 3000-frame sample
    // becomes 2999.
    p.position = std::min(p.position, p.length - 1);
    p.loopStart = 0;
    p.loopEnd = p.length;
}

void computeLoop(TPlayhead& p, const TLoopInputs& in) {
    if (!p.entry || !p.loopOn) {
        p.loopStart = 0;
        p.loopEnd = p.length;
        return;
    }
    const TLoopInfo& info = p.entry->sample().loop();
    double start = info.start >= 0 ? info.start : 0.0;
    double len = (info.end >= 0 ? info.end : p.length) - start;
    if (in.startMs) start = double(*in.startMs) * p.framesPerMs;
    if (in.lengthMs) len = double(*in.lengthMs) * p.framesPerMs;
    if (!(start > 0.0)) start = 0.0; // NaN too
    if (!(len >= 1.0)) len = 0.0;    // an empty region at the start point
    if (len > p.length) len = p.length;
    // With length 1000, start 900 and len 300, start becomes 700, so the region is [700, 1000).
    if (start + len > p.length) start = p.length - len;
    if (start > p.length - 1) start = p.length - 1;
    p.loopStart = static_cast<int32_t>(start);
    p.loopEnd = p.loopStart + static_cast<int32_t>(len);
}

void startPlayhead(TPlayhead& p, float frames, const TLoopInputs& loop) {
    p.fraction = 0.0f;
    if (!p.entry) {
        p.direction = 0;
        return;
    }
    computeLoop(p, loop);
    if (p.reverse) {
        p.direction = -1;
        // A request at or before loopStart, or NaN, starts at the region's last frame: region
        // [100, 400) and request 50 give 399.
        if (!(frames > static_cast<float>(p.loopStart)))
            p.position = std::max(p.loopEnd - 1, 0);
        else if (frames >= static_cast<float>(p.length - 1))
            p.position = p.length - 1;
        else
            p.position = static_cast<int32_t>(frames);
    } else {
        p.direction = 1;
        if (!(frames >= 0.0f))
            p.position = 0;
        else if (frames >= static_cast<float>(p.loopEnd))
            p.position = p.loopStart;
        else
            p.position = static_cast<int32_t>(frames);
    }
    // This runs after direction is set, because speedFor takes the sign from it.
    p.increment = p.speedFor(p.pitchHz);
}

void closeGate(TPlayhead& p) {
    if (p.loopInRelease) return;
    p.loopStart = 0;
    p.loopEnd = p.length;
}

void leaveRegion(TPlayhead& p, bool forward, const TLoopInputs& loop) {
    if (p.loopOn && (p.gate > 0.0f || p.loopInRelease)) {
        computeLoop(p, loop);
        const int32_t len = p.loopEnd - p.loopStart;
        if (len <= 0) {
            p.position = p.loopStart; // an empty region holds the playhead there
            p.fraction = 0.0f;
            return;
        }
        if (p.loopAlternate) {
            // Mirrored at the edge it crossed, the region's end going forward and its
            // start going back, as a whole: position and fraction, 2 x edge - (position
            // + fraction). A position landing on the end itself stays on the last frame.
            const int32_t edge = forward ? p.loopEnd : p.loopStart;
            // Going forward in region [100, 400) from 402.25, the position becomes 800 - 402 =
            // 398, and then 397 with fraction 0.75, which is 397.75.
            p.position = 2 * edge - p.position;
            const float mirrored = 1.0f - p.fraction;
            if (p.fraction > 0.0f && mirrored < 1.0f) {
                --p.position;
                p.fraction = mirrored;
            } else {
                p.fraction = 0.0f;
            }
            if (p.position < p.loopStart || p.position > p.loopEnd - 1) p.fraction = 0.0f;
            p.position = std::clamp(p.position, p.loopStart, p.loopEnd - 1);
            p.direction = forward ? -1 : 1;
            p.increment = -p.increment;
        } else {
            // The modulo wraps steps of several region lengths: in region [100, 400), 705 gives
            // 105, and 95 gives -5 + 300, so 395.
            int32_t d = (p.position - p.loopStart) % len;
            if (d < 0) d += len;
            p.position = p.loopStart + d;
        }
        return;
    }
    // Without a loop the playhead rests on the last frame going forward, or on loopStart going
    // back, and direction 0 stops running().
    p.position = forward ? std::max(p.loopEnd - 1, 0) : p.loopStart;
    p.fraction = 0.0f;
    p.direction = 0;
}
