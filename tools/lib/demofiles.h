// Writes the demo ensembles, the demo song, the starter library and the benchmark
// workload as files.
#pragma once

// quarvel-make-demos [ROOT]: writes ROOT/Library/Ensembles/*.ens and "Demo Song.mid",
// the library's macros and instruments into ROOT/Library/Macros and
// ROOT/Library/Instruments, and ROOT/bench/workload.ens and workload.mid (ROOT
// defaults to the current folder, which must hold those folders). Returns the exit
// code.
int makeDemosMain(int argc, char** argv);
