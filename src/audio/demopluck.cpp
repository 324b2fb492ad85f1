// The sound file of the sampled demo, made here rather than shipped.
#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/demos.h"
#include "base/names.h"
#include "base/tstr.h"
#include "samples/audiofile.h"

TStr writeDemoPluck() {
    const TStr path = tempFolder() + TStr("Quarvel Demo Pluck.wav");
    const double f0 = TDemoValues::kPluckRootHz;
    const int32_t frames = static_cast<int32_t>(TDemoValues::kPluckSeconds * kDemoPluckRate);
    std::unique_ptr<TAudioFile> file(TAudioFile::createWrite(path, kFileWav, 1, kDemoPluckRate));
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min<int32_t>(TAudioFile::kBlockFrames, frames - done);
        for (int32_t i = 0; i < n; ++i) {
            const double t = double(done + i) / kDemoPluckRate;
            double v = 0.0;
            for (int h = 1; h <= 4; ++h)
                v += TDemoValues::kPluckHarmonics[h - 1] * std::sin(2.0 * M_PI * h * f0 * t) *
                     std::exp(-t * (TDemoValues::kPluckDecayPerSecond + h));
            file->setBlockValue(i, 0, static_cast<float>(v));
        }
        file->writeBlock(n);
        done += n;
    }
    file->loop().rootKey = TDemoValues::kPluckRootKey;
    file->finish();
    return path;
}
