// quarvel-play on a private JACK server, recorded by jack_capture, against the
// offline render of the same ensemble.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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
#include "playrig.h"

namespace {

// How the capture lies in the reference. The engine's stream is continuous, and
// the capture holds one server period after the other; on a loaded machine the
// server records a cycle that came too late as silence (or as the period before)
// and the stream goes on after it. So every period of the capture that is not
// silent must be found exactly in the reference, each at or after the one before,
// and a silent one is spoilt unless the reference is silent where it belongs.
struct TAlignment {
    int64_t offset = -1; // reference frame of the first sounding period
    int64_t found = 0;   // sounding periods found in order
    int64_t silent = 0;  // silent where the reference is silent too
    int64_t spoilt = 0;  // silent where the reference sounds
    int64_t lost = 0;    // sounding periods not found where they belong
};

TAlignment align(const std::vector<int16_t>& captured, const std::vector<int16_t>& reference,
                 int32_t period) {
    using Frame = std::pair<int16_t, int16_t>;
    auto frames = [](const std::vector<int16_t>& v) {
        std::vector<Frame> f(v.size() / 2);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = {v[2 * i], v[2 * i + 1]};
        return f;
    };
    const std::vector<Frame> cap = frames(captured);
    const std::vector<Frame> ref = frames(reference);
    auto isSilent = [](auto begin, auto end) {
        return std::all_of(begin, end, [](const Frame& f) { return f == Frame{0, 0}; });
    };
    TAlignment a;
    auto from = ref.begin();
    int64_t expected = -1; // where the next period belongs, once one was found
    for (size_t i = 0; i + period <= cap.size(); i += period) {
        const auto begin = cap.begin() + static_cast<int64_t>(i);
        const auto end = begin + period;
        if (isSilent(begin, end)) {
            const bool refSounds =
                expected >= 0 && expected + period <= std::ssize(ref) &&
                !isSilent(ref.begin() + expected, ref.begin() + expected + period);
            ++(refSounds ? a.spoilt : a.silent);
            if (expected >= 0) expected += period;
            continue;
        }
        const auto at = std::search(from, ref.end(), begin, end);
        if (at == ref.end()) {
            ++a.lost;
            if (expected >= 0) expected += period;
            continue;
        }
        if (a.offset < 0) a.offset = at - ref.begin();
        ++a.found;
        from = at;
        expected = (at - ref.begin()) + period;
    }
    return a;
}

class JackPlay : public ::testing::Test {
  protected:
    void SetUp() override { setenv("QUARVEL_CONFIG_DIR", m_folder.path().c_str(), 1); }
    TTempFolder m_folder;
};

} // namespace

TEST_F(JackPlay, CaptureEqualsTheOfflineRender) {
    constexpr int32_t kPeriod = 512;
    TJackServer server(kPeriod);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    const std::string ensemble = sourcePath("Library/Ensembles/Sequence.ens");

    TChildProcess play;
    const std::string playLog = m_folder.file("play.log");
    ASSERT_TRUE(play.start({playProgram(), ensemble, "--port", "JACK", "--seconds", "4", "--stats"},
                           playLog));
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
    const TAlignment a = align(card, reference, kPeriod);
    const std::string report = "periods found " + std::to_string(a.found) + ", silent " +
                               std::to_string(a.silent) + ", spoilt " + std::to_string(a.spoilt) +
                               ", lost " + std::to_string(a.lost) + "\n" +
                               TTempFolder::contents(playLog);
    ASSERT_GE(a.offset, 0) << "the capture starts nowhere in the offline render\n" << report;
    // A cycle the server reports as an xrun may be recorded silent or half done; one
    // spoilt period per xrun, and every other period is exact.
    const std::string log = TTempFolder::contents(playLog);
    const size_t at = log.find("xruns ");
    const int64_t xruns = at == std::string::npos ? 0 : std::atoll(log.c_str() + at + 6);
    EXPECT_LE(a.lost + a.spoilt, xruns) << report;
    EXPECT_GT(a.found, a.silent) << report;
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

// With no MIDI input but the program's own port and no file to play, an ensemble
// that waits for notes stays silent: the program says so and how to give it notes.
TEST_F(JackPlay, SaysWhenNoNotesCanReachIt) {
    TJackServer server(256);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    const std::string ensemble = sourcePath("Library/Ensembles/FM Lead.ens");
    const struct {
        std::vector<std::string> extra;
        bool says;
    } cases[] = {
        {{}, true},
        {{"--midi", sourcePath("Library/Ensembles/Demo Song.mid")}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {playProgram(), ensemble,    "--port",
                                         "JACK",        "--seconds", "1"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const std::string log = m_folder.file("play.log");
        EXPECT_EQ(runProgram(args, 15.0, log), 0) << TTempFolder::contents(log);
        const std::string said = TTempFolder::contents(log);
        EXPECT_EQ(said.find("no MIDI input is connected") != std::string::npos, c.says) << said;
        if (c.says) {
            EXPECT_NE(said.find("--midi FILE.mid"), std::string::npos) << said;
            EXPECT_NE(said.find("Quarvel internal Midiport"), std::string::npos) << said;
        }
    }
}
