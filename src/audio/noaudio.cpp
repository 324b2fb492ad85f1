/*
 * Sets the global sample rate to 44100 Hz when the null port is constructed.
 */
#include "audio/noaudio.h"

#include "base/shared.h"

TNoAudio::TNoAudio(KEnsemble* ensemble) : TAudioInOut(ensemble) {
    gSampleRate.set(44100.0f);
}
