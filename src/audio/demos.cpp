// The demo ensembles, built module by module as a user would in the editor.
#include "audio/demos.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/builder.h"
#include "base/tstr.h"
#include "midi/midifile.h"
#include "mod/instr.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "mod/typenumbers.h"
#include "modules/delays.h"

namespace {

// Runs a builder inside one change bracket with the voice count set first.
template <typename F> void build(KEnsemble& ens, int32_t voices, const char* name, F body) {
    ens.sampleRate = 44100;
    ens.top()->ownInstr()->setVoices(voices);
    KChangeBracket bracket(&ens);
    ens.top()->label = name;
    TBuilder b(*ens.top());
    body(b);
    b.arrange();
}

// How the two-operator voice of fmPair sounds.
struct TFmShape {
    float deviationHz;   // the modulator's peak amplitude: the deviation in Hz
    double indexDecayMs; // the decay of the deviation's envelope
    float ampSustain;    // the carrier's sustain level
    const char* ampLabel;
};

// A sine an octave up modulates a sine carrier; the deviation and the carrier's
// amplitude each follow an ADSR. Returns the carrier.
KSModul* fmPair(TBuilder& b, KSModul* pitch, const TFmShape& shape) {
    KSModul* octaveUp = b.add(0, kAddEvent2);
    b.wire(octaveUp, 0, pitch);
    b.wire(octaveUp, 1, b.constant(12.0f, "Ratio"));
    KSModul* mod = b.add(0, kSine);
    b.wire(mod, 0, octaveUp);
    b.wire(mod, 1,
           b.adsr(b.gate(shape.deviationHz), 2, shape.indexDecayMs, 0.3f, 300, "Index env"));
    KSModul* carrier = b.add(0, kSineFm);
    b.wire(carrier, 0, pitch);
    b.wire(carrier, 1, mod);
    b.wire(carrier, 2, b.adsr(b.gate(1.0f), 4, 400, shape.ampSustain, 300, shape.ampLabel));
    return carrier;
}

constexpr int32_t kClockRate = 0;
constexpr int32_t kScopeTrigger = 0, kScopeSpan = 2, kScopeScale = 4, kScopeIn = 5;

// A knob for an input, starting at the value the demo was voiced with at the low end
// of its range (an end holds its value exactly): the demo sounds as it always did until
// the knob is turned.
KSModul* knobFrom(TBuilder& b, KSModul* module, int32_t input, const char* label, float value,
                  float highest) {
    return b.knob(module, input, label, value, highest, value);
}

// An ADSR on a gate whose times and sustain are knobs on the panel.
KSModul* playableAdsr(TBuilder& b, KSModul* gateSource, double aMs, double dMs, float sustain,
                      double rMs, const char* name) {
    KSModul* e = b.add(kGroupBasic, kAdsr);
    e->label = name;
    b.wire(e, 0, gateSource);
    knobFrom(b, e, 1, "Attack", timeUnits(aMs), timeUnits(2000));
    knobFrom(b, e, 2, "Decay", timeUnits(dMs), timeUnits(4000));
    knobFrom(b, e, 3, "Sustain", sustain, 1.0f);
    knobFrom(b, e, 4, "Release", timeUnits(rMs), timeUnits(4000));
    return e;
}

// A Scope on the panel showing 20 ms of the signal, a new capture twice a second.
void scope(TBuilder& b, KSModul* signal) {
    KSModul* clock = b.add(kGroupBasic, kBasicClockOsc);
    b.wire(clock, kClockRate, b.constant(2.0f, "Rate"));
    KSModul* s = b.add(kGroupBasic, kBasicScope);
    b.wire(s, kScopeTrigger, clock);
    b.wire(s, kScopeSpan, b.constant(20.0f, "Span"));
    b.wire(s, kScopeScale, b.constant(1.0f, "Scale"));
    b.wire(s, kScopeIn, signal);
    b.show(s, 108, 92);
}

} // namespace

float timeUnits(double ms) {
    return static_cast<float>(20.0 * std::log10(ms));
}

float pitchOfHz(double hz) {
    return static_cast<float>(69.0 + 12.0 * std::log2(hz / 440.0));
}

void buildSubtractiveDemo(KEnsemble& ens) {
    build(ens, 8, "Subtractive", [](TBuilder& b) {
        KSModul* pitch = b.notePitch();
        KSModul* saw = b.saw(pitch, 0, 0.5f);
        KSModul* fenv = b.adsr(b.gate(2500.0f), 3, 350, 0.25f, 400, "Filter env");
        KSModul* filter = b.add(0, kFilter2PoleFm);
        knobFrom(b, filter, 0, "Cutoff", pitchOfHz(300.0), pitchOfHz(4000.0));
        b.wire(filter, 1, fenv);
        knobFrom(b, filter, 2, "Resonance", 0.6f, 0.95f);
        b.wire(filter, 3, saw);
        KSModul* aenv = playableAdsr(b, b.gate(1.0f), 5, 250, 0.6f, 350, "Amp env");
        b.newRow();
        scope(b, b.output(b.amplify(filter, aenv), -9.0f, true));
    });
}

void buildFmLeadDemo(KEnsemble& ens) {
    build(ens, 4, "FM Lead", [](TBuilder& b) {
        KSModul* pitch = b.notePitch();
        scope(b, b.output(fmPair(b, pitch, {900.0f, 600, 0.7f, "Amp env"}), -16.0f, true));
    });
}

void buildPadDemo(KEnsemble& ens) {
    build(ens, 8, "Pad", [](TBuilder& b) {
        KSModul* pitch = b.notePitch();
        KSModul* detuned = b.add(0, kAddEvent2);
        b.wire(detuned, 0, pitch);
        b.wire(detuned, 1, b.constant(0.12f, "Detune"));
        KSModul* level = b.constant(0.4f, "Osc level");
        KSModul* saw1 = b.add(0, kSawtooth);
        b.wire(saw1, 0, pitch);
        b.wire(saw1, 1, level);
        KSModul* saw2 = b.add(0, kSawtooth);
        b.wire(saw2, 0, detuned);
        b.wire(saw2, 1, level);
        KSModul* mix = b.add(0, kAddAudio4);
        b.wire(mix, 0, saw1);
        b.wire(mix, 1, saw2);
        KSModul* filter = b.add(0, kFilter2Pole);
        knobFrom(b, filter, 0, "Cutoff", pitchOfHz(1200.0), pitchOfHz(8000.0));
        knobFrom(b, filter, 1, "Resonance", 0.3f, 0.95f);
        b.wire(filter, 2, mix);
        KSModul* aenv = playableAdsr(b, b.gate(1.0f), 600, 800, 0.8f, 1200, "Amp env");
        b.newRow();
        scope(b, b.output(b.amplify(filter, aenv), -12.0f, true));
    });
}

void buildSequenceDemo(KEnsemble& ens) {
    build(ens, 1, "Sequence", [](TBuilder& b) {
        // Eighth notes on the tempo clock: a pulse of 1 every 12 ticks, 6 ticks long.
        KSModul* clock = b.add(1, kSourceSync);
        clock->minValue = 1.0f;
        clock->syncPeriod = 12;
        clock->syncPulse = 6;
        KSModul* seq = b.add(0, kSequencer8);
        b.wire(seq, 0, clock);
        b.wire(seq, 2, b.constant(1.0f, "Gate"));
        for (int i = 0; i < 8; ++i)
            b.wire(seq, 3 + i,
                   b.constant(static_cast<float>(TDemoValues::kSequenceKeys[i]), "Step"));
        KSModul* saw = b.saw(seq, 0, 0.6f);
        KSModul* filter = b.add(0, kFilter2Pole);
        knobFrom(b, filter, 0, "Cutoff", pitchOfHz(1200.0), pitchOfHz(8000.0));
        knobFrom(b, filter, 1, "Resonance", 0.4f, 0.95f);
        b.wire(filter, 2, saw);
        KSModul* env = b.adsr(seq, 2, 120, 0.5f, 40, nullptr, 1);
        b.newRow();
        scope(b, b.output(b.amplify(filter, env), -6.0f, true));
    });
}

void buildDelayDemo(KEnsemble& ens) {
    build(ens, 6, "Echo", [](TBuilder& b) {
        KSModul* pitch = b.notePitch();
        KSModul* saw = b.saw(pitch, 0, 0.5f);
        KSModul* filter = b.add(0, kFilter2PoleFm);
        knobFrom(b, filter, 0, "Cutoff", pitchOfHz(400.0), pitchOfHz(4000.0));
        b.wire(filter, 1, b.adsr(b.gate(3000.0f), 1, 120, 0.0f, 120, "Filter env"));
        knobFrom(b, filter, 2, "Resonance", 0.4f, 0.95f);
        b.wire(filter, 3, saw);
        KSModul* vca = b.add(0, kMultiplyAudio2);
        b.wire(vca, 0, filter, kLowPass);
        b.wire(vca, 1, b.adsr(b.gate(1.0f), 1, 180, 0.0f, 150, "Amp env"));
        KSModul* dry = b.add(0, kVoiceCombiner);
        b.wire(dry, 0, vca);
        // The taps come before the mixer in the processing order, so the mixer hears
        // this sample's echo and the delays are exactly their times.
        KSModul* taps[2];
        for (int i = 0; i < 2; ++i) {
            taps[i] = b.addMono(kStaticDelay);
            setDelayTime(*taps[i], 1000);
            b.wire(taps[i], 0, b.constant(static_cast<float>(TDemoValues::kEchoTapsMs[i]), "Time"));
            b.wire(taps[i], 1, dry);
        }
        KSModul* mixer = b.addMono(kMixer3);
        b.wire(mixer, 0, b.constant(0.0f, "Dry"));
        b.wire(mixer, 1, dry);
        for (int i = 0; i < 2; ++i) {
            b.wire(mixer, 2 + 2 * i, b.constant(TDemoValues::kEchoTapsDb[i], "Echo"));
            b.wire(mixer, 3 + 2 * i, taps[i]);
        }
        KSModul* amp = b.addMono(kAmp);
        b.newRow();
        b.fader(amp, 0, "Level", -40.0f, -6.0f, -6.0f);
        b.wire(amp, 1, mixer);
        KSModul* out = b.add(0, kBasicAudioOut);
        b.wire(out, kOutLeft, amp);
        b.wire(out, kOutRight, amp);
        scope(b, amp);
    });
}

void buildSampledDemo(KEnsemble& ens) {
    const TStr pluck = writeDemoPluck();
    build(ens, 8, "Sampled", [&](TBuilder& b) {
        // One module after the other: the order of the children is what the file keeps,
        // and the order in which a call's arguments are made is the compiler's choice.
        KSModul* pitch = b.notePitch();
        KSModul* trigger = b.gate(1.0f);
        KSModul* env = playableAdsr(b, b.gate(1.0f), 1, 400, 0.5f, 250, "Amp env");
        KSModul* sampler = b.sampler(pluck, pitch, trigger, env);
        b.newRow();
        scope(b, b.output(sampler, TDemoValues::kSampledDb, true));
    });
}

// The reference voice up to its amplifier: Sawtooth -> 2-pole low-pass swept by an
// ADSR -> multiplied by the amp ADSR.
KSModul* referenceVoice(TBuilder& b) {
    KSModul* pitch = b.notePitch();
    KSModul* saw = b.saw(pitch, 0, 1.0f);
    KSModul* fenv = b.adsr(b.gate(TDemoValues::kBenchSweepHz), 5, 200, 0.3f, 200, "Filter env");
    KSModul* filter = b.add(0, kFilter2PoleFm);
    b.wire(filter, 0, b.constant(pitchOfHz(TDemoValues::kBenchBaseHz), "Cutoff"));
    b.wire(filter, 1, fenv);
    b.wire(filter, 2, b.constant(TDemoValues::kBenchResonance, "Resonance"));
    b.wire(filter, 3, saw);
    KSModul* aenv = b.adsr(b.gate(TDemoValues::kBenchVoiceGain), 5, 100, 0.7f, 200, "Amp env");
    return b.amplify(filter, aenv);
}

void buildBenchWorkload(KEnsemble& ens) {
    build(ens, 16, "Benchmark", [](TBuilder& b) { b.output(referenceVoice(b), 0.0f); });
}

void buildReferenceVoices(KEnsemble& ens, int32_t voices) {
    build(ens, 1, "Voices", [&](TBuilder& top) {
        // Each instrument's voices summed leave it through an out-terminal; the
        // instruments are summed eight at a time.
        std::vector<KSModul*> parts;
        for (int32_t left = voices; left > 0; left -= kMaxVoices) {
            KSModul* instr = top.add(9, 0);
            instr->ownInstr()->setVoices(std::min(left, kMaxVoices));
            TBuilder b(*instr);
            KSModul* sum = b.add(0, kVoiceCombiner);
            b.wire(sum, 0, referenceVoice(b));
            KSModul* out = b.add(6, 0); // mono audio out-terminal
            b.wire(out, 0, sum);
            b.arrange();
            parts.push_back(instr);
        }
        while (parts.size() > 1) {
            std::vector<KSModul*> sums;
            for (size_t i = 0; i < parts.size(); i += 8) {
                KSModul* add = top.add(0, kAddAudio8);
                for (size_t k = i; k < parts.size() && k < i + 8; ++k)
                    top.wire(add, static_cast<int32_t>(k - i), parts[k]);
                sums.push_back(add);
            }
            parts = sums;
        }
        KSModul* out = top.add(0, kBasicAudioOut);
        if (parts.empty()) return; // no voices: the floor of a live measurement
        KSModul* amp = top.addMono(kAmp);
        const double instruments = std::ceil(voices / static_cast<double>(kMaxVoices));
        top.wire(amp, 0,
                 top.constant(static_cast<float>(-6.0 - 20.0 * std::log10(instruments)), "Volume"));
        top.wire(amp, 1, parts.front());
        top.wire(out, kOutLeft, amp);
        top.wire(out, kOutRight, amp);
    });
}

void buildBenchWorkload2(KEnsemble& ens) {
    const TStr pluck = writeDemoPluck();
    build(ens, 16, "Benchmark 2", [&](TBuilder& b) {
        // FM voice.
        KSModul* pitch = b.notePitch();
        KSModul* carrier = fmPair(b, pitch, {700.0f, 500, 0.6f, "FM env"});
        // Sampled pluck on the same notes.
        KSModul* plucked = b.sampler(pluck, pitch, b.gate(1.0f),
                                     b.adsr(b.gate(1.0f), 1, 400, 0.5f, 250, "Pluck env"));
        // Both per voice, softly saturated, then summed.
        KSModul* voiceMix = b.add(0, kMixer2);
        b.wire(voiceMix, 0, b.constant(-24.0f, "FM level"));
        b.wire(voiceMix, 1, carrier);
        b.wire(voiceMix, 2, b.constant(-20.0f, "Pluck level"));
        b.wire(voiceMix, 3, plucked);
        KSModul* saturated = b.add(0, kSaturator);
        b.wire(saturated, 0, voiceMix);
        KSModul* voices = b.add(0, kVoiceCombiner);
        b.wire(voices, 0, saturated);

        // Bass: an 8-step sequencer on the tempo clock drives one saw voice.
        KSModul* clock = b.add(1, kSourceSync);
        clock->minValue = 1.0f;
        clock->syncPeriod = 12;
        clock->syncPulse = 6;
        KSModul* seq = b.addMono(kSequencer8);
        b.wire(seq, 0, clock);
        b.wire(seq, 2, b.constant(1.0f, "Gate"));
        for (int i = 0; i < 8; ++i)
            b.wire(seq, 3 + i,
                   b.constant(static_cast<float>(TDemoValues::kSequenceKeys[i] - 12), "Step"));
        KSModul* bass = b.addMono(kSawtooth);
        b.wire(bass, 0, seq);
        b.wire(bass, 1, b.constant(0.5f, "Bass level"));
        KSModul* bassFilter = b.addMono(kFilter2Pole);
        b.wire(bassFilter, 0, b.constant(pitchOfHz(600.0), "Cutoff"));
        b.wire(bassFilter, 1, b.constant(0.5f, "Resonance"));
        b.wire(bassFilter, 2, bass);
        KSModul* bassEnv = b.adsr(seq, 2, 150, 0.4f, 60, "Bass env", 1);
        bassEnv->setMono(true);
        KSModul* bassVca = b.addMono(kMultiplyAudio2);
        b.wire(bassVca, 0, bassFilter, kLowPass);
        b.wire(bassVca, 1, bassEnv);

        // Echo and grain delay on the voices.
        KSModul* echo = b.addMono(kStaticDelay);
        setDelayTime(*echo, 1000);
        b.wire(echo, 0, b.constant(375.0f, "Echo time"));
        b.wire(echo, 1, voices);
        KSModul* grains = b.addMono(kGrainDelay);
        setDelayTime(*grains, 1000);
        // Ports: P (semitones), Dly (ms), Gr (ms), Sm, Pan, A, In.
        const float grainSettings[6] = {7.0f, 120.0f, 60.0f, 0.5f, 0.0f, 0.7f};
        for (int i = 0; i < 6; ++i)
            b.wire(grains, i, b.constant(grainSettings[i], "Grains"));
        b.wire(grains, 6, voices);

        KSModul* mixer = b.addMono(kMixer4);
        const struct {
            KSModul* source;
            float db;
            const char* name;
        } parts[] = {{voices, -6.0f, "Voices"},
                     {echo, -12.0f, "Echo"},
                     {grains, -12.0f, "Grains"},
                     {bassVca, -6.0f, "Bass"}};
        for (int i = 0; i < 4; ++i) {
            b.wire(mixer, 2 * i, b.constant(parts[i].db, parts[i].name));
            b.wire(mixer, 2 * i + 1, parts[i].source);
        }
        KSModul* out = b.add(0, kBasicAudioOut);
        b.wire(out, kOutLeft, mixer);
        b.wire(out, kOutRight, mixer);
    });
}

void addDemoSong(TMidiFileWriter& file) {
    const int chords = file.addTrack();
    const int melody = file.addTrack();
    const int tpq = file.ticksPerQuarter();
    file.addTempo(0, 500000);        // 120 bpm
    file.addTempo(12 * tpq, 428571); // 140 bpm for the last bars
    static const int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}};
    for (int bar = 0; bar < 4; ++bar)
        for (int n : kChords[bar]) {
            file.addMessage(chords, bar * 4 * tpq, 0x90, n, 90);
            file.addMessage(chords, (bar * 4 + 4) * tpq - tpq / 4, 0x80, n, 64);
        }
    static const int kTune[16] = {69, 72, 76, 74, 72, 69, 67, 69, 71, 74, 79, 76, 74, 71, 76, 81};
    for (int i = 0; i < 16; ++i) {
        file.addMessage(melody, i * tpq, 0x90, kTune[i], 100 + (i % 4 == 0 ? 20 : 0));
        file.addMessage(melody, i * tpq + tpq * 3 / 4, 0x80, kTune[i], 64);
    }
}

void addBenchNotes(TMidiFileWriter& file, int32_t seconds, int32_t voices) {
    const int track = file.addTrack();
    for (int32_t k = 0; k < seconds; ++k)
        for (int32_t i = 0; i < voices; ++i) {
            const double t = k + i / static_cast<double>(voices);
            const int key = 36 + (3 * i) % 64;
            file.addMessageAt(track, t, 0x90, key, 127);
            file.addMessageAt(track, t + 0.75, 0x80, key, 0);
        }
}
