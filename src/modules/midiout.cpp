#include "modules/routines.h"

extern const KRoutineFamily kMidiOutFamily;
const KRoutineFamily kMidiOutFamily{"midi outputs", nullptr, 0, nullptr, 0};
