// What a held note of a demo ensemble should sound like, worked out from the patch
// itself by the module formulas, without the engine: the values are read back from
// the built ensemble (constants, envelope settings, gate peaks, how the modules are
// wired) and turned into the spectral lines the note should give over a stretch of
// the render.
#pragma once

#include <cstddef>
#include <vector>

#include "spectrum.h"

class KSModul;

// An ADSR's settings: times in ms, sustain as a fraction of the peak.
struct TAdsr {
    double aMs, dMs, s, rMs;
};

// The ADSR level per sample at the render rate from the envelope rules (linear attack
// of height `peak` in time A, exponential decay toward s x peak, exponential release),
// in double precision, for a gate from onSec to offSec.
std::vector<double> adsrLevels(const TAdsr& e, double peak, double onSec, double offSec,
                               size_t samples);

// A note the render plays (from 0 s; the sequencer's demo plays by itself, and then
// `key` is its first step) and the stretch of the render that is analysed.
struct TNoteWindow {
    int key, velocity;
    double offSec, fromSec, toSec;
};

// The expected sound of a note: its fundamental, the frequency that divides its
// spectrum into a lower and an upper part (a filter's cutoff, or half way to the
// second harmonic), and the expected lines. A patch may leave a phase open that
// changes the lines (an FM pair whose relative phase depends on what played
// before): then there is one spectrum per phase and any of them is right.
struct TExpectedSound {
    double noteHz, splitHz;
    std::vector<std::vector<TPartial>> spectra;
};

// Sawtooths (their pitches offset by event adders), through a 2-pole low-pass (fixed,
// or with an envelope on its "F" input), times an amplifier envelope.
TExpectedSound sawThroughLowPass(const KSModul& top, const TNoteWindow& note);
// A "Sine FM" carrier at the note's pitch, modulated by a "Sine" at an offset pitch
// whose amplitude (the deviation in Hz) follows an envelope.
TExpectedSound sineFmPair(const KSModul& top, const TNoteWindow& note);
// The demo pluck played by a "Sampler": its harmonics, each decaying at its own rate,
// sped up by the note's distance from the root key.
TExpectedSound sampledPluck(const KSModul& top, const TNoteWindow& note);
