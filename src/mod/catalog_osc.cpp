// Catalogue data: audio oscillators, step and ramp pattern oscillators, noise.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// Help ids are shared within a waveform family. kHelpSaw serves Saw FM, Saw Sync, Sawtooth, Saw
// Pulse and Bi-Saw, and kHelpPulse serves all six pulse types.
constexpr int32_t kHelpSaw = 8008;
constexpr int32_t kHelpTri = 8009;
constexpr int32_t kHelpPar = 8011;
constexpr int32_t kHelpSine = 8012;
constexpr int32_t kHelpPulse = 8013;
constexpr int32_t kHelpImpulse = 8017;
constexpr int32_t kHelpNoise = 8018;
constexpr int32_t kHelpRandom = 8019;
constexpr int32_t kHelpStep = 8020;
constexpr int32_t kHelpRamp = 8021;

// kPulseWidth goes to Pulse, Bi-Pulse, Pulse FM and Pulse Sync, kRampWidth goes to both ramp-edged
// pulses, and kBiSawWidth goes to Bi-Saw.
constexpr Range kPulseWidth{0.0f, 0.98f, 0.01f, 0.0f, kCtrlKnob};
constexpr Range kRampWidth{-0.98f, 0.98f, 0.02f, 0.0f, kCtrlKnob};
constexpr Range kBiSawWidth{0.0f, 6.0f, 0.05f, 0.0f, kCtrlKnob};
// kSlope serves the edge slots of the ramp-edged pulses and kSawSlope serves Saw Pulse's Slp. They
// differ only in their first and fourth values.
constexpr Range kSlope{1.0f, 20.0f, 0.1f, 5.0f, kCtrlKnob};
constexpr Range kSawSlope{0.0f, 20.0f, 0.1f, 1.0f, kCtrlKnob};

constexpr const char* kPitchDesc = "Pitch in semitones (69 = 440 Hz).";
constexpr const char* kAmpDesc = "Amplitude; the waveform swings between -A and A.";
constexpr const char* kFmDesc = "Linear frequency modulation in Hz, added to the pitch frequency.";
constexpr const char* kSyncDesc = "Hard sync: a rise above 0 restarts the phase.";
constexpr const char* kPhaseDesc = "Phase the oscillator restarts from on sync.";
constexpr const char* kOutDesc = "Oscillator output.";

// Pitch routines: 34 frequency, 35 saw increment, 36 symmetry, 37 triangle, 38 sine.
constexpr KInSlot pitch(int32_t routine) {
    // Pitch takes a routine number, not an audio index, so it never counts toward a type's third
    // braced value. Saw FM, for example, has pitch, fm and amp but a third value of 2.
    return ep("P", routine, "Pitch", kPitch, kPitchDesc);
}
// The audio index passed in must match what the member expects, and it varies. amp is index 0 in
// most blocks but 1 in kFmIn, kSyncIn and both ramp-edged pulses.
constexpr KInSlot amp(int32_t ptr) {
    return ap("A", ptr, "Amplitude", kAmp, kAmpDesc);
}
constexpr KInSlot fm(int32_t ptr) {
    return ap("F", ptr, "Freq. Mod.", kFmHz, kFmDesc);
}
constexpr KInSlot sync(int32_t ptr) {
    return ap("Snc", ptr, "Sync", kTrigger, kSyncDesc);
}
constexpr KInSlot phase(int32_t ptr) {
    return ap("Ph", ptr, "Sync Phase", kBipolar, kPhaseDesc);
}
// Every width slot shares the label W and the same description; only the range passed in differs.
constexpr KInSlot width(int32_t ptr, Range r) {
    return ap("W", ptr, "Width", r, "Pulse width or symmetry.");
}
// Step takes an audio index, so each step level is an audio slot. 4-Step has amp at 0 and S1 to S4
// at 1 to 4, which gives the 5 in its braced list.
constexpr KInSlot step(const char* label, int32_t ptr, const char* longLabel) {
    return ap(label, ptr, longLabel, kSignal, "Level of this step.");
}
// Point takes a routine number, as pitch does. Ramp points therefore add no audio slots, and every
// ramp counts only amp: the 1 in {0, 0, 1, 12}.
constexpr KInSlot point(const char* label, int32_t routine, const char* longLabel) {
    return ep(label, routine, longLabel, kSignal, "Level of this ramp point.");
}

// kOut2 serves most types here, matching output word 2 in the state-word list. Pulse 2-Ramp alone
// uses kOut4.
constexpr KOutBlock kOut2{1, {oap("Out", 2, kOutDesc)}};
constexpr KOutBlock kOut4{1, {oap("Out", 4, kOutDesc)}};

constexpr KInBlock kPitchAmp35{2, {pitch(35), amp(0)}};
constexpr KInBlock kPitchAmp37{2, {pitch(37), amp(0)}};
constexpr KInBlock kPitchAmp38{2, {pitch(38), amp(0)}};
// Saw FM, Tri FM, Par FM and Impulse FM share this block, with fm at index 0 and amp at 1. The
// sine blocks below swap those two, so a block can only be shared by types that expect the same
// indices.
constexpr KInBlock kFmIn{3, {pitch(34), fm(0), amp(1)}};
// Saw, Tri, Par and Impulse Sync share this block. Sync and phase take indices 2 and 3, which
// gives four audio slots, the 4 in each of their braced lists.
constexpr KInBlock kSyncIn{5, {pitch(34), fm(0), amp(1), sync(2), phase(3)}};
constexpr KInBlock kSineFmIn{3, {pitch(34), fm(1), amp(0)}};
constexpr KInBlock kSineSyncIn{5, {pitch(34), fm(1), amp(0), sync(2), phase(3)}};
constexpr KInBlock kSawPulseIn{
    3, {pitch(35), amp(0), ap("Slp", 1, "Slope", kSawSlope, "Steepness of the needle pulse.")}};
constexpr KInBlock kPulseIn{3, {pitch(35), amp(0), width(1, kPulseWidth)}};
constexpr KInBlock kBiSawIn{3, {pitch(35), amp(0), width(1, kBiSawWidth)}};
// In the pulse FM and sync blocks, amp is index 0, width is 1 and fm is 2. Sync and phase
// therefore move up to 3 and 4, and Pulse Sync has five audio slots.
constexpr KInBlock kPulseFmIn{4, {pitch(34), fm(2), amp(0), width(1, kPulseWidth)}};
constexpr KInBlock kPulseSyncIn{
    6, {pitch(34), fm(2), amp(0), width(1, kPulseWidth), sync(3), phase(4)}};
// Pulse 1-Ramp has four audio slots: fm 0, amp 1, width 2 and slope 3. Pulse 2-Ramp has five,
// splitting the slope into rising at 3 and falling at 4.
constexpr KInBlock kPulse1RampIn{5,
                                 {pitch(34), fm(0), amp(1), width(2, kRampWidth),
                                  ap("Slp", 3, "Slope", kSlope, "Steepness of both edges.")}};
constexpr KInBlock kPulse2RampIn{
    6,
    {pitch(34), fm(0), amp(1), width(2, kRampWidth),
     ap("Up", 3, "Up Slope", kSlope, "Steepness of the rising edge."),
     ap("Dn", 4, "Down Slope", kSlope, "Steepness of the falling edge.")}};
// Symmetry comes through routine 18 and pitch through routine 36, so amp at index 0 is the only
// audio slot. The two outputs take words 2 and 3 of the eight.
constexpr KInBlock kTriParSymmIn{3,
                                 {pitch(36), amp(0),
                                  ep("W", 18, "Symmetry", Range{0.0f, 1.0f, 0.01f, 0.0f, kCtrlKnob},
                                     "Symmetry; 0 gives the symmetric shape.")}};
constexpr KOutBlock kTriParOut{
    2, {oap("Tri", 2, "Triangle output."), oap("Par", 3, "Parabola output.")}};
// The lobe width comes through routine 19 and pitch through routine 35, leaving amp as the single
// audio slot.
constexpr KInBlock kParPwmIn{
    3, {pitch(35), amp(0), ep("W", 19, "Width", kBipolar, "Level at which the two lobes meet.")}};

constexpr KInBlock kStep4In{6,
                            {pitch(34), amp(0), step("S1", 1, "Step 1"), step("S2", 2, "Step 2"),
                             step("S3", 3, "Step 3"), step("S4", 4, "Step 4")}};
constexpr KInBlock kStep5In{7,
                            {pitch(34), amp(0), step("S1", 1, "Step 1"), step("S2", 2, "Step 2"),
                             step("S3", 3, "Step 3"), step("S4", 4, "Step 4"),
                             step("S5", 5, "Step 5")}};
constexpr KInBlock kStep6In{8,
                            {pitch(34), amp(0), step("S1", 1, "Step 1"), step("S2", 2, "Step 2"),
                             step("S3", 3, "Step 3"), step("S4", 4, "Step 4"),
                             step("S5", 5, "Step 5"), step("S6", 6, "Step 6")}};
constexpr KInBlock kStep8In{10,
                            {pitch(34), amp(0), step("S1", 1, "Step 1"), step("S2", 2, "Step 2"),
                             step("S3", 3, "Step 3"), step("S4", 4, "Step 4"),
                             step("S5", 5, "Step 5"), step("S6", 6, "Step 6"),
                             step("S7", 7, "Step 7"), step("S8", 8, "Step 8")}};

// Point 1 takes a different routine in each ramp (20, 21, 22, 23), while points 2 and 3 share 24
// and 25 in all four. Later points reuse routines such as 27 and 29 across sizes, so changing a
// shared routine affects every ramp that lists it.
constexpr KInBlock kRamp4In{6,
                            {pitch(34), amp(0), point("S1", 20, "Point 1"),
                             point("S2", 24, "Point 2"), point("S3", 25, "Point 3"),
                             point("S4", 26, "Point 4")}};
constexpr KInBlock kRamp5In{7,
                            {pitch(34), amp(0), point("S1", 21, "Point 1"),
                             point("S2", 24, "Point 2"), point("S3", 25, "Point 3"),
                             point("S4", 27, "Point 4"), point("S5", 28, "Point 5")}};
constexpr KInBlock kRamp6In{8,
                            {pitch(34), amp(0), point("S1", 22, "Point 1"),
                             point("S2", 24, "Point 2"), point("S3", 25, "Point 3"),
                             point("S4", 27, "Point 4"), point("S5", 29, "Point 5"),
                             point("S6", 30, "Point 6")}};
constexpr KInBlock kRamp8In{
    10,
    {pitch(34), amp(0), point("S1", 23, "Point 1"), point("S2", 24, "Point 2"),
     point("S3", 25, "Point 3"), point("S4", 27, "Point 4"), point("S5", 29, "Point 5"),
     point("S6", 31, "Point 6"), point("S7", 32, "Point 7"), point("S8", 33, "Point 8")}};

// Noise has only an amplitude slot, and its output is word 0 of its two words.
constexpr KInBlock kNoiseIn{1, {amp(0)}};
constexpr KOutBlock kNoiseOut{1, {oap("Out", 0, "White noise of +-0.5 x A.")}};
// Random takes pitch through routine 34, and its held level is word 4 of its five words.
constexpr KInBlock kRandomIn{2, {pitch(34), amp(0)}};
constexpr KOutBlock kRandomOut{1, {oap("Out", 4, "Random level, held for one period.")}};

constexpr Voices kSel = Voices::Selectable;

// State words: 0 pitch, 1 phase, 2 output, then the member's own words (sign,
// latched width and half flag, sync-armed flag, pattern levels and slopes).
constexpr KModType kSawFm = type("Saw FM", kHelpSaw, kFmIn, kOut2, {0, 0, 2, 3}, kSel, 0,
                                 "Sawtooth with linear FM, through zero.");
constexpr KModType kSawSync = type("Saw Sync", kHelpSaw, kSyncIn, kOut2, {0, 0, 4, 4}, kSel, 0,
                                   "Sawtooth with linear FM and hard sync.");
constexpr KModType kTriFm =
    type("Tri FM", kHelpTri, kFmIn, kOut2, {0, 0, 2, 4}, kSel, 0, "Triangle with linear FM.");
constexpr KModType kParFm =
    type("Par FM", kHelpPar, kFmIn, kOut2, {0, 0, 2, 4}, kSel, 0, "Parabola wave with linear FM.");
constexpr KModType kPulseFm = type("Pulse FM", kHelpPulse, kPulseFmIn, kOut2, {0, 0, 3, 5}, kSel, 0,
                                   "Pulse with width input and linear FM.");
constexpr KModType kPulseSync = type("Pulse Sync", kHelpPulse, kPulseSyncIn, kOut2, {0, 0, 5, 6},
                                     kSel, 0, "Pulse with width input, linear FM and hard sync.");
constexpr KModType kPulse1Ramp =
    type("Pulse 1-Ramp", kHelpPulse, kPulse1RampIn, kOut2, {0, 0, 4, 3}, kSel, 0,
         "Pulse with sloped edges of one steepness.");
constexpr KModType kPulse2Ramp =
    type("Pulse 2-Ramp", kHelpPulse, kPulse2RampIn, kOut4, {0, 0, 5, 5}, kSel, 0,
         "Pulse with separate rising and falling slopes.");
constexpr KModType kNoise =
    type("Noise", kHelpNoise, kNoiseIn, kNoiseOut, {0, 0, 1, 2}, kSel, 0, "White noise generator.");
constexpr KModType kRandom = type("Random", kHelpRandom, kRandomIn, kRandomOut, {0, 0, 1, 5}, kSel,
                                  0, "Random levels at the pitch frequency.");
// All step types keep three words whatever their length, while their audio-slot count grows with
// the number of steps: 5, 6, 7 and 9.
constexpr KModType kStep4 = type("4-Step", kHelpStep, kStep4In, kOut2, {0, 0, 5, 3}, kSel, 0,
                                 "Audio-rate pattern of four steps.");
constexpr KModType kStep5 = type("5-Step", kHelpStep, kStep5In, kOut2, {0, 0, 6, 3}, kSel, 0,
                                 "Audio-rate pattern of five steps.");
constexpr KModType kStep6 = type("6-Step", kHelpStep, kStep6In, kOut2, {0, 0, 7, 3}, kSel, 0,
                                 "Audio-rate pattern of six steps.");
constexpr KModType kStep8 = type("8-Step", kHelpStep, kStep8In, kOut2, {0, 0, 9, 3}, kSel, 0,
                                 "Audio-rate pattern of eight steps.");
constexpr KModType kSineFm = type("Sine FM", kHelpSine, kSineFmIn, kOut2, {0, 0, 2, 3}, kSel, 0,
                                  "Sine with linear FM, through zero.");
constexpr KModType kSawtooth = type("Sawtooth", kHelpSaw, kPitchAmp35, kOut2, {0, 0, 1, 3}, kSel, 0,
                                    "Band-smoothed sawtooth.");
constexpr KModType kSawPulse = type("Saw Pulse", kHelpSaw, kSawPulseIn, kOut2, {0, 0, 2, 5}, kSel,
                                    0, "Needle pulse cut from a sawtooth.");
constexpr KModType kTriangle =
    type("Triangle", kHelpTri, kPitchAmp37, kOut2, {0, 0, 1, 4}, kSel, 0, "Triangle wave.");
constexpr KModType kTriSync = type("Tri Sync", kHelpTri, kSyncIn, kOut2, {0, 0, 4, 4}, kSel, 0,
                                   "Triangle with linear FM and hard sync.");
constexpr KModType kParabol = type("Parabol", kHelpPar, kPitchAmp37, kOut2, {0, 0, 1, 4}, kSel, 0,
                                   "Parabola wave, close to a sine.");
constexpr KModType kParSync = type("Par Sync", kHelpPar, kSyncIn, kOut2, {0, 0, 4, 4}, kSel, 0,
                                   "Parabola wave with linear FM and hard sync.");
// Pulse and Bi-Pulse share kPulseIn yet count different numbers of words, 5 against 3.
constexpr KModType kPulse = type("Pulse", kHelpPulse, kPulseIn, kOut2, {0, 0, 2, 5}, kSel, 0,
                                 "Pulse without DC offset; the width is latched per period.");
// Ramp word counts grow by two per point: 12, 14, 16 and 20 for four, five, six and eight points.
constexpr KModType kRamp4 = type("4-Ramp", kHelpRamp, kRamp4In, kOut2, {0, 0, 1, 12}, kSel, 0,
                                 "Audio-rate pattern of straight lines through four points.");
constexpr KModType kRamp5 = type("5-Ramp", kHelpRamp, kRamp5In, kOut2, {0, 0, 1, 14}, kSel, 0,
                                 "Audio-rate pattern of straight lines through five points.");
constexpr KModType kRamp6 = type("6-Ramp", kHelpRamp, kRamp6In, kOut2, {0, 0, 1, 16}, kSel, 0,
                                 "Audio-rate pattern of straight lines through six points.");
constexpr KModType kRamp8 = type("8-Ramp", kHelpRamp, kRamp8In, kOut2, {0, 0, 1, 20}, kSel, 0,
                                 "Audio-rate pattern of straight lines through eight points.");
constexpr KModType kTriParSymm =
    type("Tri/Par Symm", kHelpTri, kTriParSymmIn, kTriParOut, {0, 0, 1, 8}, kSel, 0,
         "Triangle and parabola with variable symmetry.");
// Impulse shares kPitchAmp35 and a count of three words with Sawtooth. Triangle and Parabol
// likewise share kPitchAmp37 and four words.
constexpr KModType kImpulse = type("Impulse", kHelpImpulse, kPitchAmp35, kOut2, {0, 0, 1, 3}, kSel,
                                   0, "Impulse train without DC.");
constexpr KModType kImpulseFm = type("Impulse FM", kHelpImpulse, kFmIn, kOut2, {0, 0, 2, 3}, kSel,
                                     0, "Impulse train with linear FM.");
constexpr KModType kImpulseSync = type("Impulse Sync", kHelpImpulse, kSyncIn, kOut2, {0, 0, 4, 4},
                                       kSel, 0, "Impulse train with linear FM and hard sync.");
constexpr KModType kSine = type("Sine", kHelpSine, kPitchAmp38, kOut2, {0, 0, 1, 3}, kSel, 0,
                                "Sine wave from the sine table.");
constexpr KModType kParPwm = type("Par PWM", kHelpPar, kParPwmIn, kOut2, {0, 0, 1, 8}, kSel, 0,
                                  "Parabola wave with variable lobe width.");
constexpr KModType kBiPulse = type("Bi-Pulse", kHelpPulse, kPulseIn, kOut2, {0, 0, 2, 3}, kSel, 0,
                                   "Positive and negative pulse per period.");
constexpr KModType kBiSaw = type("Bi-Saw", kHelpSaw, kBiSawIn, kOut2, {0, 0, 2, 3}, kSel, 0,
                                 "Sawtooth steepened by the width, zero outside.");
constexpr KModType kSineSync = type("Sine Sync", kHelpSine, kSineSyncIn, kOut2, {0, 0, 4, 4}, kSel,
                                    0, "Sine with linear FM and hard sync.");

// Rows ascend by type number, and each of the 35 types defined above appears exactly once.
constexpr KModTypeEntry kEntries[] = {
    {0, 15, &kSawFm},      {0, 16, &kSawSync},      {0, 17, &kTriFm},       {0, 18, &kParFm},
    {0, 19, &kPulseFm},    {0, 20, &kPulseSync},    {0, 21, &kPulse1Ramp},  {0, 22, &kPulse2Ramp},
    {0, 24, &kNoise},      {0, 25, &kRandom},       {0, 30, &kStep4},       {0, 31, &kStep5},
    {0, 49, &kSineFm},     {0, 84, &kStep6},        {0, 88, &kSawtooth},    {0, 89, &kSawPulse},
    {0, 90, &kTriangle},   {0, 91, &kTriSync},      {0, 92, &kParabol},     {0, 93, &kParSync},
    {0, 94, &kPulse},      {0, 96, &kStep8},        {0, 104, &kRamp4},      {0, 105, &kRamp5},
    {0, 106, &kRamp6},     {0, 107, &kRamp8},       {0, 110, &kTriParSymm}, {0, 126, &kImpulse},
    {0, 127, &kImpulseFm}, {0, 128, &kImpulseSync}, {0, 140, &kSine},       {0, 141, &kParPwm},
    {0, 142, &kBiPulse},   {0, 143, &kBiSaw},       {0, 145, &kSineSync},
};

} // namespace

// Builds this file's Family from kEntries. The oscillator types themselves have internal linkage,
// so this call is how they reach the rest of the program.
Family oscillatorTypes() {
    return family(kEntries);
}

} // namespace catalog
