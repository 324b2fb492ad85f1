// Spectra for the render checks, computed here without any engine code: the power
// spectrum of a stretch of a render, and the two figures by which a measured spectrum
// and a list of expected partials are compared.
#pragma once

#include <cstddef>
#include <vector>

// One spectral line: a frequency and its power (any unit, as long as the lines of one
// spectrum share it).
struct TPartial {
    double hz, power;
};

// The power spectrum of x[from, to) (sample indices), Hann-windowed and zero-padded to
// kSpectrumSize points: one line per bin from 0 Hz to fs/2. The stretch must not be
// longer than kSpectrumSize samples.
constexpr size_t kSpectrumSize = 65536;
std::vector<TPartial> powerSpectrum(const std::vector<double>& x, size_t from, size_t to,
                                    double fs);

// The frequency of the strongest bin of a measured spectrum, refined between bins by
// a parabola through the log powers of the peak and its neighbours.
double peakHz(const std::vector<TPartial>& bins);

// The shape of the lines between lowHz and highHz: the power-weighted mean frequency,
// and the power above splitHz against the power at or below it, in dB.
struct TShape {
    double centroidHz, aboveDb;
};
TShape shapeOf(const std::vector<TPartial>& lines, double lowHz, double splitHz, double highHz);

// Amplitude gain at hz of the state-variable low-pass with frequency coefficient f and
// damping q (per sample: HP = x - LP - q BP; BP += f HP; LP += f BP). Its transfer
// function is f^2 / (1 + u z^-1 + v z^-2) with u = f (q + f) - 2 and v = 1 - f q.
double svfLowPassGain(double hz, double f, double q, double fs);
