// The sound-card port's input over real ALSA PCMs: a file plugin reads the card's
// input from a raw file (over the null device, chosen through ALSA_CONFIG_PATH; it
// also copies what it reads to a file of its own), another writes the output. With Audio In wired
// to Audio Out the output is the play-ahead silence, the record-ahead silence, then the input
// frames in order.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/tempfolder.h"
#include "pc/audio/wavedev.h"
#include "soundcardrig.h"
#include "waituntil.h"

namespace {

using namespace std::chrono_literals;

int16_t left(int32_t i) {
    return static_cast<int16_t>(i % 20000 - 10000);
}
int16_t right(int32_t i) {
    return static_cast<int16_t>(5000 - i % 9000);
}

TEST(AlsaCapture, TheInputReachesAudioInRecordAheadBehindTheCard) {
    constexpr int32_t kInputFrames = 30000;
    constexpr int32_t kPlayAhead = 80 * 224;   // 400 ms at 5 ms
    constexpr int32_t kRecordAhead = 80 * 224; // 400 ms
    TTempFolder folder;
    std::string input(4 * kInputFrames, '\0');
    for (int32_t i = 0; i < kInputFrames; ++i) {
        const int16_t frame[2] = {left(i), right(i)};
        std::memcpy(&input[4 * i], frame, 4);
    }
    const std::string in = folder.write("in.raw", input);
    const std::string out = folder.file("out.raw");
    const std::string config = folder.write(
        "asound.conf", "pcm.quarvelin {\n type file\n slave.pcm \"quarvelnull\"\n file \"" +
                           folder.file("copy.raw") + "\"\n infile \"" + in +
                           "\"\n format \"raw\"\n}\npcm.quarvelout {\n type file\n slave.pcm "
                           "\"quarvelnull\"\n file \"" +
                           out + "\"\n format \"raw\"\n}\npcm.quarvelnull {\n type null\n}\n");
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("QUARVEL_CONFIG_DIR", folder.path().c_str(), 1);
    TSettings::close();
    TSettings::writeText("MmeOutPort", TStr("quarvelout"));
    TSettings::writeText("MmeInPort", TStr("quarvelin"));
    TSettings::writeNumber("MmeInDelay", 400);

    TMultiMediaDevices devices = systemMultiMediaDevices();
    devices.lists.inputs = {TStr("None"), TStr("ALSA: quarvelin")};
    devices.lists.outputs = {TStr("None"), TStr("ALSA: quarvelout")};
    devices.lists.alsaOutputs = 1;
    auto ensemble = std::make_unique<KEnsemble>();
    auto port = makeSoundCardPort(*ensemble, std::move(devices));
    addInputToOutput(*ensemble);
    port->start();
    EXPECT_EQ(port->selectedInput(), 1);
    EXPECT_EQ(port->selectedOutput(), 1);

    // The null device is not paced; the port's timer is (about 44100 frames a second).
    const uintmax_t wanted = 4ull * (kPlayAhead + kRecordAhead + kInputFrames + 2000);
    waitUntil(
        [&] {
            std::error_code ec;
            return std::filesystem::file_size(out, ec) >= wanted;
        },
        20s, 50ms);
    port->stop();
    ensemble.reset();
    port.reset();
    TSettings::close();

    const std::string bytes = TTempFolder::contents(out);
    ASSERT_GE(bytes.size(), wanted) << "the port wrote too little in 20 s";
    std::vector<int16_t> written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);
    for (int32_t f = 0; f < kPlayAhead + kRecordAhead; ++f)
        ASSERT_EQ(written[2 * f], 0) << "frame " << f << " of the silence before the input";
    const int16_t* heard = written.data() + 2 * (kPlayAhead + kRecordAhead);
    for (int32_t i = 0; i < kInputFrames; ++i) {
        ASSERT_EQ(heard[2 * i], left(i)) << "input frame " << i;
        ASSERT_EQ(heard[2 * i + 1], right(i)) << "input frame " << i;
    }
}

} // namespace
