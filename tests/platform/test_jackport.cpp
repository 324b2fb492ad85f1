// The 8-output JACK port on a private server: after every start each period is
// computed (the watchdog never silences one while its thread keeps up).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/document.h"
#include "base/settings.h"
#include "base/tempfolder.h"
#include "base/tstr.h"
#include "jackrecorder.h"
#include "jackserver.h"
#include "midi/midiio.h"
#include "mod/ensemble.h"
#include "pc/audio/aw8.h"
#include "playrig.h"

using namespace std::chrono_literals;

TEST(JackPort, NoPeriodIsSilentInTheFirstCyclesAfterAStart) {
    constexpr uint32_t kPeriod = 256;
    constexpr size_t kCycles = 60; // the watchdog's first count is 30
    TTempFolder folder;
    setenv("QUARVEL_CONFIG_DIR", folder.path().c_str(), 1);
    TSettings::close();
    TJackServer server(kPeriod);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    TJackSession* session = TJackSession::acquire(); // keeps the client between starts
    ASSERT_NE(session, nullptr);
    {
        auto ensemble = std::make_unique<KEnsemble>();
        auto port = std::make_unique<TAudioWerk>(ensemble.get());
        ensemble->setEngine(port.get());
        ensemble->setAudioPort(port.get());
        TMidiInOut midi(ensemble.get());
        ensemble->setMidiPort(&midi);
        {
            TPortFileSettings fileSettings(*port, true);
            loadDocument(*ensemble, TStr(sourcePath("Library/Ensembles/Subtractive.ens").c_str()));
        }
        // A note held through every start: applied at once while no audio runs.
        TEventLane* lane = midi.acquireInputLane();
        midi.receive(*lane, TMidiInOut::packShort(0x90, 0, 57, 100));
        for (int32_t start = 0; start < 3; ++start) {
            port->start();
            jack_port_t* left = session->lib().port_by_name(session->client(), "quarvel:out_1");
            ASSERT_NE(left, nullptr);
            TJackRecorder recorder(*session, left, (kCycles + 10) * kPeriod);
            session->attach(kJackStageOutput, &recorder);
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (recorder.count() < (kCycles + 10) * kPeriod &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            session->detach(&recorder);
            port->stop();
            const std::vector<float> heard = recorder.played();
            ASSERT_GE(heard.size(), kCycles * kPeriod) << "start " << start;
            // The recorder joins a few cycles after the start; from then on, none silent.
            std::vector<size_t> silent;
            for (size_t c = 0; c < kCycles; ++c) {
                const auto b = heard.begin() + static_cast<long>(c * kPeriod);
                if (std::all_of(b, b + kPeriod, [](float v) { return v == 0.0f; }))
                    silent.push_back(c);
            }
            EXPECT_TRUE(silent.empty())
                << "start " << start << ": " << silent.size()
                << " silent cycles, the first at recorded cycle "
                << (silent.empty() ? 0 : silent[0]) << "; xruns " << port->xruns();
        }
        midi.releaseInputLane(lane);
        ensemble.reset();
    }
    TJackSession::release(session);
    TSettings::close();
}
