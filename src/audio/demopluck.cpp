// The sound files of the sampled demo and the sample player, made here rather than
// shipped.
#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/demos.h"
#include "base/filename.h"
#include "base/privatetemp.h"
#include "base/tstr.h"
#include "samples/audiofile.h"

// Writes a mono WAV in the private temporary folder, frames = seconds × kDemoPluckRate, each
// sample summing every partial's exponentially decaying sine at ratio × rootHz.
TStr writeToneSample(const TToneSpec& tone) {
    const TStr path = privateTempFolder() + TStr("/") + TStr(tone.fileName);
    const int32_t frames = static_cast<int32_t>(tone.seconds * kDemoPluckRate);
    std::unique_ptr<TAudioFile> file(TAudioFile::createWrite(path, kFileWav, 1, kDemoPluckRate));
    for (int32_t done = 0; done < frames;) {
        // The last block holds only the frames that remain.
        const int32_t n = std::min<int32_t>(TAudioFile::kBlockFrames, frames - done);
        for (int32_t i = 0; i < n; ++i) {
            // Time comes from the absolute frame index, so the waveform runs on without a break
            // across blocks.
            const double t = double(done + i) / kDemoPluckRate;
            double v = 0.0;
            for (const TTonePartial& p : tone.partials)
                v += p.amplitude * std::sin(2.0 * M_PI * p.ratio * tone.rootHz * t) *
                     std::exp(-t * p.decayPerSecond);
            file->setBlockValue(i, 0, static_cast<float>(v));
        }
        file->writeBlock(n);
        done += n;
    }
    // The root key is set before finish(), so a player knows which key plays the sample at its
    // recorded pitch.
    file->loop().rootKey = tone.rootKey;
    file->finish();
    return path;
}

TStr writeDemoPluck() {
    TTonePartial partials[4];
    // Partial h sounds at h times the root frequency and decays at the base rate plus h per
    // second, so the higher harmonics die out sooner.
    for (int h = 1; h <= 4; ++h)
        partials[h - 1] = {double(h), TDemoValues::kPluckHarmonics[h - 1],
                           TDemoValues::kPluckDecayPerSecond + h};
    return writeToneSample({"Quarvel Demo Pluck.wav", TDemoValues::kPluckRootKey,
                            TDemoValues::kPluckRootHz, TDemoValues::kPluckSeconds, partials});
}
