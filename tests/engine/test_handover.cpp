// The event hand-over from producer threads to the engine: time stamps within a
// block, applying at once without audio, full lanes, and real threads racing the
// audio thread and the port's start and stop.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/enginelock.h"
#include "engine/handover.h"

namespace {

// What the engine side saw; written only by apply functions, which hold the lock.
struct Sink {
    struct Seen {
        int32_t producer;
        int32_t seq;
        int64_t at; // sample time when applied
    };
    std::vector<Seen> seen;
    int64_t clock = 0; // the consumer's notion of the current sample
    bool alwaysLocked = true;
    std::atomic<int32_t> count{0};
};

void record(void* target, const TEngineEvent& e) {
    auto* sink = static_cast<Sink*>(target);
    sink->alwaysLocked = sink->alwaysLocked && engineLockedHere();
    sink->seen.push_back({e.index, static_cast<int32_t>(e.data), sink->clock});
    sink->count.fetch_add(1, std::memory_order_relaxed);
}

TEngineEvent event(Sink& sink, int32_t producer, int32_t seq, int64_t time = kEventAsap) {
    TEngineEvent e;
    e.apply = &record;
    e.target = &sink;
    e.index = producer;
    e.data = static_cast<uint32_t>(seq);
    e.time = time;
    return e;
}

// One audio block as the engine runs it: events at their sample, under the lock.
void runBlock(TEventInbox& inbox, Sink& sink, int32_t length) {
    TEngineLock lock;
    const int64_t start = inbox.now();
    sink.clock = start;
    for (int32_t next = inbox.beginBlock(length); next < length;) {
        sink.clock = start + next;
        next = inbox.applyAt(next);
    }
    inbox.endBlock();
}

TEST(Handover, TimedEventsApplyAtTheirSampleInTimeOrder) {
    auto inbox = std::make_unique<TEventInbox>();
    Sink sink;
    inbox->setAudioRunning(true);
    TEventLane* a = inbox->acquireLane();
    TEventLane* b = inbox->acquireLane();
    ASSERT_TRUE(a && b && a != b);
    struct Post {
        TEventLane* lane;
        int32_t seq;
        int64_t time;
    } posts[] = {
        {a, 0, kEventAsap}, {a, 1, 0},  {a, 2, 10},  {b, 3, 5},   {b, 4, 10},
        {a, 5, 63},         {b, 6, 64}, {a, 7, 200}, {b, 8, 201},
    };
    for (const Post& p : posts)
        ASSERT_TRUE(inbox->postAt(*p.lane, event(sink, 0, p.seq, p.time)));
    for (int32_t block = 0; block < 4; ++block)
        runBlock(*inbox, sink, 64);
    // Expected: each at max(time, 0); equal times in lane order (lane a before b).
    const std::vector<std::pair<int32_t, int64_t>> expected = {
        {0, 0}, {1, 0}, {3, 5}, {2, 10}, {4, 10}, {5, 63}, {6, 64}, {7, 200}, {8, 201}};
    ASSERT_EQ(sink.seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sink.seen[i].seq, expected[i].first) << i;
        EXPECT_EQ(sink.seen[i].at, expected[i].second) << i;
    }
    EXPECT_TRUE(sink.alwaysLocked);
    // A late time stamp is applied at the start of the next block.
    ASSERT_TRUE(inbox->postAt(*a, event(sink, 0, 9, 3)));
    runBlock(*inbox, sink, 64);
    EXPECT_EQ(sink.seen.back().at, 256);
    inbox->setAudioRunning(false);
}

TEST(Handover, WithoutAudioEventsApplyAtOnceUnderTheLock) {
    auto inbox = std::make_unique<TEventInbox>();
    Sink sink;
    inbox->post(inbox->uiLane(), event(sink, 0, 1));
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_TRUE(sink.alwaysLocked);
    EXPECT_FALSE(engineLockedHere());
    // Stopping applies what was queued while audio ran, in order.
    inbox->setAudioRunning(true);
    for (int32_t i = 2; i < 5; ++i)
        inbox->post(inbox->uiLane(), event(sink, 0, i));
    EXPECT_EQ(sink.seen.size(), 1u);
    inbox->setAudioRunning(false);
    ASSERT_EQ(sink.seen.size(), 4u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(sink.seen[i].seq, i + 1);
}

TEST(Handover, FullLaneAppliesInOrderInsteadOfDropping) {
    auto inbox = std::make_unique<TEventInbox>();
    Sink sink;
    inbox->setAudioRunning(true);
    TEventLane& lane = inbox->uiLane();
    const int32_t n = static_cast<int32_t>(TEventLane::kCapacity);
    for (int32_t i = 0; i < n; ++i)
        inbox->post(lane, event(sink, 0, i));
    EXPECT_TRUE(sink.seen.empty());
    EXPECT_FALSE(inbox->postAt(lane, event(sink, 0, -1, 5))) << "a timed post never waits";
    inbox->post(lane, event(sink, 0, n)); // no room: everything is applied now
    ASSERT_EQ(sink.seen.size(), static_cast<size_t>(n + 1));
    for (int32_t i = 0; i <= n; ++i)
        ASSERT_EQ(sink.seen[i].seq, i);
    EXPECT_TRUE(lane.empty());
    inbox->setAudioRunning(false);
}

TEST(Handover, DiscardDropsQueuedEventsOfATarget) {
    auto inbox = std::make_unique<TEventInbox>();
    Sink keep, gone;
    inbox->setAudioRunning(true);
    inbox->post(inbox->uiLane(), event(gone, 0, 0));
    inbox->post(inbox->uiLane(), event(keep, 0, 1));
    inbox->post(inbox->uiLane(), event(gone, 0, 2));
    {
        TEngineLock lock;
        inbox->discard(&gone);
    }
    runBlock(*inbox, keep, 16);
    EXPECT_TRUE(gone.seen.empty());
    ASSERT_EQ(keep.seen.size(), 1u);
    inbox->setAudioRunning(false);
}

// Producers on their own threads, an audio thread running blocks: every event arrives
// once, each producer's in order, and always under the engine lock.
TEST(HandoverThreads, ProducersAndAudioThread) {
    auto inbox = std::make_unique<TEventInbox>();
    Sink sink;
    constexpr int32_t kProducers = 3;
    constexpr int32_t kEach = 20000;
    inbox->setAudioRunning(true);
    std::atomic<bool> audioDone{false};
    std::thread audio([&] {
        while (sink.count.load(std::memory_order_relaxed) < kProducers * kEach)
            runBlock(*inbox, sink, 64);
        audioDone.store(true);
    });
    std::vector<std::thread> producers;
    for (int32_t p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            TEventLane* lane = p == 0 ? &inbox->uiLane() : inbox->acquireLane();
            ASSERT_NE(lane, nullptr);
            for (int32_t i = 0; i < kEach; ++i)
                inbox->post(*lane, event(sink, p, i));
            if (p != 0) inbox->releaseLane(lane);
        });
    for (std::thread& t : producers)
        t.join();
    audio.join();
    inbox->setAudioRunning(false);
    EXPECT_TRUE(audioDone.load());
    EXPECT_TRUE(sink.alwaysLocked);
    std::vector<int32_t> next(kProducers, 0);
    for (const Sink::Seen& s : sink.seen)
        ASSERT_EQ(s.seq, next[s.producer]++) << s.producer;
    for (int32_t p = 0; p < kProducers; ++p)
        EXPECT_EQ(next[p], kEach);
}

// The port starts and stops audio while a producer posts and an audio thread computes
// blocks only while audio runs: nothing is lost, applied twice or reordered.
TEST(HandoverThreads, StartAndStopWhileProducing) {
    auto inbox = std::make_unique<TEventInbox>();
    Sink sink;
    constexpr int32_t kEach = 20000;
    std::atomic<bool> producing{true};
    std::atomic<bool> produced{false};
    std::thread audio([&] {
        while (producing.load()) {
            if (inbox->audioRunning())
                runBlock(*inbox, sink, 32);
            else
                std::this_thread::yield();
        }
    });
    std::thread producer([&] {
        TEventLane* lane = inbox->acquireLane();
        ASSERT_NE(lane, nullptr);
        for (int32_t i = 0; i < kEach; ++i)
            inbox->post(*lane, event(sink, 0, i));
        inbox->releaseLane(lane);
        produced.store(true);
    });
    std::thread port([&] {
        while (!produced.load()) {
            inbox->setAudioRunning(true);
            std::this_thread::yield();
            inbox->setAudioRunning(false);
        }
    });
    producer.join();
    port.join();
    inbox->setAudioRunning(false); // applies anything left
    producing.store(false);
    audio.join();
    ASSERT_EQ(sink.seen.size(), static_cast<size_t>(kEach));
    for (int32_t i = 0; i < kEach; ++i)
        ASSERT_EQ(sink.seen[i].seq, i);
    EXPECT_TRUE(sink.alwaysLocked);
}

TEST(Handover, LanesAreHandedOutOnce) {
    auto inbox = std::make_unique<TEventInbox>();
    std::vector<TEventLane*> got;
    while (TEventLane* l = inbox->acquireLane())
        got.push_back(l);
    EXPECT_EQ(got.size(), static_cast<size_t>(TEventInbox::kLanes - 1)) << "lane 0 is the UI's";
    for (TEventLane* l : got)
        EXPECT_NE(l, &inbox->uiLane());
    inbox->releaseLane(got[2]);
    EXPECT_EQ(inbox->acquireLane(), got[2]);
}

} // namespace
