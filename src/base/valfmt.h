// Short texts for values shown in narrow fields (panel controls, value fields).
#pragma once

#include "base/tstr.h"

// At most four significant digits: ">>" from 9999.9 up, "<<" from -9999.9 down,
// "0" below 0.001 in magnitude. Blanks are removed.
TStr formatValueShort(double x);
// At most five significant digits: ">>" from 99999.9 up, "<<" from -99999.9 down,
// "0" below 0.0001 in magnitude. Blanks are removed.
TStr formatValueLong(double x);
