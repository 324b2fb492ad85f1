#include "engine/initialvalues.h"

int32_t gInitialValuesDepth = 0;
