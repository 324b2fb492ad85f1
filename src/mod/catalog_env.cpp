// Catalogue data: envelopes, LFO and slow random source.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// Several help identifiers are shared: kHelpHold by H and HR, kHelpDecay by D and AD,
// kHelpGateDecay by DR, DSR, DBDR and DBDSR, and kHelpGateAttack by AR, ADSR, ADBDR, ADBDSR and
// ADR.
constexpr int32_t kHelpHold = 8027;
constexpr int32_t kHelpDecay = 8028;
constexpr int32_t kHelpGateDecay = 8029;
constexpr int32_t kHelpGateAttack = 8030;
constexpr int32_t kHelpRamp = 8031;
constexpr int32_t kHelpLfo = 8025;
constexpr int32_t kHelpSlowRandom = 8026;

// kLfoHz spans 0..20 Hz in 0.1 steps and starts at 1. kLevel has the same span and start as kAmp
// but uses a knob instead of a fader.
constexpr Range kLfoHz{0.0f, 20.0f, 0.1f, 1.0f, kCtrlKnob};
constexpr Range kLevel{0.0f, 1.0f, 0.01f, 1.0f, kCtrlKnob};

// Trigger envelopes.
constexpr KInSlot trig(int32_t ptr) {
    // Trigger and amplitude are audio poly inputs read through input pointers. Every trigger
    // envelope passes pointers 0 and 1 and so counts 2 input pointers.
    return ap("Trig", ptr, "Trigger", kTrigger, "A rise above 0 starts the envelope.");
}
constexpr KInSlot amp(int32_t ptr) {
    return ap("A", ptr, "Amplitude", kAmp, "Amplitude of the envelope.");
}
// Gate envelopes: 63 plain gate, 64 gate with breakpoint, 65 ramp gate.
constexpr KInSlot gate(int32_t routine) {
    // The gate is an event poly input, and the routine number picks which gate handling the record
    // gets.
    return ep("G", routine, "Gate", kGate,
              "Gate: a value above 0 starts the envelope with that peak, 0 releases it.");
}
constexpr KInSlot attack() {
    return ep("A", 67, "Attack", kTime, "Attack time (log units).");
}
constexpr KInSlot decay() {
    return ep("D", 68, "Decay", kTime, "Decay time (log units).");
}
// Decay 1 uses routine 69, while decay2() reuses 68, the same routine as the plain decay.
// Breakpoint envelopes therefore take their second decay through the single-decay routine.
constexpr KInSlot decay1() {
    return ep("D1", 69, "Decay 1", kTime, "Linear decay time to the breakpoint.");
}
constexpr KInSlot breakpoint() {
    // Breakpoint (routine 72) and sustain (routine 71) both use kUnit, which spans 0..1 and starts
    // at 0.5.
    return ep("B", 72, "Breakp.", kUnit, "Breakpoint level as a fraction of the peak.");
}
constexpr KInSlot decay2() {
    return ep("D2", 68, "Decay 2", kTime, "Decay time after the breakpoint.");
}
constexpr KInSlot sustain() {
    return ep("S", 71, "Sustain", kUnit, "Sustain level as a fraction of the peak.");
}
constexpr KInSlot release() {
    return ep("R", 70, "Release", kTime, "Release time (log units).");
}
constexpr KInSlot hold() {
    return ep("H", 66, "Hold", kTime, "Hold time (log units).");
}
// The caller passes the routine, so each ramp block chooses its own numbers: times from 73 upward,
// release at 78, and levels from 79 upward.
constexpr KInSlot rampTime(const char* label, int32_t routine, const char* longLabel) {
    return ep(label, routine, longLabel, kTime, "Ramp time (log units).");
}
constexpr KInSlot rampLevel(const char* label, int32_t routine, const char* longLabel) {
    return ep(label, routine, longLabel, kLevel, "Breakpoint level as a fraction of the peak.");
}

// Every envelope except H and the ramp envelopes sends its level from word 0 as audio poly.
constexpr KOutBlock kEnvOut{1, {oap("Out", 0, "Envelope level.")}};
// H sends its value from word 0 as an event instead of audio, which is why kH counts one event
// output.
constexpr KOutBlock kHoldOut{1, {oep("Out", 0, "A while holding, then 0.")}};
// Ramp envelopes keep the audio level in word 1 so that word 0 can send the stage as an event.
// This gives them one event output.
constexpr KOutBlock kRampOut{
    2,
    {oap("Out", 1, "Envelope level."),
     oep("St", 0, "Stage number: 1.. for the ramps, -1 in release, 0 when finished.")}};

// Each block's slot count must match its listed slots: kHIn has 3 and kHRIn has 4.
constexpr KInBlock kHIn{3, {trig(0), amp(1), hold()}};
constexpr KInBlock kHRIn{4, {trig(0), amp(1), hold(), release()}};
// Gate envelopes have no audio inputs, so their records count 0 input pointers.
constexpr KInBlock kARIn{3, {gate(63), attack(), release()}};
constexpr KInBlock kDIn{3, {trig(0), amp(1), decay()}};
constexpr KInBlock kDRIn{3, {gate(63), decay(), release()}};
constexpr KInBlock kDSRIn{4, {gate(63), decay(), sustain(), release()}};
constexpr KInBlock kADSRIn{5, {gate(63), attack(), decay(), sustain(), release()}};
// Slots appear in the order the user sees them: gate, attack, decay 1, breakpoint, decay 2,
// release.
constexpr KInBlock kADBDRIn{6, {gate(64), attack(), decay1(), breakpoint(), decay2(), release()}};
constexpr KInBlock kDBDRIn{5, {gate(64), decay1(), breakpoint(), decay2(), release()}};
constexpr KInBlock kADBDSRIn{
    7, {gate(64), attack(), decay1(), breakpoint(), decay2(), sustain(), release()}};
constexpr KInBlock kADIn{4, {trig(0), amp(1), attack(), decay()}};
constexpr KInBlock kDBDSRIn{6, {gate(64), decay1(), breakpoint(), decay2(), sustain(), release()}};
constexpr KInBlock kADRIn{4, {gate(63), attack(), decay(), release()}};

// A ramp block holds the gate, one time and one level per ramp, then the release time. That is 1 +
// 3×2 + 1 = 8 slots here, 10 for five ramps and 12 for six. The sustain level takes the next level
// routine (81, 82, 83), while release stays at 78.
constexpr KInBlock kRamp4In{8,
                            {gate(65), rampTime("T1", 73, "Time 1"), rampLevel("L1", 79, "Level 1"),
                             rampTime("T2", 74, "Time 2"), rampLevel("L2", 80, "Level 2"),
                             rampTime("T3", 75, "Time 3"), rampLevel("LS", 81, "Sustain"),
                             rampTime("TR", 78, "Release")}};
constexpr KInBlock kRamp5In{10,
                            {gate(65), rampTime("T1", 73, "Time 1"), rampLevel("L1", 79, "Level 1"),
                             rampTime("T2", 74, "Time 2"), rampLevel("L2", 80, "Level 2"),
                             rampTime("T3", 75, "Time 3"), rampLevel("L3", 81, "Level 3"),
                             rampTime("T4", 76, "Time 4"), rampLevel("LS", 82, "Sustain"),
                             rampTime("TR", 78, "Release")}};
constexpr KInBlock kRamp6In{
    12,
    {gate(65), rampTime("T1", 73, "Time 1"), rampLevel("L1", 79, "Level 1"),
     rampTime("T2", 74, "Time 2"), rampLevel("L2", 80, "Level 2"), rampTime("T3", 75, "Time 3"),
     rampLevel("L3", 81, "Level 3"), rampTime("T4", 76, "Time 4"), rampLevel("L4", 82, "Level 4"),
     rampTime("T5", 77, "Time 5"), rampLevel("LS", 83, "Sustain"), rampTime("TR", 78, "Release")}};

// LFO inputs are audio poly on pointers 0..4, so its record counts 5 input pointers. Its three
// outputs are events, so it counts 3 event outputs.
constexpr KInBlock kLfoIn{5,
                          {ap("F", 0, "Frequency", kLfoHz, "Frequency in Hz."),
                           ap("A", 1, "Amplitude", kAmp, "Amplitude of all three outputs."),
                           ap("W", 2, "Symmetry", kBipolar, "Symmetry and pulse width."),
                           ap("Snc", 3, "Sync", kTrigger, "A rise above 0 restarts the phase."),
                           ap("Ph", 4, "Sync Phase", kBipolar, "Phase set on sync.")}};
constexpr KOutBlock kLfoOut{3,
                            {oep("Sin", 0, "Sine-like wave, sent every control tick."),
                             oep("Tri", 1, "Triangle wave, sent every control tick."),
                             oep("Pls", 2, "Pulse wave, sent every control tick.")}};
// Slow Random reads pointers 0 and 1 and sends a single event output.
constexpr KInBlock kSlowRandomIn{2,
                                 {ap("F", 0, "Frequency", kLfoHz, "Rate of change in Hz."),
                                  ap("A", 1, "Amplitude", kAmp, "Amplitude of the output.")}};
constexpr KOutBlock kSlowRandomOut{1, {oep("Out", 0, "Smoothed random value.")}};

// These are short aliases used by every record below.
constexpr Voices kSel = Voices::Selectable;
constexpr int32_t kGraph = kPanelGraph;

// State words: the level (word 0; word 1 on the ramp envelopes), stage, peak, the
// per-sample factors and increments, the derived levels, the trigger flag and hold
// countdown.
constexpr KModType kH = type("H - Env", kHelpHold, kHIn, kHoldOut, {kGraph, 1, 2, 4}, kSel, 1,
                             "Hold envelope: sends A on a trigger and 0 after the hold time.");
// HR reads the trigger and amplitude through pointers 0 and 1, sends its level as audio, and keeps
// 6 words.
constexpr KModType kHR = type("HR - Env", kHelpHold, kHRIn, kEnvOut, {kGraph, 0, 2, 6}, kSel, 1,
                              "Hold and release envelope started by a trigger.");
// Gate envelopes count 0 pointers, and their word count grows with their stages: AR 6, ADR 8, ADSR
// 10.
constexpr KModType kAR = type("AR - Env", kHelpGateAttack, kARIn, kEnvOut, {kGraph, 0, 0, 6}, kSel,
                              1, "Attack and release envelope.");
constexpr KModType kD = type("D - Env", kHelpDecay, kDIn, kEnvOut, {kGraph, 0, 2, 4}, kSel, 1,
                             "Decay envelope started by a trigger.");
constexpr KModType kDR = type("DR - Env", kHelpGateDecay, kDRIn, kEnvOut, {kGraph, 0, 0, 5}, kSel,
                              1, "Decay and release envelope.");
constexpr KModType kDSR = type("DSR - Env", kHelpGateDecay, kDSRIn, kEnvOut, {kGraph, 0, 0, 8},
                               kSel, 1, "Decay, sustain and release envelope.");
constexpr KModType kADSR = type("ADSR - Env", kHelpGateAttack, kADSRIn, kEnvOut, {kGraph, 0, 0, 10},
                                kSel, 1, "Attack, decay, sustain and release envelope.");
constexpr KModType kADBDR =
    type("ADBDR - Env", kHelpGateAttack, kADBDRIn, kEnvOut, {kGraph, 0, 0, 12}, kSel, 1,
         "Attack, decay to a breakpoint, decay and release envelope.");
constexpr KModType kDBDR = type("DBDR - Env", kHelpGateDecay, kDBDRIn, kEnvOut, {kGraph, 0, 0, 10},
                                kSel, 1, "Decay to a breakpoint, decay and release envelope.");
constexpr KModType kADBDSR =
    type("ADBDSR-Env", kHelpGateAttack, kADBDSRIn, kEnvOut, {kGraph, 0, 0, 14}, kSel, 1,
         "Attack, decay to a breakpoint, decay, sustain and release.");
constexpr KModType kAD = type("AD - Env", kHelpDecay, kADIn, kEnvOut, {kGraph, 0, 2, 6}, kSel, 1,
                              "Attack and decay envelope started by a trigger.");
// Ramp envelopes need two more words for each added ramp: 13, 15 and 17.
constexpr KModType kRamp4 = type("4-Ramp - Env", kHelpRamp, kRamp4In, kRampOut, {kGraph, 1, 0, 13},
                                 kSel, 1, "Envelope of three ramps, sustain and release.");
constexpr KModType kRamp5 = type("5-Ramp - Env", kHelpRamp, kRamp5In, kRampOut, {kGraph, 1, 0, 15},
                                 kSel, 1, "Envelope of four ramps, sustain and release.");
constexpr KModType kRamp6 = type("6-Ramp - Env", kHelpRamp, kRamp6In, kRampOut, {kGraph, 1, 0, 17},
                                 kSel, 1, "Envelope of five ramps, sustain and release.");
constexpr KModType kDBDSR =
    type("DBDSR - Env", kHelpGateDecay, kDBDSRIn, kEnvOut, {kGraph, 0, 0, 13}, kSel, 1,
         "Decay to a breakpoint, decay, sustain and release envelope.");
constexpr KModType kADR = type("ADR - Env", kHelpGateAttack, kADRIn, kEnvOut, {kGraph, 0, 0, 8},
                               kSel, 1, "Attack, decay and release envelope.");
// LFO words: 0..2 outputs, 3 phase, 4 sync flag, 5 pulse state.
constexpr KModType kLfo = type("LFO", kHelpLfo, kLfoIn, kLfoOut, {0, 3, 5, 6}, kSel, 0,
                               "Control-rate oscillator with sine, triangle and pulse outputs.");
// Slow Random words: 0 output, 1 noise register (voice 0), 2 smoothed value.
constexpr KModType kSlowRandom =
    type("Slow Random", kHelpSlowRandom, kSlowRandomIn, kSlowRandomOut, {0, 1, 2, 3}, kSel, 0,
         "Smoothed random values at the control rate.");

// The array holds 18 entries, all in group 0. Their numbers are scattered, e.g. 95, 97 and 132 sit
// between the 32..39 block and the 183..194 block.
constexpr KModTypeEntry kEntries[] = {
    {0, 32, &kH},      {0, 33, &kHR},          {0, 34, &kAR},   {0, 35, &kD},
    {0, 36, &kDR},     {0, 37, &kDSR},         {0, 38, &kADSR}, {0, 39, &kADBDR},
    {0, 95, &kDBDR},   {0, 97, &kADBDSR},      {0, 132, &kAD},  {0, 183, &kRamp4},
    {0, 184, &kRamp5}, {0, 185, &kRamp6},      {0, 190, &kLfo}, {0, 191, &kDBDSR},
    {0, 192, &kADR},   {0, 194, &kSlowRandom},
};

} // namespace

// family() returns the entries paired with their deduced count of 18.
Family envelopeTypes() {
    return family(kEntries);
}

} // namespace catalog
