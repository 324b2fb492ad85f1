// Catalogue data: delay lines.
//
// The index words of the audio inputs and of the outputs follow the delay line's
// per-voice state layout and are written by assignStartupIndices(); until then they
// read 0, so those blocks are writable.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

constexpr int32_t kHelpDelay = 8037;

constexpr Range kDiffuserMs{0.0f, 200.0f, 1.0f, 20.0f, kCtrlKnob};
constexpr Range kDiffusion{-1.0f, 1.0f, 0.02f, 0.5f, kCtrlKnob};

constexpr const char* kDelayDesc = "Delay time in ms, up to the buffer length.";
constexpr const char* kInDesc = "Signal to delay.";
constexpr const char* kOutDesc = "Delayed signal.";

constinit KInBlock gStaticDelayIn{
    2, {ep("Dly", 60, "Delay", kMs, kDelayDesc), ap("In", 0, "In", kSignal, kInDesc)}};
constinit KOutBlock gStaticDelayOut{1, {oap("Out", 0, kOutDesc)}};
constinit KInBlock gModDelayIn{2,
                               {ap("Dly", 0, "Delay", kMs, "Delay time in ms, read every sample."),
                                ap("In", 0, "In", kSignal, kInDesc)}};
constinit KOutBlock gModDelayOut{1, {oap("Out", 0, kOutDesc)}};
constinit KInBlock gDiffuserIn{
    3,
    {em("Dly", 60, "Delay", kDiffuserMs, kDelayDesc),
     em("Dffs", 62, "Diffusion", kDiffusion, "Allpass coefficient, -1 to 1."),
     am("In", 0, "In", kSignal, kInDesc)}};
constinit KOutBlock gDiffuserOut{1, {oam("Out", 0, "Allpass-filtered signal.")}};

// Words: 0 delay memory, 1 and 2 the voice's frames, 3 output, 4 read index,
// 5 write index, 6 last delay in ms, 7 frame count or diffusion coefficient.
constexpr KModType kStaticDelay =
    type("Static Delay", kHelpDelay, gStaticDelayIn, gStaticDelayOut, {0, 0, 1, 8},
         Voices::Selectable, 0, "Delay line whose time changes by events.");
constexpr KModType kModDelay =
    type("Mod. Delay", kHelpDelay, gModDelayIn, gModDelayOut, {0, 0, 2, 8}, Voices::Selectable, 0,
         "Delay line with an audio-rate delay time.");
constexpr KModType kDiffuser =
    type("Diffuser Delay", kHelpDelay, gDiffuserIn, gDiffuserOut, {0, 0, 1, 8}, Voices::Mono, 0,
         "Allpass delay that diffuses the signal.");

constexpr KModTypeEntry kEntries[] = {
    {0, 79, &kStaticDelay},
    {0, 120, &kModDelay},
    {0, 166, &kDiffuser},
};

} // namespace

Family delayTypes() {
    return family(kEntries);
}

} // namespace catalog
