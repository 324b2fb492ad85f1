// Catalogue data: event logic, routing, counting, voice handling, audio-to-event
// converters and smoothers.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// Help context numbers, written out per type as "help". Several types share one: kHelpRouter
// serves Router 1, Router 2 and Separator, kHelpVoices serves the combiner and both selectors, and
// kHelpConvert serves every audio-to-event converter and Merge.
constexpr int32_t kHelpEventDelay = 8038;
constexpr int32_t kHelpQuantizer = 8048;
constexpr int32_t kHelpDivider = 8049;
constexpr int32_t kHelpLogic = 8050;
constexpr int32_t kHelpRouter = 8051;
constexpr int32_t kHelpRandomize = 8052;
constexpr int32_t kHelpCounter = 8053;
constexpr int32_t kHelpTimer = 8054;
constexpr int32_t kHelpValue = 8055;
constexpr int32_t kHelpVoices = 8056;
constexpr int32_t kHelpConvert = 8058;
constexpr int32_t kHelpSmoother = 8059;

// Divide count from 1 to 16 in whole steps, default 2. By default every second positive input
// event passes.
constexpr Range kDivideBy{1.0f, 16.0f, 1.0f, 2.0f, kCtrlKnob};
// Step runs from 0 to 12 in tenths. Its lowest value, 0, is the case the Step slot's description
// marks as passing the input through unchanged.
constexpr Range kQuantStep{0.0f, 12.0f, 0.1f, 1.0f, kCtrlKnob};
constexpr Range kQuantOffset{-12.0f, 12.0f, 0.1f, 0.0f, kCtrlKnob};
constexpr Range kRandomRange{0.0f, 1.0f, 0.01f, 0.1f, kCtrlKnob};
// Events per second from 0 to 200. The default of 50 means one event every 1000 / 50 = 20 ms.
constexpr Range kSampleRate{0.0f, 200.0f, 1.0f, 50.0f, kCtrlKnob};

// Shared descriptions, reused by every slot that just carries events through.
constexpr const char* kEventIn = "Incoming events.";
constexpr const char* kEventOut = "Outgoing events.";

// In each slot the second number is a routine number for event slots (61 for In) and a pointer
// index for audio slots (0 for Dly). The filter catalogue's cutoff and input helpers name the same
// split.
constexpr KInBlock kEventDelayIn{
    2, {ap("Dly", 0, "Delay", kMs, "Delay time in ms."), ep("In", 61, "In", kSignal, kEventIn)}};
constexpr KOutBlock kEventOut1{1, {oep("Out", 0, kEventOut)}};

constexpr KInBlock kRandomizeIn{2,
                                {ap("Rng", 0, "Range", kRandomRange, "Largest random deviation."),
                                 ep("In", 90, "In", kSignal, kEventIn)}};
constexpr KOutBlock kRandomizeOut{1, {oep("Out", 0, "Input plus a random deviation.")}};

// The combiner takes events from every voice and sends the last one to all voices. This is why the
// combiner and both selectors use the fixed polyphonic voice mode.
constexpr KInBlock kCombinerIn{1, {ep("", 95, "In", kSignal, "Events of every voice.")}};
constexpr KOutBlock kCombinerOut{1, {oem("", 0, "Last event of any voice, sent to all voices.")}};
// Select Max and Select Min use separate routine pairs, 96/97 and 98/99. Only voices whose last
// gate event was above 0 take part in the choice.
constexpr KInBlock kSelectMaxIn{
    2,
    {ep("In", 96, "In", kSignal, "Value of the voice."),
     ep("G", 97, "Gate", kGate, "Marks the voice active (above 0) or inactive.")}};
constexpr KInBlock kSelectMinIn{
    2,
    {ep("In", 98, "In", kSignal, "Value of the voice."),
     ep("G", 99, "Gate", kGate, "Marks the voice active (above 0) or inactive.")}};
constexpr KOutBlock kSelectMaxOut{1, {oem("Out", 0, "Largest value of the active voices.")}};
constexpr KOutBlock kSelectMinOut{1, {oem("Out", 0, "Smallest value of the active voices.")}};

// Repeated values are dropped, so input events 1, 1, 2 come out as 1, 2.
constexpr KInBlock kMergeIn{1, {ep("", 17, "In", kSignal, kEventIn)}};
constexpr KOutBlock kMergeOut{1, {oep("", 0, "Input without repeated values.")}};

// Only a rise of C above 0 sends In. A clock that stays high sends nothing more until it has
// fallen and risen again.
constexpr KInBlock kAtoETrigIn{2,
                               {ap("C", 0, "Clock", kTrigger, "A rise above 0 sends the input."),
                                ap("In", 1, "In", kSignal, "Audio value to send.")}};
// Each trigger pulse gives a gate pair. The rise sends the current A, and the fall sends 0.
constexpr KInBlock kAtoGateIn{2,
                              {ap("T", 0, "Trigger", kTrigger, "A rise sends A, a fall sends 0."),
                               ap("A", 1, "Amplitude", kAmp, "Value of the gate.")}};
constexpr KOutBlock kAtoGateOut{1, {oep("G", 0, "Gate events.")}};
// F is events per second. At F = 50 the audio value is sent every 20 ms.
constexpr KInBlock kAtoEPermIn{2,
                               {ap("F", 0, "Frequency", kSampleRate, "Events per second."),
                                ap("In", 1, "In", kSignal, "Audio value to send.")}};
constexpr KInBlock kAtoEIn{1, {ap("", 0, "In", kSignal, "Audio value to send.")}};
constexpr KOutBlock kAtoEOut{1, {oep("", 0, "Input value, every control tick.")}};

// N and W are audio slots (pointers 0 and 1), while In and Rst are event routines 91 and 92. With
// N = 4, a Rst event lets the next positive input pass at once, and after that every fourth one
// passes.
constexpr KInBlock kDividerIn{
    4,
    {ap("N", 0, "Div by", kDivideBy, "Number of input events per output event."),
     ap("W", 1, "Width", kUnit, "Share of the period the output stays open."),
     ep("In", 91, "Div In", kTrigger, "Positive events are counted."),
     ep("Rst", 92, "Div Rst", kTrigger, "A positive event lets the next input pass.")}};
// Each passing event is followed by a 0, sent once the W share of the period is over.
constexpr KOutBlock kDividerOut{1, {oep("Out", 0, "Every N-th input event, then 0.")}};

// Listing order and index differ here: St comes first with pointer 1, and Ofs second with pointer
// 0. Reordering the list does not move the indices.
constexpr KInBlock kQuantizerIn{
    3,
    {ap("St", 1, "Step", kQuantStep, "Quantisation step; 0 passes the input."),
     ap("Ofs", 0, "Offset", kQuantOffset, "Offset of the quantisation grid."),
     ep("In", 93, "In", kSignal, kEventIn)}};
// Err is the quantised value minus the input. If input 3.4 lands on grid value 3, Err is 3 - 3.4 =
// -0.4.
constexpr KOutBlock kQuantizerOut{
    2, {oep("Out", 0, "Quantised value."), oep("Err", 1, "Quantised value minus input.")}};

constexpr KInBlock kTimerIn{
    1, {ep("In", 94, "Timer In", kTrigger, "Positive events measure the time since the last.")}};
// F is listed before T although T holds index 0. A gap of T = 250 ms gives F = 1000 / 250 = 4 Hz.
constexpr KOutBlock kTimerOut{
    2, {oep("F", 1, "Frequency in Hz (1000 / T)."), oep("T", 0, "Time between events in ms.")}};

// Router 1's In and Router 2's In 1 both use routine 87. A change to that routine affects both
// routers.
constexpr KInBlock kRouter1In{
    2,
    {ap("Ctrl", 0, "Control", kToggle, "Events pass while this is above 0."),
     ep("In", 87, "In", kSignal, kEventIn)}};
constexpr KInBlock kRouter2In{
    3,
    {ap("Ctrl", 0, "Control", kToggle, "Above 0 passes In 1, otherwise In 2."),
     ep("In1", 87, "In 1", kSignal, kEventIn), ep("In2", 88, "In 2", kSignal, kEventIn)}};
// An event exactly at the threshold is not above it, so it goes to Lo.
constexpr KInBlock kSeparatorIn{2,
                                {ap("Thld", 0, "Threshold", kSignal, "Events above this go to Hi."),
                                 ep("In", 89, "In", kSignal, kEventIn)}};
// Hi holds index 1 and Lo index 0, the reverse of their listing order.
constexpr KOutBlock kSeparatorOut{
    2, {oep("Hi", 1, "Events above the threshold."), oep("Lo", 0, "All other events.")}};

// The two smoothers mirror each other. The event smoother takes an event target and gives a
// gliding output, while the audio smoother takes a pointer input and gives events.
constexpr KInBlock kEventSmootherIn{1, {em("", 104, "In", kSignal, "Target value.")}};
constexpr KOutBlock kEventSmootherOut{1, {oam("", 0, "Level gliding to the target.")}};
constexpr KInBlock kAudioSmootherIn{1, {am("", 0, "In", kSignal, "Target value.")}};
constexpr KOutBlock kAudioSmootherOut{1, {oem("", 0, "Level gliding to the target.")}};

// Only In's events cause output. Changes of Val between events are not sent.
constexpr KInBlock kValueIn{2,
                            {ep("In", 117, "In", kTrigger, "Any event sends the current value."),
                             ap("Val", 0, "Value", kSignal, "Audio value to sample.")}};
// Set replaces the sum, and In adds to it. Set 5 followed by In 2 and In 3 gives 7, then 10.
constexpr KInBlock kAccumulatorIn{2,
                                  {ep("Set", 106, "Set", kSignal, "Sets the sum."),
                                   ep("In", 105, "In", kSignal, "Value to add.")}};
// Only positive Up and Down events count. Set 0 followed by Up, Up, Down leaves the count at 1.
constexpr KInBlock kCounterIn{3,
                              {ep("Set", 109, "Set", kSignal, "Sets the count."),
                               ep("Up", 107, "Up", kTrigger, "Positive events count up."),
                               ep("Dn", 108, "Down", kTrigger, "Positive events count down.")}};
// Only positive gate events are sent and held. The hold time is given in ms here, but the state
// keeps elapsed seconds.
constexpr KInBlock kHoldIn{2,
                           {ep("G", 145, "Gate", kGate, "Positive events are sent and held."),
                            ap("H", 0, "Hold", kMs, "Hold time in ms.")}};
constexpr KOutBlock kHoldOut{1, {oep("Out", 0, "Held value, 0 after the hold time.")}};

// Both outputs are always sent together. For And with A = 0.3 and B = 0, Out is 0 and Not is 1.
constexpr KOutBlock kLogicOut{
    2, {oep("Out", 0, "Result: 1 or 0."), oep("Not", 1, "Complement of the result.")}};
// Each logic input has its own routine (110 to 116), so And, Or, Exor and Not keep their input
// states apart.
constexpr KInBlock kAndIn{
    2, {ep("A", 110, "A", kToggle, "True above 0."), ep("B", 111, "B", kToggle, "True above 0.")}};
constexpr KInBlock kOrIn{
    2, {ep("A", 112, "A", kToggle, "True above 0."), ep("B", 113, "B", kToggle, "True above 0.")}};
constexpr KInBlock kExorIn{
    2, {ep("A", 114, "A", kToggle, "True above 0."), ep("B", 115, "B", kToggle, "True above 0.")}};
constexpr KInBlock kNotIn{1, {ep("In", 116, "In", kToggle, "True above 0.")}};

// Short names for the voice modes used below.
constexpr Voices kSel = Voices::Selectable;
constexpr Voices kPoly = Voices::PolyFixed;
constexpr Voices kMono = Voices::Mono;

// Words: 0 output, 1 value, 2 elapsed ms, 3 pending flag.
constexpr KModType kEventDelay = type("Event Delay", kHelpEventDelay, kEventDelayIn, kEventOut1,
                                      {0, 1, 1, 4}, kSel, 0, "Delays events by a time in ms.");
// Words: 0 output, 1 noise register (voice 0).
constexpr KModType kRandomize =
    type("Randomize", kHelpRandomize, kRandomizeIn, kRandomizeOut, {0, 1, 1, 2}, kSel, 0,
         "Adds a random deviation to every event.");
// In the four numbers, the middle two match the outputs and the pointer-indexed inputs of the
// blocks, and the last is the state size. Here that is one output, no pointer inputs and one state
// word. The name "}" is used as it stands.
constexpr KModType kCombiner = type("}", kHelpVoices, kCombinerIn, kCombinerOut, {0, 1, 0, 1},
                                    kPoly, 0, "Combines the events of all voices into one.");
// Words: 0 output, 1 active flag, 2 last value.
constexpr KModType kSelectMax =
    type("Select Max", kHelpVoices, kSelectMaxIn, kSelectMaxOut, {0, 1, 0, 3}, kPoly, 0,
         "Sends the largest value of the active voices.");
// Same counts as Select Max: one output, no pointer inputs, and three words for output, active
// flag and last value.
constexpr KModType kSelectMin =
    type("Select Min", kHelpVoices, kSelectMinIn, kSelectMinOut, {0, 1, 0, 3}, kPoly, 0,
         "Sends the smallest value of the active voices.");
// The name ">>" is used as it stands. Merge has one output and one state word.
constexpr KModType kMerge = type(">>", kHelpConvert, kMergeIn, kMergeOut, {0, 1, 0, 1}, kSel, 0,
                                 "Merges events and drops repeated values.");
// Both C and In are pointer inputs, which gives the middle count of 2.
constexpr KModType kAtoETrig =
    type("A to E Trig", kHelpConvert, kAtoETrigIn, kEventOut1, {0, 1, 2, 2}, kSel, 0,
         "Sends the audio input as an event on a clock edge.");
// T and A are pointers 0 and 1. The output is a single gate event stream.
constexpr KModType kAtoGate = type("A to Gate", kHelpConvert, kAtoGateIn, kAtoGateOut, {0, 1, 2, 2},
                                   kSel, 0, "Turns an audio trigger into gates.");
// F and In are both pointer inputs, like the other timed converters.
constexpr KModType kAtoEPerm =
    type("A to E Perm", kHelpConvert, kAtoEPermIn, kEventOut1, {0, 1, 2, 2}, kSel, 0,
         "Sends the audio input as events at a fixed rate.");
// Only N and W count as pointer inputs. In and Rst are event routines and add nothing to that
// count.
constexpr KModType kDivider = type("Freq. Divider", kHelpDivider, kDividerIn, kDividerOut,
                                   {0, 1, 2, 2}, kSel, 0, "Passes every N-th event.");
// There are two outputs (Out and Err) and two pointer inputs (St and Ofs).
constexpr KModType kQuantizer =
    type("Quantizer", kHelpQuantizer, kQuantizerIn, kQuantizerOut, {0, 2, 2, 2}, kSel, 0,
         "Rounds events to a grid of step and offset.");
// Words: 0 T, 1 F, 2 sample count.
constexpr KModType kTimer = type("Timer", kHelpTimer, kTimerIn, kTimerOut, {0, 2, 0, 3}, kSel, 0,
                                 "Measures the time between events.");
// Ctrl is the only pointer input, and events arrive through routine 87.
constexpr KModType kRouter1 = type("Router 1", kHelpRouter, kRouter1In, kEventOut1, {0, 1, 1, 1},
                                   kSel, 0, "Passes events while Ctrl is on.");
// Router 2 has the same counts as Router 1. The second event input adds a routine, not a pointer.
constexpr KModType kRouter2 = type("Router 2", kHelpRouter, kRouter2In, kEventOut1, {0, 1, 1, 1},
                                   kSel, 0, "Passes one of two event inputs, chosen by Ctrl.");
// There are two outputs (Hi, Lo) and one pointer input (Thld).
constexpr KModType kSeparator = type("Separator", kHelpRouter, kSeparatorIn, kSeparatorOut,
                                     {0, 2, 1, 2}, kSel, 0, "Splits events at a threshold.");
// Smoother words: 0 level, 1 target, 2 step.
constexpr KModType kEventSmoother =
    type("S", kHelpSmoother, kEventSmootherIn, kEventSmootherOut, {0, 0, 0, 3}, kMono, 0,
         "Turns events into an audio level that glides.");
// Unlike the event smoother, this form has one event output and one pointer input. Both forms
// carry the name "S" and keep three state words.
constexpr KModType kAudioSmoother =
    type("S", kHelpSmoother, kAudioSmootherIn, kAudioSmootherOut, {0, 1, 1, 3}, kMono, 0,
         "Smooths a value at the control rate into events.");
// Val is the only pointer input. One state word holds the output.
constexpr KModType kValue = type("Value", kHelpValue, kValueIn, kEventOut1, {0, 1, 1, 1}, kSel, 0,
                                 "Samples the audio value on every event.");
// The sum lives in a single state word, which Set overwrites.
constexpr KModType kAccumulator = type("Accumulator", kHelpCounter, kAccumulatorIn, kEventOut1,
                                       {0, 1, 0, 1}, kSel, 0, "Adds up event values.");
// The count lives in a single state word.
constexpr KModType kCounter = type("Counter", kHelpCounter, kCounterIn, kEventOut1, {0, 1, 0, 1},
                                   kSel, 0, "Counts events up and down.");
// Logic words: 0 Out, 1 Not, 2.. input states.
constexpr KModType kAnd = type("And", kHelpLogic, kAndIn, kLogicOut, {0, 2, 0, 4}, kSel, 0,
                               "Logical AND of two event inputs.");
// Two outputs plus two input states give four words.
constexpr KModType kOr = type("Or", kHelpLogic, kOrIn, kLogicOut, {0, 2, 0, 4}, kSel, 0,
                              "Logical OR of two event inputs.");
// Exor has the same layout as And and Or: Out, Not and two input states.
constexpr KModType kExor = type("Exor", kHelpLogic, kExorIn, kLogicOut, {0, 2, 0, 4}, kSel, 0,
                                "Logical exclusive OR of two event inputs.");
// With a single input there is one input state, so the state is 2 + 1 = 3 words instead of 4.
constexpr KModType kNot = type("Not", kHelpLogic, kNotIn, kLogicOut, {0, 2, 0, 3}, kSel, 0,
                               "Logical NOT of an event input.");
// There is one pointer input and one event output, sent at every control tick.
constexpr KModType kAtoE = type("A/E", kHelpConvert, kAtoEIn, kAtoEOut, {0, 1, 1, 1}, kSel, 0,
                                "Sends the audio input as events at the control rate.");
// Words: 0 output, 1 elapsed seconds.
constexpr KModType kHold = type("Hold", kHelpValue, kHoldIn, kHoldOut, {0, 1, 1, 2}, kSel, 0,
                                "Holds a gate value for a time.");

// Each entry pairs group 0 and a type number with its record. Type numbers are listed in ascending
// order, and the two "S" smoothers are told apart only by 167 and 168.
constexpr KModTypeEntry kEntries[] = {
    {0, 53, &kEventDelay},     {0, 68, &kRandomize},
    {0, 70, &kCombiner},       {0, 71, &kSelectMax},
    {0, 72, &kSelectMin},      {0, 73, &kMerge},
    {0, 99, &kAtoETrig},       {0, 108, &kAtoGate},
    {0, 112, &kAtoEPerm},      {0, 134, &kDivider},
    {0, 138, &kQuantizer},     {0, 139, &kTimer},
    {0, 148, &kRouter1},       {0, 149, &kRouter2},
    {0, 150, &kSeparator},     {0, 167, &kEventSmoother},
    {0, 168, &kAudioSmoother}, {0, 178, &kValue},
    {0, 179, &kAccumulator},   {0, 180, &kCounter},
    {0, 186, &kAnd},           {0, 187, &kOr},
    {0, 188, &kExor},          {0, 189, &kNot},
    {0, 193, &kAtoE},          {0, 198, &kHold},
};

} // namespace

// Hands the table above to family().
Family eventTypes() {
    return family(kEntries);
}

} // namespace catalog
