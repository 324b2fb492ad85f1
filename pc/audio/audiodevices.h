// The sound-card port's device lists, built once per process on first use: entry 0
// is "None", then "ALSA: " + each PCM ALSA offers, then (output only) "JACK: " +
// the server's name when a JACK server answers. Also what a command line needs to
// name a port.
//
// User-interface thread.
#pragma once

#include <string>
#include <vector>

#include "base/tstr.h"

struct TAudioDeviceLists {
    std::vector<TStr> inputs;
    std::vector<TStr> outputs;
    int32_t alsaOutputs = 0; // outputs 1 .. alsaOutputs are ALSA, the rest JACK
};

const TAudioDeviceLists& audioDeviceLists();
inline const std::vector<TStr>& audioOutputDevices() {
    return audioDeviceLists().outputs;
}
inline const std::vector<TStr>& audioInputDevices() {
    return audioDeviceLists().inputs;
}

// The list entry for a stored text: the entry equal to it or to "ALSA: " + it; else
// entry 1 when the list has more than "None", else 0.
int32_t storedDeviceIndex(const std::vector<TStr>& list, const TStr& stored);

// A command line's device: "ALSA" is the first ALSA output, else an output entry
// given in full ("ALSA: default", "JACK: default"). False when there is none.
bool findAudioOutputDevice(const std::string& choice, TStr& entry);
// Makes `entry` the sound-card port's stored output ("MmeOutPort").
void selectStoredOutputDevice(const TStr& entry);

// The 8-output JACK port: whether a server answers, and the server's name.
bool jackPortAvailable();
std::string jackServerName();

constexpr const char* kAlsaPrefix = "ALSA: ";
constexpr const char* kJackPrefix = "JACK: ";
