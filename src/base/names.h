// Well-known names: where the program, its library and the temporary files live.
// Each is built on first use and kept until the process ends.
//
// Thread: user-interface thread only.
#pragma once

#include "base/filename.h"

// The full path of the running executable, and the same as a file name.
const TStr& programPath();
TFileName programFile();
// $TMPDIR when set and not empty, else "/tmp"; without a trailing "/".
const TStr& tempFolder();
// The parent of the executable's folder (the program lives in <install>/bin).
const TStr& installFolder();
// <install>/Library and its three parts.
const TStr& libraryFolder();
const TStr& ensemblesFolder();   // <install>/Library/Ensembles
const TStr& instrumentsFolder(); // <install>/Library/Instruments
const TStr& macrosFolder();      // <install>/Library/Macros
