// The folder settings of the desktop program and where they point by default.
//
// The library folders ("InstrDir", "MacroDir") default to the library installed with
// the program; it is read-only there. The folders where the file dialogs start
// ("EnsWorkDir", "InstrWorkDir", "MacroWorkDir", "AudioWorkDir") default to the
// user's own library, so that what the user saves goes there. "TmpDir" defaults to
// the root of the program's private temporary folder (base/privatetemp.h).
//
// Thread: user-interface thread only.
#pragma once

#include "base/tstr.h"

// The default of the folder setting `name`; empty for a name that is not one.
TStr defaultFolderSetting(const TStr& name);
// The stored folder setting, or its default.
TStr readFolderSetting(const TStr& name);
// Creates the user's own library with its Ensembles, Instruments and Macros folders
// where they are missing; false when one could not be made.
bool makeUserLibrary();
