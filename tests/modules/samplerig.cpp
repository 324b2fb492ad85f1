/*
 * Test helpers for sample players: SetUp pins the sample rate to 44100 Hz and the rate factor to
 * 1.0, and TearDown restores the saved factor. soxFile writes 16-bit values as raw data and
 * converts them with sox, soxChannel reads a file back as normalised floats, and addSample and
 * setQuality change a module's map or flags and then notify the running module.
 */
#include "samplerig.h"

#include <cmath>
#include <cstdint>

#include "base/shared.h"
#include "mod/nodemap.h"
#include "modules/delays.h"
#include "modules/playerrun.h"

void SampleRig::SetUp() {
    ModuleRig::SetUp();
    m_savedFactor = gSampleRateFactor.value();
    gSampleRate.set(44100.0f);
    gSampleRateFactor.set(1.0f);
}

void SampleRig::TearDown() {
    gSampleRateFactor.set(m_savedFactor);
    ModuleRig::TearDown();
}

std::string SampleRig::soxFile(const std::string& name, const std::vector<int>& values,
                               int channels, int rate, int bits) {
    const std::string raw = dir.file(name + ".raw");
    std::vector<uint8_t> bytes;
    // Low byte first, matching sox's -L and -b 16: -2000 (0xF830) becomes 0x30, 0xF8.
    for (int v : values) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    writeBytes(raw, bytes);
    const std::string path = dir.file(name);
    const std::string cmd = "sox -t raw -e signed -b 16 -L -c " + std::to_string(channels) +
                            " -r " + std::to_string(rate) + " " + shellQuote(raw) + " -b " +
                            std::to_string(bits) + " " + shellQuote(path);
    // EXPECT rather than ASSERT, so the path is still returned when sox fails.
    EXPECT_EQ(runCommand(cmd), 0) << cmd;
    return path;
}

std::vector<double> SampleRig::soxChannel(const std::string& path, int bits, int channels, int c) {
    const std::vector<int> all = soxSamples(path, bits);
    // For 16 bits full is 32767, so a stored 8 reads as 8 / 32767.
    const double full = std::ldexp(1.0, bits - 1) - 1.0;
    std::vector<double> out;
    // Interleaved frames: start at channel c and step by the channel count.
    for (size_t i = static_cast<size_t>(c); i < all.size(); i += static_cast<size_t>(channels))
        out.push_back(all[i] / full);
    return out;
}

void SampleRig::addSample(KSModul* m, const std::string& path) {
    ASSERT_NE(m->sampleMap(), nullptr);
    m->sampleMap()->map.addSample(TStr(path.c_str()));
    samplePlayerMapChanged(*m);
}

void SampleRig::setQuality(KSModul* m, int quality) {
    // Clears only the quality field before shifting in the new value.
    m->flags = (m->flags & ~kQualityMask) | (static_cast<uint32_t>(quality) << kQualityShift);
    samplePlayerMapChanged(*m);
}
