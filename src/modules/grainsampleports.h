// Port positions shared by the grain players that read a sample map ("Resynth",
// "Pitch Former", "Beat Loop"): their records list these inputs in the same order
// (a member without "Sp", "Gr" or "FS" leaves that position to another port) and
// keep their stereo output in the same two words.
#pragma once

#include <cstdint>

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

} // namespace grainsampleports
