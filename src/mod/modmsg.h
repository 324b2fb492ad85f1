// The user messages of the structure model (global, filled in and raised or shown).
#pragma once

#include "base/message.h"

extern TParamStr msgTooManyWires;      // a 21st wire on a port
extern TParamStr msgTooManySources;    // a 21st resolved source while tracing
extern TParamStr msgNoMoreInTerminals; // a 20th input terminal in a container
extern TParamStr msgTooManyPorts;      // a 20th output terminal in a container
extern TParamStr msgTooManyModules;    // a 401st entry in a dispatch list
