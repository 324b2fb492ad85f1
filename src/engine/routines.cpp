// The routine registry's index: dense tables filled from the families added to it.
#include "engine/routines.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace {

// The fixed routine of number 0, so delivering an event to routine 0 is always a harmless call.
void doNothing(KModRun*, int32_t, float) {}

struct TRoutineIndex {
    // Dense per group: index = type number.
    std::vector<const KRoutineBinding*> byType[10];
    // Only element 0 starts as doNothing; the rest start null, and rebuild never touches element
    // 0.
    TEventRoutine events[kEventRoutineCount] = {doNothing};

    // Built-in families first, then the added ones, each in registration order.
    std::vector<const KRoutineFamily*> builtIn;
    std::vector<const KRoutineFamily*> added;

    // A rebuild from empty tables replays built-in families, then added ones, so an added family's
    // binding overwrites a built-in binding for the same slot.
    void rebuild() {
        for (std::vector<const KRoutineBinding*>& v : byType)
            v.clear();
        std::fill(std::begin(events) + 1, std::end(events), nullptr);
        for (const KRoutineFamily* f : builtIn)
            add(*f);
        for (const KRoutineFamily* f : added)
            add(*f);
    }

    void add(const KRoutineFamily& f) {
        for (int32_t i = 0; i < f.bindingCount; ++i) {
            const KRoutineBinding& b = f.bindings[i];
            // Bindings with a group outside 0..9 or a negative type are ignored. The group's table
            // grows to fit the type, padding with nulls.
            if (b.group < 0 || b.group >= 10 || b.type < 0) continue;
            std::vector<const KRoutineBinding*>& v = byType[b.group];
            if (static_cast<std::size_t>(b.type) >= v.size()) v.resize(b.type + 1, nullptr);
            v[b.type] = &b;
        }
        for (int32_t i = 0; i < f.eventCount; ++i) {
            const KEventBinding& e = f.events[i];
            // Numbers 0, 1 and 2 and out-of-range numbers are never overwritten.
            if (e.id >= 3 && e.id < kEventRoutineCount) events[e.id] = e.routine;
        }
    }
};

// A function-local static, so the index exists before the first registration, even one made from a
// static initialiser.
TRoutineIndex& index() {
    static TRoutineIndex idx;
    return idx;
}

} // namespace

const KRoutineBinding* findRoutines(int32_t group, int32_t type) {
    if (group < 0 || group >= 10 || type < 0) return nullptr;
    const std::vector<const KRoutineBinding*>& v = index().byType[group];
    return static_cast<std::size_t>(type) < v.size() ? v[type] : nullptr;
}

TEventRoutine eventRoutine(int32_t id) {
    if (id < 0 || id >= kEventRoutineCount) return nullptr;
    return index().events[id];
}

TAudioRoutine audioRoutineFor(const KRoutineBinding& binding, const KModRun& run) {
    return binding.chooseAudio ? binding.chooseAudio(run) : binding.audio;
}

void registerRoutineFamily(const KRoutineFamily* family) {
    if (!family) return;
    TRoutineIndex& idx = index();
    // A full rebuild keeps added families on top of the newly registered built-in one.
    idx.builtIn.push_back(family);
    idx.rebuild();
}

void addRoutineFamily(const KRoutineFamily* family) {
    if (!family) return;
    TRoutineIndex& idx = index();
    idx.added.push_back(family);
    // Adding on top of the current tables is enough, since an added family wins over everything
    // already there.
    idx.add(*family);
}

void removeRoutineFamily(const KRoutineFamily* family) {
    TRoutineIndex& idx = index();
    // Searching from the back removes only the latest addition of the family; for example, with F,
    // G, F added, F, G remains.
    const auto latest = std::find(idx.added.rbegin(), idx.added.rend(), family);
    if (latest == idx.added.rend()) return;
    idx.added.erase(std::next(latest).base());
    idx.rebuild();
}
