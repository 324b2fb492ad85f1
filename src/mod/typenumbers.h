// Type numbers the engine and the model single out, by group.
//
// The catalogue gives every type's slots and panel kind; these name the types whose
// number itself decides a behaviour (sinks, displays, panel controls, MIDI dispatch,
// old-file conversions). Kept apart from the catalogue so only its users rebuild.
#pragma once

#include <cstdint>

// Group 0 (basic modules).
constexpr int32_t kBasicOldMacro = 23; // old files' number, read as the Sawtooth
constexpr int32_t kBasicEventDelay = 53;
constexpr int32_t kBasicStaticDelay = 79;
constexpr int32_t kBasicTapedeck1 = 80;
constexpr int32_t kBasicTapedeck2 = 81;
constexpr int32_t kBasicAudioOut2 = 82; // older Audio Out forms
constexpr int32_t kBasicAudioOut3 = 83;
constexpr int32_t kBasicAudioOut4 = 85;
constexpr int32_t kBasicSawtooth = 88;
constexpr int32_t kBasicAudioIn = 113;
constexpr int32_t kBasicAudioOut = 114;
constexpr int32_t kBasicModDelay = 120;
constexpr int32_t kBasicSampler = 130;
constexpr int32_t kBasicSamplerFm = 131;
constexpr int32_t kBasicSamplerLoop = 135;
constexpr int32_t kBasicLamp1 = 152;
constexpr int32_t kBasicLamp2 = 153;
constexpr int32_t kBasicLevelMeter = 154;
constexpr int32_t kBasicMeter = 155;
constexpr int32_t kBasicMidiOutController = 156; // first of the MIDI outputs 156..159
constexpr int32_t kBasicMidiOutSelPolyAT = 157;
constexpr int32_t kBasicMidiOutNote = 158;
constexpr int32_t kBasicMidiOutPitchbend = 159; // last of the MIDI outputs 156..159
constexpr int32_t kBasicClockOsc = 164;
constexpr int32_t kBasicScope = 165;
constexpr int32_t kBasicDiffuser = 166;
constexpr int32_t kBasicEventSmoother = 167;
constexpr int32_t kBasicAudioSmoother = 168;
constexpr int32_t kBasicGrainDelay = 169;
constexpr int32_t kBasicBeatLoop = 170;
constexpr int32_t kBasicResynth = 173;
constexpr int32_t kBasicPitchFormer = 174;
constexpr int32_t kBasicMidiOutProgram = 181;
constexpr int32_t kBasicMidiOutChannelAT = 182;
constexpr int32_t kBasicLevelLamp = 199;

inline bool isBasicAudioOut(int32_t type) {
    return type == kBasicAudioOut || type == kBasicAudioOut2 || type == kBasicAudioOut3 ||
           type == kBasicAudioOut4;
}

// Group 1 (sources). The fader (1) and the button (17) are named in modtype.h.
constexpr int32_t kSourceOldGate = 2; // old files' number, read as the mono Gate
constexpr int32_t kSourceStGate = 3;
constexpr int32_t kSourceOnVelocity = 4;
constexpr int32_t kSourceOffVelocity = 5;
constexpr int32_t kSourceGate = 6;
constexpr int32_t kSourceNotePitch = 7;
constexpr int32_t kSourceSelGate = 8;
constexpr int32_t kSourcePolyAT = 9;
constexpr int32_t kSourcePitchBend = 10;
constexpr int32_t kSourceChannelAT = 11;
constexpr int32_t kSourceController = 12;
constexpr int32_t kSourceSelPolyAT = 13;
constexpr int32_t kSourceClock96 = 18; // first of the clock sources 18..21
constexpr int32_t kSourceStart = 19;
constexpr int32_t kSourceStartStop = 20;
constexpr int32_t kSourceSync = 21; // last of the clock sources 18..21
constexpr int32_t kSourceSpread = 24;
constexpr int32_t kSourceType25 = 25;
constexpr int32_t kSourceProgram = 26;
