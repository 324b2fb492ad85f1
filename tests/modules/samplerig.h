// Sample-player tests: sound files made by sox, loaded into a module's sample map,
// and the module's interpolation quality.
#pragma once

#include <string>
#include <vector>

#include "fixture.h"
#include "samples/sampletest.h"

class SampleRig : public ModuleRig {
  protected:
    // The maps compute their speeds for the device rate times the rate factor: 1.0
    // here, so that they play for the rig's 44100 Hz.
    void SetUp() override;
    void TearDown() override;
    // A file of the given 16-bit values (interleaved for stereo) made by sox from raw
    // data; the name's extension chooses WAV or AIFF, bits the stored width.
    std::string soxFile(const std::string& name, const std::vector<int>& values, int channels,
                        int rate, int bits = 16);
    // The values of channel c of a file as floats, the way the sample maps hold them
    // (value / (2^(bits-1) - 1)), read back by sox.
    static std::vector<double> soxChannel(const std::string& path, int bits, int channels, int c);
    // Adds the file to the module's map and lets the running module take it.
    static void addSample(KSModul* m, const std::string& path);
    // Sets the interpolation quality and lets the running module take it.
    static void setQuality(KSModul* m, int quality);

    TScratchDir dir;

  private:
    float m_savedFactor = 1.0f;
};
