/*
 * Pairs each starter library file name with the builder that makes it. The macro builders take a
 * panel origin, so atPanelStart adapts them to the one-argument entry signature, while the
 * instrument builders already fit it.
 */
#include "audio/library.h"

#include "audio/libmodules.h"

namespace {

// A macro file holds the macro with its controls at the panel's top left.
template <KSModul* (*Build)(KSModul&, TPnt)> KSModul* atPanelStart(KSModul& container) {
    return Build(container, TPnt{16, 24});
}

// The order here is the order libraryMacros() returns.
const TLibraryEntry kMacros[] = {
    {"ADSR Amp.mdl", atPanelStart<buildAdsrAmp>},
    {"Filter Env.mdl", atPanelStart<buildFilterEnv>},
    {"Stereo Echo.mdl", atPanelStart<buildStereoEcho>},
    {"Chorus.mdl", atPanelStart<buildChorus>},
    {"Step Clock.mdl", atPanelStart<buildStepClock>},
};

const TLibraryEntry kInstruments[] = {
    {"Subtractive Voice.ism", buildSubtractiveVoice},
    {"FM Voice.ism", buildFmVoice},
    {"Sample Player.ism", buildSamplePlayer},
    {"Drum Voice.ism", buildDrumVoice},
};

} // namespace

std::span<const TLibraryEntry> libraryMacros() {
    return kMacros;
}

std::span<const TLibraryEntry> libraryInstruments() {
    return kInstruments;
}
