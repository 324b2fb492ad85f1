#include "modules/voicelanes.h"

namespace {
bool gLanesEnabled = true; // read by compiles only, which run under the engine lock
}

void setVoiceLanesEnabled(bool on) {
    gLanesEnabled = on;
}

bool voiceLanesEnabled() {
    return gLanesEnabled;
}
