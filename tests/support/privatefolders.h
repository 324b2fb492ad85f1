// Every test program runs on a settings folder and a temporary folder of its own.
//
// privatefolders.cpp is linked into each test program. Before any other global of the
// program is built, it makes a fresh folder (under $TMPDIR, which ctest points into
// the build tree) and sets QUARVEL_CONFIG_DIR, TMPDIR and XDG_DATA_HOME (the user's
// own library) to its "config", "tmp" and "data" subfolders; the folder and all it
// holds go when the program ends. So no test reads or writes the user's real
// settings, library or temporary files, whether it runs under ctest or by hand, and
// test programs running at the same time never share a settings file. Programs a
// test starts inherit these variables.
#pragma once

#include <string>

// The folder made for this process (holding "config", "tmp" and "data").
const std::string& privateTestFolder();
