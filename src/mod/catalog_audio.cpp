// Catalogue data: the port-dependent Audio Out and Audio In records. The current audio
// port answers the lookup of group 0 numbers 113 (Audio In) and 114, 82, 83, 85
// (Audio Out) with one of these.
#include "mod/catalog_build.h"

namespace catalog {
namespace {

// These identifiers fill the help field of the Audio In record and of all three Audio Out records.
constexpr int32_t kHelpAudioIn = 8001;
constexpr int32_t kHelpAudioOut = 8010;

// Master tuning spans ±1 semitone in steps of 0.01. Master level spans -60 to 0 dB in 0.5 dB steps
// and starts at 0 dB.
constexpr Range kTune{-1.0f, 1.0f, 0.01f, 0.0f, kCtrlKnob};
constexpr Range kMaster{-60.0f, 0.0f, 0.5f, 0.0f, kCtrlFader};

constexpr KInSlot tune() {
    return em("Tun", 118, "Tune", kTune, "Master tuning in semitones.");
}
constexpr KInSlot master() {
    return em("Lvl", 43, "Master", kMaster, "Master level in dB.");
}
// The label doubles as the long label. ptr is the input pointer the channel reads, so channel "3"
// reads pointer 2.
constexpr KInSlot channel(const char* label, int32_t ptr) {
    return am(label, ptr, label, kSignal, "Signal sent to this output channel.");
}

// Tune and master are event mono inputs with no input pointer. Only the channel slots count toward
// a record's pointers: 1, 2 and 8 in these blocks.
constexpr KInBlock kOut1In{3, {tune(), master(), channel("In", 0)}};
constexpr KInBlock kOut2In{4, {tune(), master(), channel("L", 0), channel("R", 1)}};
constexpr KInBlock kOut8In{10,
                           {tune(), master(), channel("1", 0), channel("2", 1), channel("3", 2),
                            channel("4", 3), channel("5", 4), channel("6", 5), channel("7", 6),
                            channel("8", 7)}};
constexpr KOutBlock kAudioInOut{
    2, {oam("L", 0, "Left input channel."), oam("R", 1, "Right input channel.")}};

constexpr const char* kOutDesc = "Sends its inputs to the audio output of the sound device.";
// Each Audio Out is mono and has no outputs. Its input-pointer count equals its channel count, and
// its word count grows with the channels: 4, 7, 25.
constexpr KModType kAudioOut1 =
    type("Audio Out", kHelpAudioOut, kOut1In, kNoOutputs, {0, 0, 1, 4}, Voices::Mono, 0, kOutDesc);
constexpr KModType kAudioOut2 =
    type("Audio Out", kHelpAudioOut, kOut2In, kNoOutputs, {0, 0, 2, 7}, Voices::Mono, 0, kOutDesc);
constexpr KModType kAudioOut8 =
    type("Audio Out", kHelpAudioOut, kOut8In, kNoOutputs, {0, 0, 8, 25}, Voices::Mono, 0, kOutDesc);
// Audio In has no inputs. It exposes two mono outputs in words 0 and 1 out of six state words.
constexpr KModType kAudioIn =
    type("Audio In", kHelpAudioIn, kNoInputs, kAudioInOut, {0, 0, 0, 6}, Voices::Mono, 0,
         "Brings the audio input of the sound device into the structure.");

} // namespace
} // namespace catalog

// The same record is returned whatever the port's channel count.
const KModType* audioInModType() {
    return &catalog::kAudioIn;
}

// Only 1, 2 and 8 channels have a record. Any other count, e.g. 4, yields nullptr, so callers must
// check the result.
const KModType* audioOutModType(int32_t maxOutputChannels) {
    switch (maxOutputChannels) {
    case 1:
        return &catalog::kAudioOut1;
    case 2:
        return &catalog::kAudioOut2;
    case 8:
        return &catalog::kAudioOut8;
    default:
        return nullptr;
    }
}
