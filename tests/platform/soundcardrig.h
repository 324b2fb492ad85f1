// What the sound-card port's tests share: the port over given devices as the
// ensemble's engine, and a structure that plays the card's input straight back.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "base/shared.h"
#include "mod/ensemble.h"
#include "mod/mod.h"
#include "pc/audio/mme.h"

// The port as the ensemble's engine and audio port, one card frame per engine sample
// (a new ensemble may have set its own factor).
inline std::unique_ptr<TMultiMedia> makeSoundCardPort(KEnsemble& ensemble,
                                                      TMultiMediaDevices devices) {
    gSampleRateFactor.set(1.0f);
    auto port = std::make_unique<TMultiMedia>(&ensemble, std::move(devices));
    ensemble.setEngine(port.get());
    ensemble.setAudioPort(port.get());
    return port;
}

// Audio In wired to Audio Out: the output is the input as it came.
inline void addInputToOutput(KEnsemble& ensemble) {
    KSModul* audioIn = ensemble.top()->createChild(0, 113);
    KSModul* audioOut = ensemble.top()->createChild(0, 114);
    ASSERT_TRUE(audioIn && audioOut);
    ASSERT_TRUE(audioOut->in(2)->connect(*audioIn->out(0)));
    ASSERT_TRUE(audioOut->in(3)->connect(*audioIn->out(1)));
}
