// A running desktop program (AppTest) whose audio port is the headless one, so that the
// test computes the blocks a sound card would ask for and drives the control box's
// display ticks itself.
#pragma once

#include <cstdint>
#include <vector>

#include "appfixture.h"
#include "audio/iaudioio.h"
#include "audio/offline.h"
#include "vornak/ctrlbox.h"

class OfflineAppTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        registerAudioPortKind({kAudioPortOffline, "", always, makeOffline, 2});
        app->chooseAudioPort(kAudioPortOffline);
        ASSERT_NE(offline(), nullptr);
    }
    void TearDown() override {
        AppTest::TearDown();
        // No later test finds the headless port among the kinds.
        registerAudioPortKind({kAudioPortOffline, "", nullptr, nullptr, 2});
    }
    static QString library(const char* part) {
        return qEnvironmentVariable("QUARVEL_SOURCE_DIR") + "/Library/" + part;
    }
    TCtrlBox& box() { return app->ctrlBox(); }
    TOfflineAudio* offline() { return dynamic_cast<TOfflineAudio*>(&app->audioPort()); }
    // 100 ms of sound, then one display tick.
    void playTick() {
        std::vector<int16_t> out(2 * 4410);
        offline()->render(out.data(), 4410);
        box().tick();
    }
    void ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            playTick();
    }

  private:
    static IAudioInOut* makeOffline(KEnsemble* ensemble) { return new TOfflineAudio(ensemble); }
    static bool always() { return true; }
};
