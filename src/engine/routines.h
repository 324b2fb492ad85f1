// The routine registry: how the engine finds a module type's routines.
//
// The registry belongs to the engine; the routines do not. Every module family lives
// in its own file of the modules layer and ends with one KRoutineFamily that binds
// (group, type) pairs to routines and event-routine numbers to event routines; the
// modules layer registers them all (modules/families.h). The engine asks
// findRoutines() when it compiles a module and eventRoutine() when it wires an event
// input; it never switches over type numbers itself.
//
// Families are registered on the user-interface thread before audio starts; lookups
// allocate nothing and may then be made from any thread.
#pragma once

#include <cstdint>

#include "engine/routinetypes.h"

struct KModRun;

// Chooses the audio routine when the module is compiled (by quality, mono or stereo
// map...). Returning null leaves the module out of the audio list.
using TAudioChooser = TAudioRoutine (*)(const KModRun& run);
// Type-specific set-up after the record is built (seeds, initial factors, attaching
// sample data or delay lines) and the matching tear-down before it is deleted. Run
// on the user-interface thread under the engine lock.
using TRunHook = void (*)(KModRun& run);

// Tables of bindings name the slots they fill ({.group = 0, .type = 40, .audio = ...});
// every slot left out is null.
struct KRoutineBinding {
    int32_t group = 0;
    int32_t type = 0;
    TAudioRoutine audio = nullptr;       // per-sample routine
    TAudioChooser chooseAudio = nullptr; // when set, used instead of audio
    TTickRoutine control = nullptr;      // control-rate routine
    TTickRoutine clock = nullptr;        // 24-per-quarter-note clock routine
    TTickRoutine refresh = nullptr;      // display refresh routine
    TRunHook init = nullptr;             // after compile
    TRunHook leave = nullptr;            // before remove
    // At the end of every edit, record by record in compile order, the first before the
    // second:
    TRunHook followChange = nullptr; // follow the engine's rate and the record's settings
    TRunHook resend = nullptr;       // sources: send the current value again
};

struct KEventBinding {
    int32_t id; // 3..145; 0 is the built-in no-op, 1 and 2 name no routine
    TEventRoutine routine;
};

struct KRoutineFamily {
    const char* name;
    const KRoutineBinding* bindings;
    int32_t bindingCount;
    const KEventBinding* events;
    int32_t eventCount;
};

constexpr int32_t kEventRoutineCount = 146; // numbers 0..145

// The routines of (group, type), or null when the type has none (it still gets a
// runtime record when it is compiled).
const KRoutineBinding* findRoutines(int32_t group, int32_t type);

// The event routine of a number, or null: numbers 1, 2, above 145, negative and
// numbers no family binds yet have none. Number 0 is a routine that does nothing.
TEventRoutine eventRoutine(int32_t id);

// The audio routine a compile would install for this record (chooser or fixed).
TAudioRoutine audioRoutineFor(const KRoutineBinding& binding, const KModRun& run);

// Registers one family of the built-in module set. Among built-in families, later
// bindings of the same pair or number win.
void registerRoutineFamily(const KRoutineFamily* family);

// For tests and tools: adds a family that wins over every built-in one, whenever the
// built-in set is registered. Later bindings of the same pair or number win.
void addRoutineFamily(const KRoutineFamily* family);
// Takes back the latest addition of a family: the bindings it covered, built-in or
// added before it, are found again. Compiled lists keep the routines they took.
void removeRoutineFamily(const KRoutineFamily* family);

// A family added for the guard's lifetime, so that a test's stand-in routines do not
// outlive the test in the rest of its process.
class KAddedRoutineFamily {
  public:
    explicit KAddedRoutineFamily(const KRoutineFamily* family) : m_family(family) {
        addRoutineFamily(family);
    }
    ~KAddedRoutineFamily() { removeRoutineFamily(m_family); }
    KAddedRoutineFamily(const KAddedRoutineFamily&) = delete;
    KAddedRoutineFamily& operator=(const KAddedRoutineFamily&) = delete;

  private:
    const KRoutineFamily* m_family;
};
