// The library's builders one by one, for library.cpp's tables and for instruments
// that nest the macros. Each makes its module as a new last child of `container`,
// with its panel controls from `panelAt` on, and returns it. User-interface thread.
#pragma once

#include <cstdint>

#include "base/shared.h"

class KSModul;

// A new macro (kGroupMacro) or instrument (kGroupInstrument) child with its label and
// description; nullptr when the container is full.
KSModul* libraryContainer(KSModul& container, int32_t group, const char* label, const char* desc);

KSModul* buildAdsrAmp(KSModul& container, TPnt panelAt);
KSModul* buildFilterEnv(KSModul& container, TPnt panelAt);
KSModul* buildStereoEcho(KSModul& container, TPnt panelAt);
KSModul* buildChorus(KSModul& container, TPnt panelAt);
KSModul* buildStepClock(KSModul& container, TPnt panelAt);

KSModul* buildSubtractiveVoice(KSModul& container);
KSModul* buildFmVoice(KSModul& container);
KSModul* buildSamplePlayer(KSModul& container);
KSModul* buildDrumVoice(KSModul& container);
