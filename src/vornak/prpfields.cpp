// The dialogs' field tables.
#include "vornak/prpfields.h"

#include <algorithm>
#include <map>

#include "mod/typenumbers.h"

namespace {

// What a field is wherever it appears: its kind, usual label, limits and choices.
const std::map<int32_t, DField>& moduleFieldKinds() {
    // Built once, by the lambda, on the first call. C++ runs the initialisation of a
    // function-local static only once, even when calls race. Every dialog table below copies its
    // fields from this map by id.
    static const std::map<int32_t, DField> kinds = [] {
        // Order here does not matter to lookups, since the map is keyed by id. If two entries
        // shared an id, the later one would replace the earlier in the loop below.
        const DField all[] = {
            {.id = kFieldLabel, .kind = DKind::Edit, .label = "Label"},
            {.id = kFieldInfo, .kind = DKind::Lines, .label = "Info"},
            {.id = kFieldInstrument, .kind = DKind::Edit, .label = "Instrument", .disabled = true},
            {.id = kFieldFile, .kind = DKind::Edit, .label = "File", .disabled = true},
            {.id = kFieldVoices, .kind = DKind::Cnt, .label = "Voices", .disabled = true},
            {.id = kFieldMax, .kind = DKind::Real, .label = "Max"},
            {.id = kFieldMin, .kind = DKind::Real, .label = "Min"},
            {.id = kFieldStep, .kind = DKind::Real, .label = "Stepsize"},
            {.id = kFieldUpperLimit,
             .kind = DKind::Cnt,
             .label = "Upper Limit",
             .low = 1,
             .high = 127},
            {.id = kFieldLowerLimit,
             .kind = DKind::Cnt,
             .label = "Lower Limit",
             .low = 0,
             .high = 126},
            {.id = kFieldNumber,
             .kind = DKind::Cnt,
             .label = "Controller/Note No.",
             .low = 0,
             .high = 127},
            {.id = kFieldPixelX, .kind = DKind::Cnt, .label = "Pixel in X", .low = 30, .high = 400},
            {.id = kFieldPixelY, .kind = DKind::Cnt, .label = "Pixel in Y", .low = 20, .high = 400},
            {.id = kFieldMono, .kind = DKind::Boolean, .label = "Mono"},
            {.id = kFieldMute, .kind = DKind::Boolean, .label = "Mute"},
            {.id = kFieldRemote, .kind = DKind::Boolean, .label = "Remote"},
            {.id = kFieldSoftTakeover, .kind = DKind::Boolean, .label = "Soft Takeover"},
            {.id = kFieldSnapIsolate, .kind = DKind::Boolean, .label = "Snap Isolate"},
            {.id = kFieldBackupSound, .kind = DKind::Boolean, .label = "Backup Sound with Module"},
            {.id = kFieldValueShown, .kind = DKind::Boolean, .label = "Value"},
            {.id = kFieldLabelShown, .kind = DKind::Boolean, .label = "Label"},
            {.id = kFieldPanelToMidi, .kind = DKind::Boolean, .label = "Panel to MIDI Out"},
            {.id = kFieldRemoteToMidi, .kind = DKind::Boolean, .label = "Remote to MIDI Out"},
            {.id = kFieldIncremental, .kind = DKind::Boolean, .label = "Incremental"},
            {.id = kFieldInInstrument, .kind = DKind::Boolean, .label = "Visible in Instrument"},
            {.id = kFieldSmallDesign, .kind = DKind::Boolean, .label = "Small Design"},
            {.id = kFieldInEnsemble, .kind = DKind::Boolean, .label = "Visible in Ensemble"},
            {.id = kFieldButtonMode,
             .kind = DKind::Switch,
             .label = "Mode",
             .choices = {"Trigger", "Gate", "Toggle"}},
            {.id = kFieldSourceKind,
             .kind = DKind::Switch,
             .label = "Source",
             .choices = {"Controller", "Poly Aftertouch", "Note On/Off"}},
            {.id = kFieldFaderStyle,
             .kind = DKind::Switch,
             .label = "Style",
             .choices = {"Fader", "Knob"}},
            {.id = kFieldQuality,
             .kind = DKind::Switch,
             .label = "Quality",
             .choices = {"Poor", "Good", "Excellent"}},
            {.id = kFieldLampColour,
             .kind = DKind::Switch,
             .label = "Colour",
             .choices = {"Red", "Green", "Blue", "Yellow"}},
            {.id = kFieldSyncRate, .kind = DKind::Menu, .label = "Rate"},
            {.id = kMapLoad, .kind = DKind::Button, .label = "Load"},
            {.id = kMapAdd, .kind = DKind::Button, .label = "Add"},
            {.id = kMapSort, .kind = DKind::Button, .label = "Sort"},
            {.id = kMapSave, .kind = DKind::Button, .label = "Save"},
            {.id = kMapList, .kind = DKind::List, .label = "Samples"},
            {.id = kMapReplace, .kind = DKind::Button, .label = "Replace"},
            {.id = kMapDelete, .kind = DKind::Button, .label = "Delete"},
            {.id = kMapEdit, .kind = DKind::Button, .label = "Edit"},
            {.id = kMapReload, .kind = DKind::Button, .label = "Reload"},
            {.id = kMapLeftSplit,
             .kind = DKind::Param,
             .label = "Left Split: ",
             .low = 0,
             .high = 127,
             .noteName = true},
            {.id = kMapRootKey,
             .kind = DKind::Param,
             .label = "Root Key: ",
             .low = 0,
             .high = 127,
             .noteName = true},
            {.id = kMapDetune,
             .kind = DKind::Param,
             .label = "Detune: ",
             .low = -100,
             .high = 100,
             .suffix = " Cent"},
            {.id = kMapGain, .kind = DKind::Param, .label = "Gain: ", .low = -48, .high = 18},
            {.id = kMapPan, .kind = DKind::Param, .label = "Pan: ", .low = -100, .high = 100},
            {.id = kMapDirection,
             .kind = DKind::Switch,
             .label = "Direction",
             .choices = {"Forward", "Backward"}},
            {.id = kMapLoop, .kind = DKind::Boolean, .label = "Loop On / Off"},
            {.id = kMapAlternating, .kind = DKind::Boolean, .label = "Alternating Loop"},
            {.id = kMapLoopInRelease, .kind = DKind::Boolean, .label = "Loop in Release"},
            {.id = kMapInformed, .kind = DKind::Boolean, .label = "Signal - Informed Re-Synthesis"},
            {.id = kMapApplyToAll, .kind = DKind::Button, .label = "Apply to all Samples in Map"},
            {.id = kMapOscilMode, .kind = DKind::Boolean, .label = "Oscil. Mode"},
            {.id = kMapNoStereo, .kind = DKind::Boolean, .label = "No Stereo"},
            {.id = kFieldSyncDuration, .kind = DKind::Menu, .label = "Duration"},
        };
        std::map<int32_t, DField> m;
        for (const DField& f : all)
            m[f.id] = f;
        // The Rate and Duration menus have no choices in the table above. Both get the same
        // fourteen note lengths here, after the copy.
        const QStringList notes = {"4/1",  "2/1",  "1/1",  "1/2",  "1/4",  "1/8",   "1/16",
                                   "1/32", "1/1T", "1/2T", "1/4T", "1/8T", "1/16T", "1/32T"};
        m[kFieldSyncRate].choices = notes;
        m[kFieldSyncDuration].choices = notes;
        return m;
    }();
    return kinds;
}

// One field as a dialog uses it: another label, or fewer choices, where it says so.
struct TUse {
    // Must be a key of moduleFieldKinds: fieldsOf looks it up with at(), which throws
    // std::out_of_range for an unknown id.
    int32_t id;
    // Null keeps the field's usual label.
    const char* label = nullptr;
    // A positive count keeps only that many leading choices. For example, {kFieldSourceKind,
    // nullptr, 2} keeps Controller and Poly Aftertouch and drops Note On/Off.
    int choices = 0; // 0: all
    // Can only raise the field's lower bound, since fieldsOf takes the larger of the two values.
    // The default leaves the field's own low unchanged unless that low is below -kNoLimit.
    double low = -DField::kNoLimit;
};
// A memory length: negative lengths are refused.
constexpr double kLength = 0.0;
// A titled page of a dialog with its fields in order. An empty title gives fields that carry no
// page name.
struct TPage {
    const char* title;
    std::vector<TUse> uses;
};

// Flattens the pages into one list. Each field is a copy from moduleFieldKinds with the use's
// label, choices and low applied. Only the first field of a page carries the title; the rest get
// an empty one, so a new page starts where a field names one. A page with no uses adds nothing,
// and its title is lost.
std::vector<DField> fieldsOf(const std::vector<TPage>& pages) {
    std::vector<DField> out;
    for (const TPage& page : pages) {
        bool first = true;
        for (const TUse& use : page.uses) {
            // at() throws for an id missing from the kinds table instead of inserting an empty
            // field.
            DField f = moduleFieldKinds().at(use.id);
            if (use.label) f.label = use.label;
            if (use.choices) f.choices = f.choices.mid(0, use.choices);
            // Example: the Max Delay [ms] use passes low 0 (kLength), so a Max field whose own low
            // is below 0 ends up at 0 and a negative length is refused. A use without a low passes
            // -kNoLimit and keeps the field's low.
            f.low = std::max(f.low, use.low);
            f.page = first ? page.title : "";
            first = false;
            out.push_back(f);
        }
    }
    return out;
}

// The General page always starts with Label, Instrument and Info, then adds the extras in the
// order given.
std::vector<TUse> generalWith(std::vector<TUse> extra) {
    std::vector<TUse> uses = {{kFieldLabel}, {kFieldInstrument}, {kFieldInfo}};
    uses.insert(uses.end(), extra.begin(), extra.end());
    return uses;
}

// Shared by the Range pages that show only Max and Min, without Stepsize.
const std::vector<TUse> kRange = {{kFieldMax}, {kFieldMin}};

// Builds the field list of every module dialog, keyed by dialog id. moduleDialogFields keeps the
// result in a static, and an id not assigned here makes its lookup throw.
std::map<int32_t, std::vector<DField>> makeModuleDialogs() {
    const TPage general{"General", generalWith({})};
    const TPage range{"Range", kRange};
    const TPage limits{"MIDI", {{kFieldUpperLimit}, {kFieldLowerLimit}}};
    // Panel Appearance lists reused by several dialogs: the plain panel, a sample player's panel
    // without the label switch, and a graph's panel with its pixel size.
    const std::vector<TUse> panel = {{kFieldLabelShown}, {kFieldInInstrument}, {kFieldInEnsemble}};
    const std::vector<TUse> samplePanel = {{kFieldInInstrument}, {kFieldInEnsemble}};
    const std::vector<TUse> graphPanel = {{kFieldLabelShown},
                                          {kFieldInInstrument},
                                          {kFieldInEnsemble},
                                          {kFieldPixelX},
                                          {kFieldPixelY}};
    // Voices, Mono and Mute, appended to the General page of the processing, graph, lookup and
    // delay dialogs.
    const std::vector<TUse> voicesMonoMute = {{kFieldVoices}, {kFieldMono}, {kFieldMute}};
    std::map<int32_t, std::vector<DField>> d;
    // A macro's General page adds voices, its disabled file field, mono and mute. Its panel page
    // has no label switch.
    d[kDlgMacro] = fieldsOf(
        {{"General", generalWith({{kFieldVoices}, {kFieldFile}, {kFieldMono}, {kFieldMute}})},
         {"Panel Appearance", samplePanel}});
    // The fader and the switch keep only the first two source kinds. The button below keeps all
    // three, Note On/Off included.
    d[kDlgFader] = fieldsOf({general,
                             {"Range", {{kFieldMax}, {kFieldMin}, {kFieldStep}}},
                             {"MIDI",
                              {{kFieldRemote},
                               {kFieldSourceKind, nullptr, 2},
                               {kFieldNumber},
                               {kFieldIncremental},
                               {kFieldSoftTakeover},
                               {kFieldSnapIsolate},
                               {kFieldPanelToMidi},
                               {kFieldRemoteToMidi}}},
                             {"Panel Appearance",
                              {{kFieldFaderStyle},
                               {kFieldLabelShown},
                               {kFieldValueShown},
                               {kFieldInInstrument},
                               {kFieldInEnsemble},
                               {kFieldSmallDesign}}}});
    // The button shows Max and Min as its on and off values.
    d[kDlgButton] = fieldsOf(
        {general,
         {"Range / Mode", {{kFieldMax, "On Value"}, {kFieldMin, "Off Value"}, {kFieldButtonMode}}},
         {"MIDI",
          {{kFieldRemote},
           {kFieldPanelToMidi},
           {kFieldRemoteToMidi},
           {kFieldSnapIsolate},
           {kFieldSourceKind},
           {kFieldNumber}}},
         {"Panel Appearance",
          {{kFieldLabelShown},
           {kFieldValueShown},
           {kFieldInInstrument},
           {kFieldInEnsemble},
           {kFieldSmallDesign}}}});
    d[kDlgSwitch] = fieldsOf(
        {{"General", generalWith({{kFieldMute}})},
         {"MIDI",
          {{kFieldRemote},
           {kFieldSourceKind, nullptr, 2},
           {kFieldNumber},
           {kFieldSnapIsolate},
           {kFieldPanelToMidi},
           {kFieldRemoteToMidi}}},
         {"Panel Appearance",
          {{kFieldLabelShown}, {kFieldInInstrument}, {kFieldInEnsemble}, {kFieldSmallDesign}}}});
    // A comment has one untitled page, and Instrument comes after Info, unlike the General pages
    // built by generalWith.
    d[kDlgComment] = fieldsOf({{"", {{kFieldLabel}, {kFieldInfo}, {kFieldInstrument}}}});
    d[kDlgLamp] = fieldsOf(
        {general,
         range,
         {"Panel Appearance",
          {{kFieldLabelShown}, {kFieldInInstrument}, {kFieldInEnsemble}, {kFieldLampColour}}}});
    d[kDlgMeter] = fieldsOf({general, range, {"Panel Appearance", panel}});
    // MIDI Poly, like MIDI Out Note, adds Voices and Mono to General but no Mute.
    d[kDlgMidiPoly] =
        fieldsOf({{"General", generalWith({{kFieldVoices}, {kFieldMono}})}, range, limits});
    d[kDlgMidiChannel] = fieldsOf({general, range, limits});
    d[kDlgSelGate] =
        fieldsOf({general,
                  range,
                  {"MIDI", {{kFieldNumber, "Note No."}, {kFieldUpperLimit}, {kFieldLowerLimit}}}});
    d[kDlgPitchbend] = fieldsOf({general, range});
    d[kDlgController] = fieldsOf({general,
                                  {"Range", {{kFieldMax}, {kFieldMin}, {kFieldStep}}},
                                  {"MIDI",
                                   {{kFieldSnapIsolate},
                                    {kFieldNumber},
                                    {kFieldSoftTakeover},
                                    {kFieldUpperLimit},
                                    {kFieldLowerLimit}}}});
    // Sync and Clock show Min as Output Value; Max is not on their pages.
    d[kDlgSync] = fieldsOf(
        {general,
         {"Range", {{kFieldMin, "Output Value"}, {kFieldSyncRate}, {kFieldSyncDuration}}}});
    d[kDlgClock] = fieldsOf({general, {"Range", {{kFieldMin, "Output Value"}}}});
    d[kDlgMidiOutNote] =
        fieldsOf({{"General", generalWith({{kFieldVoices}, {kFieldMono}})}, range});
    d[kDlgMidiOutController] =
        fieldsOf({general, range, {"MIDI", {{kFieldNumber, "Controller No."}}}});
    d[kDlgMidiOutPolyAT] = fieldsOf({general, range, {"MIDI", {{kFieldNumber, "Note No."}}}});
    // A constant shows only its value, labelled Constant Value, and its info, on one untitled
    // page.
    d[kDlgConstant] = fieldsOf({{"", {{kFieldMin, "Constant Value"}, {kFieldInfo}}}});
    d[kDlgProcessing] = fieldsOf({{"General", generalWith(voicesMonoMute)}});
    d[kDlgMonoModule] = fieldsOf({{"General", generalWith({{kFieldMute}})}});
    d[kDlgGraph] =
        fieldsOf({{"General", generalWith(voicesMonoMute)}, {"Panel Appearance", graphPanel}});
    d[kDlgLookup] = fieldsOf(
        {{"General", generalWith(voicesMonoMute)},
         {"Sample",
          {{kFieldFile, "Audio File"}, {kFieldBackupSound}, {kFieldQuality, "Playback Quality"}}},
         {"Panel Appearance", samplePanel}});
    // Buffer sizes of the delays, the tapedeck and the scope take low 0 through kLength, so
    // negative lengths are refused. The Smoother's transition time does not get this low.
    d[kDlgStaticDelay] = fieldsOf({{"General", generalWith(voicesMonoMute)},
                                   {"Buffer", {{kFieldMax, "Max Delay [ms]", 0, kLength}}}});
    d[kDlgDelay] = fieldsOf(
        {{"General", generalWith(voicesMonoMute)},
         {"Buffer", {{kFieldMax, "Max Delay [ms]", 0, kLength}, {kFieldQuality, "Quality:"}}}});
    d[kDlgTapedeck] =
        fieldsOf({{"General", generalWith({{kFieldMute}})},
                  {"Buffer", {{kFieldFile, "Audio File"}, {kFieldMax, "Size (sec)", 0, kLength}}},
                  {"Panel Appearance", samplePanel}});
    d[kDlgSmoother] = fieldsOf({{"General", generalWith({{kFieldMute}})},
                                {"Smoothing", {{kFieldMax, "Transition Time (ms)"}}}});
    d[kDlgScope] = fieldsOf({{"General", generalWith({{kFieldMute}})},
                             {"Buffer", {{kFieldMax, "Max Buffer [ms]", 0, kLength}}},
                             {"Panel Appearance", graphPanel}});
    // The sample-map pages: their general part; the map itself has a page of its own.
    const TPage sampleGeneral{"General", generalWith({{kFieldVoices},
                                                      {kFieldMono},
                                                      {kFieldMute},
                                                      {kFieldInInstrument},
                                                      {kFieldInEnsemble},
                                                      {kFieldBackupSound, "Backup Sound"}})};
    // The entry's sliders and switches by page: root key and detune where the sample
    // plays at a pitch, gain and pan on the re-synthesis pages, loop options where
    // the player loops; the map's switches where the player has them.
    struct TEntryForm {
        // The dialog id under which the loop stores this form's fields in d.
        int32_t dialog;
        // pitch adds Root Key and Detune, level adds Gain and Pan, and loopOptions adds
        // Alternating Loop and Loop in Release, all on the Selected Sample page.
        bool pitch, level, loopOptions;
        // When set, it becomes the label of the kMapInformed switch; the beat loop shows it as
        // Align Phase.
        const char* informed; // null: none
        // Add the Oscil. Mode and No Stereo switches to the Sample Map page.
        bool oscilMode, noStereo;
    };
    // One row per sample-map dialog. Each is built from three pages: the shared General page, its
    // own Sample Map page and its Selected Sample page.
    const TEntryForm forms[] = {
        {kDlgSampler, true, false, false, nullptr, true, false},
        {kDlgSamplerLoop, true, false, true, nullptr, true, true},
        {kDlgResynth, true, true, true, "Signal - Informed Re-Synthesis", false, true},
        {kDlgPitchFormer, false, true, true, nullptr, false, true},
        {kDlgBeatLoop, true, true, false, "Align Phase", false, true},
    };
    // Trace for the Sampler row. The Sample Map page becomes Map, Samples, Load, Add, Sort, Save,
    // Quality and Oscil. Mode. Selected Sample becomes Replace, Delete, Edit, Reload, Left Split,
    // Root Key, Detune, Direction, Loop and Apply to all Samples in Map.
    for (const TEntryForm& f : forms) {
        // Made afresh in each pass because the optional switches are pushed onto it. The map's
        // file field shows here under the label Map.
        TPage mapPage{"Sample Map",
                      {{kFieldFile, "Map"},
                       {kMapList},
                       {kMapLoad},
                       {kMapAdd},
                       {kMapSort},
                       {kMapSave},
                       {kFieldQuality}}};
        if (f.oscilMode) mapPage.uses.push_back({kMapOscilMode});
        if (f.noStereo) mapPage.uses.push_back({kMapNoStereo});
        std::vector<TUse> entry = {
            {kMapReplace}, {kMapDelete}, {kMapEdit}, {kMapReload}, {kMapLeftSplit}};
        if (f.pitch) entry.insert(entry.end(), {{kMapRootKey}, {kMapDetune}});
        if (f.level) entry.insert(entry.end(), {{kMapGain}, {kMapPan}});
        // Direction and Loop come on every form, after any pitch and level sliders.
        entry.insert(entry.end(), {{kMapDirection}, {kMapLoop}});
        if (f.loopOptions) entry.insert(entry.end(), {{kMapAlternating}, {kMapLoopInRelease}});
        if (f.informed) entry.push_back({kMapInformed, f.informed});
        // Apply to all Samples in Map is the last field on every Selected Sample page.
        entry.push_back({kMapApplyToAll});
        d[f.dialog] = fieldsOf({sampleGeneral, mapPage, {"Selected Sample", entry}});
    }
    return d;
}

// Linear search of a short literal list: true when t equals one of its values.
bool in(int32_t t, std::initializer_list<int32_t> list) {
    for (int32_t x : list)
        if (x == t) return true;
    return false;
}

} // namespace

// Picks a module's dialog from its group and type number. Tests run in order and the first match
// wins, so a type listed in two tests takes the earlier one's dialog. Groups other than 0, 1, 4,
// 5, 6 and 7, and types no test matches, fall back to kDlgProcessing.
int32_t moduleDialogOf(int32_t group, int32_t t) {
    if (group == 4) return kDlgMacro;
    if (group == 7) return kDlgSwitch;
    if (group == 5 || group == 6) return kDlgMonoModule;
    // Within group 1 the type numbers are matched directly. Type 24 gets the mono dialog, like
    // groups 5 and 6.
    if (group == 1) {
        if (t == 0) return kDlgConstant;
        if (t == 1) return kDlgFader;
        if (t == 17) return kDlgButton;
        if (in(t, {3, 11, 26})) return kDlgMidiChannel;
        if (in(t, {4, 5, 6, 7, 9})) return kDlgMidiPoly;
        if (t == 8) return kDlgSelGate;
        if (t == 10) return kDlgPitchbend;
        if (in(t, {12, 13, 22, 23})) return kDlgController;
        if (in(t, {18, 19, 20})) return kDlgClock;
        if (t == 21) return kDlgSync;
        if (t == 24) return kDlgMonoModule;
        return kDlgProcessing;
    }
    if (group != 0) return kDlgProcessing;
    // Group 0 from here on. Bare numbers are tested before the named kBasic types, so a named type
    // equal to an earlier number would get the earlier dialog.
    if (in(t, {159, 181, 182})) return kDlgPitchbend;
    if (in(t, {26, 27, 28, 29, 69, 70, 71, 72, 164})) return kDlgMonoModule;
    // Both ranges are inclusive; 41 falls outside them and goes on to the later tests.
    if ((t >= 32 && t <= 40) || (t >= 42 && t <= 47) ||
        in(t, {95, 97, 111, 132, 137, 144, 146, 171, 172, 175, 176, 177, 183, 184, 185, 191, 192}))
        return kDlgGraph;
    if (in(t, {kBasicEventDelay, kBasicModDelay, kBasicGrainDelay})) return kDlgDelay;
    if (in(t, {kBasicStaticDelay, kBasicDiffuser})) return kDlgStaticDelay;
    if (in(t, {kBasicTapedeck1, kBasicTapedeck2})) return kDlgTapedeck;
    if (in(t, {kBasicSampler, kBasicSamplerFm})) return kDlgSampler;
    if (t == 135) return kDlgSamplerLoop;
    if (t == 136) return kDlgLookup;
    if (t == 151) return kDlgComment;
    if (in(t, {kBasicLamp1, kBasicLamp2})) return kDlgLamp;
    if (in(t, {kBasicLevelMeter, kBasicMeter, kBasicLevelLamp})) return kDlgMeter;
    if (t == kBasicMidiOutController) return kDlgMidiOutController;
    if (t == kBasicMidiOutSelPolyAT) return kDlgMidiOutPolyAT;
    if (t == kBasicMidiOutNote) return kDlgMidiOutNote;
    if (t == kBasicScope) return kDlgScope;
    if (in(t, {kBasicEventSmoother, kBasicAudioSmoother})) return kDlgSmoother;
    if (t == kBasicBeatLoop) return kDlgBeatLoop;
    if (t == kBasicResynth) return kDlgResynth;
    if (t == kBasicPitchFormer) return kDlgPitchFormer;
    return kDlgProcessing;
}

// Depends on the order of the dialog ids: true for every id from kDlgSampler to kDlgBeatLoop
// inclusive. The five sample-map dialogs must lie in that range, and no other dialog may.
bool isSampleMapDialog(int32_t dialog) {
    return dialog >= kDlgSampler && dialog <= kDlgBeatLoop;
}

// Builds every module dialog on the first call. at() throws std::out_of_range for an id that
// makeModuleDialogs did not fill.
const std::vector<DField>& moduleDialogFields(int32_t dialog) {
    static const std::map<int32_t, std::vector<DField>> dialogs = makeModuleDialogs();
    return dialogs.at(dialog);
}

// As in fieldsOf, a page title sits only on the first field of each page: General from Label,
// Voices from the voice count, MIDI from the channel. Fields without low and high keep DField's
// defaults.
const std::vector<DField>& instrumentDialogFields() {
    static const std::vector<DField> fields = {
        {.id = kInstrLabel, .kind = DKind::Edit, .label = "Label", .page = "General"},
        {.id = kInstrFile, .kind = DKind::Edit, .label = "File", .disabled = true},
        {.id = kInstrInfo, .kind = DKind::Lines, .label = "Info"},
        {.id = kInstrMute, .kind = DKind::Boolean, .label = "Mute"},
        {.id = kInstrTune, .kind = DKind::Real, .label = "Tune"},
        {.id = kInstrVoices,
         .kind = DKind::Cnt,
         .label = "Number of Voices",
         .page = "Voices",
         .low = 1,
         .high = 64},
        {.id = kInstrAutoReduction, .kind = DKind::Boolean, .label = "Automatic Voice Reduction"},
        {.id = kInstrMaxUnison, .kind = DKind::Cnt, .label = "Max Unison Voices"},
        {.id = kInstrMinUnison, .kind = DKind::Cnt, .label = "Min Unison Voices"},
        {.id = kInstrSpread, .kind = DKind::Real, .label = "Unison Spread"},
        {.id = kInstrChannel,
         .kind = DKind::Cnt,
         .label = "MIDI Channel",
         .page = "MIDI",
         .low = 1,
         .high = 16},
        {.id = kInstrUpperNote,
         .kind = DKind::Cnt,
         .label = "Upper Note Limit",
         .low = 0,
         .high = 127},
        {.id = kInstrLowerNote,
         .kind = DKind::Cnt,
         .label = "Lower Note Limit",
         .low = 0,
         .high = 127},
        {.id = kInstrNoteShift,
         .kind = DKind::Cnt,
         .label = "Note Shift",
         .low = -127,
         .high = 127},
        {.id = kInstrSustain,
         .kind = DKind::Cnt,
         .label = "Sustain Control",
         .low = 0,
         .high = 127},
        {.id = kInstrHold, .kind = DKind::Cnt, .label = "Hold Control", .low = 0, .high = 127},
        {.id = kInstrRecallByMidi, .kind = DKind::Boolean, .label = "Snapshot Recall by MIDI"},
    };
    return fields;
}

const std::vector<DField>& instrumentInfoFields() {
    // A single multi-line Info field with no page title.
    static const std::vector<DField> fields = {{.id = 3620, .kind = DKind::Lines, .label = "Info"}};
    return fields;
}

// The port dialog's five fields carry no page title. Type is shown but disabled.
const std::vector<DField>& portDialogFields() {
    static const std::vector<DField> fields = {
        {.id = kPortLabel, .kind = DKind::Edit, .label = "Label"},
        {.id = kPortInfo, .kind = DKind::Lines, .label = "Info"},
        {.id = kPortType, .kind = DKind::Edit, .label = "Type", .disabled = true},
        {.id = kPortMono, .kind = DKind::Boolean, .label = "Mono"},
        {.id = kPortMute, .kind = DKind::Boolean, .label = "Mute"},
    };
    return fields;
}

// Fourteen tick counts, as many as the note-length choices of Rate and Duration. The first eight
// halve from 384 down to 3; the last six halve from 64 down to 2.
const std::vector<int32_t>& syncNoteTicks() {
    static const std::vector<int32_t> ticks = {384, 192, 96, 48, 24, 12, 6, 3, 64, 32, 16, 8, 4, 2};
    return ticks;
}
