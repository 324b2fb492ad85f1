// The built-in module families and their registration into the engine's routine
// registry (engine/routines.h).
#pragma once

// Adds every built-in family to the registry, once; later calls do nothing. Whoever
// assembles an engine (a port, a test rig) calls it on the user-interface thread
// before the first module is compiled. Families added afterwards still win over the
// built-in bindings of the same type or event number.
void registerModuleFamilies();
