// Well-known names: where the program, its library and the temporary files live.
// Each is built on first use and kept until the process ends.
//
// The installation folder holds the library that comes with the program (read-only
// when installed) and the template ensemble "new.ens". Installed, it is
// <prefix>/share/quarvel beside the program's <prefix>/bin; run from a build tree, it
// is the build folder, whose Library is a link to the source tree's (made by CMake).
// The user's own ensembles, instruments and macros live in their own library under
// $XDG_DATA_HOME.
//
// Thread: user-interface thread only.
#pragma once

#include "base/filename.h"

// The full path of the running executable, and the same as a file name.
const TStr& programPath();
TFileName programFile();
// $HOME when set and not empty, else the user's home folder from the password file.
TStr homeFolder();
// $TMPDIR when set and not empty, else "/tmp"; without a trailing "/".
const TStr& tempFolder();
// installFolderFor(the executable's folder).
const TStr& installFolder();
// The first of these folders that holds a "Library" folder, seen from programFolder:
// the installed data folder (../share/quarvel), the parent and the parent's parent (a
// build tree). When none does, the installed data folder. Without "." and ".." parts.
TStr installFolderFor(const TStr& programFolder);
// <install>/Library and its three parts.
const TStr& libraryFolder();
const TStr& ensemblesFolder();   // <install>/Library/Ensembles
const TStr& instrumentsFolder(); // <install>/Library/Instruments
const TStr& macrosFolder();      // <install>/Library/Macros
// The user's own library: $XDG_DATA_HOME/quarvel/Library when XDG_DATA_HOME is an
// absolute path, else ~/.local/share/quarvel/Library; read anew on every call.
// Nothing here creates it.
TStr userLibraryFolder();
