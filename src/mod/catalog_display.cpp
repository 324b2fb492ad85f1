// Catalogue data: comment, lamps, meters and the Scope.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// Help identifiers for the records below. kHelpLamp is shared by the plain lamp and the level
// lamp.
constexpr int32_t kHelpLamp = 8014;
constexpr int32_t kHelpLevelMeter = 8015;
constexpr int32_t kHelpMeter = 8016;
constexpr int32_t kHelpComment = 8070;
constexpr int32_t kHelpScope = 8071;

// Scope control ranges: position 0..1000 ms starting at 0, span 1..1000 ms starting at 100, and
// vertical scale 0.1..10 starting at 1.0.
constexpr Range kScopePos{0.0f, 1000.0f, 1.0f, 0.0f, kCtrlKnob};
constexpr Range kScopeSpan{1.0f, 1000.0f, 1.0f, 100.0f, kCtrlKnob};
constexpr Range kScopeScale{0.1f, 10.0f, 0.1f, 1.0f, kCtrlKnob};

// The Scope's scale inputs carry 1.0 in the reserved word.
constexpr KInSlot scaled(KInSlot slot) {
    // The slot is taken by value, so only the copy changes; this works at compile time because the
    // function is constexpr.
    slot.reserved = 1.0f;
    return slot;
}

// Each single-input display reads audio mono input pointer 0, so each of their records counts one
// input pointer.
constexpr KInBlock kLampIn{
    1, {am("", 0, "Lamp", kToggle, "The lamp is on while the value lies in its range.")}};
constexpr KInBlock kLevelIn{
    1, {am("", 0, "Level", kSignal, "Audio signal whose peak level is shown.")}};
constexpr KInBlock kMeterIn{1, {am("", 0, "Meter", kSignal, "Value to show.")}};

// Five Scope controls are event mono inputs on routines 139..143. Only the captured signal uses an
// input pointer, so the Scope record counts 1.
constexpr KInBlock kScopeIn{
    6,
    {em("Trg", 139, "Trigger", kTrigger, "Any event starts a new capture."),
     em("TP", 140, "T-Pos", kScopePos, "Start of the shown span in ms."),
     scaled(em("TS", 141, "T-Scale", kScopeSpan, "Shown time span in ms.")),
     em("YP", 142, "Y-Pos", kBipolar, "Vertical offset."),
     scaled(em("YS", 143, "Y-Scale", kScopeScale, "Vertical scale; 0 hides the trace.")),
     am("In", 0, "In", kSignal, "Signal to capture.")}};

// Mono makes type() set mono flag 1 and offer no user switch.
constexpr Voices kMono = Voices::Mono;

// The Comment has no ports, no panel and no state words. Like every record here it passes 1 for
// the editable-description argument.
constexpr KModType kComment =
    type("Comment", kHelpComment, kNoInputs, kNoOutputs, {0, 0, 0, 0}, kMono, 1, "");
// Word 0: lamp state.
constexpr KModType kLamp = type("Lmp", kHelpLamp, kLampIn, kNoOutputs, {kPanelLamp, 0, 1, 1}, kMono,
                                1, "Lamp that lights while its input lies in a range.");
// Words: 1 squared peak (read by the view).
constexpr KModType kLevelMeter =
    type("Lvl", kHelpLevelMeter, kLevelIn, kNoOutputs, {kPanelMeter, 0, 1, 2}, kMono, 1,
         "Meter showing the peak level of a signal.");
// Word 1: value shown.
constexpr KModType kMeter = type("Mtr", kHelpMeter, kMeterIn, kNoOutputs, {kPanelMeter, 0, 1, 2},
                                 kMono, 1, "Meter showing a value.");
// Words: 1 squared peak, 2 and 3 thresholds.
constexpr KModType kLevelLamp =
    type("Lvl", kHelpLamp, kLevelIn, kNoOutputs, {kPanelLamp, 0, 1, 4}, kMono, 1,
         "Lamp that lights while the peak level lies in a range.");
// The Scope draws into a graph panel, keeps 11 state words and has no outputs.
constexpr KModType kScope =
    type("Scope", kHelpScope, kScopeIn, kNoOutputs, {kPanelGraph, 0, 1, 11}, kMono, 1,
         "Captures a signal and shows it as a trace; its memory holds at most 60 s.");

// Numbers 152 and 153 both answer with the same lamp record. The array holds seven entries, all in
// group 0.
constexpr KModTypeEntry kEntries[] = {
    {0, 151, &kComment}, {0, 152, &kLamp},  {0, 153, &kLamp},      {0, 154, &kLevelMeter},
    {0, 155, &kMeter},   {0, 165, &kScope}, {0, 199, &kLevelLamp},
};

} // namespace

// family() returns the entries paired with their count of 7.
Family displayTypes() {
    return family(kEntries);
}

} // namespace catalog
