/*
 * Computes Hann-windowed, zero-padded power spectra with a radix-2 FFT, finds an interpolated peak
 * frequency, sums up line lists by their centroid and their upper/lower balance, and gives a
 * state-variable low-pass filter's gain. powerSpectrum feeds both peakHz and shapeOf. shapeOf also
 * takes lists of expected partials, so measured and modelled spectra are compared by the same two
 * figures.
 */
#include "spectrum.h"

#include <cmath>
#include <complex>
#include <stdexcept>

namespace {

using TComplex = std::complex<double>;

// In-place iterative radix-2 transform; the size is a power of two.
void fft(std::vector<TComplex>& a) {
    const size_t n = a.size();
    // Bit-reversal permutation: j holds the reversed index of i, advanced by a carry that runs
    // from the top bit down. Swapping only when i < j moves each pair once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        // Each pass merges blocks of len from halves of len/2, with the twiddle w stepping by
        // e^(-2πi/len); for n = 8 the passes run at len 2, 4 and 8.
        const TComplex step = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            TComplex w = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const TComplex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

std::vector<TPartial> powerSpectrum(const std::vector<double>& x, size_t from, size_t to,
                                    double fs) {
    if (to <= from || to > x.size() || to - from > kSpectrumSize)
        throw std::invalid_argument("spectrum stretch outside the render or too long");
    // Entries past to - from stay zero, so a short stretch is zero-padded, and the bin spacing is
    // always fs / kSpectrumSize.
    std::vector<TComplex> a(kSpectrumSize);
    const double length = static_cast<double>(to - from);
    for (size_t i = from; i < to; ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i - from) / length);
        a[i - from] = hann * x[i];
    }
    fft(a);
    std::vector<TPartial> bins(kSpectrumSize / 2 + 1);
    for (size_t k = 0; k < bins.size(); ++k)
        bins[k] = {static_cast<double>(k) * fs / kSpectrumSize, std::norm(a[k])};
    return bins;
}

double peakHz(const std::vector<TPartial>& bins) {
    size_t top = 1;
    // The search skips bin 0 and the last bin, so the chosen peak always has both neighbours for
    // the parabola.
    for (size_t k = 1; k + 1 < bins.size(); ++k)
        if (bins[k].power > bins[top].power) top = k;
    // Vertex of the parabola through three log powers, in bins from the middle one.
    const double a = std::log(bins[top - 1].power + 1e-300), b = std::log(bins[top].power),
                 c = std::log(bins[top + 1].power + 1e-300);
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return bins[top].hz + offset * (bins[1].hz - bins[0].hz);
}

TShape shapeOf(const std::vector<TPartial>& lines, double lowHz, double splitHz, double highHz) {
    double below = 0, above = 0, moment = 0;
    for (const TPartial& p : lines) {
        if (p.hz < lowHz || p.hz > highHz) continue;
        (p.hz > splitHz ? above : below) += p.power;
        moment += p.hz * p.power;
    }
    return {moment / (below + above), 10.0 * std::log10(above / below)};
}

double svfLowPassGain(double hz, double f, double q, double fs) {
    const TComplex z1 = std::polar(1.0, -2.0 * M_PI * hz / fs); // z^-1 on the unit circle
    const double u = f * (q + f) - 2.0, v = 1.0 - f * q;
    return f * f / std::abs(1.0 + u * z1 + v * z1 * z1);
}
