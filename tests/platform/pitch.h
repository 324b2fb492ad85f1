// The pitch of a recorded note, worked out without any engine code: the strongest
// frequency of a Hann-windowed stretch within a band, by a Goertzel scan.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// The frequency between lowHz and highHz (in steps of stepHz) where x[from, to),
// sampled at `rate`, has the most power.
inline double strongestHz(const std::vector<float>& x, size_t from, size_t to, double rate,
                          double lowHz, double highHz, double stepHz = 0.1) {
    const size_t n = to - from;
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = x[from + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1)));
    double best = lowHz, bestPower = -1.0;
    for (double hz = lowHz; hz <= highHz; hz += stepHz) {
        const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
        double s1 = 0.0, s2 = 0.0;
        for (double v : w) {
            const double s = v + k * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}
