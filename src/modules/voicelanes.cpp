#include "modules/voicelanes.h"

namespace {
// Read by compiles only, which run under the engine lock.
TVoiceForms gForms = TVoiceForms::BestLanes;
} // namespace

void setVoiceForms(TVoiceForms forms) {
    gForms = forms;
}

TVoiceForms voiceForms() {
    return gForms;
}

bool bestLanesAvailable() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}
