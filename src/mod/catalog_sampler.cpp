// Catalogue data: sample players, grain players and tapedecks.
//
// The index words of the audio inputs and of the audio outputs follow the players'
// per-voice state layouts, not the order of the slots: the blocks built from shared
// slot helpers get theirs from withIndices.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// Help ids are shared. Both tapedecks use kHelpTapedeck, and Grain Delay, Beat Loop, Resynth and
// Pitch Former all use kHelpGrain, so changing one constant moves every type that names it.
constexpr int32_t kHelpTapedeck = 8060;
constexpr int32_t kHelpSampler = 8061;
constexpr int32_t kHelpLookup = 8062;
constexpr int32_t kHelpGrain = 8063;

// kSampleMs and kLoopMs differ only in the fourth value, 0 against 1000. The same holds for
// kSixteenths and kLoopSixteenths (0 against 16), kGrainMs and kResynthGrainMs (20 against 5), and
// kSmooth and kSmoothFormer (0.2 against 0.8), so each member of a pair can be tuned without
// touching the other.
constexpr Range kSampleMs{0.0f, 10000.0f, 10.0f, 0.0f, kCtrlKnob};
constexpr Range kLoopMs{0.0f, 10000.0f, 10.0f, 1000.0f, kCtrlKnob};
constexpr Range kKey{0.0f, 127.0f, 1.0f, 60.0f, kCtrlKnob};
constexpr Range kSpeed{-4.0f, 4.0f, 0.01f, 1.0f, kCtrlKnob};
constexpr Range kGrainMs{1.0f, 100.0f, 1.0f, 20.0f, kCtrlKnob};
constexpr Range kResynthGrainMs{1.0f, 100.0f, 1.0f, 5.0f, kCtrlKnob};
constexpr Range kSmooth{0.0f, 1.0f, 0.01f, 0.2f, kCtrlKnob};
constexpr Range kSmoothFormer{0.0f, 1.0f, 0.01f, 0.8f, kCtrlKnob};
constexpr Range kOffsetMs{0.0f, 1000.0f, 1.0f, 0.0f, kCtrlKnob};
constexpr Range kSemitones{-24.0f, 24.0f, 0.5f, 0.0f, kCtrlKnob};
constexpr Range kSixteenths{0.0f, 64.0f, 1.0f, 0.0f, kCtrlKnob};
constexpr Range kLoopSixteenths{0.0f, 64.0f, 1.0f, 16.0f, kCtrlKnob};
constexpr Range kOffsetSixteenths{0.0f, 16.0f, 1.0f, 0.0f, kCtrlKnob};
constexpr Range kGrainDelayMs{0.0f, 1000.0f, 1.0f, 100.0f, kCtrlKnob};

constexpr const char* kLengthDesc = "Length of the selected sample in ms.";
constexpr const char* kGrainPosDesc = "Traversal position in ms at each grain start.";

// This is the only slot helper here that takes a number, which it passes through to ep. Every
// caller passes 129, while each trigger or gate slot below carries its own number from 130 to 136.
// Slots made this way get no withIndices pair.
constexpr KInSlot pitch(int32_t routine) {
    return ep("P", routine, "Pitch", kPitch, "Pitch; the root key plays at the recorded speed.");
}
// Unlike pitch(), this helper goes through ap with 0 like the other shared helpers, so each grain
// player must give it a withIndices pair. All three give it word 6, although it sits at position 2
// in Beat Loop and at position 1 in Resynth and Pitch Former.
constexpr KInSlot pitchAudio() {
    return ap("P", 0, "Pitch", kPitch, "Pitch, read at each grain start.");
}
// Amplitude is given word 0 in every block in this file except kGrainDelayIn. There, word 0 goes
// to the In signal and amplitude takes word 6.
constexpr KInSlot amp() {
    return ap("A", 0, "Amplitude", kAmp, "Amplitude.");
}
constexpr KInSlot fm() {
    return ap("F", 0, "Freq. Mod.", kFmHz, "Linear frequency modulation in Hz.");
}
constexpr KInSlot select() {
    return ap("Sel", 0, "Select", kKey, "Key that selects the sample; the pitch when unwired.");
}
constexpr KInSlot start(Range r) {
    return ap("St", 0, "Start", r, "Start position.");
}
constexpr KInSlot loopStart(Range r) {
    return ap("LS", 0, "Loop Start", r, "Loop start.");
}
constexpr KInSlot loopLength(Range r) {
    return ap("LL", 0, "Loop Length", r, "Loop length.");
}
constexpr KInSlot smooth(Range r) {
    return ap("Sm", 0, "Smoothness", r, "Share of a grain used for the crossfade.");
}
constexpr KInSlot pan() {
    return ap("Pan", 0, "Pan", kPan, "Pan position of the grains.");
}
constexpr KInSlot offset(Range r) {
    return ap("SO", 0, "Sample Offset", r, "Offset of the grain start.");
}

constexpr KOutSlot left() {
    return oap("L", 0, "Left channel.");
}
constexpr KOutSlot right() {
    return oap("R", 0, "Right channel.");
}

// Each withIndices pair names a slot by its position in the block and sets its index word. Here
// {2, 0} gives amp(), the third slot, word 0. Positions 0 and 1 are built with ep and their own
// numbers, so they have no pair.
constexpr KInBlock kSamplerIn = withIndices(
    KInBlock{3,
             {pitch(129),
              ep("Trig", 130, "Trigger", kTrigger, "Starts the sample from the beginning."),
              amp()}},
    {{2, 0}});
// The single output takes word 10, the same word the left channel takes in the stereo output
// blocks below.
constexpr KOutBlock kSamplerOut =
    withIndices(KOutBlock{1, {oap("Out", 0, "Sample output.")}}, {{0, 10}});

// The pairs give fm word 1, start word 2 and amplitude word 0. kSamplerLoopIn reuses these same
// words, so those three inputs sit at the same place in both layouts.
constexpr KInBlock kSamplerFmIn = withIndices(
    KInBlock{5,
             {pitch(129), fm(), start(kSampleMs),
              ep("Trig", 131, "Trigger", kTrigger, "Starts the sample at the start position."),
              amp()}},
    {{1, 1}, {2, 2}, {4, 0}});
// Only the audio output at position 0 has a pair. Lng keeps the 0 it is built with.
constexpr KOutBlock kSamplerFmOut = withIndices(
    KOutBlock{2, {oap("Out", 0, "Sample output."), oep("Lng", 0, kLengthDesc)}}, {{0, 10}});

// Select gets word 3 here, and loop start and loop length get words 4 and 5. Beat Loop, Resynth
// and Pitch Former give the same words to the same slots.
constexpr KInBlock kSamplerLoopIn = withIndices(
    KInBlock{8,
             {ep("G", 132, "Gate", kGate, "Gate: starts the sample; loops while on."), pitch(129),
              select(), fm(), start(kSampleMs), loopStart(kSampleMs), loopLength(kLoopMs), amp()}},
    {{2, 3}, {3, 1}, {4, 2}, {5, 4}, {6, 5}, {7, 0}});
// This block is shared by Sampler Loop and Lookup. The stereo pair takes words 10 and 11, as in
// Beat Loop, Resynth and Pitch Former; only Grain Delay uses 14 and 15 instead.
constexpr KOutBlock kStereoLengthOut =
    withIndices(KOutBlock{3, {left(), right(), oep("Lng", 0, kLengthDesc)}}, {{0, 10}, {1, 11}});

// Position takes word 1 and amplitude word 0, even though amplitude is listed second.
constexpr KInBlock kLookupIn = withIndices(
    KInBlock{2, {ap("Pos", 0, "Position", kSampleMs, "Position in the sample in ms."), amp()}},
    {{0, 1}, {1, 0}});

// Every slot here has a pair. Each slot is shifted up one word so that In, the last slot, can take
// word 0: Pitch gets 1, Delay 2, and so on up to amplitude at 6.
constexpr KInBlock kGrainDelayIn = withIndices(
    KInBlock{7,
             {ap("P", 0, "Pitch", kSemitones, "Transposition of the grains in semitones."),
              ap("Dly", 0, "Delay", kGrainDelayMs, "Delay time in ms."),
              ap("Gr", 0, "Grain Size", kGrainMs, "Grain length in ms."), smooth(kSmooth), pan(),
              amp(), ap("In", 0, "In", kSignal, "Signal to delay.")}},
    {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 0}});
// The outputs take words 14 and 15 rather than 10 and 11. The Dly output keeps its 0 from oep.
constexpr KOutBlock kGrainDelayOut =
    withIndices(KOutBlock{3, {left(), right(), oep("Dly", 0, "Delay time at each grain start.")}},
                {{0, 14}, {1, 15}});

// Clock and Reset carry their own numbers, 135 and 136, and have no pair. No slot here takes words
// 7 or 8, which Resynth gives to speed and grain size, yet kBeatLoop's third count is still 12.
constexpr KInBlock kBeatLoopIn = withIndices(
    KInBlock{11,
             {ep("C", 135, "Clock", kTrigger,
                 "Clock events, 24 per quarter note; unwired, the tempo clock's ticks."),
              ep("Rst", 136, "Reset", kTrigger,
                 "Restarts at the start slice on the next clock; unwired, a clock start does."),
              pitchAudio(), select(), start(kSixteenths), loopStart(kSixteenths),
              loopLength(kLoopSixteenths), offset(kOffsetSixteenths), smooth(kSmooth), pan(),
              amp()}},
    {{2, 6}, {3, 3}, {4, 2}, {5, 4}, {6, 5}, {7, 9}, {8, 10}, {9, 11}, {10, 0}});
// The four outputs built with oep are numbered 0 to 3 directly; only the stereo pair needs
// withIndices.
constexpr KOutBlock kBeatLoopOut =
    withIndices(KOutBlock{6,
                          {left(), right(), oep("Len", 0, kLengthDesc),
                           oep("L16", 1, "Length of the sample in 16th notes."),
                           oep("P16", 2, "Position of the current slice in 16ths."),
                           oep("Ct16", 3, "Count of 16th notes since the reset.")}},
                {{0, 10}, {1, 11}});

// Speed takes word 7 and grain size word 8. Offset, smoothness and pan take 9, 10 and 11, as they
// do in Beat Loop.
constexpr KInBlock kResynthIn = withIndices(
    KInBlock{12,
             {ep("G", 133, "Gate", kGate, "Gate: starts the traversal."), pitchAudio(), select(),
              start(kSampleMs), loopStart(kSampleMs), loopLength(kLoopMs),
              ap("Sp", 0, "Speed", kSpeed, "Traversal speed; follows the pitch when unwired."),
              ap("Gr", 0, "Grain Size", kResynthGrainMs, "Grain length in ms."), offset(kOffsetMs),
              smooth(kSmooth), pan(), amp()}},
    {{1, 6}, {2, 3}, {3, 2}, {4, 4}, {5, 5}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 0}});
constexpr KOutBlock kResynthOut = withIndices(
    KOutBlock{4, {left(), right(), oep("Lng", 0, kLengthDesc), oep("Pos", 1, kGrainPosDesc)}},
    {{0, 10}, {1, 11}});

// The layout matches kResynthIn except that Formant Shift takes word 12 where grain size took 8,
// so no slot here takes word 8. kPitchFormer's third count is 13, one past word 12.
constexpr KInBlock kPitchFormerIn = withIndices(
    KInBlock{12,
             {ep("G", 134, "Gate", kGate, "Gate: starts the traversal."), pitchAudio(), select(),
              start(kSampleMs), loopStart(kSampleMs), loopLength(kLoopMs),
              ap("Sp", 0, "Speed", kSpeed, "Traversal speed."),
              ap("FS", 0, "Formant Shift", kSemitones, "Formant shift in semitones."),
              offset(kOffsetMs), smooth(kSmoothFormer), pan(), amp()}},
    {{1, 6}, {2, 3}, {3, 2}, {4, 4}, {5, 5}, {6, 7}, {7, 12}, {8, 9}, {9, 10}, {10, 11}, {11, 0}});
constexpr KOutBlock kPitchFormerOut = withIndices(
    KOutBlock{4, {left(), right(), oep("Lng", 0, kLengthDesc), oep("Pos", 1, kGrainPosDesc)}},
    {{0, 10}, {1, 11}});

// These three descriptions are shared by both tapedecks, which also share the numbers 119, 120 and
// 121 for Rec, Play and Loop. The tapedeck blocks set every number directly instead of going
// through withIndices.
constexpr const char* kRecDesc = "Above 0 starts recording, 0 ends it.";
constexpr const char* kPlayDesc = "Above 0 starts playback, 0 stops it.";
constexpr const char* kLoopDesc = "Above 0 loops the playback.";
constexpr KInBlock kTapedeck1In{
    4,
    {em("R", 119, "Rec", kToggle, kRecDesc), em("P", 120, "Play", kToggle, kPlayDesc),
     em("Lp", 121, "Loop", kToggle, kLoopDesc), am("In", 0, "In", kSignal, "Signal to record.")}};
// The mono deck's output uses number 0, while the stereo deck's outputs use 8 and 9. Each stays
// below its type's last count, 6 and 10.
constexpr KOutBlock kTapedeck1Out{1, {oam("Out", 0, "Playback, or the input while stopped.")}};
constexpr KInBlock kTapedeck2In{5,
                                {em("R", 119, "Rec", kToggle, kRecDesc),
                                 em("P", 120, "Play", kToggle, kPlayDesc),
                                 em("Lp", 121, "Loop", kToggle, kLoopDesc),
                                 am("In L", 0, "In L", kSignal, "Left signal to record."),
                                 am("In R", 1, "In R", kSignal, "Right signal to record.")}};
constexpr KOutBlock kTapedeck2Out{
    2, {oam("L", 8, "Left playback or input."), oam("R", 9, "Right playback or input.")}};

constexpr Voices kSel = Voices::Selectable;
constexpr int32_t kFile = kPanelFile;

// The playhead words (sample, length, position, increment, loop region, gate, the
// outputs at 10 and 11, the de-click residuals) and, for the grain players, a second
// playhead and the grain scheduler.
constexpr KModType kTapedeck1 =
    type("Tapedeck 1", kHelpTapedeck, kTapedeck1In, kTapedeck1Out, {kFile, 0, 1, 6}, Voices::Mono,
         1, "Records its input into a buffer and plays it back.");
constexpr KModType kTapedeck2 =
    type("Tapedeck 2", kHelpTapedeck, kTapedeck2In, kTapedeck2Out, {kFile, 0, 2, 10}, Voices::Mono,
         1, "Records a stereo input into a buffer and plays it back.");
// Throughout this file, the third count is one past the highest index word given to an input. Here
// word 0 gives 1; kSamplerFmIn's highest word, 2, gives 3; Beat Loop's 11 gives 12.
constexpr KModType kSampler = type("Sampler", kHelpSampler, kSamplerIn, kSamplerOut,
                                   {kFile, 0, 1, 20}, kSel, 1, "Plays samples from a sample map.");
constexpr KModType kSamplerFm =
    type("Sampler FM", kHelpSampler, kSamplerFmIn, kSamplerFmOut, {kFile, 1, 3, 20}, kSel, 1,
         "Sample player with linear FM and start position.");
constexpr KModType kSamplerLoop =
    type("Sampler Loop", kHelpSampler, kSamplerLoopIn, kStereoLengthOut, {kFile, 1, 6, 20}, kSel, 1,
         "Stereo sample player with loop region and gate.");
constexpr KModType kLookup =
    type("Lookup", kHelpLookup, kLookupIn, kStereoLengthOut, {kFile, 1, 2, 16}, kSel, 1,
         "Reads a sample at a position given in ms.");
// Grain Delay is the only type in this file with 0 instead of kFile as its first count. It is also
// the only one with 0 instead of 1 as the argument after the voices.
constexpr KModType kGrainDelay =
    type("Grain Delay", kHelpGrain, kGrainDelayIn, kGrainDelayOut, {0, 1, 7, 32}, kSel, 0,
         "Delay read by transposed, overlapping grains.");
constexpr KModType kBeatLoop =
    type("Beat Loop", kHelpGrain, kBeatLoopIn, kBeatLoopOut, {kFile, 4, 12, 48}, kSel, 1,
         "Plays a loop in 16th-note slices locked to a clock.");
constexpr KModType kResynth =
    type("Resynth", kHelpGrain, kResynthIn, kResynthOut, {kFile, 2, 12, 48}, kSel, 1,
         "Re-synthesises a sample from grains; pitch and speed apart.");
constexpr KModType kPitchFormer =
    type("Pitch Former", kHelpGrain, kPitchFormerIn, kPitchFormerOut, {kFile, 2, 13, 48}, kSel, 1,
         "Pitch-synchronous grains with formant shift.");

// Every type defined above appears exactly once. The first field is 0 for all of them.
constexpr KModTypeEntry kEntries[] = {
    {0, 80, &kTapedeck1},    {0, 81, &kTapedeck2},    {0, 130, &kSampler},    {0, 131, &kSamplerFm},
    {0, 135, &kSamplerLoop}, {0, 136, &kLookup},      {0, 169, &kGrainDelay}, {0, 170, &kBeatLoop},
    {0, 173, &kResynth},     {0, 174, &kPitchFormer},
};

} // namespace

// family receives the whole kEntries array. A type defined above reaches callers of samplerTypes
// only if it also has an entry in that array.
Family samplerTypes() {
    return family(kEntries);
}

} // namespace catalog
