// Catalogue data: containers (macro, instrument), terminals and panel switches. Their
// ports are resolved when wires are traced, so their indices are -1.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

constexpr int32_t kHelpInstrument = 8040;
constexpr int32_t kHelpMacro = 8042;
constexpr int32_t kHelpSwitch = 8068;
constexpr int32_t kHelpTerminal = 8069;

// kAudioTerminal is shared by audio out terminals and every audio switch input, and kEventTerminal
// likewise by event out terminals and event switch inputs. A change here moves both kinds of slot.
constexpr Range kAudioTerminal{-1.0f, 1.0f, 0.02f, 0.0f, kCtrlFader};
constexpr Range kEventTerminal{0.0f, 1.0f, 0.01f, 0.0f, kCtrlFader};

// Terminal ports are named by the user: label and description are kept in files.
constexpr KInSlot terminalIn(int32_t kind, Range r, const char* desc) {
    // The short label starts empty and the long label as "Out". The editable flags are set on the
    // local copy after in() returns, which a constexpr function may do from C++14 on.
    KInSlot slot = in("", kind, kNoIndex, "Out", r, desc);
    slot.labelEditable = 1;
    slot.descEditable = 1;
    return slot;
}
// This is the output counterpart of terminalIn and takes no range. Both editable flags are set the
// same way.
constexpr KOutSlot terminalOut(int32_t kind, const char* desc) {
    KOutSlot slot = out("", kind, kNoIndex, desc);
    slot.labelEditable = 1;
    slot.descEditable = 1;
    return slot;
}

// In terminals have only an output and out terminals only an input. Each of these blocks holds one
// slot with kNoIndex.
constexpr KOutBlock kAudioInTerminalOut{
    1, {terminalOut(kPortAudioPoly, "Output of the audio in terminal.")}};
constexpr KOutBlock kEventInTerminalOut{
    1, {terminalOut(kPortEventPoly, "Output of the event in terminal.")}};
constexpr KInBlock kAudioOutTerminalIn{
    1, {terminalIn(kPortAudioPoly, kAudioTerminal, "Input of the audio out terminal.")}};
constexpr KInBlock kEventOutTerminalIn{
    1, {terminalIn(kPortEventPoly, kEventTerminal, "Input of the event out terminal.")}};

// This type is built by listing every field instead of calling type(), with pointers to the empty
// blocks. Its values match kInstrument's except for the name, help id, panel constant, eleventh
// value (1 here, 0 there) and description.
constexpr KModType kMacro{"Macro",
                          1,
                          kHelpMacro,
                          &kNoInputs,
                          &kNoOutputs,
                          kPanelMacro,
                          0,
                          0,
                          0,
                          0,
                          1,
                          1,
                          1,
                          "Container with its own structure; its ports come from the "
                          "terminals placed inside."};
// kInstrument has no entry in kEntries; it is reached only through instrumentType().
constexpr KModType kInstrument{"Instrument",
                               1,
                               kHelpInstrument,
                               &kNoInputs,
                               &kNoOutputs,
                               kPanelInstrument,
                               0,
                               0,
                               0,
                               0,
                               0,
                               1,
                               1,
                               "Instrument with its own structure, voices and panel."};

// All four counts are 0 for every terminal, in line with their kNoIndex ports.
constexpr Counts kTerminalCounts{0, 0, 0, 0};
// The audio and event in terminals share the name "In" and differ only in output block and
// description. The two out terminals likewise share "Out".
constexpr KModType kAudioInTerminal =
    type("In", kHelpTerminal, kNoInputs, kAudioInTerminalOut, kTerminalCounts, Voices::Selectable,
         1, "Audio input port of the enclosing container.");
constexpr KModType kEventInTerminal =
    type("In", kHelpTerminal, kNoInputs, kEventInTerminalOut, kTerminalCounts, Voices::Selectable,
         1, "Event input port of the enclosing container.");
constexpr KModType kAudioOutTerminal =
    type("Out", kHelpTerminal, kAudioOutTerminalIn, kNoOutputs, kTerminalCounts, Voices::Selectable,
         1, "Audio output port of the enclosing container.");
constexpr KModType kEventOutTerminal =
    type("Out", kHelpTerminal, kEventOutTerminalIn, kNoOutputs, kTerminalCounts, Voices::Selectable,
         1, "Event output port of the enclosing container.");

constexpr const char* kSwitchInDesc = "Passed on while the switch selects it.";
// The label is passed as both the short and the long label, and the index is kNoIndex. audioIn and
// eventIn differ only in the range and the builder they call.
constexpr KInSlot audioIn(const char* label) {
    return ap(label, kNoIndex, label, kAudioTerminal, kSwitchInDesc);
}
constexpr KInSlot eventIn(const char* label) {
    return ep(label, kNoIndex, label, kEventTerminal, kSwitchInDesc);
}

// This block is shared by every audio switch, and kEventSwitchOut by every event switch.
constexpr KOutBlock kAudioSwitchOut{1, {oap("", kNoIndex, "The selected input.")}};
constexpr KOutBlock kEventSwitchOut{1, {oep("", kNoIndex, "The selected input.")}};
constexpr KInBlock kAudio1In{1, {audioIn("In")}};
constexpr KInBlock kAudio2In{2, {audioIn("In 1"), audioIn("In 2")}};
constexpr KInBlock kAudio3In{3, {audioIn("In 1"), audioIn("In 2"), audioIn("In 3")}};
constexpr KInBlock kAudio4In{4,
                             {audioIn("In 1"), audioIn("In 2"), audioIn("In 3"), audioIn("In 4")}};
constexpr KInBlock kAudio5In{
    5, {audioIn("In 1"), audioIn("In 2"), audioIn("In 3"), audioIn("In 4"), audioIn("In 5")}};
constexpr KInBlock kAudio6In{6,
                             {audioIn("In 1"), audioIn("In 2"), audioIn("In 3"), audioIn("In 4"),
                              audioIn("In 5"), audioIn("In 6")}};
constexpr KInBlock kAudio8In{8,
                             {audioIn("In 1"), audioIn("In 2"), audioIn("In 3"), audioIn("In 4"),
                              audioIn("In 5"), audioIn("In 6"), audioIn("In 7"), audioIn("In 8")}};
constexpr KInBlock kEvent1In{1, {eventIn("In")}};
constexpr KInBlock kEvent2In{2, {eventIn("In 1"), eventIn("In 2")}};
constexpr KInBlock kEvent3In{3, {eventIn("In 1"), eventIn("In 2"), eventIn("In 3")}};
constexpr KInBlock kEvent4In{4,
                             {eventIn("In 1"), eventIn("In 2"), eventIn("In 3"), eventIn("In 4")}};
constexpr KInBlock kEvent5In{
    5, {eventIn("In 1"), eventIn("In 2"), eventIn("In 3"), eventIn("In 4"), eventIn("In 5")}};
constexpr KInBlock kEvent6In{6,
                             {eventIn("In 1"), eventIn("In 2"), eventIn("In 3"), eventIn("In 4"),
                              eventIn("In 5"), eventIn("In 6")}};
constexpr KInBlock kEvent8In{8,
                             {eventIn("In 1"), eventIn("In 2"), eventIn("In 3"), eventIn("In 4"),
                              eventIn("In 5"), eventIn("In 6"), eventIn("In 7"), eventIn("In 8")}};
// The inputs are ordered 1A, 2A, 1B, 2B. The first two go with the first output and the last two
// with the second, as the output descriptions state.
constexpr KInBlock kSwitch2x2In{4, {audioIn("1A"), audioIn("2A"), audioIn("1B"), audioIn("2B")}};
constexpr KOutBlock kSwitch2x2Out{
    2, {oap("", kNoIndex, "Input 1A or 2A."), oap("", kNoIndex, "Input 1B or 2B.")}};

constexpr Voices kFixed = Voices::PolyFixed;
// The two sets differ only in the second count. It is 1 for event switches, matching their one
// output built with oep, and 0 for audio switches, whose output comes from oap.
constexpr Counts kAudioSwitch{kPanelSwitch, 0, 0, 0};
constexpr Counts kEventSwitch{kPanelSwitch, 1, 0, 0};
constexpr const char* kAudioSwitchDesc = "Panel switch that passes one of its audio inputs.";
constexpr const char* kEventSwitchDesc = "Panel switch that passes one of its event inputs.";

// Audio and event switches with the same input count share a name such as "Switch 1". They differ
// only in blocks, counts and description.
constexpr KModType kAudioSwitch1 = type("Switch 1", kHelpSwitch, kAudio1In, kAudioSwitchOut,
                                        kAudioSwitch, kFixed, 1, kAudioSwitchDesc);
constexpr KModType kAudioSwitch2 = type("Switch 2", kHelpSwitch, kAudio2In, kAudioSwitchOut,
                                        kAudioSwitch, kFixed, 1, kAudioSwitchDesc);
constexpr KModType kAudioSwitch3 = type("Switch 3", kHelpSwitch, kAudio3In, kAudioSwitchOut,
                                        kAudioSwitch, kFixed, 1, kAudioSwitchDesc);
constexpr KModType kAudioSwitch4 = type("Switch 4", kHelpSwitch, kAudio4In, kAudioSwitchOut,
                                        kAudioSwitch, kFixed, 1, kAudioSwitchDesc);
constexpr KModType kAudioSwitch5 = type("Switch 5", kHelpSwitch, kAudio5In, kAudioSwitchOut,
                                        kAudioSwitch, kFixed, 1, kAudioSwitchDesc);
constexpr KModType kAudioSwitch6 = type("Switch 6", kHelpSwitch, kAudio6In, kAudioSwitchOut,
                                        kAudioSwitch, kFixed, 1, kAudioSwitchDesc);
constexpr KModType kAudioSwitch8 = type("Switch 8", kHelpSwitch, kAudio8In, kAudioSwitchOut,
                                        kAudioSwitch, kFixed, 1, kAudioSwitchDesc);
constexpr KModType kEventSwitch1 = type("Switch 1", kHelpSwitch, kEvent1In, kEventSwitchOut,
                                        kEventSwitch, kFixed, 1, kEventSwitchDesc);
constexpr KModType kEventSwitch2 = type("Switch 2", kHelpSwitch, kEvent2In, kEventSwitchOut,
                                        kEventSwitch, kFixed, 1, kEventSwitchDesc);
constexpr KModType kEventSwitch3 = type("Switch 3", kHelpSwitch, kEvent3In, kEventSwitchOut,
                                        kEventSwitch, kFixed, 1, kEventSwitchDesc);
constexpr KModType kEventSwitch4 = type("Switch 4", kHelpSwitch, kEvent4In, kEventSwitchOut,
                                        kEventSwitch, kFixed, 1, kEventSwitchDesc);
constexpr KModType kEventSwitch5 = type("Switch 5", kHelpSwitch, kEvent5In, kEventSwitchOut,
                                        kEventSwitch, kFixed, 1, kEventSwitchDesc);
constexpr KModType kEventSwitch6 = type("Switch 6", kHelpSwitch, kEvent6In, kEventSwitchOut,
                                        kEventSwitch, kFixed, 1, kEventSwitchDesc);
constexpr KModType kEventSwitch8 = type("Switch 8", kHelpSwitch, kEvent8In, kEventSwitchOut,
                                        kEventSwitch, kFixed, 1, kEventSwitchDesc);
// This type uses the kAudioSwitch counts even though it has two outputs. Both outputs are built
// with oap, so its second count stays 0, as for the single-output audio switches.
constexpr KModType kSwitch2x2 =
    type("Sw. 2x2", kHelpSwitch, kSwitch2x2In, kSwitch2x2Out, kAudioSwitch, kFixed, 1,
         "Panel switch that routes two pairs of audio inputs.");

// kMacro is listed under three ids (0/23, 0/195 and 0/196), and each terminal type under two. The
// Switch 8 types sit at 12 and 13, after the 1-to-6 switches, and the 2x2 switch at 14.
constexpr KModTypeEntry kEntries[] = {
    {0, 23, &kMacro},           {0, 195, &kMacro},          {0, 196, &kMacro},
    {5, 0, &kAudioInTerminal},  {5, 1, &kAudioInTerminal},  {5, 2, &kEventInTerminal},
    {5, 3, &kEventInTerminal},  {6, 0, &kAudioOutTerminal}, {6, 1, &kAudioOutTerminal},
    {6, 2, &kEventOutTerminal}, {6, 3, &kEventOutTerminal}, {7, 0, &kAudioSwitch1},
    {7, 1, &kAudioSwitch2},     {7, 2, &kAudioSwitch3},     {7, 3, &kAudioSwitch4},
    {7, 4, &kAudioSwitch5},     {7, 5, &kAudioSwitch6},     {7, 6, &kEventSwitch1},
    {7, 7, &kEventSwitch2},     {7, 8, &kEventSwitch3},     {7, 9, &kEventSwitch4},
    {7, 10, &kEventSwitch5},    {7, 11, &kEventSwitch6},    {7, 12, &kAudioSwitch8},
    {7, 13, &kEventSwitch8},    {7, 14, &kSwitch2x2},
};

} // namespace

// kInstrument is not among the types reachable through this family.
Family containerTypes() {
    return family(kEntries);
}
// This returns a reference to a namespace-scope object with static storage duration, so it stays
// valid for the whole run. It is the same object the three macro entries point to.
const KModType& macroType() {
    return kMacro;
}
// This is the only path to kInstrument, since no entry in kEntries names it.
const KModType& instrumentType() {
    return kInstrument;
}

} // namespace catalog
