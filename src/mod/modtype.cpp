// Lookup of module type records by (group, type number) and the port-dependent
// Audio In / Audio Out answer.
#include "mod/modtype.h"

#include "mod/catalog_build.h"
#include "mod/typenumbers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace {

// Numbers at or beyond these sizes have no direct slot and follow lookup's fallback rules.
constexpr int32_t kBasicTypes = 200;  // group 0 numbers 0..199
constexpr int32_t kSourceTypes = 27;  // group 1 numbers 0..26
constexpr int32_t kSwitchTypes = 15;  // group 7 numbers 0..14
constexpr int32_t kTerminalTypes = 4; // groups 5 and 6 numbers 0..3

// Direct tables built once from the families; read-only afterwards.
struct Tables {
    std::array<const KModType*, kBasicTypes> basic{};
    std::array<const KModType*, kSourceTypes> source{};
    std::array<const KModType*, kSwitchTypes> switches{};
    std::array<const KModType*, kTerminalTypes> inTerminal{};
    std::array<const KModType*, kTerminalTypes> outTerminal{};
    // Every listed pair, shared records once under each of their numbers, plus one Macro and one
    // Instrument entry. distinct counts unique record pointers.
    std::vector<KModTypeEntry> entries;
    int32_t distinct = 0;
};

// Gives null for groups without a direct table (macro, instrument) and for out-of-range numbers;
// such entries are then only listed, not slotted.
const KModType** slotFor(Tables& t, int32_t group, int32_t type) {
    auto pick = [type](auto& table) -> const KModType** {
        return type >= 0 && type < static_cast<int32_t>(table.size()) ? &table[type] : nullptr;
    };
    switch (group) {
    case kGroupBasic:
        return pick(t.basic);
    case kGroupSource:
        return pick(t.source);
    case kGroupSwitch:
        return pick(t.switches);
    case kGroupInTerminal:
        return pick(t.inTerminal);
    case kGroupOutTerminal:
        return pick(t.outTerminal);
    default:
        return nullptr;
    }
}

Tables buildTables() {
    using namespace catalog;
    Tables t;
    const Family families[] = {arithmeticTypes(), mixerTypes(),    oscillatorTypes(), filterTypes(),
                               envelopeTypes(),   eventTypes(),    modifierTypes(),   delayTypes(),
                               sequencerTypes(),  samplerTypes(),  displayTypes(),    midiTypes(),
                               sourceTypes(),     containerTypes()};
    for (const Family& f : families) {
        for (int32_t i = 0; i < f.count; ++i) {
            const KModTypeEntry& e = f.entries[i];
            // A later family entry with the same pair overwrites the slot, but both entries are
            // still appended to the list.
            if (const KModType** slot = slotFor(t, e.group, e.type)) *slot = e.record;
            t.entries.push_back(e);
        }
    }
    // Macro and Instrument are listed once, as number 0, because lookup answers them for every
    // number.
    t.entries.push_back({kGroupMacro, 0, &macroType()});
    t.entries.push_back({kGroupInstrument, 0, &instrumentType()});
    std::sort(t.entries.begin(), t.entries.end(), [](const auto& a, const auto& b) {
        return a.group != b.group ? a.group < b.group : a.type < b.type;
    });
    std::vector<const KModType*> records;
    for (const auto& e : t.entries)
        records.push_back(e.record);
    std::sort(records.begin(), records.end());
    // Sorting then unique counts each pointer once. Example: records A,B,A sort to A,A,B and give
    // 2.
    t.distinct =
        static_cast<int32_t>(std::unique(records.begin(), records.end()) - records.begin());
    return t;
}

const Tables& tables() {
    // A function-local static is built on the first call under C++'s thread-safe initialization
    // and is read-only afterwards.
    static const Tables t = buildTables();
    return t;
}

// Atomic, so setModTypePort and lookups on other threads read and write the pointer without a
// lock.
std::atomic<const IModTypePort*> gPort{nullptr};

// The switch group rule; also where unknown basic and source numbers end up.
const KModType* switchRule(int32_t type) {
    // Numbers 0..14 read the switch table, which can hold null for an unlisted number. Every other
    // number gives the Macro record.
    if (type >= 0 && type < kSwitchTypes) return tables().switches[type];
    return &catalog::macroType();
}

const KModType* lookup(int32_t group, int32_t type, bool askPort) {
    const Tables& t = tables();
    switch (group) {
    case kGroupSource:
        // An unlisted source number continues into the basic rules. Example: source 30 is past the
        // table, so basic[30] is tried next.
        if (type >= 0 && type < kSourceTypes && t.source[type]) return t.source[type];
        [[fallthrough]];
    case kGroupBasic:
        if (type >= 0 && type < kBasicTypes && t.basic[type]) return t.basic[type];
        // Reached only when the basic table has no record. Without askPort or a registered port,
        // the result is null, not the Macro fallback.
        if (type == kBasicAudioIn || isBasicAudioOut(type)) {
            const IModTypePort* port = askPort ? gPort.load() : nullptr;
            if (!port) return nullptr;
            return type == kBasicAudioIn ? port->inputModType() : port->outputModType();
        }
        return switchRule(type);
    case kGroupSwitch:
        return switchRule(type);
    case kGroupMacro:
        return &catalog::macroType();
    case kGroupInstrument:
        return &catalog::instrumentType();
    case kGroupInTerminal:
        // Terminal numbers 0..3 read their tables directly; any other number gives null.
        return type >= 0 && type < kTerminalTypes ? t.inTerminal[type] : nullptr;
    case kGroupOutTerminal:
        return type >= 0 && type < kTerminalTypes ? t.outTerminal[type] : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

const KModType* findModType(int32_t group, int32_t type) {
    return lookup(group, type, true);
}

const KModType* findFixedModType(int32_t group, int32_t type) {
    return lookup(group, type, false);
}

const KModTypeEntry* modTypeEntries(int32_t* count) {
    const Tables& t = tables();
    if (count) *count = static_cast<int32_t>(t.entries.size());
    // The pointer stays valid for the program's lifetime because the tables are a static built
    // once. count may be null.
    return t.entries.data();
}

int32_t fixedModTypeCount() {
    return tables().distinct;
}

void setModTypePort(const IModTypePort* port) {
    gPort.store(port);
}

const KInSlot* inSlotAt(const KModType& type, int32_t pos) {
    // The position is checked against the type's own count, not against 20, so zeroed slots past
    // the count are treated as absent.
    return pos >= 0 && pos < type.inputs->count ? &type.inputs->slots[pos] : nullptr;
}

const KOutSlot* outSlotAt(const KModType& type, int32_t pos) {
    return pos >= 0 && pos < type.outputs->count ? &type.outputs->slots[pos] : nullptr;
}

int32_t controlSourceType(const KInSlot& slot) {
    // Fader and knob styles get a fader source, and the three button styles a button source.
    // kCtrlNone and unknown styles give -1.
    switch (slot.ctrlStyle) {
    case kCtrlFader:
    case kCtrlKnob:
        return kSourceFader;
    case kCtrlTrigger:
    case kCtrlGate:
    case kCtrlToggle:
        return kSourceButton;
    default:
        return -1;
    }
}
