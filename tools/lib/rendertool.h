// The command-line renderer behind tools/quarvel-render (see renderToolMain).
#pragma once

// quarvel-render ENSEMBLE [--midi FILE.mid] [--seconds N] [--tail SECONDS] [--factor F]
//                [--control-rate HZ] [--snapshot N] [--set PATH=VALUE]... -o OUT.wav
// quarvel-render --list-modules
// quarvel-render --help
// Returns the process exit code: 0 done, 1 a file could not be read or written,
// 2 a wrong command line.
int renderToolMain(int argc, char** argv);
