// The audio thread never allocates: an ensemble runs inside the JACK process
// callback of the 8-output port on a private server while a MIDI input thread plays
// notes and controllers, and the heap calls of the process thread are counted.
#include <pthread.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "audio/audioio.h"
#include "audio/document.h"
#include "audio/iaudioio.h"
#include "base/tempfolder.h"
#include "base/tstr.h"
#include "engine/enginelock.h"
#include "jackserver.h"
#include "midi/midiio.h"
#include "mod/ensemble.h"
#include "pc/audio/liveports.h"
#include "pc/audio/platformports.h"
#include "pc/jack/jacksession.h"
#include "pc/midi/mmmidi.h"
#include "playrig.h"
#include "threadallocations.h"
#include "waituntil.h"

namespace {

using namespace std::chrono_literals;

// What a MIDI device's input thread does: short messages through its lane, on every
// channel, until told to stop. Notes go on and off, with controllers, pitch bend
// and pressure between them; `steps` counts the rounds over all channels.
void playInput(TMidiInOut& midi, std::stop_token stop, std::atomic<int32_t>& steps) {
    TEventLane* lane = midi.acquireInputLane();
    ASSERT_NE(lane, nullptr);
    int32_t step = 0;
    while (!stop.stop_requested()) {
        for (int32_t channel = 0; channel < 16; ++channel) {
            const int32_t note = 48 + (step * 7 + channel) % 36;
            midi.receive(*lane, TMidiInOut::packShort(0x90, channel, note, 100));
            midi.receive(*lane, TMidiInOut::packShort(0xB0, channel, 1, step % 128));
            midi.receive(*lane, TMidiInOut::packShort(0xB0, channel, 7, 100 - step % 50));
            midi.receive(*lane, TMidiInOut::packShort(0xB0, channel, 64, step % 2 ? 127 : 0));
            midi.receive(*lane, TMidiInOut::packShort(0xE0, channel, step % 128, 64));
            midi.receive(*lane, TMidiInOut::packShort(0xD0, channel, step % 128, 0));
        }
        std::this_thread::sleep_for(20ms);
        for (int32_t channel = 0; channel < 16; ++channel) {
            const int32_t note = 48 + (step * 7 + channel) % 36;
            midi.receive(*lane, TMidiInOut::packShort(0x80, channel, note, 64));
        }
        std::this_thread::sleep_for(10ms);
        ++step;
        steps.store(step);
    }
    midi.releaseInputLane(lane);
}

class RealTimeAllocations : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { setenv("QUARVEL_CONFIG_DIR", m_folder.path().c_str(), 1); }
    TTempFolder m_folder;
};

} // namespace

TEST_P(RealTimeAllocations, TheJackProcessThreadNeverAllocatesWhileNotesPlay) {
    TJackServer server(256);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    registerPlatformAudioPorts();
    auto ensemble = std::make_unique<KEnsemble>();
    IAudioInOut* port = createAudioPort(kAudioPortWerk, ensemble.get());
    ASSERT_EQ(port->kind(), kAudioPortWerk);
    auto* engine = dynamic_cast<TAudioInOut*>(port);
    std::unique_ptr<TMultiMediaMidi> midi = connectLivePorts(*ensemble, port);
    // A session of our own shows the cycles of the port's shared client.
    TJackSession* session = TJackSession::acquire();
    ASSERT_NE(session, nullptr);
    {
        TPortFileSettings fileSettings(*engine, true);
        loadDocument(*ensemble,
                     TStr(sourcePath(std::string("Library/Ensembles/") + GetParam()).c_str()));
        {
            TEngineLock lock;
            port->play();
        }
        port->start();
        // Start-up (first cycles, voices and buffers the first notes take) settles
        // with notes already playing; the count starts after it: once two rounds of
        // notes on every channel were sent and the engine ran cycles after them.
        // Joined when it goes out of scope, also when an assertion below returns.
        std::atomic<int32_t> steps{0};
        std::jthread input([&](std::stop_token stop) { playInput(*midi, stop, steps); });
        ASSERT_TRUE(waitUntil([&] { return steps.load() >= 2; }, 10s, 10ms));
        const uint64_t cyclesSent = session->cycles();
        ASSERT_TRUE(waitUntil([&] { return session->cycles() >= cyclesSent + 20; }, 10s, 10ms))
            << "the engine stopped running";
        const unsigned long audioThread = session->processThread();
        ASSERT_NE(audioThread, 0ul) << "no process cycle ran";
        watchThreadAllocations(audioThread);
        const uint64_t cyclesBefore = session->cycles();
        for (int i = 0; i < 15; ++i) {
            std::this_thread::sleep_for(100ms);
            midi->processDeferred();
        }
        const TThreadAllocations counted = watchedThreadAllocations();
        const uint64_t cycles = session->cycles() - cyclesBefore;
        const unsigned long lastThread = session->processThread();
        const bool received = midi->midiReceived();
        watchThreadAllocations(0);
        input.request_stop();
        input.join();
        port->stop();

        // 1.5 s at 256 frames and 44.1 kHz is about 258 cycles; a loaded machine
        // runs fewer, but never none.
        EXPECT_GT(cycles, 50u) << "the engine did not run on the process thread";
        EXPECT_EQ(lastThread, audioThread) << "the process thread changed while counting";
        EXPECT_TRUE(received) << "no MIDI message reached the engine";
        EXPECT_EQ(counted.news, 0u) << "operator new on the audio thread";
        EXPECT_EQ(counted.deletes, 0u) << "operator delete on the audio thread";
        if (mallocIsCounted()) {
            EXPECT_EQ(counted.mallocs, 0u) << "malloc/calloc/realloc on the audio thread";
            EXPECT_EQ(counted.frees, 0u) << "free on the audio thread";
        }
    }
    TJackSession::release(session);
    ensemble.reset();
    midi.reset();
    port->release();
}

INSTANTIATE_TEST_SUITE_P(Ensembles, RealTimeAllocations,
                         ::testing::Values("FM Lead.ens", "Sampled.ens", "Sequence.ens"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::string out;
                             for (char c : name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) out += c;
                             return out.substr(0, out.size() - 3);
                         });

// The counter itself: without it the test above would pass for nothing.
TEST(ThreadAllocationCounter, CountsTheWatchedThreadOnly) {
    // Through a volatile pointer, so that the compiler cannot drop the pairs.
    static void* volatile sink = nullptr;
    watchThreadAllocations(static_cast<unsigned long>(pthread_self()));
    sink = new int(1);
    delete static_cast<int*>(sink);
    sink = std::malloc(16);
    std::free(sink);
    std::thread([] { delete new int(2); }).join();
    const TThreadAllocations own = watchedThreadAllocations();
    watchThreadAllocations(0);
    EXPECT_GE(own.news, 1u);
    EXPECT_GE(own.deletes, 1u);
    if (mallocIsCounted()) {
        EXPECT_GE(own.mallocs, 2u); // the malloc above and the one behind new
        EXPECT_GE(own.frees, 2u);
    }
    EXPECT_GE(currentThreadAllocations().news, own.news);
}
