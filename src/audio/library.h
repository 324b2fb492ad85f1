// The starter library: the macros (Library/Macros/*.mdl) and instruments
// (Library/Instruments/*.ism) a new user builds with, each with a panel to play.
// quarvel-make-demos writes the files from these builders and a test checks that the
// shipped files are what the builders make, byte for byte.
//
// Every builder makes its module as a new last child of `container` (an instrument,
// usually the ensemble's top) and returns it; the panel controls are placed on the
// panel of the container's instrument. User-interface thread.
#pragma once

#include <span>

class KSModul;

struct TLibraryEntry {
    const char* fileName; // under Library/Macros or Library/Instruments
    KSModul* (*build)(KSModul& container);
};

// "ADSR Amp.mdl", "Filter Env.mdl", "Stereo Echo.mdl", "Chorus.mdl", "Step Clock.mdl".
std::span<const TLibraryEntry> libraryMacros();
// "Subtractive Voice.ism", "FM Voice.ism", "Sample Player.ism", "Drum Voice.ism".
std::span<const TLibraryEntry> libraryInstruments();

// The macros' ports, for the hosts that play them.
//  ADSR Amp:    in "In" (audio), "Gate" (event); out "Out" (audio).
//  Filter Env:  in "In" (audio), "Gate" (event); out "Out" (audio).
//  Stereo Echo: in "L", "R" (audio, mono); out "L", "R".
//  Chorus:      in "In" (audio, mono); out "L", "R".
//  Step Clock:  no inputs; out "Pitch", "Gate" (events, mono), playing while the
//               tempo clock runs.
