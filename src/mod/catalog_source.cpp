// Catalogue data: source modules (group 1): constant, panel fader and button, MIDI
// sources, clock sources and the unison spread. Their single output is produced by
// the panel, the instrument's MIDI dispatch or the tempo clock.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// kHelpMidiSource is shared by every MIDI-driven type below, from ST Gate to Prog. Ch. kHelpClock
// is shared by 1/96, Start and Sync.
constexpr int32_t kHelpMidiSource = 8064;
constexpr int32_t kHelpClock = 8065;
constexpr int32_t kHelpConstant = 8066;
constexpr int32_t kHelpSpread = 8057;
constexpr int32_t kHelpButton = 8088;
constexpr int32_t kHelpFader = 8089;

// In this file, kMonoOut is paired only with Voices::Mono and kPolyOut only with
// Voices::Selectable. Spread uses its own kSpreadOut with PolyFixed.
constexpr KOutBlock kMonoOut{1, {oem("", 0, "Output value.")}};
constexpr KOutBlock kPolyOut{1, {oep("", 0, "Output value of the voice.")}};

// This is the only input block in this file; every other type uses kNoInputs. Its range is written
// inline rather than as a named constant.
constexpr KInBlock kSpreadIn{1,
                             {ep("", 122, "Spread", Range{0.0f, 2.0f, 0.01f, 0.1f, kCtrlKnob},
                                 "Pitch offset between unison voices in semitones.")}};
constexpr KOutBlock kSpreadOut{1, {oep("", 0, "Unison pitch offset of the voice.")}};

constexpr Voices kMono = Voices::Mono;
constexpr Voices kSel = Voices::Selectable;

// kMonoCounts and kPolyCounts hold the same values, so a change to one does not reach the types
// using the other. The second count, 1, matches the single output that kMonoOut and kPolyOut build
// with oem or oep.
constexpr Counts kMonoCounts{0, 1, 0, 1};
constexpr Counts kPolyCounts{0, 1, 0, 1};

// Types that keep state beyond word 0 list their own counts with 2 as the last value, as ST Gate,
// Gate and Sync do. The rest share the one-word sets.
constexpr KModType kConstant = type("1", kHelpConstant, kNoInputs, kMonoOut, kMonoCounts, kMono, 0,
                                    "Source for a constant event/audio signal.");
// Fader and Button differ from the plain sources in their first count, kPanelFader and
// kPanelButton. They also pass 1 instead of 0 after the voices.
constexpr KModType kFader =
    type("Fader", kHelpFader, kNoInputs, kMonoOut, {kPanelFader, 1, 0, 1}, kMono, 1,
         "Source for an event/audio signal, set by a fader or knob on "
         "the panel. The range is set by Min and Max.");
// Word 1: the voice of the held note (-1: none).
constexpr KModType kSingleTrigGate =
    type("ST Gate", kHelpMidiSource, kNoInputs, kMonoOut, {0, 1, 0, 2}, kMono, 0,
         "Gate that opens only when no note is held.");
constexpr KModType kOnVelocity = type("On. Vel", kHelpMidiSource, kNoInputs, kPolyOut, kPolyCounts,
                                      kSel, 0, "Note-on velocity of the voice.");
constexpr KModType kOffVelocity = type("Off Vel.", kHelpMidiSource, kNoInputs, kPolyOut,
                                       kPolyCounts, kSel, 0, "Note-off velocity of the voice.");
// Word 1: the remembered voice when the module runs mono.
constexpr KModType kGate = type("Gate", kHelpMidiSource, kNoInputs, kPolyOut, {0, 1, 0, 2}, kSel, 0,
                                "Velocity at note-on, 0 at note-off.");
constexpr KModType kNotePitch = type("NotePitch", kHelpMidiSource, kNoInputs, kPolyOut, kPolyCounts,
                                     kSel, 0, "Note number of the voice as a pitch.");
constexpr KModType kSelGate = type("Sel. Gate", kHelpMidiSource, kNoInputs, kMonoOut, kMonoCounts,
                                   kMono, 0, "Gate of one selected note.");
constexpr KModType kPolyAt = type("Poly AT", kHelpMidiSource, kNoInputs, kPolyOut, kPolyCounts,
                                  kSel, 0, "Polyphonic aftertouch of the voice's note.");
constexpr KModType kPitchBend = type("PitchBend", kHelpMidiSource, kNoInputs, kMonoOut, kMonoCounts,
                                     kMono, 0, "Pitch bend wheel.");
constexpr KModType kChannelAt = type("Chan. AT", kHelpMidiSource, kNoInputs, kMonoOut, kMonoCounts,
                                     kMono, 0, "Channel aftertouch.");
constexpr KModType kController = type("Controller", kHelpMidiSource, kNoInputs, kMonoOut,
                                      kMonoCounts, kMono, 0, "MIDI control change.");
constexpr KModType kSelPolyAt = type("SelPolyAT", kHelpMidiSource, kNoInputs, kMonoOut, kMonoCounts,
                                     kMono, 0, "Polyphonic aftertouch of one selected note.");
constexpr KModType kButton = type("Button", kHelpButton, kNoInputs, kMonoOut,
                                  {kPanelButton, 1, 0, 1}, kMono, 1, "Off = Min, On = Max.");
constexpr KModType kClock96 = type("1/96", kHelpClock, kNoInputs, kMonoOut, kMonoCounts, kMono, 0,
                                   "Sends a value on every tick of the tempo clock.");
// kStart is registered under two ids, 19 and 20, so both ids lead to this one type.
constexpr KModType kStart = type("Start", kHelpClock, kNoInputs, kMonoOut, kMonoCounts, kMono, 0,
                                 "Follows the start and stop of the tempo clock.");
// Word 1: tick counter.
constexpr KModType kSync = type("Sync", kHelpClock, kNoInputs, kMonoOut, {0, 1, 0, 2}, kMono, 0,
                                "Pulses at a rate and duration counted in clock ticks.");
constexpr KModType kRpn = type("RPN", kHelpMidiSource, kNoInputs, kMonoOut, kMonoCounts, kMono, 0,
                               "Registered parameter number.");
constexpr KModType kNrpn = type("NRPN", kHelpMidiSource, kNoInputs, kMonoOut, kMonoCounts, kMono, 0,
                                "Non-registered parameter number.");
// Spread is the only PolyFixed type here. Its third count, 1, matches its single input; its
// fourth, 3, gives it three words.
constexpr KModType kSpread =
    type("Spread", kHelpSpread, kSpreadIn, kSpreadOut, {0, 1, 1, 3}, Voices::PolyFixed, 0,
         "Pitch offsets that spread the unison voices.");
constexpr KModType kProgram = type("Prog. Ch.", kHelpMidiSource, kNoInputs, kMonoOut, kMonoCounts,
                                   kMono, 0, "MIDI program change.");

// Ids 2, 14 to 16 and 25 have no entry, and ids 19 and 20 both map to kStart.
constexpr KModTypeEntry kEntries[] = {
    {1, 0, &kConstant},    {1, 1, &kFader},      {1, 3, &kSingleTrigGate}, {1, 4, &kOnVelocity},
    {1, 5, &kOffVelocity}, {1, 6, &kGate},       {1, 7, &kNotePitch},      {1, 8, &kSelGate},
    {1, 9, &kPolyAt},      {1, 10, &kPitchBend}, {1, 11, &kChannelAt},     {1, 12, &kController},
    {1, 13, &kSelPolyAt},  {1, 17, &kButton},    {1, 18, &kClock96},       {1, 19, &kStart},
    {1, 20, &kStart},      {1, 21, &kSync},      {1, 22, &kRpn},           {1, 23, &kNrpn},
    {1, 24, &kSpread},     {1, 26, &kProgram},
};

} // namespace

// Every id in kEntries points to one of the types above.
Family sourceTypes() {
    return family(kEntries);
}

} // namespace catalog
