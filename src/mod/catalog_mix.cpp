// Catalogue data: amplifier, mixers, crossfader and panners.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// kHelpMixer serves all six mixer sizes. kHelpAmp serves Amp and Stereo Amp, and kHelpPan serves
// Crossfade and Stereo Pan.
constexpr int32_t kHelpMixer = 8005;
constexpr int32_t kHelpAmp = 8006;
constexpr int32_t kHelpPan = 8007;

constexpr const char* kLevelIn = "Level of the input in dB (0 dB = unity gain).";
constexpr const char* kSignalIn = "Audio input.";
constexpr const char* kMixOut = "Sum of the inputs, each scaled by its level.";

// Mixers: level k (routine 42 + k) sets gain word k - 1; the sum is word N.
constexpr KInBlock kMixer2In{
    4,
    {ep("Lvl1", 43, "Level 1", kLevelDb, kLevelIn), ap("In1", 0, "In 1", kSignal, kSignalIn),
     ep("Lvl2", 44, "Level 2", kLevelDb, kLevelIn), ap("In2", 1, "In 2", kSignal, kSignalIn)}};
// The leading count equals the number of slots in the list: 6 here, for three levels and three
// inputs. Adding a channel means raising that count along with the next routine and the next audio
// index. For example, Lvl3 uses routine 45 = 42 + 3, so by the rule above it sets gain word 2, and
// In3 takes audio index 2.
constexpr KInBlock kMixer3In{
    6,
    {ep("Lvl1", 43, "Level 1", kLevelDb, kLevelIn), ap("In1", 0, "In 1", kSignal, kSignalIn),
     ep("Lvl2", 44, "Level 2", kLevelDb, kLevelIn), ap("In2", 1, "In 2", kSignal, kSignalIn),
     ep("Lvl3", 45, "Level 3", kLevelDb, kLevelIn), ap("In3", 2, "In 3", kSignal, kSignalIn)}};
constexpr KInBlock kMixer4In{
    8,
    {ep("Lvl1", 43, "Level 1", kLevelDb, kLevelIn), ap("In1", 0, "In 1", kSignal, kSignalIn),
     ep("Lvl2", 44, "Level 2", kLevelDb, kLevelIn), ap("In2", 1, "In 2", kSignal, kSignalIn),
     ep("Lvl3", 45, "Level 3", kLevelDb, kLevelIn), ap("In3", 2, "In 3", kSignal, kSignalIn),
     ep("Lvl4", 46, "Level 4", kLevelDb, kLevelIn), ap("In4", 3, "In 4", kSignal, kSignalIn)}};
constexpr KInBlock kMixer5In{
    10,
    {ep("Lvl1", 43, "Level 1", kLevelDb, kLevelIn), ap("In1", 0, "In 1", kSignal, kSignalIn),
     ep("Lvl2", 44, "Level 2", kLevelDb, kLevelIn), ap("In2", 1, "In 2", kSignal, kSignalIn),
     ep("Lvl3", 45, "Level 3", kLevelDb, kLevelIn), ap("In3", 2, "In 3", kSignal, kSignalIn),
     ep("Lvl4", 46, "Level 4", kLevelDb, kLevelIn), ap("In4", 3, "In 4", kSignal, kSignalIn),
     ep("Lvl5", 47, "Level 5", kLevelDb, kLevelIn), ap("In5", 4, "In 5", kSignal, kSignalIn)}};
constexpr KInBlock kMixer6In{
    12,
    {ep("Lvl1", 43, "Level 1", kLevelDb, kLevelIn), ap("In1", 0, "In 1", kSignal, kSignalIn),
     ep("Lvl2", 44, "Level 2", kLevelDb, kLevelIn), ap("In2", 1, "In 2", kSignal, kSignalIn),
     ep("Lvl3", 45, "Level 3", kLevelDb, kLevelIn), ap("In3", 2, "In 3", kSignal, kSignalIn),
     ep("Lvl4", 46, "Level 4", kLevelDb, kLevelIn), ap("In4", 3, "In 4", kSignal, kSignalIn),
     ep("Lvl5", 47, "Level 5", kLevelDb, kLevelIn), ap("In5", 4, "In 5", kSignal, kSignalIn),
     ep("Lvl6", 48, "Level 6", kLevelDb, kLevelIn), ap("In6", 5, "In 6", kSignal, kSignalIn)}};
// The largest mixer uses routines 43 to 50 and audio indices 0 to 7. Stereo Amp's Lvl and Pan use
// the routines just past that range, 51 and 52.
constexpr KInBlock kMixer8In{
    16,
    {ep("Lvl1", 43, "Level 1", kLevelDb, kLevelIn), ap("In1", 0, "In 1", kSignal, kSignalIn),
     ep("Lvl2", 44, "Level 2", kLevelDb, kLevelIn), ap("In2", 1, "In 2", kSignal, kSignalIn),
     ep("Lvl3", 45, "Level 3", kLevelDb, kLevelIn), ap("In3", 2, "In 3", kSignal, kSignalIn),
     ep("Lvl4", 46, "Level 4", kLevelDb, kLevelIn), ap("In4", 3, "In 4", kSignal, kSignalIn),
     ep("Lvl5", 47, "Level 5", kLevelDb, kLevelIn), ap("In5", 4, "In 5", kSignal, kSignalIn),
     ep("Lvl6", 48, "Level 6", kLevelDb, kLevelIn), ap("In6", 5, "In 6", kSignal, kSignalIn),
     ep("Lvl7", 49, "Level 7", kLevelDb, kLevelIn), ap("In7", 6, "In 7", kSignal, kSignalIn),
     ep("Lvl8", 50, "Level 8", kLevelDb, kLevelIn), ap("In8", 7, "In 8", kSignal, kSignalIn)}};
// Each output names word N, one past the gain words 0 to N-1. Mixer 2 sums into word 2 and Mixer 8
// into word 8. The last value of each mixer's braced list, N + 1, counts those words.
constexpr KOutBlock kMixer2Out{1, {oap("Out", 2, kMixOut)}};
constexpr KOutBlock kMixer3Out{1, {oap("Out", 3, kMixOut)}};
constexpr KOutBlock kMixer4Out{1, {oap("Out", 4, kMixOut)}};
constexpr KOutBlock kMixer5Out{1, {oap("Out", 5, kMixOut)}};
constexpr KOutBlock kMixer6Out{1, {oap("Out", 6, kMixOut)}};
constexpr KOutBlock kMixer8Out{1, {oap("Out", 8, kMixOut)}};

// Amp reuses routine 43, the mixers' first level. By the mixer rule that sets gain word 0, and its
// output sits at word 1, which gives the 2 in kAmp's {0, 0, 1, 2}.
constexpr KInBlock kAmpIn{
    2, {ep("Lvl", 43, "Level", kLevelDb, kLevelIn), ap("In", 0, "In", kSignal, kSignalIn)}};
constexpr KOutBlock kAmpOut{1, {oap("Out", 1, "Input scaled by the level.")}};

// Only In is an audio slot (index 0), which matches the 1 in kStereoAmp's {0, 0, 1, 6}. Level and
// pan arrive through routines 51 and 52, which no mixer uses.
constexpr KInBlock kStereoAmpIn{3,
                                {ep("Lvl", 51, "Level", kLevelDb, kLevelIn),
                                 ep("Pan", 52, "Pan", kPan, "Pan position: -1 left, 1 right."),
                                 ap("In", 0, "In", kSignal, kSignalIn)}};
// Stereo Amp and Stereo Pan share this block, so both must keep L in word 0 and R in word 1.
constexpr KOutBlock kStereoOut{2, {oap("L", 0, "Left channel."), oap("R", 1, "Right channel.")}};

// Here pan is an audio slot at index 0 rather than a routine as in Stereo Amp, and the signal
// moves to index 1. Two audio slots and the two words L and R give kStereoPan's {0, 0, 2, 2}.
constexpr KInBlock kStereoPanIn{
    2,
    {ap("Pan", 0, "Pan", kPan, "Pan position: -1 left, 1 right (audio rate)."),
     ap("In", 1, "In", kSignal, kSignalIn)}};

// Three audio slots at indices 0 to 2 match the 3 in kCrossfade's {0, 0, 3, 1}. Its output at word
// 0 is the single word that the last value counts.
constexpr KInBlock kCrossfadeIn{
    3,
    {ap("X", 0, "X-Fade", kUnit, "Crossfade position: 0 gives In 1, 1 gives In 2."),
     ap("In1", 1, "In 1", kSignal, kSignalIn), ap("In2", 2, "In 2", kSignal, kSignalIn)}};
constexpr KOutBlock kCrossfadeOut{1, {oap("Out", 0, "Crossfaded signal.")}};

// Every type in this file is built with this voice mode.
constexpr Voices kSel = Voices::Selectable;

// In each braced list of this file, the first two values are 0, the third equals the type's count
// of audio slots, and the fourth equals the number of words its outputs and word comments span.
// For Amp that is one audio slot and words 0 and 1.
constexpr KModType kAmp =
    type("Amp", kHelpAmp, kAmpIn, kAmpOut, {0, 0, 1, 2}, kSel, 0, "Amplifier with a level in dB.");
constexpr KModType kMixer2 = type("Mixer 2", kHelpMixer, kMixer2In, kMixer2Out, {0, 0, 2, 3}, kSel,
                                  0, "Mixes two audio signals with levels in dB.");
constexpr KModType kMixer3 = type("Mixer 3", kHelpMixer, kMixer3In, kMixer3Out, {0, 0, 3, 4}, kSel,
                                  0, "Mixes three audio signals with levels in dB.");
constexpr KModType kMixer4 = type("Mixer 4", kHelpMixer, kMixer4In, kMixer4Out, {0, 0, 4, 5}, kSel,
                                  0, "Mixes four audio signals with levels in dB.");
constexpr KModType kMixer5 = type("Mixer 5", kHelpMixer, kMixer5In, kMixer5Out, {0, 0, 5, 6}, kSel,
                                  0, "Mixes five audio signals with levels in dB.");
constexpr KModType kMixer6 = type("Mixer 6", kHelpMixer, kMixer6In, kMixer6Out, {0, 0, 6, 7}, kSel,
                                  0, "Mixes six audio signals with levels in dB.");
constexpr KModType kMixer8 = type("Mixer 8", kHelpMixer, kMixer8In, kMixer8Out, {0, 0, 8, 9}, kSel,
                                  0, "Mixes eight audio signals with levels in dB.");
constexpr KModType kCrossfade = type("Crossfade", kHelpPan, kCrossfadeIn, kCrossfadeOut,
                                     {0, 0, 3, 1}, kSel, 0, "Crossfades between two signals.");
constexpr KModType kStereoPan = type("Stereo Pan", kHelpPan, kStereoPanIn, kStereoOut, {0, 0, 2, 2},
                                     kSel, 0, "Pans a signal between left and right (linear law).");
// Words: 0 L, 1 R, 2 left gain, 3 right gain, 4 pan, 5 gain.
constexpr KModType kStereoAmp = type("Stereo Amp", kHelpAmp, kStereoAmpIn, kStereoOut, {0, 0, 1, 6},
                                     kSel, 0, "Amplifier with level in dB and pan position.");

// Each row pairs 0 and a type number with one type above. Rows ascend by that number, and each of
// the ten types defined here appears exactly once.
constexpr KModTypeEntry kEntries[] = {
    {0, 41, &kMixer2},  {0, 48, &kMixer3},     {0, 78, &kCrossfade}, {0, 86, &kMixer4},
    {0, 87, &kAmp},     {0, 98, &kStereoPan},  {0, 160, &kMixer5},   {0, 161, &kMixer6},
    {0, 162, &kMixer8}, {0, 163, &kStereoAmp},
};

} // namespace

// Builds this file's Family from kEntries. The types sit in an unnamed namespace, so other files
// can reach them only through this call.
Family mixerTypes() {
    return family(kEntries);
}

} // namespace catalog
