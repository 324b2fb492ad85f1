// The delay lines "Static Delay", "Mod. Delay", "Diffuser Delay" and the grain
// delay: what other layers and module families may ask of them.
//
// A compiled delay module owns its delay memory (samples/delaybuf.h) for as long as it
// is compiled: the memory is taken when the module is compiled (per voice, for the
// module's maximum value in ms at the engine rate), follows the engine rate after a
// structure change, and is freed when the module leaves the engine. A module whose
// memory cannot be had runs without it (silent or passing its input, as each routine
// says) and its time becomes 0. User-interface thread only.
#pragma once

#include <cstdint>

class KSModul;
class IDelayBuffer;
struct KModRun;

// The interpolation quality of a module (0 none, 1 linear, 2 cubic), kept in the
// node's third flag byte; "Mod. Delay" picks its routine by it when compiled.
constexpr uint32_t kQualityShift = 16;
constexpr uint32_t kQualityMask = 3u << kQualityShift;
int32_t interpolationQuality(const KSModul& module);

// The delay memory of a compiled delay module, or null.
IDelayBuffer* delayMemoryOf(const KSModul& module);

// Sets the delay time (the module's maximum value, in ms) and, when the module is
// compiled, rebuilds and clears its memory and attaches every voice again. Raises
// "Memory is low. Cannot finish operation!" when the memory cannot be had; the time
// is then 0 and the module keeps running without memory.
void setDelayTime(KSModul& module, int32_t ms);

// The delay memory of a module family's own: the compile hook takes the memory for
// the record's time (paramB, ms) and attach points the voices at its frames after
// every rebuild (null memory, or a voice without frames, when it could not be had);
// the remove hook frees it; the hook after every structure change lets it follow the
// engine rate and the record's time. User-interface thread, under the engine lock.
using TAttachDelayMemory = void (*)(KModRun& run, IDelayBuffer* memory);
void enterDelayMemory(KModRun& run, TAttachDelayMemory attach);
void leaveDelayMemory(KModRun& run);
void followDelayMemory(KModRun& run);
