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

namespace {

std::string sourcePath(const std::string& relative) {
    const char* root = std::getenv("QUARVEL_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

// quarvel-play of the same build: tools/ beside the tests/ folder of this program.
std::string playProgram() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "quarvel-play").string();
}

std::vector<int16_t> offlineRender(const std::string& ensemble, double seconds) {
    TOfflineRenderer r(1.0f);
    r.load(TStr(ensemble.c_str()));
    r.start();
    std::vector<int16_t> out(2 * static_cast<size_t>(seconds * kRenderRate));
    out.resize(2 * static_cast<size_t>(r.render(out.data(), static_cast<int32_t>(out.size() / 2))));
    return out;
}

// How the capture lies in the reference. The engine's stream is continuous; the
// server records a process cycle that came too late on a loaded machine as silence
// and plays the stream on after it. So the capture is the reference cut into
// stretches, in order, with silence between them: every sounding stretch (between
// runs of at least 32 silent frames) must be found, exactly, after the previous one.
struct TAlignment {
    int64_t offset = -1;  // reference frame of the first sounding stretch
    int64_t sounding = 0; // captured frames in stretches found exactly
    int64_t stretches = 0;
    int64_t lost = 0; // sounding frames not found where they belong
};

TAlignment align(const std::vector<int16_t>& captured, const std::vector<int16_t>& reference) {
    using Frame = std::pair<int16_t, int16_t>;
    auto frames = [](const std::vector<int16_t>& v) {
        std::vector<Frame> f(v.size() / 2);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = {v[2 * i], v[2 * i + 1]};
        return f;
    };
    const std::vector<Frame> cap = frames(captured);
    const std::vector<Frame> ref = frames(reference);
    const Frame silent{0, 0};
    constexpr size_t kGap = 32;
    TAlignment a;
    auto from = ref.begin();
    for (size_t i = 0; i < cap.size();) {
        if (cap[i] == silent) {
            ++i;
            continue;
        }
        // A sounding stretch ends at the next run of kGap silent frames.
        size_t end = i, zeros = 0;
        while (end < cap.size() && zeros < kGap) {
            zeros = cap[end] == silent ? zeros + 1 : 0;
            ++end;
        }
        end -= zeros;
        const auto found = std::search(from, ref.end(), cap.begin() + i, cap.begin() + end);
        if (found == ref.end()) {
            a.lost += static_cast<int64_t>(end - i);
        } else {
            if (a.offset < 0) a.offset = (found - ref.begin()) - static_cast<int64_t>(i);
            a.sounding += static_cast<int64_t>(end - i);
            ++a.stretches;
            from = found + static_cast<int64_t>(end - i);
        }
        i = end;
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
    TJackServer server(512);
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
    const TAlignment a = align(card, reference);
    const std::string report = "offset " + std::to_string(a.offset) + ", sounding frames " +
                               std::to_string(a.sounding) + " in " + std::to_string(a.stretches) +
                               " stretches, lost " + std::to_string(a.lost) + "\n" +
                               TTempFolder::contents(playLog);
    ASSERT_GE(a.offset, 0) << "the capture starts nowhere in the offline render\n" << report;
    EXPECT_EQ(a.lost, 0) << report;
    EXPECT_GE(a.sounding, captured.frames() / 2) << report;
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
