// The relay between the JACK process thread and the MIDI port: while the user
// interface holds the engine lock (a compile), the real-time side must go on without
// waiting or allocating, and the messages arrive in order once the lock is free.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>

#include "engine/enginelock.h"
#include "engine/handover.h"
#include "engine/modrun.h"
#include "midi/midiio.h"
#include "mod/mod.h"
#include "pc/midi/midirelay.h"
#include "threadallocations.h"
#include "waituntil.h"

namespace {

using namespace std::chrono_literals;

// Written by whichever thread applies a note (always under the engine lock).
std::vector<int32_t> gNotes;

void logNote(KModRun*, int32_t note, int32_t, int32_t, int32_t) {
    gNotes.push_back(note);
}

uint32_t noteOn(int32_t note) {
    return 0x90u | static_cast<uint32_t>(note) << 8 | 100u << 16;
}

size_t notesSoFar() {
    TEngineLock lock;
    return gNotes.size();
}

bool waitForNotes(size_t count) {
    return waitUntil([count] { return notesSoFar() >= count; }, 10s);
}

class MidiRelay : public ::testing::Test {
  protected:
    void SetUp() override {
        gNotes.clear();
        instr.addDispatch(kDispatchNoteOn, &run, reinterpret_cast<KDispatchFn>(&logNote), false);
        port.registerInstrument(&instr, 0);
    }

    // Pushes `count` notes from a thread of its own, as the process callback would,
    // and returns how many were taken. A thread still pushing after 10 s waits for
    // the lock the caller holds: the program stops there rather than hang.
    int32_t pushFromAnotherThread(int32_t first, int32_t count, TThreadAllocations& heap) {
        auto done = std::async(std::launch::async, [&] {
            watchThreadAllocations(pthread_self());
            int32_t taken = 0;
            for (int32_t i = 0; i < count; ++i)
                taken += relay.push(noteOn((first + i) % 128)) ? 1 : 0;
            heap = watchedThreadAllocations();
            watchThreadAllocations(0);
            return taken;
        });
        if (done.wait_for(10s) != std::future_status::ready) {
            std::fprintf(stderr, "the pushing thread waits for the engine lock\n");
            std::abort();
        }
        return done.get();
    }

    std::unique_ptr<TEventInbox> inbox = std::make_unique<TEventInbox>();
    TMidiInOut port{nullptr, nullptr, inbox.get()};
    KInstr instr{nullptr, nullptr, false};
    KModRun run{};
    TMidiRelay relay;
};

TEST_F(MidiRelay, PushesNeverWaitForTheEngineLockAndArriveInOrderAfterIt) {
    ASSERT_TRUE(relay.start(port));
    TThreadAllocations heap;
    {
        TEngineLock compile; // what the user interface holds while it compiles
        ASSERT_EQ(pushFromAnotherThread(10, 3, heap), 3);
        EXPECT_EQ(heap.news + heap.mallocs, 0u);
        EXPECT_TRUE(gNotes.empty()) << "applied while the lock was held";
    }
    ASSERT_TRUE(waitForNotes(3));
    EXPECT_EQ(gNotes, (std::vector<int32_t>{10, 11, 12}));
}

TEST_F(MidiRelay, AFullRingDropsAndAStoppedRelayRefuses) {
    ASSERT_TRUE(relay.start(port));
    TThreadAllocations heap;
    {
        TEngineLock compile;
        const int32_t taken = pushFromAnotherThread(0, 2000, heap);
        // The passing thread may have taken the first message off the ring before
        // it stopped at the lock.
        EXPECT_GE(taken, 1024);
        EXPECT_LE(taken, 1025);
    }
    ASSERT_TRUE(waitForNotes(1024));
    relay.stop();
    EXPECT_FALSE(relay.push(noteOn(60)));
    // Started again, it passes messages as before.
    const size_t before = notesSoFar();
    ASSERT_TRUE(relay.start(port));
    EXPECT_TRUE(relay.push(noteOn(61)));
    ASSERT_TRUE(waitForNotes(before + 1));
    relay.stop();
}

} // namespace
