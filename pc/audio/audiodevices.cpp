/*
 * Builds the sound-card port's device lists and turns stored or command-line device names into
 * list entries. build() runs only on the first call to audioDeviceLists(), through a
 * function-local static, so devices or JACK servers that appear later are not listed.
 * storedDeviceIndex() and findAudioOutputDevice() both search those cached lists, and the JACK
 * helpers pass straight through to TAudioWerk and TJackSession.
 */
#include "pc/audio/audiodevices.h"

#include "base/settings.h"
#include "pc/audio/aw8.h"
#include "pc/audio/jackbridge.h"
#include "pc/audio/wavedev.h"

namespace {

TStr prefixed(const char* prefix, const std::string& name) {
    return TStr((std::string(prefix) + name).c_str());
}

TAudioDeviceLists build() {
    TAudioDeviceLists l;
    l.inputs.emplace_back("None");
    l.outputs.emplace_back("None");
    for (const std::string& n : alsaPcmNames(true))
        l.inputs.push_back(prefixed(kAlsaPrefix, n));
    for (const std::string& n : alsaPcmNames(false))
        l.outputs.push_back(prefixed(kAlsaPrefix, n));
    // Counts the ALSA outputs only, leaving out "None" at index 0: with outputs None, "ALSA:
    // default", "ALSA: hw:0" this is 2, and any JACK entries come after index 2.
    l.alsaOutputs = static_cast<int32_t>(l.outputs.size()) - 1;
    const int32_t jackDevices = TJackBridge::deviceCount(); // each call asks the server
    for (int32_t i = 0; i < jackDevices; ++i)
        l.outputs.push_back(prefixed(kJackPrefix, TJackBridge::deviceName(i)));
    return l;
}

} // namespace

const TAudioDeviceLists& audioDeviceLists() {
    // C++ makes this initialisation run once, even if the first callers race.
    static const TAudioDeviceLists lists = build();
    return lists;
}

int32_t storedDeviceIndex(const std::vector<TStr>& list, const TStr& stored) {
    // A stored text may lack the prefix, so "default" also matches the entry "ALSA: default".
    const TStr withPrefix = prefixed(kAlsaPrefix, stored.c_str());
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == stored || list[i] == withPrefix) return static_cast<int32_t>(i);
    // When nothing matches, the first real device is chosen over "None".
    return list.size() > 1 ? 1 : 0;
}

bool findAudioOutputDevice(const std::string& choice, TStr& entry) {
    const TAudioDeviceLists& l = audioDeviceLists();
    if (choice == "ALSA") {
        // With no ALSA output this fails even if JACK entries are listed.
        if (l.alsaOutputs == 0) return false;
        // "default" when ALSA offers it, else its first device.
        for (int32_t i = 1; i <= l.alsaOutputs; ++i)
            if (l.outputs[i] == prefixed(kAlsaPrefix, "default")) {
                entry = l.outputs[i];
                return true;
            }
        entry = l.outputs[1];
        return true;
    }
    // The search starts at 1, so a choice of "None" is never found.
    for (size_t i = 1; i < l.outputs.size(); ++i)
        if (l.outputs[i] == TStr(choice.c_str())) {
            entry = l.outputs[i];
            return true;
        }
    return false;
}

void selectStoredOutputDevice(const TStr& entry) {
    TSettings::writeText("MmeOutPort", entry);
}

bool jackPortAvailable() {
    return TAudioWerk::supported();
}

std::string jackServerName() {
    return TJackSession::serverName();
}
