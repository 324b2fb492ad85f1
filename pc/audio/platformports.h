// The audio port kinds the Linux platform offers, registered with the port factory
// (audio/audioio.h): 2, the 8-output port over JACK, and 3, the sound-card port over
// ALSA PCM and JACK. Call once on the main thread before the first port is created.
#pragma once

void registerPlatformAudioPorts();
