// The sound-card port's JACK bridge on a private dummy server: its nine operations,
// the ring (regions, wrap, full, drain, underruns), and the port's ticks over it,
// which wait when the ring is far ahead and refill it when it is far behind.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/tempfolder.h"
#include "jackrecorder.h"
#include "jackserver.h"
#include "pc/audio/jackbridge.h"
#include "pc/jack/jacklib.h"
#include "pc/jack/jacksession.h"
#include "soundcardrig.h"
#include "waituntil.h"

namespace {

using namespace std::chrono_literals;
constexpr int32_t kRing = TJackBridge::kRingFrames;

// Waits up to 10 s for `done`; false when it never came.
template <class F> bool waitFor(F done) {
    return waitUntil(done, 10s, 2ms);
}

void fill(const TBridgeRegions& r, int16_t& next) {
    for (int32_t f = 0; f < r.firstFrames; ++f, ++next)
        r.first[2 * f] = r.first[2 * f + 1] = next;
    for (int32_t f = 0; f < r.secondFrames; ++f, ++next)
        r.second[2 * f] = r.second[2 * f + 1] = next;
}

TEST(JackBridge, WithoutAServerThereIsNoDevice) {
    setenv("JACK_DEFAULT_SERVER", "qvtest-nobody-listens", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    EXPECT_EQ(TJackBridge::deviceCount(), 0);
    TJackBridge bridge;
    EXPECT_FALSE(bridge.open(0));
    EXPECT_FALSE(bridge.isOpen());
    EXPECT_FALSE(bridge.start());
}

TEST(JackBridge, TheNineOperationsAndTheRing) {
    TJackServer server(256);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    EXPECT_EQ(TJackBridge::deviceCount(), 1);
    EXPECT_EQ(TJackBridge::deviceName(0), server.name());
    EXPECT_EQ(TJackBridge::deviceName(1), "");

    TJackBridge bridge;
    EXPECT_FALSE(bridge.open(1));
    ASSERT_TRUE(bridge.open(0));
    TJackSession& session = *bridge.session();
    jack_port_t* left = session.lib().port_by_name(session.client(), "quarvel:out_1");
    ASSERT_NE(left, nullptr);
    EXPECT_NE(session.lib().port_by_name(session.client(), "quarvel:out_2"), nullptr);

    // Before start nothing drains: the ring's regions are exact.
    EXPECT_EQ(bridge.framesAhead(), 0);
    TBridgeRegions r = bridge.lock(100);
    EXPECT_EQ(r.firstFrames, 100);
    EXPECT_EQ(r.second, nullptr);
    EXPECT_EQ(bridge.framesAhead(), 0) << "locked is not committed";
    bridge.unlock();
    EXPECT_EQ(bridge.framesAhead(), 100);
    r = bridge.lock(kRing); // more than there is room for
    EXPECT_EQ(r.firstFrames, kRing - 100);
    EXPECT_EQ(r.second, nullptr);
    bridge.unlock();
    EXPECT_EQ(bridge.framesAhead(), kRing);
    r = bridge.lock(10);
    EXPECT_EQ(r.firstFrames + r.secondFrames, 0) << "a full ring has no room";
    bridge.unlock();

    // Stop drops the queue; a lock near the ring's end wraps.
    bridge.stop();
    EXPECT_EQ(bridge.framesAhead(), 0);
    r = bridge.lock(kRing);
    EXPECT_EQ(r.firstFrames, kRing) << "the write position is back at the start";
    bridge.lock(kRing - 300); // the write position goes to 300 before the end
    bridge.unlock();
    bridge.stop();
    r = bridge.lock(1000);
    EXPECT_EQ(r.firstFrames, 300);
    ASSERT_NE(r.second, nullptr);
    EXPECT_EQ(r.secondFrames, 700);

    // Played: a ramp of 8000 frames queued across the wrap, then silence.
    bridge.lock(kRing - 3700); // 4000 before the end
    bridge.unlock();
    bridge.stop();
    int16_t next = 1;
    r = bridge.lock(8000);
    ASSERT_EQ(r.firstFrames, 4000);
    ASSERT_EQ(r.secondFrames, 4000);
    fill(r, next);
    bridge.unlock();
    TJackRecorder played(session, left);
    ASSERT_TRUE(session.attach(kJackStageOutput, &played));
    EXPECT_EQ(bridge.underruns(), 0u);
    ASSERT_TRUE(bridge.start());
    ASSERT_TRUE(waitFor([&] { return bridge.framesAhead() == 0; })) << "the ring never drained";
    ASSERT_TRUE(waitFor([&] { return bridge.underruns() > 0; }))
        << "an empty ring after playing is an underrun";
    session.detach(&played);
    const std::vector<float> heard = played.played();
    const auto first = std::find_if(heard.begin(), heard.end(), [](float v) { return v != 0; });
    ASSERT_LE(first + 8000, heard.end()) << "less than the ramp was heard";
    for (int32_t i = 0; i < 8000; ++i)
        ASSERT_EQ(first[i], (i + 1) / 32768.0f) << "frame " << i;
    EXPECT_TRUE(std::all_of(first + 8000, heard.end(), [](float v) { return v == 0; }));
    bridge.close();
    EXPECT_FALSE(bridge.isOpen());
}

// The sound-card port ticking over the bridge, ticked by the test.
TEST(JackBridge, TheTickWaitsFarAheadAndRefillsFarBehind) {
    TJackServer server(256);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    TTempFolder folder;
    setenv("QUARVEL_CONFIG_DIR", folder.path().c_str(), 1);
    TSettings::close();
    const TStr device(("JACK: " + server.name()).c_str());
    TSettings::writeText("MmeOutPort", device);
    TMultiMediaDevices devices;
    devices.lists.inputs = {TStr("None")};
    devices.lists.outputs = {TStr("None"), device};
    devices.lists.alsaOutputs = 0;
    devices.timer = false;
    auto ensemble = std::make_unique<KEnsemble>();
    auto port = makeSoundCardPort(*ensemble, std::move(devices));
    port->start();
    ASSERT_EQ(port->selectedOutput(), 1) << "the bridge did not open";
    const int32_t target = port->playAheadBlocks();
    EXPECT_LE(port->blocksAhead(), target) << "the start queues the target";

    // Ticks as fast as the test can: the ring runs ahead of the target until a tick
    // waits (more than 20 blocks over it).
    bool waited = false;
    for (int32_t i = 0; i < 2000 && !waited; ++i) {
        const uint32_t written = port->blocksWritten();
        port->tick();
        waited = port->blocksWritten() == written;
    }
    ASSERT_TRUE(waited) << "the ticks never waited";
    EXPECT_GT(port->blocksAhead(), target) << "it waited below the target";

    // Far behind (the ring drains while nothing ticks): one tick refills it to the
    // target at once, with silence, then queues its own block.
    ASSERT_TRUE(waitFor([&] { return port->blocksAhead() < target - 25; }));
    const uint32_t written = port->blocksWritten();
    port->tick();
    EXPECT_GT(port->blocksWritten(), written + 25) << "a tick far behind must refill";
    EXPECT_GE(port->blocksAhead(), target - 2) << "the refill stopped short of the target";
    EXPECT_EQ(port->adjustment(), 0);

    port->stop();
    ensemble.reset();
    port.reset();
    TSettings::close();
}

} // namespace
