// Port positions shared by the grain players that read a sample map ("Resynth",
// "Pitch Former", "Beat Loop"): their records list these inputs in the same order
// (a member without "Sp", "Gr" or "FS" leaves that position to another port) and
// keep their stereo output in the same two words; and the readings of those inputs
// the members share.
#pragma once

#include <cstdint>

#include "modules/playerrun.h"

namespace grainsampleports {

enum : int32_t {
    kA = 0,
    kSt = 2,
    kSel = 3,
    kLS = 4,
    kLL = 5,
    kP = 6,
    kSp = 7,
    kGr = 8,
    kSO = 9,
    kSm = 10,
    kPan = 11,
    kFS = 12,
};
enum : int32_t { kOutL = 10, kOutR = 11 };

// "P", 60 when not wired.
inline float pitchOf(const KModRun& r, int32_t v) {
    return inputOr(r, v, kP, 60.0f);
}
// The key that selects the entry: "Sel", or the pitch when "Sel" is not wired.
inline int32_t keyFor(const KModRun& r, int32_t v) {
    return keyOf(inputWired(r, v, kSel) ? r.in(v, kSel) : pitchOf(r, v));
}
// "Sm" limited to 1e-5 .. 1 (NaN gives the lower limit).
inline float smoothness(const KModRun& r, int32_t v, float unwired) {
    const float sm = inputOr(r, v, kSm, unwired);
    if (!(sm >= 1e-5f)) return 1e-5f;
    return sm > 1.0f ? 1.0f : sm;
}

} // namespace grainsampleports
