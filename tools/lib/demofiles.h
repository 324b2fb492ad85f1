// Writes the demo ensembles, the demo song and the benchmark workload as files.
#pragma once

// quarvel-make-demos [ROOT]: writes ROOT/Library/Ensembles/*.ens and "Demo Song.mid",
// and ROOT/bench/workload.ens and workload.mid (ROOT defaults to the current
// folder, which must hold both folders). Returns the exit code.
int makeDemosMain(int argc, char** argv);
