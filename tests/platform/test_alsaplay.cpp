// quarvel-play on the sound-card port over ALSA: a file plugin over the null device,
// chosen through ALSA_CONFIG_PATH, records what the port writes. The null device is
// not paced; the port's timer is.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tempfolder.h"
#include "childprocess.h"
#include "playrig.h"

TEST(AlsaPlay, TheFileHoldsThePlayAheadSilenceThenTheOfflineRender) {
    TTempFolder folder;
    const std::string raw = folder.file("out.raw");
    const std::string config = folder.write(
        "asound.conf", "pcm.quarveltest {\n type file\n slave.pcm \"quarvelnull\"\n file \"" + raw +
                           "\"\n format \"raw\"\n}\npcm.quarvelnull {\n type null\n}\n");
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("QUARVEL_CONFIG_DIR", folder.path().c_str(), 1);
    setenv("JACK_DEFAULT_SERVER", "qvtest-nobody-listens", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string ensemble = sourcePath("Library/Ensembles/Sequence.ens");
    const std::string log = folder.file("play.log");
    ASSERT_EQ(runProgram({playProgram(), ensemble, "--port", "ALSA: quarveltest", "--seconds", "2"},
                         20.0, log),
              0)
        << TTempFolder::contents(log);

    const std::string bytes = TTempFolder::contents(raw);
    std::vector<int16_t> written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);
    // 400 ms of play ahead at 5 ms: 80 large blocks of 224 silent frames first.
    constexpr size_t kAhead = 80 * 224;
    ASSERT_GT(written.size() / 2, kAhead + 44100) << "less than a second was written";
    for (size_t i = 0; i < 2 * kAhead; ++i)
        ASSERT_EQ(written[i], 0) << "play-ahead frame " << i / 2 << " is not silent";
    const std::vector<int16_t> played(written.begin() + 2 * kAhead, written.end());
    const std::vector<int16_t> reference = offlineRender(ensemble, 4.0);
    ASSERT_LE(played.size(), reference.size());
    size_t same = 0;
    while (same < played.size() && played[same] == reference[same])
        ++same;
    EXPECT_EQ(same, played.size()) << "first differing frame " << same / 2;
}
