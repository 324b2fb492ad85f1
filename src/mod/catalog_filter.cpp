// Catalogue data: filters, equalisers, differentiator and integrator.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// Help context numbers, shared by related filter types.
constexpr int32_t kHelp1Pole = 8032;
constexpr int32_t kHelp2Pole = 8033;
constexpr int32_t kHelp4Pole = 8034;
constexpr int32_t kHelpEq = 8035;
constexpr int32_t kHelpSlope = 8036;

// A pitch of 69 is 440 Hz.
constexpr const char* kCutoffDesc = "Cutoff or centre frequency as a pitch (69 = 440 Hz).";
constexpr const char* kFmDesc = "Linear modulation of the cutoff in Hz.";
constexpr const char* kResDesc = "Resonance, 0 to 0.98.";
constexpr const char* kBoostDesc = "Boost or cut in dB.";
constexpr const char* kInDesc = "Signal to filter.";

// Event cutoff routines: 39 one-pole, 40 shelving, 57 resonant; 34 stores the pitch
// frequency of the FM forms.
constexpr KInSlot cutoff(int32_t routine) {
    // Every filter takes its cutoff through an event routine. Per the note above, event forms pass
    // 39, 40 or 57, and every FM form passes 34.
    return ep("P", routine, "P Cutoff", kCutoff, kCutoffDesc);
}
constexpr KInSlot fm(int32_t ptr) {
    // FM forms put this linear Hz input at pointer 1, next to the signal at pointer 0.
    return ap("F", ptr, "F Cutoff", kFmHz, kFmDesc);
}
constexpr KInSlot reson(int32_t routine) {
    // Event forms use resonance routine 58, and FM forms use 53.
    return ep("Res", routine, "Reson", kReson, kResDesc);
}
constexpr KInSlot boost(int32_t routine) {
    // Each equaliser has its own boost routine: 54 for peak, 55 for hi shelf and 56 for lo shelf.
    return ep("B", routine, "Boost", kBoostDb, kBoostDesc);
}
constexpr KInSlot input(int32_t ptr) {
    // Every filter in this file reads its signal from pointer 0.
    return ap("In", ptr, "In", kSignal, kInDesc);
}

constexpr const char* kHpDesc = "High-pass output.";
constexpr const char* kBpDesc = "Band-pass output.";
constexpr const char* kLpDesc = "Low-pass output.";

// The FM form adds the F slot, which raises the pointer count from 1 to 2 in the type below.
constexpr KInBlock k1PoleIn{2, {cutoff(39), input(0)}};
constexpr KInBlock k1PoleFmIn{3, {cutoff(34), fm(1), input(0)}};
constexpr KOutBlock k1PoleOut{2, {oap("HP", 1, kHpDesc), oap("LP", 2, kLpDesc)}};

// One input block serves the 2-pole, notch, 4-pole and 4-pole HP types, and kResFmIn serves their
// FM forms.
constexpr KInBlock kResIn{3, {cutoff(57), reson(58), input(0)}};
constexpr KInBlock kResFmIn{4, {cutoff(34), fm(1), reson(53), input(0)}};
constexpr KOutBlock k2PoleOut{
    3, {oap("HP", 1, kHpDesc), oap("BP", 2, kBpDesc), oap("LP", 3, kLpDesc)}};
// Output indices point into the state words. N sits at 9 of 10 words in the event form, and at 6
// of 7 in the FM form.
constexpr KOutBlock kNotchOut{4,
                              {oap("HP", 1, kHpDesc), oap("BP", 2, kBpDesc), oap("LP", 3, kLpDesc),
                               oap("N", 9, "Notch output.")}};
constexpr KOutBlock kNotchFmOut{4,
                                {oap("HP", 1, kHpDesc), oap("BP", 2, kBpDesc),
                                 oap("LP", 3, kLpDesc), oap("N", 6, "Notch output.")}};

// The second-stage outputs sit at words 9 to 11 here and at 6 to 8 in the FM block. The same
// three-word drop shows in the state size, 12 against 9.
constexpr KOutBlock k4PoleOut{6,
                              {oap("HP2", 1, "First stage high-pass."),
                               oap("BP2", 2, "First stage band-pass."),
                               oap("LP2", 3, "First stage low-pass."),
                               oap("BP4", 9, "Second stage high-pass (4-pole band-pass)."),
                               oap("BL4", 10, "Second stage band-pass (band/low-pass)."),
                               oap("LP4", 11, "Four-pole low-pass.")}};
constexpr KOutBlock k4PoleFmOut{6,
                                {oap("HP2", 1, "First stage high-pass."),
                                 oap("BP2", 2, "First stage band-pass."),
                                 oap("LP2", 3, "First stage low-pass."),
                                 oap("BP4", 6, "Second stage high-pass (4-pole band-pass)."),
                                 oap("BL4", 7, "Second stage band-pass (band/low-pass)."),
                                 oap("LP4", 8, "Four-pole low-pass.")}};
// The HP variant has the same index layout as the low-pass chain: second stage at 9 to 11, or at 6
// to 8 with FM.
constexpr KOutBlock k4PoleHpOut{
    6,
    {oap("HP2", 1, "First stage high-pass."), oap("BP2", 2, "First stage band-pass."),
     oap("LP2", 3, "First stage low-pass."), oap("HP4", 9, "Four-pole high-pass."),
     oap("BH4", 10, "Second stage band-pass (band/high-pass)."),
     oap("BP4", 11, "Second stage low-pass (4-pole band-pass).")}};
constexpr KOutBlock k4PoleHpFmOut{
    6,
    {oap("HP2", 1, "First stage high-pass."), oap("BP2", 2, "First stage band-pass."),
     oap("LP2", 3, "First stage low-pass."), oap("HP4", 6, "Four-pole high-pass."),
     oap("BH4", 7, "Second stage band-pass (band/high-pass)."),
     oap("BP4", 8, "Second stage low-pass (4-pole band-pass).")}};

constexpr const char* kEqOutDesc = "Equalised signal.";
// Out is word 9 of 11 in the event form and word 6 of 8 with FM, three lower like the other
// resonant forms.
constexpr KInBlock kPeakIn{4, {cutoff(57), reson(58), boost(54), input(0)}};
constexpr KInBlock kPeakFmIn{5, {cutoff(34), fm(1), reson(53), boost(54), input(0)}};
constexpr KOutBlock kPeakOut{1, {oap("Out", 9, kEqOutDesc)}};
constexpr KOutBlock kPeakFmOut{1, {oap("Out", 6, kEqOutDesc)}};
// Event and FM shelves share one output block because both keep 7 state words. Out stays at 3 for
// the hi shelf and 2 for the lo shelf.
constexpr KInBlock kHiShelfIn{3, {cutoff(40), boost(55), input(0)}};
constexpr KInBlock kHiShelfFmIn{4, {cutoff(34), fm(1), boost(55), input(0)}};
constexpr KInBlock kLoShelfIn{3, {cutoff(40), boost(56), input(0)}};
constexpr KInBlock kLoShelfFmIn{4, {cutoff(34), fm(1), boost(56), input(0)}};
constexpr KOutBlock kHiShelfOut{1, {oap("Out", 3, kEqOutDesc)}};
constexpr KOutBlock kLoShelfOut{1, {oap("Out", 2, kEqOutDesc)}};

// Neither the differentiator nor the integrator takes a cutoff, so neither gets a graph panel
// below.
constexpr KInBlock kDiffIn{1, {input(0)}};
constexpr KOutBlock kDiffOut{1, {oap("Out", 1, "Slope of the input in units per millisecond.")}};
// A Set event through routine 59 jumps the output at once. In then adds its per-millisecond slope.
constexpr KInBlock kIntegIn{
    2,
    {ep("Set", 59, "Set", kSignal, "Sets the output to this value at once."),
     ap("In", 0, "In", kSignal, "Slope in units per millisecond.")}};
constexpr KOutBlock kIntegOut{1, {oap("Out", 0, "Integral of the input.")}};

constexpr Voices kSel = Voices::Selectable;
// Graph panel kind, given to every filter and equaliser but not to the differentiator or
// integrator.
constexpr int32_t kGraph = kPanelGraph;

// State words: outputs where listed, the integrator states, f and q (or the stored
// pitch frequency and f_max for the FM forms), the table positions of the event forms
// and the equaliser gain.
constexpr KModType k1Pole = type("1-Pole Filter", kHelp1Pole, k1PoleIn, k1PoleOut,
                                 {kGraph, 0, 1, 3}, kSel, 1, "One-pole low-pass and high-pass.");
// The event and FM forms share a name and differ in pointer count, 1 against 2.
constexpr KModType k1PoleFm =
    type("1-Pole Filter", kHelp1Pole, k1PoleFmIn, k1PoleOut, {kGraph, 0, 2, 3}, kSel, 1,
         "One-pole low-pass and high-pass with cutoff FM.");
// The 2-pole form keeps 9 state words, and its FM form 6.
constexpr KModType k2Pole = type("2-Pole Filter", kHelp2Pole, kResIn, k2PoleOut, {kGraph, 0, 1, 9},
                                 kSel, 1, "Resonant state-variable filter, high/band/low-pass.");
constexpr KModType k2PoleFm =
    type("2-Pole Filter", kHelp2Pole, kResFmIn, k2PoleOut, {kGraph, 0, 2, 6}, kSel, 1,
         "Resonant state-variable filter with cutoff FM.");
// The notch adds one word over the 2-pole form for its N output at index 9.
constexpr KModType kNotch = type("2-Pole Notch", kHelp2Pole, kResIn, kNotchOut, {kGraph, 0, 1, 10},
                                 kSel, 1, "Resonant state-variable filter with notch output.");
constexpr KModType kNotchFm =
    type("2-Pole Notch", kHelp2Pole, kResFmIn, kNotchFmOut, {kGraph, 0, 2, 7}, kSel, 1,
         "Resonant state-variable filter with notch output and FM.");
// There are two resonant stages, so this form has 12 words against 9 for the 2-pole form.
constexpr KModType k4Pole = type("4-Pole Filter", kHelp4Pole, kResIn, k4PoleOut, {kGraph, 0, 1, 12},
                                 kSel, 1, "Two resonant stages in series through the low-pass.");
constexpr KModType k4PoleFm =
    type("4-Pole Filter", kHelp4Pole, kResFmIn, k4PoleFmOut, {kGraph, 0, 2, 9}, kSel, 1,
         "Two resonant stages in series through the low-pass, with FM.");
constexpr KModType k4PoleHp = type("4-Pole HP", kHelp4Pole, kResIn, k4PoleHpOut, {kGraph, 0, 1, 12},
                                   kSel, 1, "Two resonant stages in series through the high-pass.");
constexpr KModType k4PoleHpFm =
    type("4-Pole HP", kHelp4Pole, kResFmIn, k4PoleHpFmOut, {kGraph, 0, 2, 9}, kSel, 1,
         "Two resonant stages in series through the high-pass, with FM.");
// The peak equaliser keeps 11 words, with its output at index 9.
constexpr KModType kPeak =
    type("Peak EQ", kHelpEq, kPeakIn, kPeakOut, {kGraph, 0, 1, 11}, kSel, 1, "Peak equaliser.");
constexpr KModType kPeakFm = type("Peak EQ", kHelpEq, kPeakFmIn, kPeakFmOut, {kGraph, 0, 2, 8},
                                  kSel, 1, "Peak equaliser with frequency FM.");
// The shelves keep 7 words in both forms.
constexpr KModType kHiShelf = type("Hi Shelf EQ", kHelpEq, kHiShelfIn, kHiShelfOut,
                                   {kGraph, 0, 1, 7}, kSel, 1, "First-order treble shelf.");
constexpr KModType kHiShelfFm =
    type("Hi Shelf EQ", kHelpEq, kHiShelfFmIn, kHiShelfOut, {kGraph, 0, 2, 7}, kSel, 1,
         "First-order treble shelf with frequency FM.");
constexpr KModType kLoShelf = type("Lo Shelf EQ", kHelpEq, kLoShelfIn, kLoShelfOut,
                                   {kGraph, 0, 1, 7}, kSel, 1, "First-order bass shelf.");
constexpr KModType kLoShelfFm =
    type("Lo Shelf EQ", kHelpEq, kLoShelfFmIn, kLoShelfOut, {kGraph, 0, 2, 7}, kSel, 1,
         "First-order bass shelf with frequency FM.");
// Out is word 1 of 2.
constexpr KModType kDiff = type("Differentiator", kHelpSlope, kDiffIn, kDiffOut, {0, 0, 1, 2}, kSel,
                                0, "Slope of a signal per millisecond.");
// Out is the single state word, index 0.
constexpr KModType kInteg = type("Integrator", kHelpSlope, kIntegIn, kIntegOut, {0, 0, 1, 1}, kSel,
                                 0, "Integrates a slope given per millisecond.");

// Entries map group 0 and a type number to each record, in ascending type order.
constexpr KModTypeEntry kEntries[] = {
    {0, 40, &k1PoleFm},   {0, 42, &k2PoleFm},   {0, 43, &k4PoleFm}, {0, 44, &kPeakFm},
    {0, 45, &kHiShelfFm}, {0, 46, &kLoShelfFm}, {0, 47, &kNotchFm}, {0, 111, &k4PoleHpFm},
    {0, 124, &kDiff},     {0, 125, &kInteg},    {0, 137, &k4Pole},  {0, 144, &k4PoleHp},
    {0, 146, &k1Pole},    {0, 171, &k2Pole},    {0, 172, &kNotch},  {0, 175, &kPeak},
    {0, 176, &kHiShelf},  {0, 177, &kLoShelf},
};

} // namespace

// Hands the table above to family().
Family filterTypes() {
    return family(kEntries);
}

} // namespace catalog
