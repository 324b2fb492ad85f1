/*
 * Defines the global texts of the structure model's user messages, which are raised or shown when
 * a limit is reached.
 */
#include "mod/modmsg.h"

TParamStr msgTooManyWires("Too many wires on the inport");
TParamStr msgTooManySources("Too many wires on the inport.");
TParamStr msgNoMoreInTerminals("No more In-Terminals in this module allowed.");
TParamStr msgTooManyPorts("Too many ports.");
TParamStr msgTooManyModules("Sorry - too many modules in this ensemble");
