// The sound-card port's timer thread: it ticks on its own thread until stopped, and
// once stop() has returned no tick runs any more, so the port may close its devices.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "pc/audio/ticktimer.h"
#include "waituntil.h"

namespace {

using namespace std::chrono_literals;

struct TTicks {
    std::atomic<int32_t> count{0};
    std::atomic<bool> inside{false};
    std::atomic<unsigned long> thread{0};
    static void tick(void* self) {
        auto* t = static_cast<TTicks*>(self);
        t->inside.store(true);
        t->thread.store(static_cast<unsigned long>(pthread_self()));
        std::this_thread::sleep_for(1ms); // a tick that takes a while
        t->count.fetch_add(1);
        t->inside.store(false);
    }
};

bool waitForTicks(const TTicks& t, int32_t n) {
    return waitUntil([&t, n] { return t.count.load() >= n; }, 10s);
}

TEST(TickTimer, TicksOnItsOwnThreadAndStopsForGood) {
    TTickTimer timer;
    EXPECT_FALSE(timer.running());
    TTicks ticks;
    for (int32_t round = 0; round < 2; ++round) { // a stopped timer starts again
        timer.start(5, &TTicks::tick, &ticks);
        EXPECT_TRUE(timer.running());
        ASSERT_TRUE(waitForTicks(ticks, ticks.count.load() + 3)) << "round " << round;
        EXPECT_NE(ticks.thread.load(), static_cast<unsigned long>(pthread_self()));
        EXPECT_EQ(timer.threadId(), ticks.thread.load());
        timer.stop();
        EXPECT_FALSE(timer.running());
        EXPECT_FALSE(ticks.inside.load()) << "a tick still ran after stop() returned";
        const int32_t stopped = ticks.count.load();
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(ticks.count.load(), stopped) << "ticks after stop() returned";
    }
    timer.stop(); // stopping twice is harmless
}

} // namespace
