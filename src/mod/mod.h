// The structure model: what the user builds, independent of how it is computed.
//
// Structure. The document (KEnsemble) owns one tree of KSModul nodes whose top node is
// an instrument labelled "Ensemble". Each node is an instance of a module type
// (modtype.h) and owns its input ports (KInPort) and output ports (KOutPort);
// containers (macros, instruments) also own up to 100 children. A wire runs from an
// output to an input of two children of the same container; a terminal child stands
// for one port of its container, so a signal crosses container borders by passing
// through terminals. Before the engine uses a wire, every input is traced back
// through containers, terminals and switches to the outputs that really produce its
// signal (KInPort::retrace). Every group-9 node owns a KInstr (voices, MIDI channel,
// tuning, snapshots, voice tables, dispatch lists); every other node shares its
// nearest instrument's.
//
// Layers. The engine, the audio port and the MIDI port are built on this layer and
// reach back into it only through the interfaces in enginehooks.h (IEngineHooks,
// IMidiRegistry, IAudioChannels), all installed into the ensemble. With none
// installed the model works on its own. The windows of the user interface follow the
// model through nodewindows.h in the same way: a node that goes closes its windows.
//
// Threads. The tree belongs to the user-interface thread: only it edits nodes, ports
// and wires. The audio thread never walks the tree; it sees compiled runtime records
// that point into nodes (value and snapshot tables, which therefore never move once
// allocated). The MIDI thread reads KInstr's voice tables and dispatch lists, which
// have fixed capacity and never allocate.
//
// The change bracket. Every structural edit runs between KEnsemble::beginChange() and
// endChange() (KChangeBracket does both); brackets nest. The outermost begin takes the
// engine lock, so no block is computed while the structure changes, and detaches
// every input from the engine. The outermost end traces every input again (resolved
// sources and incompatibility), lets the engine run its activity analysis (which
// compiles and removes modules), attaches the inputs of computed nodes, lets the
// source modules resend their values and releases the lock. The engine lock must
// therefore be re-entrant: compile and remove take it again inside a bracket.
#pragma once

#include "mod/enginehooks.h"
#include "mod/ensemble.h"
#include "mod/instr.h"
#include "mod/modmsg.h"
#include "mod/modtype.h"
#include "mod/nodewindows.h"
#include "mod/ports.h"
#include "mod/smodul.h"
