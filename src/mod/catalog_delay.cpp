// Catalogue data: delay lines.
//
// The index words of the audio inputs and of the outputs follow the delay line's
// per-voice state layout.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

constexpr int32_t kHelpDelay = 8037;

constexpr Range kDiffuserMs{0.0f, 200.0f, 1.0f, 20.0f, kCtrlKnob};
constexpr Range kDiffusion{-1.0f, 1.0f, 0.02f, 0.5f, kCtrlKnob};

constexpr const char* kDelayDesc = "Delay time in ms, up to the buffer length.";
constexpr const char* kInDesc = "Signal to delay.";
constexpr const char* kOutDesc = "Delayed signal.";

constexpr KInBlock kStaticDelayIn{
    2, {ep("Dly", 60, "Delay", kMs, kDelayDesc), ap("In", 0, "In", kSignal, kInDesc)}};
constexpr KOutBlock kStaticDelayOut{1, {oap("Out", 3, kOutDesc)}};
constexpr KInBlock kModDelayIn{2,
                               {ap("Dly", 1, "Delay", kMs, "Delay time in ms, read every sample."),
                                ap("In", 0, "In", kSignal, kInDesc)}};
constexpr KOutBlock kModDelayOut{1, {oap("Out", 3, kOutDesc)}};
constexpr KInBlock kDiffuserIn{
    3,
    {em("Dly", 60, "Delay", kDiffuserMs, kDelayDesc),
     em("Dffs", 62, "Diffusion", kDiffusion, "Allpass coefficient, -1 to 1."),
     am("In", 0, "In", kSignal, kInDesc)}};
constexpr KOutBlock kDiffuserOut{1, {oam("Out", 3, "Allpass-filtered signal.")}};

// Words: 0 delay memory, 1 and 2 the voice's frames, 3 output, 4 read index,
// 5 write index, 6 last delay in ms, 7 frame count or diffusion coefficient.
constexpr KModType kStaticDelay =
    type("Static Delay", kHelpDelay, kStaticDelayIn, kStaticDelayOut, {0, 0, 1, 8},
         Voices::Selectable, 0, "Delay line whose time changes by events.");
constexpr KModType kModDelay =
    type("Mod. Delay", kHelpDelay, kModDelayIn, kModDelayOut, {0, 0, 2, 8}, Voices::Selectable, 0,
         "Delay line with an audio-rate delay time.");
constexpr KModType kDiffuser =
    type("Diffuser Delay", kHelpDelay, kDiffuserIn, kDiffuserOut, {0, 0, 1, 8}, Voices::Mono, 0,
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
