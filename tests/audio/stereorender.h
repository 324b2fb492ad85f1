// A rendered stereo signal as sample values (16-bit scale), for the render tests.
#pragma once

#include <vector>

class TOfflineRenderer;

struct TStereo {
    std::vector<double> left, right;
    // Root mean square of one side between two times in seconds.
    double rms(bool right, double from, double to) const;
    // The largest magnitude on either side.
    double peak() const;
};

// Renders `seconds` from a renderer that has been started.
TStereo renderStereo(TOfflineRenderer& renderer, double seconds);
