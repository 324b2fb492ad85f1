// quarvel-play on a private JACK server, recorded by jack_capture, against the
// offline render of the same ensemble.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/render.h"
#include "base/tempfolder.h"
#include "base/tstr.h"
#include "childprocess.h"
#include "floatwav.h"
#include "jackprobe.h"
#include "jackserver.h"

namespace {

std::string sourcePath(const std::string& relative) {
    const char* root = std::getenv("QUARVEL_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

std::string playProgram() {
    const char* p = std::getenv("QUARVEL_PLAY");
    return p ? p : "quarvel-play";
}

std::vector<int16_t> offlineRender(const std::string& ensemble, double seconds) {
    TOfflineRenderer r(1.0f);
    r.load(TStr(ensemble.c_str()));
    r.start();
    std::vector<int16_t> out(2 * static_cast<size_t>(seconds * kRenderRate));
    out.resize(2 * static_cast<size_t>(r.render(out.data(), static_cast<int32_t>(out.size() / 2))));
    return out;
}

// Where `captured` (16-bit frames) lies in `reference`, comparing every frame after
// the capture's leading silence; -1 when it lies nowhere.
int64_t findExactly(const std::vector<int16_t>& captured, const std::vector<int16_t>& reference) {
    size_t first = 0;
    while (first < captured.size() && captured[first] == 0)
        ++first;
    first -= first % 2;
    const size_t length = captured.size() - first;
    if (length == 0) return -1;
    for (size_t k = 0; k + length <= reference.size(); k += 2) {
        if (reference[k] != captured[first] || reference[k + 1] != captured[first + 1]) continue;
        if (std::equal(captured.begin() + first, captured.end(), reference.begin() + k))
            return static_cast<int64_t>(k / 2);
    }
    return -1;
}

class JackPlay : public ::testing::Test {
  protected:
    void SetUp() override { setenv("QUARVEL_CONFIG_DIR", m_folder.path().c_str(), 1); }
    TTempFolder m_folder;
};

} // namespace

TEST_F(JackPlay, CaptureEqualsTheOfflineRender) {
    TJackServer server;
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    const std::string ensemble = sourcePath("Library/Ensembles/Sequence.ens");

    TChildProcess play;
    const std::string playLog = m_folder.file("play.log");
    ASSERT_TRUE(play.start({playProgram(), ensemble, "--port", "JACK", "--seconds", "4"}, playLog));
    TJackProbe probe;
    ASSERT_TRUE(probe.waitForPort("quarvel:out_2", 5.0)) << TTempFolder::contents(playLog);

    const std::string wav = m_folder.file("capture.wav");
    ASSERT_EQ(runProgram({"jack_capture", "--daemon", "-d", "1.5", "-p", "quarvel:out_1", "-p",
                          "quarvel:out_2", wav},
                         10.0),
              0);
    EXPECT_EQ(play.wait(10.0), 0) << TTempFolder::contents(playLog);

    TFloatWav captured;
    ASSERT_TRUE(readFloatWav(wav, captured));
    ASSERT_EQ(captured.channels, 2);
    ASSERT_GT(captured.frames(), 44100) << "jack_capture recorded too little";
    std::vector<int16_t> card;
    for (float v : captured.samples) {
        const float s = v * 32768.0f;
        ASSERT_EQ(s, std::nearbyint(s)) << "the port writes whole 16-bit steps";
        card.push_back(static_cast<int16_t>(s));
    }
    const std::vector<int16_t> reference = offlineRender(ensemble, 5.0);
    EXPECT_GE(findExactly(card, reference), 0)
        << "the captured stream is not a stretch of the offline render";
}

TEST(JackPlayErrors, NoServerIsAClearFailureNotAHang) {
    TTempFolder folder;
    setenv("QUARVEL_CONFIG_DIR", folder.path().c_str(), 1);
    setenv("JACK_DEFAULT_SERVER", "qvtest-nobody-listens", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string log = folder.file("play.log");
    EXPECT_EQ(runProgram({playProgram(), sourcePath("Library/Ensembles/Sequence.ens"), "--port",
                          "JACK", "--seconds", "1"},
                         10.0, log),
              1);
    EXPECT_NE(TTempFolder::contents(log).find("no JACK server answers"), std::string::npos)
        << TTempFolder::contents(log);
}
