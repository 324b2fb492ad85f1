// Catalogue data: waveshapers, control shapers, clippers and other audio modifiers,
// exponential and logarithmic converters, signal followers, "T" and the audio voice
// combiner.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// Several help ids serve more than one type. kHelpClip covers Clipper, Mod. Clipper and Saturator,
// and kHelpMirror covers Mirror 1, Mirror 2 and Rectifier. kHelpRelay covers Chopper and both
// relays, and kHelpFollower covers Slew Limiter, Sample & H. and Peak Detect.
constexpr int32_t kHelpShaper = 8039;
constexpr int32_t kHelpCtrlShaper = 8041;
constexpr int32_t kHelpExpLog = 8043;
constexpr int32_t kHelpClip = 8044;
constexpr int32_t kHelpMirror = 8045;
constexpr int32_t kHelpRelay = 8046;
constexpr int32_t kHelpFollower = 8047;
constexpr int32_t kHelpQuantizer = 8048;
constexpr int32_t kHelpDivider = 8049;
constexpr int32_t kHelpVoices = 8056;
constexpr int32_t kHelpUnit = 8072;

// kMax and kMin differ only in their fourth value, 1 against -1, and kBreak differs from them only
// there too, with 0.5. kMax goes to upper limits and fold levels; kMin goes to lower limits, lower
// fold levels and the lower breakpoints.
constexpr Range kMax{-1.0f, 1.0f, 0.02f, 1.0f, kCtrlKnob};
constexpr Range kMin{-1.0f, 1.0f, 0.02f, -1.0f, kCtrlKnob};
constexpr Range kBreak{-1.0f, 1.0f, 0.02f, 0.5f, kCtrlKnob};
// kCoefLin holds the same values as kShapeSlope. kCoef differs only in its fourth value of 0,
// which the square and cube coefficients take, while the linear coefficient takes 1.
constexpr Range kShapeSlope{-2.0f, 2.0f, 0.02f, 1.0f, kCtrlKnob};
constexpr Range kCoefLin{-2.0f, 2.0f, 0.02f, 1.0f, kCtrlKnob};
constexpr Range kCoef{-2.0f, 2.0f, 0.02f, 0.0f, kCtrlKnob};
constexpr Range kSlewRate{20.0f, 2000.0f, 10.0f, 400.0f, kCtrlKnob};
constexpr Range kRelease{0.0f, 63.5f, 0.5f, 40.0f, kCtrlKnob};
constexpr Range kCrossings{1.0f, 32.0f, 1.0f, 2.0f, kCtrlKnob};
constexpr Range kQuantStep{0.0f, 1.0f, 0.01f, 0.1f, kCtrlKnob};
constexpr Range kExpLevel{-50.0f, 10.0f, 0.5f, 0.0f, kCtrlKnob};
constexpr Range kHz{0.0f, 10000.0f, 10.0f, 440.0f, kCtrlKnob};

constexpr const char* kInDesc = "Signal to modify.";
constexpr const char* kOutDesc = "Modified signal.";

// Builds the shared In slot at the given audio index. Chopper, Mod. Clipper, Relay 1 and Sample &
// H. pass 1 because their control slot holds index 0; every other caller passes 0.
constexpr KInSlot input(int32_t ptr) {
    return ap("In", ptr, "In", kSignal, kInDesc);
}
// Shared by Slew Limiter, Chopper, the clippers, mirrors, Saturator, the waveshapers and Relay 1
// and 2. Each of these counts a single word in its braced list, so word 0 is its only word.
constexpr KOutBlock kOut0{1, {oap("Out", 0, kOutDesc)}};

// Step is index 1 and In is index 0, so the list order runs opposite to the indices. Out writes
// word 0 and Err writes word 1.
constexpr KInBlock kQuantizerIn{
    2, {ap("St", 1, "Step", kQuantStep, "Quantisation step; 0 passes the input."), input(0)}};
constexpr KOutBlock kQuantizerOut{
    2, {oap("Out", 0, "Quantised signal."), oap("Err", 1, "Quantised signal minus input.")}};

// Control shapers: curve points are audio inputs, the value to shape an event.
constexpr const char* kPointDesc = "Output level at this input position (in percent).";
// Routine 84 supplies the value to shape. The three points take audio indices 2, 1 and 0 from the
// top point down, which matches the 3 in {kGraph, 1, 3, 1}. The Range of the 100 point equals kMax
// and that of the 50 point equals kBreak, both written out in full.
constexpr KInBlock kCtrlShp1In{
    4,
    {ap("100", 2, "100", Range{-1.0f, 1.0f, 0.02f, 1.0f, kCtrlKnob}, kPointDesc),
     ap("50", 1, "50", Range{-1.0f, 1.0f, 0.02f, 0.5f, kCtrlKnob}, kPointDesc),
     ap("0", 0, "0", kBipolar, kPointDesc), ep("In", 84, "In", kUnit, "Value to shape, 0 to 1.")}};
// The 66 and 33 points start at 0.66 and 0.34. These are 33 and 17 multiples of the 0.02 third
// value, so the one-third point starts just above a third. Routine 85 supplies the value here.
constexpr KInBlock kCtrlShp2In{
    5,
    {ap("100", 3, "100", Range{-1.0f, 1.0f, 0.02f, 1.0f, kCtrlKnob}, kPointDesc),
     ap("66", 2, "66", Range{-1.0f, 1.0f, 0.02f, 0.66f, kCtrlKnob}, kPointDesc),
     ap("33", 1, "33", Range{-1.0f, 1.0f, 0.02f, 0.34f, kCtrlKnob}, kPointDesc),
     ap("0", 0, "0", kBipolar, kPointDesc), ep("In", 85, "In", kUnit, "Value to shape, 0 to 1.")}};
// In the same way, 0.76 and 0.24 are 38 and 12 multiples of 0.02, placed beside the labels 75 and
// 25. Five points use audio indices 0 to 4, and routine 86 supplies the value.
constexpr KInBlock kCtrlShp3In{
    6,
    {ap("100", 4, "100", Range{-1.0f, 1.0f, 0.02f, 1.0f, kCtrlKnob}, kPointDesc),
     ap("75", 3, "75", Range{-1.0f, 1.0f, 0.02f, 0.76f, kCtrlKnob}, kPointDesc),
     ap("50", 2, "50", Range{-1.0f, 1.0f, 0.02f, 0.5f, kCtrlKnob}, kPointDesc),
     ap("25", 1, "25", Range{-1.0f, 1.0f, 0.02f, 0.24f, kCtrlKnob}, kPointDesc),
     ap("0", 0, "0", kBipolar, kPointDesc), ep("In", 86, "In", kUnit, "Value to shape, 0 to 1.")}};
// All three control shapers output at word 0, the single word their last braced value counts.
constexpr KOutBlock kCtrlShpOut{1, {oep("Out", 0, "Shaped value.")}};

constexpr KInBlock kSlewIn{3,
                           {ap("Up", 1, "Up", kSlewRate, "Largest rise in units per second."),
                            ap("Dn", 2, "Down", kSlewRate, "Largest fall in units per second."),
                            input(0)}};
// C+, C-, A and In take audio indices 1, 2, 3 and 0, which gives kDivider's four audio slots. Its
// output at word 1 is the output word in the divider's word list, between the sign word and the
// polarity word.
constexpr KInBlock kDividerIn{
    4,
    {ap("C+", 1, "Count +", kCrossings, "Zero crossings per positive half of the output."),
     ap("C-", 2, "Count -", kCrossings, "Zero crossings per negative half of the output."),
     ap("A", 3, "Amplitude", kAmp, "Amplitude of the output."), input(0)}};
constexpr KOutBlock kDividerOut{1, {oap("Out", 1, "Square wave of the divided frequency.")}};
// M is index 0, In is 1 and X is 2, so the list order M, X, In does not follow the indices.
constexpr KInBlock kChopperIn{3,
                              {ap("M", 0, "Mode", kToggle, "Above 0 multiplies In by X."),
                               ap("X", 2, "X", kFactor, "Factor."), input(1)}};
constexpr KInBlock kClipperIn{3,
                              {ap("Max", 1, "Max", kMax, "Upper limit."),
                               ap("Min", 2, "Min", kMin, "Lower limit."), input(0)}};
// One limit slot at index 0 covers both edges, so this block has two audio slots where Clipper has
// three.
constexpr KInBlock kModClipperIn{
    2, {ap("M", 0, "Limit", kMax, "Limit; a negative limit also inverts the input."), input(1)}};
constexpr KInBlock kMirror1In{2, {ap("Max", 1, "Max", kMax, "Level to fold at."), input(0)}};
constexpr KInBlock kMirror2In{3,
                              {ap("Max", 1, "Max", kMax, "Upper level to fold at."),
                               ap("Min", 2, "Min", kMin, "Lower level to fold at."), input(0)}};
// Rectifier reuses this one-slot block with its own outputs.
constexpr KInBlock kSaturatorIn{1, {input(0)}};
constexpr KInBlock kShaper1In{3,
                              {ap("Bp", 1, "Breakpoint", kBreak, "Breakpoint level."),
                               ap("Sl", 2, "Slope", kShapeSlope, "Slope above the breakpoint."),
                               input(0)}};
// Bp2 takes kMin's values while Bp1 takes kBreak's. The four control slots use indices 1 to 4 and
// In uses 0, which gives the 5 in {kGraph, 0, 5, 1}.
constexpr KInBlock kShaper2In{
    5,
    {ap("Bp1", 1, "Breakpoint 1", kBreak, "Upper breakpoint."),
     ap("Sl1", 2, "Slope 1", kShapeSlope, "Slope above the upper breakpoint."),
     ap("Bp2", 3, "Breakpoint 2", kMin, "Lower breakpoint."),
     ap("Sl2", 4, "Slope 2", kShapeSlope, "Slope below the lower breakpoint."), input(0)}};
// Adds the positive and negative gains at indices 5 and 6 to Shaper 2's layout, so the third
// braced value becomes 7.
constexpr KInBlock kShaper3In{
    7,
    {ap("Bp1", 1, "Breakpoint 1", kBreak, "Upper breakpoint."),
     ap("Sl1", 2, "Slope 1", kShapeSlope, "Slope above the upper breakpoint."),
     ap("Bp2", 3, "Breakpoint 2", kMin, "Lower breakpoint."),
     ap("SL2", 4, "Slope 2", kShapeSlope, "Slope below the lower breakpoint."),
     ap("Sl+", 5, "Slope +", kShapeSlope, "Gain of the positive part."),
     ap("Sl-", 6, "Slope -", kShapeSlope, "Gain of the negative part."), input(0)}};
// The cubic block below repeats these two coefficient slots at the same indices and adds Cube at
// 3.
constexpr KInBlock kParabolShpIn{3,
                                 {ap("Lin", 1, "Linear", kCoefLin, "Linear coefficient."),
                                  ap("Par", 2, "Square", kCoef, "Square coefficient."), input(0)}};
constexpr KInBlock kCubicShpIn{4,
                               {ap("Lin", 1, "Linear", kCoefLin, "Linear coefficient."),
                                ap("Par", 2, "Square", kCoef, "Square coefficient."),
                                ap("Cub", 3, "Cube", kCoef, "Cube coefficient."), input(0)}};

// Both combiner slots have empty short labels, as do T's.
constexpr KInBlock kCombinerIn{1, {ap("", 0, "In", kSignal, "Signal of every voice.")}};
constexpr KOutBlock kCombinerOut{1, {oam("", 0, "Sum of all voices.")}};

// The four Exp blocks form event and audio pairs. The event ones take routines 100 and 101, and
// their types have {0, 1, 0, 1}: no audio slot and one word. The audio ones take index 0 and have
// {0, 0, 1, 1}.
constexpr KInBlock kExpLevelEventIn{1, {ep("Lvl", 100, "Level", kExpLevel, "Level in dB.")}};
constexpr KOutBlock kExpLevelEventOut{1, {oep("A", 0, "Linear amplitude.")}};
constexpr KInBlock kExpLevelAudioIn{1, {ap("Lvl", 0, "Level", kExpLevel, "Level in dB.")}};
constexpr KOutBlock kExpLevelAudioOut{1, {oap("A", 0, "Linear amplitude.")}};
constexpr KInBlock kExpPitchAudioIn{
    1, {ap("P", 0, "Pitch", kPitch, "Pitch in semitones (69 = 440 Hz).")}};
constexpr KOutBlock kExpPitchAudioOut{1, {oap("F", 0, "Frequency in Hz.")}};
constexpr KInBlock kExpPitchEventIn{
    1, {ep("P", 101, "Pitch", kPitch, "Pitch in semitones (69 = 440 Hz).")}};
constexpr KOutBlock kExpPitchEventOut{1, {oep("F", 0, "Frequency in Hz.")}};
// The Log inputs use routines 102 and 103 and exist here only in the event form.
constexpr KInBlock kLogAmpIn{
    1, {ep("A", 102, "Amplitude", Range{0.0f, 1.0f, 0.01f, 1.0f, kCtrlKnob}, "Linear amplitude.")}};
constexpr KOutBlock kLogAmpOut{1, {oep("Lvl", 0, "Level in dB; -300 for amplitudes <= 0.")}};
constexpr KInBlock kLogFreqIn{1, {ep("F", 103, "Frequency", kHz, "Frequency in Hz.")}};
constexpr KOutBlock kLogFreqOut{1, {oep("P", 0, "Pitch in semitones; -300 for frequencies <= 0.")}};

// Relay 1's control is index 0 and its signal index 1. Relay 2 adds a second signal at index 2,
// which makes three audio slots.
constexpr KInBlock kRelay1In{
    2, {ap("Ctrl", 0, "Control", kToggle, "Above 0 passes the input."), input(1)}};
constexpr KInBlock kRelay2In{
    3,
    {ap("Ctrl", 0, "Control", kToggle, "Above 0 passes In 1, otherwise In 2."),
     ap("In1", 1, "In 1", kSignal, kInDesc), ap("In2", 2, "In 2", kSignal, kInDesc)}};
// The clock is index 0 and the signal is index 1. The held value is written to word 1, the second
// of the type's two words.
constexpr KInBlock kSampleHoldIn{
    2, {ap("C", 0, "Clock", kTrigger, "A rise above 0 samples the input."), input(1)}};
constexpr KOutBlock kSampleHoldOut{1, {oap("Out", 1, "Held value.")}};
// Sign is listed first but writes word 1, while the absolute value writes word 0. The order of
// outputs in a block does not follow their word numbers.
constexpr KOutBlock kRectifierOut{
    2, {oap("Sign", 1, "-1 for negative input, else 1."), oap("Out", 0, "Absolute value.")}};
// Release comes through routine 68, so In at index 0 is the only audio slot, which matches the 1
// in kPeak's {0, 0, 1, 2}. The output names word 0, the envelope word in kPeak's word list.
constexpr KInBlock kPeakIn{
    2, {ep("Rel", 68, "Release", kRelease, "Release time (log units)."), input(0)}};
constexpr KOutBlock kPeakOut{1, {oap("Out", 0, "Peak envelope of the input.")}};
constexpr KInBlock kUnitIn{1, {ap("", 0, "In", kSignal, "Signal to pass.")}};
constexpr KOutBlock kUnitOut{1, {oap("", 0, "Input of the previous sample or this one.")}};
// Paired with kNoInputs and help id 0 in Test Mod, this single output at word 0 gives {0, 0, 0,
// 1}.
constexpr KOutBlock kTestOut{1, {oap("0ut", 0, "Always 0.")}};

// This is the voice mode of every type here except the combiner, which uses Voices::PolyFixed.
constexpr Voices kSel = Voices::Selectable;
// kGraph is the first braced value of the three control shapers and the five waveshapers. The same
// eight types pass 1 after the voice mode; all others pass 0.
constexpr int32_t kGraph = kPanelGraph;

// As in the other catalogue files, the third braced value counts audio slots and the fourth counts
// words. The second value is 1 exactly for the types whose output is built with oep: the control
// shapers and the event Exp and Log types.
constexpr KModType kQuantizer = type("Quantizer", kHelpQuantizer, kQuantizerIn, kQuantizerOut,
                                     {0, 0, 2, 2}, kSel, 0, "Rounds a signal to a step.");
constexpr KModType kCtrlShp1 =
    type("Ctrl. Shp 1", kHelpCtrlShaper, kCtrlShp1In, kCtrlShpOut, {kGraph, 1, 3, 1}, kSel, 1,
         "Shapes events through a curve of three points.");
constexpr KModType kCtrlShp2 =
    type("Ctrl. Shp 2", kHelpCtrlShaper, kCtrlShp2In, kCtrlShpOut, {kGraph, 1, 4, 1}, kSel, 1,
         "Shapes events through a curve of four points.");
constexpr KModType kSlew = type("Slew Limiter", kHelpFollower, kSlewIn, kOut0, {0, 0, 3, 1}, kSel,
                                0, "Limits the rate of rise and fall.");
// Words: 0 previous sign, 1 output, 2 polarity, 3 and 4 the half counts.
constexpr KModType kDivider =
    type("Freq. Divider", kHelpDivider, kDividerIn, kDividerOut, {0, 0, 4, 5}, kSel, 0,
         "Divides the frequency by counting zero crossings.");
constexpr KModType kChopper = type("Chopper", kHelpRelay, kChopperIn, kOut0, {0, 0, 3, 1}, kSel, 0,
                                   "Multiplies by X while M is on.");
constexpr KModType kClipper = type("Clipper", kHelpClip, kClipperIn, kOut0, {0, 0, 3, 1}, kSel, 0,
                                   "Clips between Min and Max.");
constexpr KModType kModClipper = type("Mod. Clipper", kHelpClip, kModClipperIn, kOut0, {0, 0, 2, 1},
                                      kSel, 0, "Clips symmetrically at +-M.");
constexpr KModType kMirror1 = type("Mirror 1", kHelpMirror, kMirror1In, kOut0, {0, 0, 2, 1}, kSel,
                                   0, "Folds the signal back at Max.");
constexpr KModType kMirror2 = type("Mirror 2", kHelpMirror, kMirror2In, kOut0, {0, 0, 3, 1}, kSel,
                                   0, "Folds the signal back at Max and Min.");
constexpr KModType kSaturator = type("Saturator", kHelpClip, kSaturatorIn, kOut0, {0, 0, 1, 1},
                                     kSel, 0, "Soft saturation reaching +-2 at +-4.");
constexpr KModType kShaper1 = type("Shaper 1 BP", kHelpShaper, kShaper1In, kOut0, {kGraph, 0, 3, 1},
                                   kSel, 1, "Waveshaper with one breakpoint.");
constexpr KModType kShaper2 = type("Shaper 2 BP", kHelpShaper, kShaper2In, kOut0, {kGraph, 0, 5, 1},
                                   kSel, 1, "Waveshaper with two breakpoints.");
constexpr KModType kShaper3 = type("Shaper 3 BP", kHelpShaper, kShaper3In, kOut0, {kGraph, 0, 7, 1},
                                   kSel, 1, "Waveshaper with two breakpoints and separate gains.");
constexpr KModType kCtrlShp3 =
    type("Ctr. Shp 3", kHelpCtrlShaper, kCtrlShp3In, kCtrlShpOut, {kGraph, 1, 5, 1}, kSel, 1,
         "Shapes events through a curve of five points.");
constexpr KModType kParabolShp = type("Parabol Shp", kHelpShaper, kParabolShpIn, kOut0,
                                      {kGraph, 0, 3, 1}, kSel, 1, "Second-order polynomial.");
constexpr KModType kCubicShp = type("Cubic Shp", kHelpShaper, kCubicShpIn, kOut0, {kGraph, 0, 4, 1},
                                    kSel, 1, "Third-order polynomial.");
// The combiner is named "}" and is the only PolyFixed type here. Its output slot is built with oam
// instead of oap.
constexpr KModType kCombiner = type("}", kHelpVoices, kCombinerIn, kCombinerOut, {0, 0, 1, 1},
                                    Voices::PolyFixed, 0, "Sums all voices into one mono signal.");
// Six types are named Exp or Log and share kHelpExpLog. Only their entry numbers (74, 75, 103,
// 121, 122 and 123) and their blocks tell them apart.
constexpr KModType kExpLevelEvent =
    type("Exp", kHelpExpLog, kExpLevelEventIn, kExpLevelEventOut, {0, 1, 0, 1}, kSel, 0,
         "Converts a level in dB into an amplitude (events).");
constexpr KModType kExpLevelAudio =
    type("Exp", kHelpExpLog, kExpLevelAudioIn, kExpLevelAudioOut, {0, 0, 1, 1}, kSel, 0,
         "Converts a level in dB into an amplitude (audio).");
constexpr KModType kRelay1 = type("Relay 1", kHelpRelay, kRelay1In, kOut0, {0, 0, 2, 1}, kSel, 0,
                                  "Passes the input while Ctrl is on.");
constexpr KModType kRelay2 = type("Relay 2", kHelpRelay, kRelay2In, kOut0, {0, 0, 3, 1}, kSel, 0,
                                  "Passes one of two inputs, chosen by Ctrl.");
constexpr KModType kExpPitchAudio =
    type("Exp", kHelpExpLog, kExpPitchAudioIn, kExpPitchAudioOut, {0, 0, 1, 1}, kSel, 0,
         "Converts a pitch into a frequency (audio).");
constexpr KModType kSampleHold =
    type("Sample & H.", kHelpFollower, kSampleHoldIn, kSampleHoldOut, {0, 0, 2, 2}, kSel, 0,
         "Samples the input on a rising clock.");
constexpr KModType kRectifier = type("Rectifier", kHelpMirror, kSaturatorIn, kRectifierOut,
                                     {0, 0, 1, 2}, kSel, 0, "Absolute value and sign.");
constexpr KModType kExpPitchEvent =
    type("Exp", kHelpExpLog, kExpPitchEventIn, kExpPitchEventOut, {0, 1, 0, 1}, kSel, 0,
         "Converts a pitch into a frequency (events).");
constexpr KModType kLogAmp = type("Log", kHelpExpLog, kLogAmpIn, kLogAmpOut, {0, 1, 0, 1}, kSel, 0,
                                  "Converts an amplitude into a level in dB (events).");
constexpr KModType kLogFreq = type("Log", kHelpExpLog, kLogFreqIn, kLogFreqOut, {0, 1, 0, 1}, kSel,
                                   0, "Converts a frequency into a pitch (events).");
// Test Mod is the only type in this file with help id 0.
constexpr KModType kTestMod = type("Test Mod", 0, kNoInputs, kTestOut, {0, 0, 0, 1}, kSel, 0,
                                   "Test module without processing.");
// Words: 0 envelope (output), 1 release factor.
constexpr KModType kPeak = type("Peak Detect.", kHelpFollower, kPeakIn, kPeakOut, {0, 0, 1, 2},
                                kSel, 0, "Follows the peaks of a signal.");
constexpr KModType kUnit = type("T", kHelpUnit, kUnitIn, kUnitOut, {0, 0, 1, 1}, kSel, 0,
                                "Copies its input; used to order the processing.");

// Rows ascend by type number with gaps, such as 53 and 68. Each of the 31 types defined above
// appears once.
constexpr KModTypeEntry kEntries[] = {
    {0, 50, &kQuantizer},     {0, 51, &kCtrlShp1},       {0, 52, &kCtrlShp2},
    {0, 54, &kSlew},          {0, 55, &kDivider},        {0, 56, &kChopper},
    {0, 57, &kClipper},       {0, 58, &kModClipper},     {0, 59, &kMirror1},
    {0, 60, &kMirror2},       {0, 61, &kSaturator},      {0, 62, &kShaper1},
    {0, 63, &kShaper2},       {0, 64, &kShaper3},        {0, 65, &kCtrlShp3},
    {0, 66, &kParabolShp},    {0, 67, &kCubicShp},       {0, 69, &kCombiner},
    {0, 74, &kExpLevelEvent}, {0, 75, &kExpLevelAudio},  {0, 76, &kRelay1},
    {0, 77, &kRelay2},        {0, 103, &kExpPitchAudio}, {0, 109, &kSampleHold},
    {0, 119, &kRectifier},    {0, 121, &kExpPitchEvent}, {0, 122, &kLogAmp},
    {0, 123, &kLogFreq},      {0, 129, &kTestMod},       {0, 133, &kPeak},
    {0, 147, &kUnit},
};

} // namespace

// Returns the Family built from kEntries. That table is the only route by which types in this
// unnamed namespace leave the file.
Family modifierTypes() {
    return family(kEntries);
}

} // namespace catalog
