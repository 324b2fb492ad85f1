// The MIDI bindings and the selection of panel controls as their modules keep them
// (KSModul::midiRemote, midiKind, midiNumber, midiIncremental, selected).
#pragma once

class IControlBindings;

// What controlBindings() returns while no other keeper is installed. User-interface
// thread and engine side under the engine lock, like the fields it reads and writes.
IControlBindings& moduleControlBindings();
