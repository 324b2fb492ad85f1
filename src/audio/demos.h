// Demo ensembles and their MIDI, built through the structure model: the files in
// Library/Ensembles, the benchmark workload in bench/, and the golden renders all
// come from here, so that what is tested is what ships.
//
// Every builder fills the top instrument of an ensemble that has an audio port (the
// Audio Out record depends on it) and sets its stored sample rate to 44100 Hz.
// User-interface thread.
#pragma once

#include <cstdint>
#include <span>

class KEnsemble;
class TMidiFileWriter;

// Saw -> 2-pole low-pass swept by an ADSR -> amplifier on an ADSR, 8 voices.
void buildSubtractiveDemo(KEnsemble& ens);
// Two-operator FM lead: a sine modulator an octave up, its depth on an ADSR.
void buildFmLeadDemo(KEnsemble& ens);
// Two detuned saws through a fixed low-pass with a slow envelope, 8 voices.
void buildPadDemo(KEnsemble& ens);
// An 8-step sequencer stepped in eighth notes by the tempo clock (120 bpm), one
// voice; it plays by itself once the clock runs.
void buildSequenceDemo(KEnsemble& ens);
// A plucked saw voice into two echo taps mixed with the dry signal.
void buildDelayDemo(KEnsemble& ens);

// A plucked tone played by a "Sampler" (cubic interpolation) from a sample map
// whose one sample is made by writeDemoPluck() and embedded in the ensemble; the
// pitch follows the note (key 60 plays the sample as recorded), an ADSR on "A"
// shapes each note, 8 voices.
void buildSampledDemo(KEnsemble& ens);
// Writes the pluck (kPluckSeconds at kDemoPluckRate, root key kPluckRootKey at
// kPluckRootHz, four decaying harmonics of the given amplitudes) as a 16-bit WAV in
// the temporary folder and returns its path.
class TStr;
TStr writeDemoPluck();
constexpr int kDemoPluckRate = 44100;

// A tone of decaying partials: partial k sounds at ratio x rootHz with its amplitude,
// decaying as e^(-decayPerSecond t).
struct TTonePartial {
    double ratio = 1.0;
    double amplitude = 0.0;
    double decayPerSecond = 0.0;
};
struct TToneSpec {
    const char* fileName; // in the temporary folder
    int32_t rootKey;      // stored in the file: the key that plays it as recorded
    double rootHz;
    double seconds;
    std::span<const TTonePartial> partials;
};
// Writes the tone as a mono 16-bit WAV at kDemoPluckRate and returns its path.
TStr writeToneSample(const TToneSpec& tone);

// The benchmark voice, 16 voices: Sawtooth -> 2-pole low-pass (resonance 0.5, "F" =
// 4000 Hz x filter ADSR on a base of 200 Hz) -> multiplied by the amp ADSR, each voice
// at 1/16, summed into both channels.
void buildBenchWorkload(KEnsemble& ens);

// The second benchmark workload, 16 voices: per voice a two-sine FM tone and the
// sampled pluck, mixed and saturated; summed, through an echo and a grain delay; beside
// them a sequencer-driven bass voice on the tempo clock. Plays the benchmark notes.
void buildBenchWorkload2(KEnsemble& ens);

// The reference voice of buildBenchWorkload `voices` times, for the live voice
// count: in instruments of the most voices an instrument has (the last one takes the
// rest), nested in a top instrument of one voice, all summed into the Audio Out at a
// gain of 1/(2n) for n instruments (0 voices: the Audio Out alone). Every instrument hears every
// note (addBenchNotes with 64 voices).
void buildReferenceVoices(KEnsemble& ens, int32_t voices);

// Values the builders use, for the checks that recompute them.
struct TDemoValues {
    static constexpr float kBenchBaseHz = 200.0f;
    static constexpr float kBenchSweepHz = 4000.0f;
    static constexpr float kBenchResonance = 0.5f;
    static constexpr float kBenchVoiceGain = 1.0f / 16.0f;
    static constexpr int32_t kSequenceKeys[8] = {45, 57, 52, 55, 45, 60, 57, 52};
    static constexpr double kSequenceStepSeconds = 0.25; // an eighth note at 120 bpm
    static constexpr double kEchoTapsMs[2] = {250.0, 500.0};
    static constexpr float kEchoTapsDb[2] = {-6.0f, -12.0f};
    static constexpr int32_t kPluckRootKey = 60;
    static constexpr double kPluckRootHz = 261.6255653005986; // key 60
    static constexpr double kPluckSeconds = 1.5;
    static constexpr double kPluckHarmonics[4] = {0.6, 0.15, 0.08, 0.04};
    // Harmonic h (1 .. 4) decays as e^-(kPluckDecayPerSecond + h) t.
    static constexpr double kPluckDecayPerSecond = 1.5;
    static constexpr float kSampledDb = -12.0f; // room for the chords of the demo song
};

// A small two-track song (format 1, a tempo change) on channel 1, about 9 s.
void addDemoSong(TMidiFileWriter& file);
// The benchmark notes: voice i (0 .. voices-1) plays note 36 + (3i mod 64) at
// velocity 127 at t = k + i/voices s for k = 0..seconds-1, held 0.75 s; one track,
// channel 1.
void addBenchNotes(TMidiFileWriter& file, int32_t seconds = 60, int32_t voices = 16);

// Log time units of the envelopes: 0 = 1 ms, 20 = 10 ms, 40 = 100 ms, 60 = 1 s.
float timeUnits(double ms);
// Pitch (69 = 440 Hz) of a frequency.
float pitchOfHz(double hz);
