// The shared JACK client hands its stages over safely: once detach() returns, no
// process cycle uses the processor any more, so its owner may free what it uses (a
// port tearing down its engine while the server still runs cycles).
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/tempfolder.h"
#include "jackserver.h"
#include "pc/jack/jacksession.h"
#include "waituntil.h"

namespace {

using namespace std::chrono_literals;

// A stage whose cycle lasts until the test lets it go: a cycle that a loaded machine
// stretches, caught in the middle.
class THeldStage final : public IJackProcess {
  public:
    void process(uint32_t) override {
        m_inside.store(true);
        m_entered.store(true);
        waitUntil([this] { return m_letGo.load(); }, 10s);
        m_inside.store(false);
    }
    bool waitForCycle() const {
        return waitUntil([this] { return m_entered.load(); }, 5s);
    }
    bool inside() const { return m_inside.load(); }
    void letGo() { m_letGo.store(true); }

  private:
    std::atomic<bool> m_entered{false}, m_inside{false}, m_letGo{false};
};

struct TDetachCase {
    const char* name;
    std::chrono::milliseconds cycleLeft; // how long the held cycle goes on after detach()
    bool serverGone;                     // the server shuts the client down first
};

void PrintTo(const TDetachCase& c, std::ostream* os) {
    *os << c.name;
}

class DetachDuringACycle : public ::testing::TestWithParam<TDetachCase> {
  protected:
    void SetUp() override { setenv("QUARVEL_CONFIG_DIR", m_folder.path().c_str(), 1); }
    TTempFolder m_folder;
};

} // namespace

TEST_P(DetachDuringACycle, ReturnsOnlyAfterTheCycleEnds) {
    const TDetachCase& c = GetParam();
    TJackServer server(256);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    TJackSession* session = TJackSession::acquire();
    ASSERT_NE(session, nullptr);
    THeldStage stage;
    ASSERT_TRUE(session->attach(kJackStageAudio, &stage));
    ASSERT_TRUE(stage.waitForCycle()) << "no process cycle ran";
    if (c.serverGone) {
        server.stop();
        ASSERT_TRUE(waitUntil([session] { return session->shutDown(); }, 5s))
            << "the client did not see the server go";
        ASSERT_TRUE(stage.inside());
    }
    std::thread keeper([&] {
        std::this_thread::sleep_for(c.cycleLeft);
        stage.letGo();
    });
    session->detach(&stage);
    const bool stillInside = stage.inside();
    keeper.join();
    TJackSession::release(session);
    EXPECT_FALSE(stillInside) << "detach() returned while a cycle was still using the stage";
}

INSTANTIATE_TEST_SUITE_P(JackSession, DetachDuringACycle,
                         ::testing::Values(TDetachCase{"LongCycle", 2500ms, false},
                                           TDetachCase{"ServerGoneMidCycle", 300ms, true}),
                         [](const auto& info) { return std::string(info.param.name); });
