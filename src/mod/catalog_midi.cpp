// Catalogue data: MIDI output modules.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// One help context is shared by all MIDI output types.
constexpr int32_t kHelpMidiOut = 8067;

// Min maps to 0 and Max to 127, so a value halfway between them maps to about 64.
constexpr const char* kScaleDesc = "Value scaled from Min..Max to the MIDI data 0..127.";

// Each MIDI type uses its own event routine, 123 to 128.
constexpr KInBlock kControllerIn{1, {em("", 123, "Ctrl", kUnit, kScaleDesc)}};
constexpr KInBlock kSelPolyAtIn{1, {em("", 124, "Sel.PolyAT", kUnit, kScaleDesc)}};
// Pitch is read only at the note-on. A pitch change while the note sounds does not change it, and
// a gate of 0 sends the note-off.
constexpr KInBlock kNoteIn{
    2,
    {ap("P", 0, "Pitch", kPitch, "Note number, read at the note-on."),
     ep("G", 125, "Gate", kGate, "Above 0 sends a note-on with that velocity, 0 a note-off.")}};
constexpr KInBlock kPitchbendIn{1, {em("", 126, "P-Bend", kBipolar, kScaleDesc)}};
constexpr KInBlock kProgramIn{1, {em("", 127, "ProgChange", kUnit, kScaleDesc)}};
constexpr KInBlock kChannelAtIn{1, {em("", 128, "ChannelAT", kUnit, kScaleDesc)}};

// Every type here is mono except Note, which is voice selectable.
constexpr Voices kMono = Voices::Mono;

// No outputs and no pointer inputs; one state word.
constexpr KModType kController =
    type("Controller", kHelpMidiOut, kControllerIn, kNoOutputs, {0, 0, 0, 1}, kMono, 0,
         "Sends control changes to the MIDI output.");
constexpr KModType kSelPolyAt =
    type("SelPolyAT", kHelpMidiOut, kSelPolyAtIn, kNoOutputs, {0, 0, 0, 1}, kMono, 0,
         "Sends polyphonic aftertouch for one note.");
// Words: 0 note-on flag, 1 sounding note.
constexpr KModType kNote = type("Note", kHelpMidiOut, kNoteIn, kNoOutputs, {0, 0, 1, 2},
                                Voices::Selectable, 0, "Sends notes to the MIDI output.");
constexpr KModType kPitchbend = type("Pitchbend", kHelpMidiOut, kPitchbendIn, kNoOutputs,
                                     {0, 0, 0, 1}, kMono, 0, "Sends pitch bend messages.");
constexpr KModType kProgram = type("Prog. Ch.", kHelpMidiOut, kProgramIn, kNoOutputs, {0, 0, 0, 1},
                                   kMono, 0, "Sends program changes.");
constexpr KModType kChannelAt = type("Chan. AT", kHelpMidiOut, kChannelAtIn, kNoOutputs,
                                     {0, 0, 0, 1}, kMono, 0, "Sends channel aftertouch.");

// Group 0 and type numbers 156 to 159, 181 and 182, in ascending order.
constexpr KModTypeEntry kEntries[] = {
    {0, 156, &kController}, {0, 157, &kSelPolyAt}, {0, 158, &kNote},
    {0, 159, &kPitchbend},  {0, 181, &kProgram},   {0, 182, &kChannelAt},
};

} // namespace

// Hands the table above to family().
Family midiTypes() {
    return family(kEntries);
}

} // namespace catalog
