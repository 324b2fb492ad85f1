// Lookup of module type records by (group, type number), the start-up index step and
// the port-dependent Audio In / Audio Out answer.
#include "mod/modtype.h"

#include "mod/catalog_build.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace {

constexpr int32_t kBasicTypes = 200;  // group 0 numbers 0..199
constexpr int32_t kSourceTypes = 27;  // group 1 numbers 0..26
constexpr int32_t kSwitchTypes = 15;  // group 7 numbers 0..14
constexpr int32_t kTerminalTypes = 4; // groups 5 and 6 numbers 0..3

// Group 0 numbers answered by the current audio port.
constexpr int32_t kAudioInType = 113;
bool isAudioOutType(int32_t type) {
    return type == 114 || type == 82 || type == 83 || type == 85;
}

// Direct tables built once from the families; read-only afterwards.
struct Tables {
    std::array<const KModType*, kBasicTypes> basic{};
    std::array<const KModType*, kSourceTypes> source{};
    std::array<const KModType*, kSwitchTypes> switches{};
    std::array<const KModType*, kTerminalTypes> inTerminal{};
    std::array<const KModType*, kTerminalTypes> outTerminal{};
    std::vector<KModTypeEntry> entries;
    int32_t distinct = 0;
};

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
            if (const KModType** slot = slotFor(t, e.group, e.type)) *slot = e.record;
            t.entries.push_back(e);
        }
    }
    t.entries.push_back({kGroupMacro, 0, &macroType()});
    t.entries.push_back({kGroupInstrument, 0, &instrumentType()});
    std::sort(t.entries.begin(), t.entries.end(), [](const auto& a, const auto& b) {
        return a.group != b.group ? a.group < b.group : a.type < b.type;
    });
    std::vector<const KModType*> records;
    for (const auto& e : t.entries)
        records.push_back(e.record);
    std::sort(records.begin(), records.end());
    t.distinct =
        static_cast<int32_t>(std::unique(records.begin(), records.end()) - records.begin());
    return t;
}

const Tables& tables() {
    static const Tables t = buildTables();
    return t;
}

std::atomic<const IModTypePort*> gPort{nullptr};

// The switch group rule; also where unknown basic and source numbers end up.
const KModType* switchRule(int32_t type) {
    if (type >= 0 && type < kSwitchTypes) return tables().switches[type];
    return &catalog::macroType();
}

const KModType* lookup(int32_t group, int32_t type, bool askPort) {
    const Tables& t = tables();
    switch (group) {
    case kGroupSource:
        if (type >= 0 && type < kSourceTypes && t.source[type]) return t.source[type];
        [[fallthrough]];
    case kGroupBasic:
        if (type >= 0 && type < kBasicTypes && t.basic[type]) return t.basic[type];
        if (type == kAudioInType || isAudioOutType(type)) {
            const IModTypePort* port = askPort ? gPort.load() : nullptr;
            if (!port) return nullptr;
            return type == kAudioInType ? port->inputModType() : port->outputModType();
        }
        return switchRule(type);
    case kGroupSwitch:
        return switchRule(type);
    case kGroupMacro:
        return &catalog::macroType();
    case kGroupInstrument:
        return &catalog::instrumentType();
    case kGroupInTerminal:
        return type >= 0 && type < kTerminalTypes ? t.inTerminal[type] : nullptr;
    case kGroupOutTerminal:
        return type >= 0 && type < kTerminalTypes ? t.outTerminal[type] : nullptr;
    default:
        return nullptr;
    }
}

// Engine indices that follow the routines' per-voice state layouts.
struct PatchedIndex {
    int32_t type; // group 0
    bool output;
    int32_t slot;
    int32_t index;
};

constexpr PatchedIndex kPatched[] = {
    // "Demux": the value inputs "Len", "0".."15" read pointers 0..16.
    {197, false, 1, 0},
    {197, false, 2, 1},
    {197, false, 3, 2},
    {197, false, 4, 3},
    {197, false, 5, 4},
    {197, false, 6, 5},
    {197, false, 7, 6},
    {197, false, 8, 7},
    {197, false, 9, 8},
    {197, false, 10, 9},
    {197, false, 11, 10},
    {197, false, 12, 11},
    {197, false, 13, 12},
    {197, false, 14, 13},
    {197, false, 15, 14},
    {197, false, 16, 15},
    {197, false, 17, 16},
    // "Static Delay"
    {79, false, 1, 0},
    {79, true, 0, 3},
    // "Diffuser Delay"
    {166, false, 2, 0},
    {166, true, 0, 3},
    // "Mod. Delay"
    {120, false, 0, 1},
    {120, false, 1, 0},
    {120, true, 0, 3},
    // "Scope"
    {165, false, 5, 0},
    // "Tapedeck 1"
    {80, false, 3, 0},
    {80, true, 0, 0},
    // "Tapedeck 2"
    {81, false, 3, 0},
    {81, false, 4, 1},
    {81, true, 0, 8},
    {81, true, 1, 9},
    // "Sampler"
    {130, false, 2, 0},
    {130, true, 0, 10},
    // "Sampler FM"
    {131, false, 1, 1},
    {131, false, 2, 2},
    {131, false, 4, 0},
    {131, true, 0, 10},
    // "Sampler Loop"
    {135, false, 2, 3},
    {135, false, 3, 1},
    {135, false, 4, 2},
    {135, false, 5, 4},
    {135, false, 6, 5},
    {135, false, 7, 0},
    {135, true, 0, 10},
    {135, true, 1, 11},
    // "Resynth"
    {173, false, 1, 6},
    {173, false, 2, 3},
    {173, false, 3, 2},
    {173, false, 4, 4},
    {173, false, 5, 5},
    {173, false, 6, 7},
    {173, false, 7, 8},
    {173, false, 8, 9},
    {173, false, 9, 10},
    {173, false, 10, 11},
    {173, false, 11, 0},
    {173, true, 0, 10},
    {173, true, 1, 11},
    // "Beat Loop"
    {170, false, 2, 6},
    {170, false, 3, 3},
    {170, false, 4, 2},
    {170, false, 5, 4},
    {170, false, 6, 5},
    {170, false, 7, 9},
    {170, false, 8, 10},
    {170, false, 9, 11},
    {170, false, 10, 0},
    {170, true, 0, 10},
    {170, true, 1, 11},
    // "Pitch Former"
    {174, false, 1, 6},
    {174, false, 2, 3},
    {174, false, 3, 2},
    {174, false, 4, 4},
    {174, false, 5, 5},
    {174, false, 6, 7},
    {174, false, 7, 12},
    {174, false, 8, 9},
    {174, false, 9, 10},
    {174, false, 10, 11},
    {174, false, 11, 0},
    {174, true, 0, 10},
    {174, true, 1, 11},
    // "Lookup"
    {136, false, 0, 1},
    {136, false, 1, 0},
    {136, true, 0, 10},
    {136, true, 1, 11},
    // "Grain Delay"
    {169, false, 0, 1},
    {169, false, 1, 2},
    {169, false, 2, 3},
    {169, false, 3, 4},
    {169, false, 4, 5},
    {169, false, 5, 6},
    {169, false, 6, 0},
    {169, true, 0, 14},
    {169, true, 1, 15},
};

std::atomic<bool> gIndicesAssigned{false};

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
    return t.entries.data();
}

int32_t fixedModTypeCount() {
    return tables().distinct;
}

void setModTypePort(const IModTypePort* port) {
    gPort.store(port);
}

void assignStartupIndices() {
    for (const PatchedIndex& p : kPatched) {
        const KModType* rec = findFixedModType(kGroupBasic, p.type);
        // The blocks of these types are defined writable in their data files; the
        // const in the record only keeps other code from writing to them.
        if (p.output)
            const_cast<KOutBlock*>(rec->outputs)->slots[p.slot].index = p.index;
        else
            const_cast<KInBlock*>(rec->inputs)->slots[p.slot].index = p.index;
    }
    gIndicesAssigned.store(true);
}

bool startupIndicesAssigned() {
    return gIndicesAssigned.load();
}

const KInSlot* inSlotAt(const KModType& type, int32_t pos) {
    return pos >= 0 && pos < type.inputs->count ? &type.inputs->slots[pos] : nullptr;
}

const KOutSlot* outSlotAt(const KModType& type, int32_t pos) {
    return pos >= 0 && pos < type.outputs->count ? &type.outputs->slots[pos] : nullptr;
}

int32_t controlSourceType(const KInSlot& slot) {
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
