// The sound-card port switched between an ALSA device (44100 Hz) and a JACK server
// at 48000 Hz and back, by choosing the device while it plays and by stop, choose,
// start: every note plays at its pitch, as recorded from each device.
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
#include "fakewave.h"
#include "jackrecorder.h"
#include "jackserver.h"
#include "midi/midiio.h"
#include "pitch.h"
#include "playrig.h"
#include "soundcardrig.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kAlsa = 1; // output entries
constexpr int32_t kJack = 2;
constexpr double kA4 = 440.0;

class RateSwitch : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QUARVEL_CONFIG_DIR", m_folder.path().c_str(), 1);
        TSettings::close();
        TSettings::writeText("MmeOutPort", TStr("card"));
        TSettings::writeNumber("MmeOutDelay", 50); // little silence in front of each note
    }
    void TearDown() override {
        if (m_lane) midi->releaseInputLane(m_lane);
        if (port) port->stop();
        ensemble.reset();
        midi.reset();
        port.reset();
        if (m_session) TJackSession::release(m_session);
        TSettings::close();
    }

    void start(const std::string& server) {
        TMultiMediaDevices devices;
        devices.lists.inputs = {TStr("None")};
        devices.lists.outputs = {TStr("None"), TStr("ALSA: card"),
                                 TStr(("JACK: " + server).c_str())};
        devices.lists.alsaOutputs = 1;
        devices.waveOut = [this] {
            auto o = std::make_unique<TFakeWaveOut>();
            out = o.get();
            return o;
        };
        devices.timer = false; // the test ticks
        ensemble = std::make_unique<KEnsemble>();
        port = makeSoundCardPort(*ensemble, std::move(devices));
        midi = std::make_unique<TMidiInOut>(ensemble.get());
        ensemble->setMidiPort(midi.get());
        {
            TPortFileSettings fileSettings(*port, true);
            loadDocument(*ensemble, TStr(sourcePath("Library/Ensembles/Subtractive.ens").c_str()));
        }
        m_lane = midi->acquireInputLane();
        // Our own hold on the program's JACK client, so its ports can be looked up.
        m_session = TJackSession::acquire();
        port->start();
    }

    // Plays A4 for `seconds` on whatever device is chosen and returns the pitch heard,
    // from the last half of the note (clear of the play-ahead silence and the attack).
    double playA4(double seconds) {
        const bool jack = port->selectedOutput() == kJack;
        std::unique_ptr<TJackRecorder> recorder;
        if (jack) {
            jack_port_t* left = m_session->lib().port_by_name(m_session->client(), "quarvel:out_1");
            if (!left) return 0.0;
            recorder = std::make_unique<TJackRecorder>(*m_session, left);
            m_session->attach(kJackStageOutput, recorder.get());
        }
        const size_t queuedBefore = out ? out->blocks.size() : 0;
        midi->receive(*m_lane, TMidiInOut::packShort(0x90, 0, 69, 100));
        // Ticks on a steady schedule, as the port's timer would.
        auto next = std::chrono::steady_clock::now();
        const auto end = next + std::chrono::duration<double>(seconds);
        while (next < end) {
            if (!jack) out->leaveAhead(port->blocksWritten(), port->playAheadBlocks());
            port->tick();
            next += std::chrono::milliseconds(port->resolution());
            std::this_thread::sleep_until(next);
        }
        midi->receive(*m_lane, TMidiInOut::packShort(0x80, 0, 69, 0));
        port->tick();
        std::vector<float> heard;
        double rate = 44100.0;
        if (jack) {
            m_session->detach(recorder.get());
            heard = recorder->played();
            rate = m_session->sampleRate();
        } else {
            for (size_t b = queuedBefore; b < out->blocks.size(); ++b)
                for (size_t f = 0; f < out->blocks[b].size(); f += 2)
                    heard.push_back(out->blocks[b][f] / 32768.0f);
        }
        if (heard.size() < 8000) return 0.0;
        return strongestHz(heard, heard.size() / 2, heard.size(), rate, 380.0, 520.0);
    }

    TTempFolder m_folder;
    std::unique_ptr<KEnsemble> ensemble;
    std::unique_ptr<TMultiMedia> port;
    std::unique_ptr<TMidiInOut> midi;
    TFakeWaveOut* out = nullptr;
    TEventLane* m_lane = nullptr;
    TJackSession* m_session = nullptr;
};

} // namespace

TEST_F(RateSwitch, EveryNotePlaysAtItsPitchAfterEachSwitch) {
    TJackServer server(256, 48000);
    ASSERT_TRUE(server.ready()) << "jackd did not come up";
    start(server.name());
    ASSERT_EQ(port->selectedOutput(), kAlsa);
    EXPECT_NEAR(playA4(0.6), kA4, 1.0) << "on ALSA before any switch";

    const struct {
        int32_t to;
        bool restart; // stop, choose, start; else choose while playing
        double rate;
    } steps[] = {
        {kJack, false, 48000}, {kAlsa, false, 44100}, {kJack, true, 48000}, {kAlsa, true, 44100}};
    for (const auto& s : steps) {
        const std::string how = std::string(s.restart ? "stop, choose, start" : "choose") +
                                (s.to == kJack ? " JACK" : " ALSA");
        if (s.restart) port->stop();
        port->selectOutput(s.to);
        if (s.restart) port->start();
        ASSERT_EQ(port->selectedOutput(), s.to) << how;
        EXPECT_EQ(port->deviceRate(), s.rate) << how;
        EXPECT_EQ(gSampleRate.value(), s.rate) << how;
        EXPECT_NEAR(playA4(0.8), kA4, 1.0) << how;
    }
}
