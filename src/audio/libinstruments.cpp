// The library's instruments: a voice per note from the note's pitch and gate, summed,
// through a Volume fader to the instrument's "L" and "R" outputs. Panels: the
// instrument's own controls on the top row, nested macros in frames below.
#include <cmath>
#include <iterator>

#include "audio/builder.h"
#include "audio/demos.h"
#include "audio/libmodules.h"
#include "base/tstr.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "modules/delays.h"

namespace {

// Every Volume fader and the drum's mixer levels use this dB range.
constexpr float kMinDb = -60.0f, kMaxDb = 10.0f; // the catalogue's level range
// At 20 units per decade with 60 = 1 s, 80 units is 10 s; the ADSR time knobs top out here.
constexpr float kLongestTime = 80.0f;            // 10 s in the envelopes' time units
// Panel geometry (pixels): the top row holds a fader 144 high from y = 24; a macro's
// frame reaches 16 above its controls (its title) and 8 below, so the controls of a
// frame under another frame start 24 below it; a row of knobs is 72 high plus a gap.
constexpr int32_t kTopRowBottom = 24 + 144;
// kTopRowBottom is 168, so the controls of a frame placed just under the top row start at 168 + 24
// + 8 = 200.
constexpr int32_t kFrameInset = 24, kKnobRow = 72 + 8;

template <typename F>
KSModul* instrument(KSModul& container, const char* label, const char* desc, int32_t voices,
                    F body) {
    // The bracket spans creating the container, building the body and arranging, so the whole
    // instrument counts as one change.
    KChangeBracket bracket(container.ensemble);
    KSModul* node = libraryContainer(container, kGroupInstrument, label, desc);
    node->ownInstr()->setVoices(voices);
    TBuilder b(*node);
    body(b);
    // Runs after the body has added every node and control, so the layout covers all of them.
    b.arrange();
    return node;
}

// Sums the voices and sends them through the Volume fader; returns the fader's amp. Each
// instrument's default level keeps the chords of the demo song (up to four voices at
// once) about 3 dB below full scale.
KSModul* volume(TBuilder& b, KSModul* voices, float db) {
    // The combiner merges the per-voice signals into one; on the amp, input 0 is the fader level
    // and input 1 is the signal.
    KSModul* sum = b.add(kGroupBasic, kVoiceCombiner);
    b.wire(sum, 0, voices);
    KSModul* amp = b.addMono(kAmp);
    b.fader(amp, 0, "Volume", kMinDb, kMaxDb, db);
    b.wire(amp, 1, sum);
    return amp;
}

void stereoOut(TBuilder& b, KSModul* left, int32_t leftOutput, KSModul* right,
               int32_t rightOutput) {
    // Each call makes a mono audio output port; passing the same node and output for both sends
    // one signal to both channels.
    b.wire(b.outPort(kPortAudioMono, "L"), 0, left, leftOutput);
    b.wire(b.outPort(kPortAudioMono, "R"), 0, right, rightOutput);
}

// The note's pitch offset from key 60 (key 60 gives 0).
KSModul* keyOffset(TBuilder& b) {
    KSModul* p = b.add(kGroupSource, kSourceNotePitch);
    // Maps keys 0..127 linearly onto -60..67: key 60 gives 0 and key 72 gives 12.
    p->setRange(0, 127, -60.0f, 67.0f, 0.0);
    return p;
}

KSModul* velocity(TBuilder& b) {
    KSModul* v = b.add(kGroupSource, kSourceOnVelocity);
    // Velocity 127 gives 1.0 and velocity 64 about 0.5.
    v->setRange(0, 127, 0.0f, 1.0f, 0.0);
    return v;
}

double hzOfKey(int32_t key) {
    // Equal temperament from key 69 at 440 Hz: key 48 is about 130.81 Hz, key 60 about 261.63 Hz
    // and key 72 about 523.25 Hz.
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// The sample player's three sounds: a soft low tone, a pluck and a bell, each played
// from its own zone of keys.
struct TZoneSound {
    // Stored as the map entry's leftSplit; the three zones start at keys 0, 54 and 66.
    int32_t lowestKey;
    int32_t rootKey;
    const char* fileName;
    TTonePartial partials[4];
};
// Ratios are multiples of rootHz. The low tone and the pluck use harmonic partials 1 to 4, while
// the bell uses inharmonic ratios of 2.76, 5.4 and 8.93. In every sound the higher partials decay
// faster per second.
const TZoneSound kZoneSounds[] = {
    {0, 48, "Quarvel Low Tone.wav", {{1, 0.5, 2.0}, {2, 0.2, 3.0}, {3, 0.08, 4.0}, {4, 0.03, 5.0}}},
    {54, 60, "Quarvel Pluck.wav", {{1, 0.5, 2.5}, {2, 0.2, 3.5}, {3, 0.1, 4.5}, {4, 0.06, 6.0}}},
    {66,
     72,
     "Quarvel Bell.wav",
     {{1, 0.4, 2.0}, {2.76, 0.2, 3.0}, {5.4, 0.1, 4.5}, {8.93, 0.05, 6.0}}},
};
// Each zone sample is written 1 s long.
constexpr double kZoneSoundSeconds = 1.0;

} // namespace

KSModul* buildSubtractiveVoice(KSModul& container) {
    return instrument(
        container, "Subtractive Voice",
        "A sawtooth and a pulse oscillator through the Filter Env and ADSR Amp macros, "
        "widened by the Chorus.",
        8, [](TBuilder& b) {
            KSModul* pitch = b.notePitch();
            KSModul* gate = b.gate(1.0f);
            KSModul* saw = b.add(kGroupBasic, kSawtooth);
            b.wire(saw, 0, pitch);
            b.knob(saw, 1, "Saw", 0.0f, 1.0f, 0.5f);
            KSModul* pulse = b.add(kGroupBasic, kPulse);
            b.wire(pulse, 0, pitch);
            b.knob(pulse, 1, "Pulse", 0.0f, 1.0f, 0.3f);
            b.knob(pulse, 2, "Width", 0.0f, 0.98f, 0.5f);
            KSModul* mix = b.add(kGroupBasic, kAddAudio2);
            b.wire(mix, 0, saw);
            b.wire(mix, 1, pulse);
            KSModul& box = b.container();
            // The Filter Env frame sits at the left under the top row, at (24, 200).
            KSModul* filter = buildFilterEnv(box, TPnt{16 + 8, kTopRowBottom + kFrameInset + 8});
            b.wire(filter, 0, mix);
            b.wire(filter, 1, gate);
            // right = 16 + 224 + 16 + 8 = 264, which places the ADSR Amp frame past four 56-pixel
            // columns.
            const int32_t right = 16 + 4 * 56 + 16 + 8;
            KSModul* amp = buildAdsrAmp(box, TPnt{right, kTopRowBottom + kFrameInset + 8});
            b.wire(amp, 0, filter);
            b.wire(amp, 1, gate);
            KSModul* vol = volume(b, amp, -12.0f);
            // The Chorus frame sits under the ADSR Amp frame, at y = 200 + 80 + 24 = 304.
            KSModul* chorus = buildChorus(
                box, TPnt{right, kTopRowBottom + kFrameInset + 8 + kKnobRow + kFrameInset});
            b.wire(chorus, 0, vol);
            stereoOut(b, chorus, 0, chorus, 1);
        });
}

KSModul* buildFmVoice(KSModul& container) {
    return instrument(
        container, "FM Voice",
        "Two-operator FM: a sine modulator at Ratio semitones above the note modulates "
        "a sine carrier; Index is the deviation in multiples of the modulator's "
        "frequency, shaped by its own decay. The Stereo Echo follows.",
        8, [](TBuilder& b) {
            KSModul* pitch = b.notePitch();
            KSModul* gate = b.gate(1.0f);
            KSModul* modPitch = b.add(kGroupBasic, kAddEvent2);
            b.wire(modPitch, 0, pitch);
            // Ratio adds whole semitones to the note's pitch. The default of 12 puts the modulator
            // an octave up, so key 60 drives it at key 72, about 523 Hz.
            b.knob(modPitch, 1, "Ratio", 0.0f, 36.0f, 12.0f, 1.0);
            KSModul* modHz = b.add(kGroupBasic, kPitchToHz);
            b.wire(modHz, 0, modPitch);
            KSModul* deviation = b.add(kGroupBasic, kMultiplyEvent2);
            b.wire(deviation, 0, modHz);
            // The deviation in Hz is the modulator's frequency times Index. At key 60 with Ratio
            // 12 and Index 2, that is about 1047 Hz before the envelope scales it.
            b.knob(deviation, 1, "Index", 0.0f, 8.0f, 2.0f, 0.05);
            KSModul* indexEnv = b.add(kGroupBasic, kAdsr);
            b.wire(indexEnv, 0, gate);
            // The index envelope's attack (2 ms) and release (300 ms) are constants; only its
            // decay and sustain get knobs.
            b.wire(indexEnv, 1, b.constant(timeUnits(2), "A"));
            b.knob(indexEnv, 2, "I Decay", 0.0f, kLongestTime, timeUnits(500));
            b.knob(indexEnv, 3, "I Sust", 0.0f, 1.0f, 0.3f);
            b.wire(indexEnv, 4, b.constant(timeUnits(300), "R"));
            KSModul* depth = b.add(kGroupBasic, kMultiplyAudio2);
            b.wire(depth, 0, deviation);
            b.wire(depth, 1, indexEnv);
            KSModul* modulator = b.add(kGroupBasic, kSine);
            b.wire(modulator, 0, modPitch);
            // The modulator's amplitude is the shaped deviation, and its output drives the
            // carrier's FM input.
            b.wire(modulator, 1, depth);
            KSModul* ampEnv = b.add(kGroupBasic, kAdsr);
            b.wire(ampEnv, 0, gate);
            KSModul* carrier = b.add(kGroupBasic, kSineFm);
            b.wire(carrier, 0, pitch);
            b.wire(carrier, 1, modulator);
            // The carrier's level input takes the amp envelope, whose time knobs go on the second
            // row below.
            b.wire(carrier, 2, ampEnv);
            KSModul* vol = volume(b, carrier, -16.0f);
            b.newRow();
            b.knob(ampEnv, 1, "Attack", 0.0f, kLongestTime, timeUnits(4));
            b.knob(ampEnv, 2, "Decay", 0.0f, kLongestTime, timeUnits(600));
            b.knob(ampEnv, 3, "Sustain", 0.0f, 1.0f, 0.7f);
            b.knob(ampEnv, 4, "Release", 0.0f, kLongestTime, timeUnits(300));
            KSModul* echo = buildStereoEcho(
                b.container(), TPnt{16 + 8, kTopRowBottom + 8 + kKnobRow + kFrameInset});
            b.wire(echo, 0, vol);
            // The mono signal feeds both echo inputs.
            b.wire(echo, 1, vol);
            stereoOut(b, echo, 0, echo, 1);
        });
}

KSModul* buildSamplePlayer(KSModul& container) {
    // The three WAVs are written before the instrument is built. The lambda captures paths by
    // reference, which holds because instrument() calls the body before it returns.
    TStr paths[std::size(kZoneSounds)];
    for (size_t i = 0; i < std::size(kZoneSounds); ++i) {
        const TZoneSound& z = kZoneSounds[i];
        paths[i] = writeToneSample(
            {z.fileName, z.rootKey, hzOfKey(z.rootKey), kZoneSoundSeconds, z.partials});
    }
    return instrument(
        container, "Sample Player",
        "A Sampler playing a map of three sounds made for it: a soft tone below key 54, "
        "a pluck up to key 65 and a bell above; an ADSR shapes each note.",
        8, [&](TBuilder& b) {
            KSModul* sampler = b.add(kGroupBasic, kSampler);
            // Replaces only the quality bits with 2 and leaves the other flags as they were.
            sampler->flags = (sampler->flags & ~kQualityMask) | (2u << kQualityShift);
            KNodeSampleMap* owned = sampler->ensureSampleMap();
            for (size_t i = 0; i < std::size(kZoneSounds); ++i) {
                TAudioFileMapEntry* entry = owned->map.addSample(paths[i]);
                // Stored under its plain name with its data embedded, so the
                // instrument plays wherever it is opened.
                entry->sample().setPath(TStr(kZoneSounds[i].fileName));
                entry->values.leftSplit = kZoneSounds[i].lowestKey;
                entry->values.rootKey = kZoneSounds[i].rootKey;
                // Recomputed after the split and root change, so the entry picks up the new
                // values.
                entry->recompute();
            }
            // Sorted once all three entries have been added.
            owned->map.sort();
            owned->backupSound = true;
            b.wire(sampler, 0, b.notePitch());
            KSModul* gate = b.gate(1.0f);
            b.wire(sampler, 1, gate);
            b.show(sampler, 96, 36);
            KSModul* env = b.add(kGroupBasic, kAdsr);
            b.wire(env, 0, gate);
            b.knob(env, 1, "Attack", 0.0f, kLongestTime, timeUnits(2));
            b.knob(env, 2, "Decay", 0.0f, kLongestTime, timeUnits(800));
            b.knob(env, 3, "Sustain", 0.0f, 1.0f, 0.4f);
            b.knob(env, 4, "Release", 0.0f, kLongestTime, timeUnits(300));
            // The envelope drives the sampler's input 2, so each note's loudness follows the ADSR.
            b.wire(sampler, 2, env);
            KSModul* vol = volume(b, sampler, -9.0f);
            // The mono volume output feeds both L and R.
            stereoOut(b, vol, 0, vol, 0);
        });
}

KSModul* buildDrumVoice(KSModul& container) {
    return instrument(
        container, "Drum Voice",
        "A percussion voice: a sine body whose pitch drops by Sweep Hz over Drop, and a "
        "band-passed noise snap; each decays on its own, loudness follows velocity. "
        "Tune is the body's pitch at key 60; other keys transpose it.",
        6, [](TBuilder& b) {
            KSModul* gate = b.gate(1.0f);
            KSModul* strength = velocity(b);
            KSModul* pitch = b.add(kGroupBasic, kAddEvent2);
            // pitch = key offset + Tune. With the default Tune of 43, key 60 plays at pitch 43,
            // key 62 at 45 and key 48 at 31.
            b.wire(pitch, 0, keyOffset(b));
            b.knob(pitch, 1, "Tune", 24.0f, 72.0f, 43.0f, 1.0);
            KSModul* bodyEnv = b.add(kGroupBasic, kDecayEnv);
            b.wire(bodyEnv, 0, gate);
            // Velocity sets the body envelope's level, so softer hits sound quieter.
            b.wire(bodyEnv, 1, strength);
            // The Decay knob tops out at 70 units, about 3.2 s; its default is 300 ms.
            b.knob(bodyEnv, 2, "Decay", 0.0f, 70.0f, timeUnits(300));
            KSModul* sweepEnv = b.add(kGroupBasic, kDecayEnv);
            b.wire(sweepEnv, 0, gate);
            // The sweep envelope's amount is in Hz, stepped by 10. Fed to the sine's FM input, it
            // lifts the body by 250 Hz at the hit and falls away over Drop, 40 ms by default.
            b.knob(sweepEnv, 1, "Sweep", 0.0f, 1000.0f, 250.0f, 10.0);
            b.knob(sweepEnv, 2, "Drop", 0.0f, 60.0f, timeUnits(40));
            KSModul* body = b.add(kGroupBasic, kSineFm);
            b.wire(body, 0, pitch);
            b.wire(body, 1, sweepEnv);
            b.wire(body, 2, bodyEnv);
            KSModul* noiseEnv = b.add(kGroupBasic, kDecayEnv);
            b.wire(noiseEnv, 0, gate);
            b.wire(noiseEnv, 1, strength);
            KSModul* noise = b.add(kGroupBasic, kNoise);
            // The noise amplitude comes from its envelope, so the noise burst itself decays.
            b.wire(noise, 0, noiseEnv);
            KSModul* band = b.add(kGroupBasic, kFilter2Pole);
            // Only input 2 is wired here; the Tone knob on the second row sets input 0.
            b.wire(band, 2, noise);
            KSModul* mix = b.add(kGroupBasic, kMixer2);
            b.wire(mix, 1, body);
            // Mixer inputs 0 and 2 are the Body and Noise levels in dB, set on the second row;
            // inputs 1 and 3 carry the body and the band-passed noise.
            b.wire(mix, 3, band, kBandPass);
            KSModul* vol = volume(b, mix, -14.0f);
            b.newRow();
            b.knob(band, 0, "Tone", 60.0f, 120.0f, 96.0f, 1.0);
            b.knob(noiseEnv, 2, "Snap", 0.0f, 60.0f, timeUnits(120));
            b.knob(mix, 0, "Body", kMinDb, kMaxDb, 0.0f);
            b.knob(mix, 2, "Noise", kMinDb, kMaxDb, -4.0f);
            stereoOut(b, vol, 0, vol, 0);
        });
}
