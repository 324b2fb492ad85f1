// Module type catalogue: lookup rules, record properties across every type, the
// start-up index step and spot checks of individual records.
#include "mod/modtype.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

// Group 0 numbers 0..199 all have fixed records except the port-dependent ones.
bool isPortDependent(int32_t type) {
    // For these group-0 numbers the catalogue keeps no fixed record. findModType resolves them
    // through the registered port: 82, 83, 85 and 114 give the Audio Out record and 113 the Audio
    // In record, as PortDependentTypesAskTheCurrentPort checks.
    return type == 82 || type == 83 || type == 85 || type == 113 || type == 114;
}

// Source-group numbers that have records of their own. FallbacksAndRefusals shows that any other
// source number up to 199 takes the basic record with the same number.
const std::set<int32_t> kSourceNumbers = {0,  1,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                          12, 13, 17, 18, 19, 20, 21, 22, 23, 24, 26};

// Turns a null C string into a visible marker, so building trace text or comparing labels never
// constructs a std::string from null.
std::string str(const char* s) {
    return s ? s : "<null>";
}

// Every record reachable through the catalogue, fixed and port-dependent.
std::vector<const KModType*> allRecords() {
    // Collecting into a set removes duplicates, because several entries point at one shared record
    // (0.152 and 0.153, for example), so each record is checked once. The port-dependent records
    // are listed in no entry, so they are added by hand at 1, 2 and 8 channels.
    int32_t count = 0;
    const KModTypeEntry* entries = modTypeEntries(&count);
    std::set<const KModType*> unique;
    for (int32_t i = 0; i < count; ++i)
        unique.insert(entries[i].record);
    unique.insert(audioInModType());
    for (int32_t channels : {1, 2, 8})
        unique.insert(audioOutModType(channels));
    return {unique.begin(), unique.end()};
}

// Records of the groups whose ports are resolved when wires are traced.
std::set<const KModType*> recordsOfGroups(std::initializer_list<int32_t> groups) {
    // Probes numbers 0..14 of each group with findFixedModType. That covers switch numbers 0..14
    // and terminal numbers 0..3. The set merges numbers that share one record.
    std::set<const KModType*> records;
    for (int32_t group : groups)
        for (int32_t type = 0; type < 15; ++type)
            if (const KModType* t = findFixedModType(group, type)) records.insert(t);
    return records;
}

// Answers only the module types. channels picks which Audio Out record outputModType returns, and
// PortDependentTypesAskTheCurrentPort uses counts with no such record to show that findModType
// then gives null for 114.
class FakePort : public IModTypePort {
  public:
    explicit FakePort(int32_t channels) : channels_(channels) {}
    const KModType* inputModType() const override { return audioInModType(); }
    const KModType* outputModType() const override { return audioOutModType(channels_); }

  private:
    int32_t channels_;
};

// Registers a port for one test and removes it again.
struct ScopedPort {
    // Resets the port to null on scope exit even when an ASSERT leaves the loop body early, so no
    // later lookup reaches a destroyed FakePort.
    explicit ScopedPort(const IModTypePort* port) { setModTypePort(port); }
    ~ScopedPort() { setModTypePort(nullptr); }
};

TEST(CatalogLookup, HoldsTheListedRecordCountAndPairs) {
    EXPECT_EQ(fixedModTypeCount(), 233);
    int32_t count = 0;
    const KModTypeEntry* entries = modTypeEntries(&count);
    // 195 basic, 22 source, 4 + 4 terminals, 15 switches, macro 4.0, instrument 9.0.
    EXPECT_EQ(count, 195 + 22 + 4 + 4 + 15 + 1 + 1);
    // Each entry must be found by both lookups. The comparison with the previous entry requires
    // strictly ascending (group, type) pairs, which also rules out a pair listed twice.
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(std::to_string(entries[i].group) + "." + std::to_string(entries[i].type));
        EXPECT_EQ(findModType(entries[i].group, entries[i].type), entries[i].record);
        EXPECT_EQ(findFixedModType(entries[i].group, entries[i].type), entries[i].record);
        if (i > 0) {
            const auto& prev = entries[i - 1];
            EXPECT_TRUE(prev.group < entries[i].group ||
                        (prev.group == entries[i].group && prev.type < entries[i].type));
        }
    }
}

TEST(CatalogLookup, EveryBasicAndSourceNumberHasItsOwnRecord) {
    // Every number from 0 to 199 in the basic group has a fixed record, except the five
    // port-dependent numbers.
    for (int32_t type = 0; type < 200; ++type) {
        SCOPED_TRACE(type);
        const KModType* t = findFixedModType(kGroupBasic, type);
        if (isPortDependent(type))
            EXPECT_EQ(t, nullptr);
        else
            EXPECT_NE(t, nullptr);
    }
    // Each listed source number must resolve to a record of its own. It must differ both from the
    // macro record, which unknown numbers fall back to, and from the basic record with the same
    // number.
    const KModType* macro = findFixedModType(kGroupMacro, 0);
    for (int32_t type : kSourceNumbers) {
        SCOPED_TRACE(type);
        const KModType* t = findFixedModType(kGroupSource, type);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t, macro);
        // A listed source number never falls through to the basic record.
        EXPECT_NE(t, findFixedModType(kGroupBasic, type));
    }
}

TEST(CatalogLookup, FallbacksAndRefusals) {
    const KModType* macro = findModType(kGroupMacro, 0);
    const KModType* instrument = findModType(kGroupInstrument, 0);
    ASSERT_NE(macro, nullptr);
    ASSERT_NE(instrument, nullptr);
    EXPECT_STREQ(macro->name, "Macro");
    EXPECT_STREQ(instrument->name, "Instrument");

    struct Case {
        int32_t group;
        int32_t type;
        const KModType* expected;
    };
    // Worked fallback: source 14 is not listed, so it gives the basic 14 record. Source 300 goes
    // on to basic 300, which is past the listed basic numbers, so it takes the switch rule, and an
    // unknown switch gives the macro record.
    const Case cases[] = {
        // Macro and instrument groups answer every number.
        {kGroupMacro, 1, macro},
        {kGroupMacro, -5, macro},
        {kGroupMacro, 100000, macro},
        {kGroupInstrument, 7, instrument},
        {kGroupInstrument, -1, instrument},
        // Unlisted basic numbers take the switch rule, unknown switches the macro.
        {kGroupBasic, 200, macro},
        {kGroupBasic, -1, macro},
        {kGroupSwitch, 15, macro},
        {kGroupSwitch, -1, macro},
        // Unlisted source numbers take the basic rule with the same number.
        {kGroupSource, 2, findFixedModType(kGroupBasic, 2)},
        {kGroupSource, 14, findFixedModType(kGroupBasic, 14)},
        {kGroupSource, 25, findFixedModType(kGroupBasic, 25)},
        {kGroupSource, 100, findFixedModType(kGroupBasic, 100)},
        {kGroupSource, 300, macro},
        // Terminals only for 0..3.
        {kGroupInTerminal, 4, nullptr},
        {kGroupInTerminal, -1, nullptr},
        {kGroupOutTerminal, 4, nullptr},
        {kGroupOutTerminal, 99, nullptr},
        // Groups without types.
        {2, 0, nullptr},
        {3, 5, nullptr},
        {8, 0, nullptr},
        {10, 0, nullptr},
        {-1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "." + std::to_string(c.type));
        // Uses findModType, the lookup with fallbacks. findFixedModType, used elsewhere, returns
        // only listed records.
        EXPECT_EQ(findModType(c.group, c.type), c.expected);
    }
}

TEST(CatalogLookup, SharedRecords) {
    // These numbers share one record pointer, so code that compares records cannot tell, for
    // example, 0.152 from 0.153. Terminals share in pairs: 5.0 with 5.1 and 5.2 with 5.3, but the
    // two pairs differ, and likewise in group 6.
    EXPECT_EQ(findModType(0, 152), findModType(0, 153));
    EXPECT_STREQ(findModType(0, 152)->name, "Lmp");
    EXPECT_EQ(findModType(1, 19), findModType(1, 20));
    EXPECT_STREQ(findModType(1, 19)->name, "Start");
    for (int32_t type : {23, 195, 196})
        EXPECT_EQ(findModType(0, type), findModType(4, 0));
    EXPECT_EQ(findModType(5, 0), findModType(5, 1));
    EXPECT_EQ(findModType(5, 2), findModType(5, 3));
    EXPECT_NE(findModType(5, 0), findModType(5, 2));
    EXPECT_EQ(findModType(6, 0), findModType(6, 1));
    EXPECT_EQ(findModType(6, 2), findModType(6, 3));
    EXPECT_NE(findModType(6, 0), findModType(6, 2));
}

TEST(CatalogLookup, PortDependentTypesAskTheCurrentPort) {
    // With no port registered, every port-dependent number resolves to null.
    setModTypePort(nullptr);
    for (int32_t type : {82, 83, 85, 113, 114})
        EXPECT_EQ(findModType(kGroupBasic, type), nullptr);

    struct Case {
        int32_t channels;
        int32_t inputs;
        int32_t stateWords;
    };
    // inputs is 2 + channels: Tun and Lvl (see PortDependentRecords) plus one audio input per
    // channel, for example 8 channels give 10. The state word counts are the values the records
    // must hold.
    for (const Case c : {Case{1, 3, 4}, Case{2, 4, 7}, Case{8, 10, 25}}) {
        SCOPED_TRACE(c.channels);
        FakePort port(c.channels);
        ScopedPort scoped(&port);
        for (int32_t type : {82, 83, 85, 114}) {
            const KModType* out = findModType(kGroupBasic, type);
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out->name, "Audio Out");
            EXPECT_EQ(out->inputs->count, c.inputs);
            EXPECT_EQ(out->outputs->count, 0);
            // One input pointer per channel. The two control inputs are event kinds and carry
            // routine numbers instead of pointers.
            EXPECT_EQ(out->inputPointers, c.channels);
            EXPECT_EQ(out->stateWords, c.stateWords);
            EXPECT_EQ(out->helpContext, 8010);
            // The Audio Out record exists only through the port: the fixed lookup still returns
            // null for these numbers.
            EXPECT_EQ(findFixedModType(kGroupBasic, type), nullptr);
        }
        // Number 113 gives the same Audio In record whatever the width. Source 114 is not a listed
        // source number, so it falls through to the basic rule and reaches the port too.
        EXPECT_EQ(findModType(kGroupBasic, 113), audioInModType());
        // The source group falls through to the same rule.
        EXPECT_EQ(findModType(kGroupSource, 114), findModType(kGroupBasic, 114));
    }
    // Channel counts with no Audio Out record give null even while a port is registered.
    for (int32_t channels : {0, 3, 4, 6, 16}) {
        FakePort port(channels);
        ScopedPort scoped(&port);
        EXPECT_EQ(findModType(kGroupBasic, 114), nullptr) << channels;
    }
}

TEST(CatalogLookup, PortDependentRecords) {
    // Audio Out layout: slots 0 and 1 are event-mono Tun and Lvl with routine numbers 118 and 43.
    // Each slot i from 2 on is audio mono with input pointer i - 2, so channel "1" at slot 2 uses
    // pointer 0.
    const KModType* out8 = audioOutModType(8);
    ASSERT_NE(out8, nullptr);
    const char* labels[] = {"Tun", "Lvl", "1", "2", "3", "4", "5", "6", "7", "8"};
    for (int32_t i = 0; i < 10; ++i) {
        const KInSlot& s = out8->inputs->slots[i];
        EXPECT_STREQ(s.label, labels[i]);
        EXPECT_EQ(s.kind, i < 2 ? kPortEventMono : kPortAudioMono);
        EXPECT_EQ(s.index, i == 0 ? 118 : i == 1 ? 43 : i - 2);
    }
    const KInSlot& tune = out8->inputs->slots[0];
    EXPECT_STREQ(tune.longLabel, "Tune");
    EXPECT_EQ(tune.min, -1.0f);
    EXPECT_EQ(tune.max, 1.0f);
    EXPECT_EQ(tune.ctrlStyle, kCtrlKnob);
    const KInSlot& master = out8->inputs->slots[1];
    EXPECT_STREQ(master.longLabel, "Master");
    EXPECT_EQ(master.min, -60.0f);
    EXPECT_EQ(master.max, 0.0f);
    EXPECT_EQ(master.step, 0.5f);
    EXPECT_EQ(master.ctrlStyle, kCtrlFader);

    // Channel labels depend on width: two channels are L and R, one channel is In, and eight
    // channels are the digits 1 to 8.
    const KModType* stereo = audioOutModType(2);
    EXPECT_STREQ(stereo->inputs->slots[2].label, "L");
    EXPECT_STREQ(stereo->inputs->slots[3].label, "R");
    EXPECT_STREQ(audioOutModType(1)->inputs->slots[2].label, "In");

    // Audio In has no inputs and two outputs, L and R. An output index is a state word, here 0 and
    // 1 of the 6 it holds.
    const KModType* in = audioInModType();
    EXPECT_STREQ(in->name, "Audio In");
    EXPECT_EQ(in->inputs->count, 0);
    ASSERT_EQ(in->outputs->count, 2);
    EXPECT_STREQ(in->outputs->slots[0].label, "L");
    EXPECT_STREQ(in->outputs->slots[1].label, "R");
    EXPECT_EQ(in->outputs->slots[1].index, 1);
    EXPECT_EQ(in->inputPointers, 0);
    EXPECT_EQ(in->stateWords, 6);
    EXPECT_EQ(in->helpContext, 8001);
    // Every port-dependent record, at any width, runs mono, offers no voice selection and has no
    // panel.
    for (const KModType* t : {audioOutModType(1), stereo, out8, in}) {
        EXPECT_EQ(t->mono, 1);
        EXPECT_EQ(t->voiceSelectable, 0);
        EXPECT_EQ(t->panelKind, kPanelNone);
    }
}

// Properties every record must have, whatever its type.
TEST(CatalogRecords, StructuralPropertiesHoldForEveryRecord) {
    // terminals are exempt from the eventOutputs count check. wiringOnly lists the groups whose
    // ports are resolved when wires are traced, so none of their slots may carry an engine index.
    const auto terminals = recordsOfGroups({kGroupInTerminal, kGroupOutTerminal});
    const auto wiringOnly = recordsOfGroups(
        {kGroupInTerminal, kGroupOutTerminal, kGroupSwitch, kGroupMacro, kGroupInstrument});
    for (const KModType* t : allRecords()) {
        SCOPED_TRACE(str(t->name));
        ASSERT_NE(t->name, nullptr);
        ASSERT_NE(t->desc, nullptr);
        ASSERT_NE(t->inputs, nullptr);
        ASSERT_NE(t->outputs, nullptr);
        EXPECT_EQ(t->valid, 1);
        // A help context is either 0 or lies in 8000..8112.
        EXPECT_TRUE(t->helpContext == 0 || (t->helpContext >= 8000 && t->helpContext <= 8112));
        EXPECT_GE(t->panelKind, kPanelNone);
        EXPECT_LE(t->panelKind, kPanelInstrument);
        // A record cannot be both mono and voice-selectable.
        EXPECT_FALSE(t->mono && t->voiceSelectable);
        EXPECT_GE(t->inputs->count, 0);
        EXPECT_LE(t->inputs->count, kMaxSlots);
        EXPECT_GE(t->outputs->count, 0);
        EXPECT_LE(t->outputs->count, kMaxSlots);

        const bool resolvedAtWiring = wiringOnly.count(t) > 0;
        std::set<int32_t> pointers;
        // Runs over all kMaxSlots rather than just the count, so slots past the count are compared
        // byte for byte with a value-initialised slot.
        for (int32_t i = 0; i < kMaxSlots; ++i) {
            const KInSlot& s = t->inputs->slots[i];
            SCOPED_TRACE("input " + std::to_string(i) + " " + str(s.longLabel));
            if (i >= t->inputs->count) {
                // Slots past the count are zero.
                KInSlot zero{};
                EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
                continue;
            }
            ASSERT_NE(s.label, nullptr);
            ASSERT_NE(s.longLabel, nullptr);
            ASSERT_NE(s.desc, nullptr);
            EXPECT_GE(s.kind, kPortAudioMono);
            EXPECT_LE(s.kind, kPortEventPoly);
            // Range rules: min below max, the default inside [min, max], and the step no larger
            // than the span.
            EXPECT_LT(s.min, s.max);
            EXPECT_GE(s.def, s.min);
            EXPECT_LE(s.def, s.max);
            EXPECT_GE(s.step, 0.0f);
            EXPECT_LE(s.step, s.max - s.min);
            EXPECT_GE(s.ctrlStyle, kCtrlNone);
            EXPECT_LE(s.ctrlStyle, kCtrlToggle);
            // Every input has a name for the control created for it.
            EXPECT_GT(std::strlen(s.label) + std::strlen(s.longLabel), 0u);
            // Index rules: wiring-only records carry kNoIndex. An audio input names an input
            // pointer below inputPointers and no two inputs share one. An event input names a
            // routine number from 3 to kMaxEventRoutine.
            if (resolvedAtWiring) {
                EXPECT_EQ(s.index, kNoIndex);
            } else if (isAudioKind(s.kind)) {
                EXPECT_GE(s.index, 0);
                EXPECT_LT(s.index, t->inputPointers);
                EXPECT_TRUE(pointers.insert(s.index).second) << "pointer used twice";
            } else {
                // 0 does nothing, 1 and 2 name no routine.
                EXPECT_GE(s.index, 3);
                EXPECT_LE(s.index, kMaxEventRoutine);
            }
        }
        // Each output index names a state word below stateWords, and no two outputs share one.
        // Event outputs are counted so they can be matched against the record's eventOutputs
        // field.
        int32_t eventOutputs = 0;
        std::set<int32_t> words;
        for (int32_t i = 0; i < kMaxSlots; ++i) {
            const KOutSlot& s = t->outputs->slots[i];
            SCOPED_TRACE("output " + std::to_string(i) + " " + str(s.label));
            if (i >= t->outputs->count) {
                KOutSlot zero{};
                EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
                continue;
            }
            ASSERT_NE(s.label, nullptr);
            ASSERT_NE(s.desc, nullptr);
            EXPECT_GE(s.kind, kPortAudioMono);
            EXPECT_LE(s.kind, kPortEventPoly);
            if (isEventKind(s.kind)) ++eventOutputs;
            if (resolvedAtWiring) {
                EXPECT_EQ(s.index, kNoIndex);
            } else {
                EXPECT_GE(s.index, 0);
                EXPECT_LT(s.index, t->stateWords);
                EXPECT_TRUE(words.insert(s.index).second) << "state word used twice";
            }
        }
        // Terminals are not computed and have no event connections of their own.
        if (!terminals.count(t)) {
            EXPECT_EQ(t->eventOutputs, eventOutputs);
        }
        // A module that always runs one voice has no polyphonic outputs.
        if (t->mono) {
            for (int32_t i = 0; i < t->outputs->count; ++i)
                EXPECT_FALSE(isPolyKind(t->outputs->slots[i].kind));
        }
    }
}

TEST(CatalogRecords, TellingRowsMatch) {
    struct Row {
        int32_t group;
        int32_t type;
        const char* name;
        int32_t panel, evt, ptr, state, mono, sel, desc;
    };
    // Row columns after the name: panel kind, eventOutputs, inputPointers, stateWords, mono,
    // voiceSelectable, descEditable. For example, Scope 0.165 has panel 6, one input pointer, 11
    // state words and is mono. Numbers 0.23 and 0.195 read the same as Macro 4.0, because they
    // share its record.
    const Row rows[] = {
        {4, 0, "Macro", 8, 0, 0, 0, 0, 1, 1},    {0, 23, "Macro", 8, 0, 0, 0, 0, 1, 1},
        {0, 195, "Macro", 8, 0, 0, 0, 0, 1, 1},  {9, 3, "Instrument", 9, 0, 0, 0, 0, 0, 1},
        {5, 0, "In", 0, 0, 0, 0, 0, 1, 1},       {5, 3, "In", 0, 0, 0, 0, 0, 1, 1},
        {6, 1, "Out", 0, 0, 0, 0, 0, 1, 1},      {6, 2, "Out", 0, 0, 0, 0, 0, 1, 1},
        {1, 0, "1", 0, 1, 0, 1, 1, 0, 0},        {1, 1, "Fader", 1, 1, 0, 1, 1, 0, 1},
        {1, 17, "Button", 2, 1, 0, 1, 1, 0, 1},  {7, 0, "Switch 1", 3, 0, 0, 0, 0, 0, 1},
        {7, 5, "Switch 6", 3, 0, 0, 0, 0, 0, 1}, {7, 12, "Switch 8", 3, 0, 0, 0, 0, 0, 1},
        {7, 6, "Switch 1", 3, 1, 0, 0, 0, 0, 1}, {7, 13, "Switch 8", 3, 1, 0, 0, 0, 0, 1},
        {7, 14, "Sw. 2x2", 3, 0, 0, 0, 0, 0, 1}, {0, 151, "Comment", 0, 0, 0, 0, 1, 0, 1},
        {0, 165, "Scope", 6, 0, 1, 11, 1, 0, 1}, {1, 24, "Spread", 0, 1, 1, 3, 0, 0, 0},
        {0, 69, "}", 0, 0, 1, 1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.group) + "." + std::to_string(r.type));
        const KModType* t = findModType(r.group, r.type);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, r.name);
        EXPECT_EQ(t->panelKind, r.panel);
        EXPECT_EQ(t->eventOutputs, r.evt);
        EXPECT_EQ(t->inputPointers, r.ptr);
        EXPECT_EQ(t->stateWords, r.state);
        EXPECT_EQ(t->mono, r.mono);
        EXPECT_EQ(t->voiceSelectable, r.sel);
        EXPECT_EQ(t->descEditable, r.desc);
    }
    // Macro and instrument records carry different help contexts although both are wiring-only.
    EXPECT_EQ(findModType(4, 0)->helpContext, 8042);
    EXPECT_EQ(findModType(9, 0)->helpContext, 8040);
    EXPECT_STREQ(findModType(1, 0)->desc, "Source for a constant event/audio signal.");
    EXPECT_STREQ(findModType(1, 17)->desc, "Off = Min, On = Max.");
}

TEST(CatalogRecords, TerminalsAndSwitches) {
    // The input terminals differ by output kind: 5.1 has one audio-poly output and 5.2 one
    // event-poly output, each with its own description.
    const KModType* audioIn = findModType(5, 1);
    ASSERT_EQ(audioIn->outputs->count, 1);
    EXPECT_EQ(audioIn->outputs->slots[0].kind, kPortAudioPoly);
    EXPECT_STREQ(audioIn->outputs->slots[0].desc, "Output of the audio in terminal.");
    EXPECT_EQ(findModType(5, 2)->outputs->slots[0].kind, kPortEventPoly);
    EXPECT_STREQ(findModType(5, 2)->outputs->slots[0].desc, "Output of the event in terminal.");

    struct OutCase {
        int32_t type;
        int32_t kind;
        float max, step;
        float min;
    };
    // Output terminals 6.0 (audio, range -1..1, step 0.02) and 6.3 (event, range 0..1, step 0.01)
    // each have one input labelled Out. It has no engine index and an editable label.
    for (const OutCase c : {OutCase{0, kPortAudioPoly, 1.0f, 0.02f, -1.0f},
                            OutCase{3, kPortEventPoly, 1.0f, 0.01f, 0.0f}}) {
        const KModType* t = findModType(6, c.type);
        ASSERT_EQ(t->inputs->count, 1);
        const KInSlot& s = t->inputs->slots[0];
        EXPECT_STREQ(s.longLabel, "Out");
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.index, kNoIndex);
        EXPECT_EQ(s.min, c.min);
        EXPECT_EQ(s.max, c.max);
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.labelEditable, 1);
    }

    // Audio switches 7.0..7.5 and 7.12 have 1..6 and 8 inputs; event switches likewise.
    const int32_t audioSwitches[] = {0, 1, 2, 3, 4, 5, 12};
    const int32_t eventSwitches[] = {6, 7, 8, 9, 10, 11, 13};
    const int32_t sizes[] = {1, 2, 3, 4, 5, 6, 8};
    for (int32_t i = 0; i < 7; ++i) {
        for (bool event : {false, true}) {
            const KModType* t = findModType(7, event ? eventSwitches[i] : audioSwitches[i]);
            SCOPED_TRACE(str(t->name));
            ASSERT_EQ(t->inputs->count, sizes[i]);
            ASSERT_EQ(t->outputs->count, 1);
            const int32_t kind = event ? kPortEventPoly : kPortAudioPoly;
            EXPECT_EQ(t->outputs->slots[0].kind, kind);
            for (int32_t k = 0; k < sizes[i]; ++k) {
                const std::string expected = sizes[i] == 1 ? "In" : "In " + std::to_string(k + 1);
                EXPECT_EQ(str(t->inputs->slots[k].label), expected);
                EXPECT_EQ(t->inputs->slots[k].kind, kind);
            }
        }
    }
    // The 2x2 switch takes four inputs, labelled by pair (1A, 2A, 1B, 2B), and has two outputs.
    const KModType* sw2x2 = findModType(7, 14);
    ASSERT_EQ(sw2x2->inputs->count, 4);
    const char* labels[] = {"1A", "2A", "1B", "2B"};
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_STREQ(sw2x2->inputs->slots[k].label, labels[k]);
    EXPECT_EQ(sw2x2->outputs->count, 2);
}

// Records copied from the port lists, including the engine indices.
TEST(CatalogRecords, SpotChecksOfPortLists) {
    struct Port {
        const char* label;
        int32_t kind;
        int32_t index;
    };
    struct Record {
        int32_t group, type;
        const char* name;
        std::vector<Port> inputs;
        std::vector<Port> outputs;
    };
    // Short names for the four port kinds keep the table below readable.
    const int32_t AM = kPortAudioMono, AP = kPortAudioPoly, EM = kPortEventMono,
                  EP = kPortEventPoly;
    // Each port lists its label, kind and engine index. Indices need not follow slot order: in
    // 4-Pole Filter, F uses audio pointer 1 while In, the last slot, uses pointer 0.
    const Record records[] = {
        {0,
         22,
         "Pulse 2-Ramp",
         {{"P", EP, 34}, {"F", AP, 0}, {"A", AP, 1}, {"W", AP, 2}, {"Up", AP, 3}, {"Dn", AP, 4}},
         {{"Out", AP, 4}}},
        {0,
         43,
         "4-Pole Filter",
         {{"P", EP, 34}, {"F", AP, 1}, {"Res", EP, 53}, {"In", AP, 0}},
         {{"HP2", AP, 1},
          {"BP2", AP, 2},
          {"LP2", AP, 3},
          {"BP4", AP, 6},
          {"BL4", AP, 7},
          {"LP4", AP, 8}}},
        {0,
         81,
         "Tapedeck 2",
         {{"R", EM, 119}, {"P", EM, 120}, {"Lp", EM, 121}, {"In L", AM, 0}, {"In R", AM, 1}},
         {{"L", AM, 8}, {"R", AM, 9}}},
        {0,
         164,
         "Clock Osc",
         {{"F", EM, 41}, {"W", AM, 0}, {"Snc", EM, 42}, {"A", AP, 1}},
         {{"Out", EM, 0}}},
        {0,
         170,
         "Beat Loop",
         {{"C", EP, 135},
          {"Rst", EP, 136},
          {"P", AP, 6},
          {"Sel", AP, 3},
          {"St", AP, 2},
          {"LS", AP, 4},
          {"LL", AP, 5},
          {"SO", AP, 9},
          {"Sm", AP, 10},
          {"Pan", AP, 11},
          {"A", AP, 0}},
         {{"L", AP, 10},
          {"R", AP, 11},
          {"Len", EP, 0},
          {"L16", EP, 1},
          {"P16", EP, 2},
          {"Ct16", EP, 3}}},
        {0,
         183,
         "4-Ramp - Env",
         {{"G", EP, 65},
          {"T1", EP, 73},
          {"L1", EP, 79},
          {"T2", EP, 74},
          {"L2", EP, 80},
          {"T3", EP, 75},
          {"LS", EP, 81},
          {"TR", EP, 78}},
         {{"Out", AP, 1}, {"St", EP, 0}}},
        {0,
         190,
         "LFO",
         {{"F", AP, 0}, {"A", AP, 1}, {"W", AP, 2}, {"Snc", AP, 3}, {"Ph", AP, 4}},
         {{"Sin", EP, 0}, {"Tri", EP, 1}, {"Pls", EP, 2}}},
        {1, 24, "Spread", {{"", EP, 122}}, {{"", EP, 0}}},
        {1, 7, "NotePitch", {}, {{"", EP, 0}}},
        {1, 12, "Controller", {}, {{"", EM, 0}}},
    };
    for (const Record& r : records) {
        SCOPED_TRACE(std::to_string(r.group) + "." + std::to_string(r.type));
        const KModType* t = findModType(r.group, r.type);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, r.name);
        ASSERT_EQ(t->inputs->count, static_cast<int32_t>(r.inputs.size()));
        ASSERT_EQ(t->outputs->count, static_cast<int32_t>(r.outputs.size()));
        for (size_t i = 0; i < r.inputs.size(); ++i) {
            EXPECT_STREQ(t->inputs->slots[i].label, r.inputs[i].label) << i;
            EXPECT_EQ(t->inputs->slots[i].kind, r.inputs[i].kind) << i;
            EXPECT_EQ(t->inputs->slots[i].index, r.inputs[i].index) << i;
        }
        for (size_t i = 0; i < r.outputs.size(); ++i) {
            EXPECT_STREQ(t->outputs->slots[i].label, r.outputs[i].label) << i;
            EXPECT_EQ(t->outputs->slots[i].kind, r.outputs[i].kind) << i;
            EXPECT_EQ(t->outputs->slots[i].index, r.outputs[i].index) << i;
        }
    }

    // Long labels of unlabelled ports and the Scope's scale inputs.
    EXPECT_STREQ(findModType(0, 5)->inputs->slots[7].longLabel, "Add 8");
    EXPECT_STREQ(findModType(0, 116)->inputs->slots[1].longLabel, "Div Y");
    EXPECT_STREQ(findModType(0, 157)->inputs->slots[0].longLabel, "Sel.PolyAT");
    const KModType* scope = findModType(0, 165);
    // Only the Scope's T-Scale and Y-Scale inputs carry a reserved value of 1.0; every other Scope
    // input must carry 0.
    for (int32_t i = 0; i < scope->inputs->count; ++i) {
        const KInSlot& s = scope->inputs->slots[i];
        const bool scale =
            std::strcmp(s.longLabel, "T-Scale") == 0 || std::strcmp(s.longLabel, "Y-Scale") == 0;
        EXPECT_EQ(s.reserved, scale ? 1.0f : 0.0f) << s.longLabel;
    }
    EXPECT_STREQ(scope->inputs->slots[2].longLabel, "T-Scale");
    EXPECT_STREQ(scope->inputs->slots[4].longLabel, "Y-Scale");
}

TEST(CatalogRecords, EveryOtherRecordHasZeroReservedWord) {
    const KModType* scope = findModType(0, 165);
    // Every other record, port-dependent ones included, keeps 0 in the reserved word of each
    // input.
    for (const KModType* t : allRecords()) {
        if (t == scope) continue;
        for (int32_t i = 0; i < t->inputs->count; ++i)
            EXPECT_EQ(t->inputs->slots[i].reserved, 0.0f) << t->name << " " << i;
    }
}

// The slots whose engine indices follow a routine's state layout rather than the slot
// order hold those indices from the start: no start-up step completes the records.
TEST(CatalogStartup, LayoutIndicesAreInTheRecordsFromTheStart) {
    struct Patch {
        int32_t type;
        bool output;
        int32_t slot;
        int32_t index;
    };
    // Each Patch gives a group-0 type number, whether the slot is an output, the slot number and
    // the index the record must already hold. The loops below add 197's inputs 1..17 at k - 1 and
    // 169's inputs 0..5 at k + 1.
    std::vector<Patch> patches = {
        {79, false, 1, 0},   {79, true, 0, 3},     {166, false, 2, 0},  {166, true, 0, 3},
        {120, false, 0, 1},  {120, false, 1, 0},   {120, true, 0, 3},   {165, false, 5, 0},
        {80, false, 3, 0},   {80, true, 0, 0},     {81, false, 3, 0},   {81, false, 4, 1},
        {81, true, 0, 8},    {81, true, 1, 9},     {130, false, 2, 0},  {130, true, 0, 10},
        {131, false, 1, 1},  {131, false, 2, 2},   {131, false, 4, 0},  {131, true, 0, 10},
        {135, false, 2, 3},  {135, false, 3, 1},   {135, false, 4, 2},  {135, false, 5, 4},
        {135, false, 6, 5},  {135, false, 7, 0},   {135, true, 0, 10},  {135, true, 1, 11},
        {173, false, 1, 6},  {173, false, 2, 3},   {173, false, 3, 2},  {173, false, 4, 4},
        {173, false, 5, 5},  {173, false, 6, 7},   {173, false, 7, 8},  {173, false, 8, 9},
        {173, false, 9, 10}, {173, false, 10, 11}, {173, false, 11, 0}, {173, true, 0, 10},
        {173, true, 1, 11},  {170, false, 2, 6},   {170, false, 3, 3},  {170, false, 4, 2},
        {170, false, 5, 4},  {170, false, 6, 5},   {170, false, 7, 9},  {170, false, 8, 10},
        {170, false, 9, 11}, {170, false, 10, 0},  {170, true, 0, 10},  {170, true, 1, 11},
        {174, false, 1, 6},  {174, false, 2, 3},   {174, false, 3, 2},  {174, false, 4, 4},
        {174, false, 5, 5},  {174, false, 6, 7},   {174, false, 7, 12}, {174, false, 8, 9},
        {174, false, 9, 10}, {174, false, 10, 11}, {174, false, 11, 0}, {174, true, 0, 10},
        {174, true, 1, 11},  {136, false, 0, 1},   {136, false, 1, 0},  {136, true, 0, 10},
        {136, true, 1, 11},  {169, false, 6, 0},   {169, true, 0, 14},  {169, true, 1, 15},
    };
    for (int32_t k = 1; k <= 17; ++k)
        patches.push_back({197, false, k, k - 1});
    for (int32_t k = 0; k <= 5; ++k)
        patches.push_back({169, false, k, k + 1});

    auto indexOf = [](const Patch& p) {
        const KModType* t = findFixedModType(kGroupBasic, p.type);
        // Reads the fixed record directly, so the check sees exactly what the catalogue holds.
        return p.output ? t->outputs->slots[p.slot].index : t->inputs->slots[p.slot].index;
    };
    for (const Patch& p : patches)
        EXPECT_EQ(indexOf(p), p.index) << p.type << (p.output ? " out " : " in ") << p.slot;
}

TEST(CatalogSlots, SlotAccessAndControlKinds) {
    const KModType* mixer = findModType(0, 41);
    ASSERT_NE(mixer, nullptr);
    // Slot access is bounds-checked: 0.41 has four inputs and one output, so slot 4, slot -1 and
    // output 1 give null. Comment 0.151 has no inputs at all.
    EXPECT_EQ(inSlotAt(*mixer, 0), &mixer->inputs->slots[0]);
    EXPECT_EQ(inSlotAt(*mixer, 3), &mixer->inputs->slots[3]);
    EXPECT_EQ(inSlotAt(*mixer, 4), nullptr);
    EXPECT_EQ(inSlotAt(*mixer, -1), nullptr);
    EXPECT_EQ(outSlotAt(*mixer, 0), &mixer->outputs->slots[0]);
    EXPECT_EQ(outSlotAt(*mixer, 1), nullptr);
    EXPECT_EQ(inSlotAt(*findModType(0, 151), 0), nullptr);

    // controlSourceType maps a control style to a source type: styles 1 and 2 give the fader
    // source, 3 to 5 the button source, and 0 and 6 give -1.
    KInSlot slot{};
    const int32_t expected[] = {
        -1, kSourceFader, kSourceFader, kSourceButton, kSourceButton, kSourceButton, -1};
    for (int32_t style = 0; style <= 6; ++style) {
        slot.ctrlStyle = style;
        EXPECT_EQ(controlSourceType(slot), expected[style]) << style;
    }
    // The source types returned above resolve in the source group to the Fader and Button records.
    EXPECT_STREQ(findModType(kGroupSource, kSourceFader)->name, "Fader");
    EXPECT_STREQ(findModType(kGroupSource, kSourceButton)->name, "Button");
}

} // namespace
