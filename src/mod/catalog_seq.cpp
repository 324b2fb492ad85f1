// Catalogue data: step sequencers, clock oscillator and demultiplexer.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

constexpr int32_t kHelpSequencer = 8022;
constexpr int32_t kHelpDemux = 8023;
constexpr int32_t kHelpClockOsc = 8024;

constexpr Range kClockHz{0.0f, 50.0f, 0.1f, 2.0f, kCtrlKnob};
constexpr Range kPosition{0.0f, 127.0f, 1.0f, 0.0f, kCtrlKnob};
// The first two values, 1 and 16, match the "1 to 16" stated for Len. The 16 also equals the
// number of value inputs, "0" to "15".
constexpr Range kLength{1.0f, 16.0f, 1.0f, 16.0f, kCtrlKnob};

constexpr const char* kStepDesc = "Value of this step.";

// clock, reset and gateLevel take pointers 0, 1 and 2 in every sequencer block, so step n always
// sits at pointer n + 2.
constexpr KInSlot clock() {
    return am("C", 0, "Clock", kTrigger, "A rise above 0 plays the next step.");
}
constexpr KInSlot reset() {
    return am("Rst", 1, "Reset", kTrigger, "A rise above 0 returns to step 1.");
}
constexpr KInSlot gateLevel() {
    return am("GA", 2, "Gate Level", kAmp, "Value sent on G at each step.");
}
// Every step shares kSignal and the same description; only the label, pointer and long label vary.
constexpr KInSlot step(const char* label, int32_t ptr, const char* longLabel) {
    return am(label, ptr, longLabel, kSignal, kStepDesc);
}

// The block holds nine slots, three control inputs and six steps, ending at pointer 8. The leading
// 9 equals the slot count, and kSeq6's third count is also 9.
constexpr KInBlock kSeq6In{9,
                           {clock(), reset(), gateLevel(), step("S1", 3, "Step 1"),
                            step("S2", 4, "Step 2"), step("S3", 5, "Step 3"),
                            step("S4", 6, "Step 4"), step("S5", 7, "Step 5"),
                            step("S6", 8, "Step 6")}};
constexpr KInBlock kSeq8In{
    11,
    {clock(), reset(), gateLevel(), step("S1", 3, "Step 1"), step("S2", 4, "Step 2"),
     step("S3", 5, "Step 3"), step("S4", 6, "Step 4"), step("S5", 7, "Step 5"),
     step("S6", 8, "Step 6"), step("S7", 9, "Step 7"), step("S8", 10, "Step 8")}};
constexpr KInBlock kSeq12In{
    15,
    {clock(), reset(), gateLevel(), step("S1", 3, "Step 1"), step("S2", 4, "Step 2"),
     step("S3", 5, "Step 3"), step("S4", 6, "Step 4"), step("S5", 7, "Step 5"),
     step("S6", 8, "Step 6"), step("S7", 9, "Step 7"), step("S8", 10, "Step 8"),
     step("S9", 11, "Step 9"), step("S10", 12, "Step 10"), step("S11", 13, "Step 11"),
     step("S12", 14, "Step 12")}};
// The sixteen steps end at pointer 18, so the block holds 19 slots and kSeq16's third count is 19.
constexpr KInBlock kSeq16In{
    19,
    {clock(), reset(), gateLevel(), step("S1", 3, "Step 1"), step("S2", 4, "Step 2"),
     step("S3", 5, "Step 3"), step("S4", 6, "Step 4"), step("S5", 7, "Step 5"),
     step("S6", 8, "Step 6"), step("S7", 9, "Step 7"), step("S8", 10, "Step 8"),
     step("S9", 11, "Step 9"), step("S10", 12, "Step 10"), step("S11", 13, "Step 11"),
     step("S12", 14, "Step 12"), step("S13", 15, "Step 13"), step("S14", 16, "Step 14"),
     step("S15", 17, "Step 15"), step("S16", 18, "Step 16")}};
// This block is shared by all four sequencers. Outputs 0, 1 and 2 line up with words 0 Out, 1 G
// and 2 Stp in the word list below.
constexpr KOutBlock kSeqOut{3,
                            {oem("Out", 0, "Value of the current step."),
                             oem("G", 1, "Gate level while the clock is high, then 0."),
                             oem("Stp", 2, "Number of the current step.")}};

// Frequency and sync carry numbers 41 and 42, while width and amplitude use pointers 0 and 1.
// kClockOsc's third count, 2, matches only those last two.
constexpr KInBlock kClockOscIn{
    4,
    {em("F", 41, "Frequency", kClockHz, "Frequency in Hz."),
     am("W", 0, "Width", kBipolar, "Pulse width; 0 gives 50 %."),
     em("Snc", 42, "Sync", kTrigger, "A positive event restarts the period."),
     ap("A", 1, "Amplitude", kAmp, "Value sent on a rising edge.")}};
constexpr KOutBlock kClockOscOut{1, {oem("Out", 0, "Clock pulses as events.")}};

// The value inputs "Len", "0".."15" read pointers 0..16.
constexpr const char* kValueDesc = "Value sent when the position selects this step.";
// Pos carries number 144 and falls outside kDemux's third count of 17, which matches pointers 0 to
// 16. By its description, Pos 37 with Len 16 gives step 37 mod 16 = 5 and bar 37 div 16 = 2.
constexpr KInBlock kDemuxIn{
    18,
    {ep("Pos", 144, "Position", kPosition, "Position: step = Pos mod Len, bar = Pos div Len."),
     ap("Len", 0, "Length", kLength, "Steps per bar, 1 to 16."),
     ap("0", 1, "0", kSignal, kValueDesc), ap("1", 2, "1", kSignal, kValueDesc),
     ap("2", 3, "2", kSignal, kValueDesc), ap("3", 4, "3", kSignal, kValueDesc),
     ap("4", 5, "4", kSignal, kValueDesc), ap("5", 6, "5", kSignal, kValueDesc),
     ap("6", 7, "6", kSignal, kValueDesc), ap("7", 8, "7", kSignal, kValueDesc),
     ap("8", 9, "8", kSignal, kValueDesc), ap("9", 10, "9", kSignal, kValueDesc),
     ap("10", 11, "10", kSignal, kValueDesc), ap("11", 12, "11", kSignal, kValueDesc),
     ap("12", 13, "12", kSignal, kValueDesc), ap("13", 14, "13", kSignal, kValueDesc),
     ap("14", 15, "14", kSignal, kValueDesc), ap("15", 16, "15", kSignal, kValueDesc)}};
// Output numbers 0, 1 and 2 match words 0 Stp, 1 Bar and 2 Out listed for kDemux.
constexpr KOutBlock kDemuxOut{3,
                              {oep("Stp", 0, "Step within the bar."), oep("Bar", 1, "Bar number."),
                               oep("Out", 2, "Value of the selected step.")}};

// Sequencer words: 0 Out, 1 G, 2 Stp, 3 clock-high, 4 reset-high, 5 step pointer.
constexpr KModType kSeq6 = type("Sequencer", kHelpSequencer, kSeq6In, kSeqOut, {0, 3, 9, 6},
                                Voices::Mono, 0, "Step sequencer with 6 steps.");
// The four sequencers share name, help id, output block, and first, second and fourth counts. Only
// the input block, the third count (step count plus 3) and the description differ.
constexpr KModType kSeq8 = type("Sequencer", kHelpSequencer, kSeq8In, kSeqOut, {0, 3, 11, 6},
                                Voices::Mono, 0, "Step sequencer with 8 steps.");
constexpr KModType kSeq12 = type("Sequencer", kHelpSequencer, kSeq12In, kSeqOut, {0, 3, 15, 6},
                                 Voices::Mono, 0, "Step sequencer with 12 steps.");
constexpr KModType kSeq16 = type("Sequencer", kHelpSequencer, kSeq16In, kSeqOut, {0, 3, 19, 6},
                                 Voices::Mono, 0, "Step sequencer with 16 steps.");
// Words: 0 Out, 1 phase, 2 increment.
constexpr KModType kClockOsc =
    type("Clock Osc", kHelpClockOsc, kClockOscIn, kClockOscOut, {0, 1, 2, 3}, Voices::Mono, 0,
         "Free-running clock that sends pulse events.");
// Words: 0 Stp, 1 Bar, 2 Out, 3 unused, 4 runtime record, 5 voice index.
constexpr KModType kDemux =
    type("Demux", kHelpDemux, kDemuxIn, kDemuxOut, {0, 3, 17, 6}, Voices::Selectable, 0,
         "Selects one of 16 values by a position in steps and bars.");

// Ids 26 to 29 hold the sequencers in order of step count.
constexpr KModTypeEntry kEntries[] = {
    {0, 26, &kSeq6},  {0, 27, &kSeq8},      {0, 28, &kSeq12},
    {0, 29, &kSeq16}, {0, 164, &kClockOsc}, {0, 197, &kDemux},
};

} // namespace

// Only the six types listed in kEntries are returned here.
Family sequencerTypes() {
    return family(kEntries);
}

} // namespace catalog
