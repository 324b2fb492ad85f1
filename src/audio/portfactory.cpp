// Creating the port by kind, or by the stored "AudioPort" choice, and the port
// kinds a platform layer registers.
#include <vector>

#include "audio/audioio.h"
#include "audio/noaudio.h"
#include "base/settings.h"
#include "base/shared.h"

namespace {
std::vector<TAudioPortEntry>& portKinds() {
    static std::vector<TAudioPortEntry> kinds;
    return kinds;
}

const TAudioPortEntry* findKind(int kind) {
    for (const TAudioPortEntry& k : portKinds())
        if (k.kind == kind) return &k;
    return nullptr;
}
} // namespace

void registerAudioPortKind(const TAudioPortEntry& kind) {
    for (TAudioPortEntry& k : portKinds())
        if (k.kind == kind.kind) {
            k = kind;
            return;
        }
    portKinds().push_back(kind);
}

const char* audioPortKindText(int kind) {
    static const char* const kTexts[] = {"",           "QuarvelBoard", "AudioWerk",
                                         "MultiMedia", "ActiveMovie",  "MacAudio"};
    return kind >= 0 && kind <= 5 ? kTexts[kind] : "";
}

bool audioPortKindAvailable(int kind) {
    if (kind == kAudioPortNone) return true;
    if (currentAudioPort() && currentAudioPort()->kind() == kind) return true;
    const TAudioPortEntry* k = findKind(kind);
    return k && k->available && k->available();
}

int maxAvailableOutputChannels() {
    int most = 2; // the null port
    for (const TAudioPortEntry& k : portKinds())
        if (k.outputChannels > most && audioPortKindAvailable(k.kind)) most = k.outputChannels;
    return most;
}

namespace {

// Kind 0 resolves through the stored text: the first available kind, tested in
// this order, whose text matches. When the stored kind cannot be had, a sound card
// that exists is taken before falling back to no audio.
constexpr int kStoredOrder[] = {4, 3, 1, 2, 5};

int storedKind() {
    const TStr stored = TSettings::readText("AudioPort", "");
    for (int kind : kStoredOrder)
        if (audioPortKindAvailable(kind) && stored == TStr(audioPortKindText(kind))) return kind;
    return audioPortKindAvailable(kAudioPortMultiMedia) ? kAudioPortMultiMedia : kAudioPortNone;
}

} // namespace

IAudioInOut* createAudioPort(int kind, KEnsemble* ensemble) {
    if (kind == kAudioPortNone) kind = storedKind();
    IAudioInOut* port = nullptr;
    if (kind != kAudioPortNone)
        if (const TAudioPortEntry* k = findKind(kind); k && k->create) port = k->create(ensemble);
    if (!port) port = new TNoAudio(ensemble);
    return port;
}
