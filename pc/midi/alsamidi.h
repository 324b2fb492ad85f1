// ALSA sequencer MIDI devices. The program is one sequencer client, "quarvel"; each
// installed input is an input port of ours subscribed from the chosen source port
// ("ALSA: client:port", the clients' and ports' own names), the virtual input is a
// port of ours that others subscribe to, and each installed output is an output
// port of ours subscribed to the chosen destination.
//
// One input thread per backend reads the sequencer and hands the messages of the
// started inputs to the MIDI port, applied at the start of the engine's next block.
// Output events go to the sequencer at once, from the sender's thread.
#pragma once

#include <string>

#include "pc/midi/alsaseq.h"
#include "pc/midi/midibackend.h"

constexpr const char* kAlsaMidiClientName = "quarvel";

// Opens the sequencer; null, with the reason in `problem`, when it cannot.
std::unique_ptr<IMidiBackend> createAlsaMidiBackend(std::unique_ptr<IAlsaSeq> seq,
                                                    std::string& problem);
