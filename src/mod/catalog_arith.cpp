// Catalogue data: audio and event arithmetic ("+", "-1", "X", "1/x", "/").
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// Each help identifier goes into the help field of a record through type(). Every adder shares
// kHelpAdd, both inverters share kHelpInvert, every multiplier shares kHelpMult, and the
// reciprocal and divide records share kHelpDivide.
constexpr int32_t kHelpAdd = 8000;
constexpr int32_t kHelpInvert = 8002;
constexpr int32_t kHelpMult = 8003;
constexpr int32_t kHelpDivide = 8004;

// These description strings are shared: every summand slot points at kAddIn and every factor slot
// points at kMultIn, so changing one text changes it on all the adders or all the multipliers.
constexpr const char* kAddIn = "Summand.";
constexpr const char* kMultIn = "Factor.";
constexpr const char* kSumOut = "Sum of all inputs.";
constexpr const char* kProductOut = "Product of all inputs.";

// Audio adders: input k reads pointer k; the sum is state word 0.
constexpr KInBlock kAudioAdd2In{
    2, {ap("", 0, "Add 1", kSignal, kAddIn), ap("", 1, "Add 2", kSignal, kAddIn)}};
// The first field of a block is its slot count and must match the number of slots listed, here 3.
// ap() stores the pointer position as the slot index, so "Add 3" reads input pointer 2.
constexpr KInBlock kAudioAdd3In{3,
                                {ap("", 0, "Add 1", kSignal, kAddIn),
                                 ap("", 1, "Add 2", kSignal, kAddIn),
                                 ap("", 2, "Add 3", kSignal, kAddIn)}};
constexpr KInBlock kAudioAdd4In{
    4,
    {ap("", 0, "Add 1", kSignal, kAddIn), ap("", 1, "Add 2", kSignal, kAddIn),
     ap("", 2, "Add 3", kSignal, kAddIn), ap("", 3, "Add 4", kSignal, kAddIn)}};
constexpr KInBlock kAudioAdd6In{
    6,
    {ap("", 0, "Add 1", kSignal, kAddIn), ap("", 1, "Add 2", kSignal, kAddIn),
     ap("", 2, "Add 3", kSignal, kAddIn), ap("", 3, "Add 4", kSignal, kAddIn),
     ap("", 4, "Add 5", kSignal, kAddIn), ap("", 5, "Add 6", kSignal, kAddIn)}};
constexpr KInBlock kAudioAdd8In{
    8,
    {ap("", 0, "Add 1", kSignal, kAddIn), ap("", 1, "Add 2", kSignal, kAddIn),
     ap("", 2, "Add 3", kSignal, kAddIn), ap("", 3, "Add 4", kSignal, kAddIn),
     ap("", 4, "Add 5", kSignal, kAddIn), ap("", 5, "Add 6", kSignal, kAddIn),
     ap("", 6, "Add 7", kSignal, kAddIn), ap("", 7, "Add 8", kSignal, kAddIn)}};
// Every audio adder shares this one output block. type() keeps only the block's address, so the
// block must stay a namespace-scope constant that outlives the records pointing at it.
constexpr KOutBlock kAudioSumOut{1, {oap("", 0, kSumOut)}};

// Event adders: routines 3..8; state word 0 is the sum, words 1.. the input values.
constexpr KInBlock kEventAdd2In{
    2, {ep("", 3, "Add 1", kSignal, kAddIn), ep("", 4, "Add 2", kSignal, kAddIn)}};
constexpr KInBlock kEventAdd3In{3,
                                {ep("", 3, "Add 1", kSignal, kAddIn),
                                 ep("", 4, "Add 2", kSignal, kAddIn),
                                 ep("", 5, "Add 3", kSignal, kAddIn)}};
constexpr KInBlock kEventAdd4In{
    4,
    {ep("", 3, "Add 1", kSignal, kAddIn), ep("", 4, "Add 2", kSignal, kAddIn),
     ep("", 5, "Add 3", kSignal, kAddIn), ep("", 6, "Add 4", kSignal, kAddIn)}};
constexpr KInBlock kEventAdd6In{
    6,
    {ep("", 3, "Add 1", kSignal, kAddIn), ep("", 4, "Add 2", kSignal, kAddIn),
     ep("", 5, "Add 3", kSignal, kAddIn), ep("", 6, "Add 4", kSignal, kAddIn),
     ep("", 7, "Add 5", kSignal, kAddIn), ep("", 8, "Add 6", kSignal, kAddIn)}};
// All four event adders share this block, which sends the sum from word 0 as an event poly output.
constexpr KOutBlock kEventSumOut{1, {oep("", 0, kSumOut)}};

// Factor slots use kFactor, which starts at 1.0, while summand slots use kSignal, which starts at
// 0. An untouched input therefore leaves the result unchanged in both kinds: with inputs 0.5 and a
// default 1.0 the product stays 0.5.
constexpr KInBlock kAudioMult2In{
    2, {ap("", 0, "Mult 1", kFactor, kMultIn), ap("", 1, "Mult 2", kFactor, kMultIn)}};
constexpr KInBlock kAudioMult3In{3,
                                 {ap("", 0, "Mult 1", kFactor, kMultIn),
                                  ap("", 1, "Mult 2", kFactor, kMultIn),
                                  ap("", 2, "Mult 3", kFactor, kMultIn)}};
constexpr KInBlock kAudioMult4In{
    4,
    {ap("", 0, "Mult 1", kFactor, kMultIn), ap("", 1, "Mult 2", kFactor, kMultIn),
     ap("", 2, "Mult 3", kFactor, kMultIn), ap("", 3, "Mult 4", kFactor, kMultIn)}};
constexpr KInBlock kAudioMult6In{
    6,
    {ap("", 0, "Mult 1", kFactor, kMultIn), ap("", 1, "Mult 2", kFactor, kMultIn),
     ap("", 2, "Mult 3", kFactor, kMultIn), ap("", 3, "Mult 4", kFactor, kMultIn),
     ap("", 4, "Mult 5", kFactor, kMultIn), ap("", 5, "Mult 6", kFactor, kMultIn)}};
constexpr KOutBlock kAudioProductOut{1, {oap("", 0, kProductOut)}};

// Event multipliers: routines 10..13; input words start at 1.0.
constexpr KInBlock kEventMult2In{
    2, {ep("", 10, "Mult 1", kFactor, kMultIn), ep("", 11, "Mult 2", kFactor, kMultIn)}};
// Event multiplier routines count up from 10, so three inputs use 10..12 and four inputs add 13.
// This range does not overlap the adders' 3..8 or the inverter's 9.
constexpr KInBlock kEventMult3In{3,
                                 {ep("", 10, "Mult 1", kFactor, kMultIn),
                                  ep("", 11, "Mult 2", kFactor, kMultIn),
                                  ep("", 12, "Mult 3", kFactor, kMultIn)}};
constexpr KInBlock kEventMult4In{
    4,
    {ep("", 10, "Mult 1", kFactor, kMultIn), ep("", 11, "Mult 2", kFactor, kMultIn),
     ep("", 12, "Mult 3", kFactor, kMultIn), ep("", 13, "Mult 4", kFactor, kMultIn)}};
constexpr KOutBlock kEventProductOut{1, {oep("", 0, kProductOut)}};

constexpr KInBlock kAudioInvertIn{1, {ap("", 0, "Invert", kSignal, "Signal to invert.")}};
constexpr KOutBlock kAudioInvertOut{1, {oap("", 0, "Inverted input (-x).")}};
// The event inverter uses routine 9, which lies between the adders' range and the multipliers'
// range.
constexpr KInBlock kEventInvertIn{1, {ep("", 9, "Invert", kSignal, "Value to invert.")}};
constexpr KOutBlock kEventInvertOut{1, {oep("", 0, "Inverted input (-x).")}};

// The reciprocal input uses kFactor, so x starts at 1.0 and the output starts at 1/1 = 1.0.
constexpr KInBlock kAudioRecipIn{1, {ap("", 0, "1/x In", kFactor, "Divisor x.")}};
constexpr KOutBlock kAudioRecipOut{1, {oap("", 0, "1/x, or 0 when x is 0.")}};
// The event reciprocal uses routine 14, the next free routine after the four-input multiplier's
// 13.
constexpr KInBlock kEventRecipIn{1, {ep("", 14, "1/x In", kFactor, "Divisor x.")}};
constexpr KOutBlock kEventRecipOut{1, {oep("", 0, "1/x, or 0 when x is 0.")}};

// The divisor Y starts at 1.0 from kFactor, so an untouched divisor passes X through unchanged,
// e.g. X = 0.4 gives 0.4.
constexpr KInBlock kAudioDivIn{
    2, {ap("", 0, "Div X", kFactor, "Dividend X."), ap("", 1, "Div Y", kFactor, "Divisor Y.")}};
constexpr KOutBlock kAudioDivOut{1, {oap("", 0, "X/Y, or 0 when Y is 0.")}};
// The event divider uses routines 15 and 16, the two routines that follow the event reciprocal's
// 14.
constexpr KInBlock kEventDivIn{
    2, {ep("", 15, "Div X", kFactor, "Dividend X."), ep("", 16, "Div Y", kFactor, "Divisor Y.")}};
constexpr KOutBlock kEventDivOut{1, {oep("", 0, "X/Y, or 0 when Y is 0.")}};

// type() turns Selectable into mono flag 0 and user-switch flag 1, so every record in this file is
// poly with a user switch.
constexpr Voices kSel = Voices::Selectable;

// Counts are {panel, event outputs, input pointers, state words}. An audio adder needs one input
// pointer per summand and one word for the sum, so two inputs give {0, 0, 2, 1} and eight give {0,
// 0, 8, 1}.
constexpr KModType kAudioAdd2 = type("+", kHelpAdd, kAudioAdd2In, kAudioSumOut, {0, 0, 2, 1}, kSel,
                                     0, "Adds two audio signals.");
constexpr KModType kAudioAdd3 = type("+", kHelpAdd, kAudioAdd3In, kAudioSumOut, {0, 0, 3, 1}, kSel,
                                     0, "Adds three audio signals.");
constexpr KModType kAudioAdd4 = type("+", kHelpAdd, kAudioAdd4In, kAudioSumOut, {0, 0, 4, 1}, kSel,
                                     0, "Adds four audio signals.");
constexpr KModType kAudioAdd6 = type("+", kHelpAdd, kAudioAdd6In, kAudioSumOut, {0, 0, 6, 1}, kSel,
                                     0, "Adds six audio signals.");
constexpr KModType kAudioAdd8 = type("+", kHelpAdd, kAudioAdd8In, kAudioSumOut, {0, 0, 8, 1}, kSel,
                                     0, "Adds eight audio signals.");
// Event adders have no input pointers and one event output. Their words are the sum plus one per
// input, so two inputs need 3 words and six inputs need 7.
constexpr KModType kEventAdd2 = type("+", kHelpAdd, kEventAdd2In, kEventSumOut, {0, 1, 0, 3}, kSel,
                                     0, "Adds two event values.");
constexpr KModType kEventAdd3 = type("+", kHelpAdd, kEventAdd3In, kEventSumOut, {0, 1, 0, 4}, kSel,
                                     0, "Adds three event values.");
constexpr KModType kEventAdd4 = type("+", kHelpAdd, kEventAdd4In, kEventSumOut, {0, 1, 0, 5}, kSel,
                                     0, "Adds four event values.");
constexpr KModType kEventAdd6 = type("+", kHelpAdd, kEventAdd6In, kEventSumOut, {0, 1, 0, 7}, kSel,
                                     0, "Adds six event values.");
// The audio inverter reads one pointer into one word. The event inverter instead has one event
// output and a single word.
constexpr KModType kAudioInvert = type("-1", kHelpInvert, kAudioInvertIn, kAudioInvertOut,
                                       {0, 0, 1, 1}, kSel, 0, "Inverts an audio signal.");
constexpr KModType kEventInvert = type("-1", kHelpInvert, kEventInvertIn, kEventInvertOut,
                                       {0, 1, 0, 1}, kSel, 0, "Inverts an event value.");
constexpr KModType kAudioMult2 = type("X", kHelpMult, kAudioMult2In, kAudioProductOut, {0, 0, 2, 1},
                                      kSel, 0, "Multiplies two audio signals.");
constexpr KModType kAudioMult3 = type("X", kHelpMult, kAudioMult3In, kAudioProductOut, {0, 0, 3, 1},
                                      kSel, 0, "Multiplies three audio signals.");
constexpr KModType kAudioMult4 = type("X", kHelpMult, kAudioMult4In, kAudioProductOut, {0, 0, 4, 1},
                                      kSel, 0, "Multiplies four audio signals.");
constexpr KModType kAudioMult6 = type("X", kHelpMult, kAudioMult6In, kAudioProductOut, {0, 0, 6, 1},
                                      kSel, 0, "Multiplies six audio signals.");
// Event multipliers follow the adders' word rule: 2, 3 and 4 factors need 3, 4 and 5 state words.
constexpr KModType kEventMult2 = type("X", kHelpMult, kEventMult2In, kEventProductOut, {0, 1, 0, 3},
                                      kSel, 0, "Multiplies two event values.");
constexpr KModType kEventMult3 = type("X", kHelpMult, kEventMult3In, kEventProductOut, {0, 1, 0, 4},
                                      kSel, 0, "Multiplies three event values.");
constexpr KModType kEventMult4 = type("X", kHelpMult, kEventMult4In, kEventProductOut, {0, 1, 0, 5},
                                      kSel, 0, "Multiplies four event values.");
// The audio reciprocal reads one pointer and the audio divider reads two. Each keeps its result in
// a single word.
constexpr KModType kAudioRecip = type("1/x", kHelpDivide, kAudioRecipIn, kAudioRecipOut,
                                      {0, 0, 1, 1}, kSel, 0, "Reciprocal of an audio signal.");
constexpr KModType kAudioDiv = type("/", kHelpDivide, kAudioDivIn, kAudioDivOut, {0, 0, 2, 1}, kSel,
                                    0, "Divides one audio signal by another.");
constexpr KModType kEventRecip = type("1/x", kHelpDivide, kEventRecipIn, kEventRecipOut,
                                      {0, 1, 0, 1}, kSel, 0, "Reciprocal of an event value.");
// The event divider has one event output and three words, the same counts as the two-input event
// adder.
constexpr KModType kEventDiv = type("/", kHelpDivide, kEventDivIn, kEventDivOut, {0, 1, 0, 3}, kSel,
                                    0, "Divides one event value by another.");

// Each entry is {group, number, record}. All entries are in group 0, and they are listed by
// number, not by kind: numbers 0..14, then 100..102, then 115..118.
constexpr KModTypeEntry kEntries[] = {
    {0, 0, &kAudioAdd2},    {0, 1, &kAudioAdd3},    {0, 2, &kAudioAdd4},    {0, 3, &kEventAdd3},
    {0, 4, &kAudioAdd6},    {0, 5, &kAudioAdd8},    {0, 6, &kEventAdd2},    {0, 7, &kAudioInvert},
    {0, 8, &kEventInvert},  {0, 9, &kAudioMult2},   {0, 10, &kAudioMult3},  {0, 11, &kAudioMult4},
    {0, 12, &kEventMult3},  {0, 13, &kAudioMult6},  {0, 14, &kEventMult2},  {0, 100, &kEventAdd4},
    {0, 101, &kEventAdd6},  {0, 102, &kEventMult4}, {0, 115, &kAudioRecip}, {0, 116, &kAudioDiv},
    {0, 117, &kEventRecip}, {0, 118, &kEventDiv},
};

} // namespace

// family() takes the array by reference and deduces N, so the count is 22 here and follows any
// added entry. The returned pointer refers to a static array and stays valid for the program's
// life.
Family arithmeticTypes() {
    return family(kEntries);
}

} // namespace catalog
