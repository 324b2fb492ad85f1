// The library's macros. Each is built at a panel origin so that the instruments can
// nest them (libinstruments.cpp) with their controls beside the instrument's own.
#include "audio/libmodules.h"

#include "audio/builder.h"
#include "audio/demos.h"
#include "mod/mod.h"
#include "modules/delays.h"

namespace {

// Level, Dry and Wet knobs span this whole range; the Stereo Echo's Feedback knob keeps kMinDb as
// its floor but tops out at 0 dB.
constexpr float kMinDb = -60.0f, kMaxDb = 10.0f; // the catalogue's level range
// Attack, Decay and Release knobs run from 0 to this, and their millisecond defaults pass through
// timeUnits() to reach the same scale.
constexpr float kLongestTime = 80.0f;            // 10 s in the envelopes' time units

// Builds the macro's structure into it and lays it out; a mono macro runs once after
// the voices are summed.
template <typename F>
KSModul* macro(KSModul& container, TPnt panelAt, const char* label, const char* desc, bool mono,
               F body) {
    // The bracket stays open for the whole build, so the child's creation, its body, the layout
    // and the mono flag all fall inside one change bracket on the container's ensemble.
    KChangeBracket bracket(container.ensemble);
    KSModul* m = libraryContainer(container, kGroupMacro, label, desc);
    TBuilder b(*m, panelAt);
    body(b);
    // Layout runs after the body so that it sees every module the body added.
    b.arrange();
    if (mono) m->setMono(true);
    return m;
}

// Attack, decay, sustain and release knobs on one row.
void adsrKnobs(TBuilder& b, KSModul* env, double aMs, double dMs, float sustain, double rMs) {
    // Envelope input 0 is left for the gate, which each caller wires itself; these four knobs fill
    // inputs 1 to 4.
    b.knob(env, 1, "Attack", 0.0f, kLongestTime, timeUnits(aMs));
    b.knob(env, 2, "Decay", 0.0f, kLongestTime, timeUnits(dMs));
    b.knob(env, 3, "Sustain", 0.0f, 1.0f, sustain);
    b.knob(env, 4, "Release", 0.0f, kLongestTime, timeUnits(rMs));
}

// The dry and wet knobs of two mixers (input 1 dry, input 2 wet), one pair for both.
void dryWetKnobs(TBuilder& b, KSModul* left, KSModul* right, float dryDb, float wetDb) {
    // Both knobs are made on the left mixer only, and the knob modules they return are wired into
    // the same inputs of the right mixer, so one Dry and one Wet control drive both sides. Callers
    // put the dry signal on input 1 and the wet on input 3.
    KSModul* dry = b.knob(left, 0, "Dry", kMinDb, kMaxDb, dryDb);
    KSModul* wet = b.knob(left, 2, "Wet", kMinDb, kMaxDb, wetDb);
    b.wire(right, 0, dry);
    b.wire(right, 2, wet);
}

} // namespace

// When createChild yields nothing, this returns nullptr before touching label or desc.
KSModul* libraryContainer(KSModul& container, int32_t group, const char* label, const char* desc) {
    KSModul* m = container.createChild(group, 0);
    if (!m) return nullptr;
    m->label = label;
    m->desc = desc;
    return m;
}

// In is multiplied by the gated ADSR (defaults 5 ms, 300 ms, 0.6 and 400 ms) and then passes the
// Amp's Level stage, default 0 dB, to Out.
KSModul* buildAdsrAmp(KSModul& container, TPnt panelAt) {
    return macro(container, panelAt, "ADSR Amp",
                 "Amplifier on an ADSR envelope. The gate starts the envelope; its value "
                 "(the note's velocity) sets the peak.",
                 false, [](TBuilder& b) {
                     KSModul* in = b.inPort(kPortAudioPoly, "In");
                     KSModul* gate = b.inPort(kPortEventPoly, "Gate");
                     KSModul* env = b.add(kGroupBasic, kAdsr);
                     b.wire(env, 0, gate);
                     adsrKnobs(b, env, 5, 300, 0.6f, 400);
                     KSModul* vca = b.add(kGroupBasic, kMultiplyAudio2);
                     b.wire(vca, 0, in);
                     b.wire(vca, 1, env);
                     KSModul* amp = b.add(kGroupBasic, kAmp);
                     b.knob(amp, 0, "Level", kMinDb, kMaxDb, 0.0f);
                     b.wire(amp, 1, vca);
                     // The output port is created and fed from the amp in one call, with its input
                     // 0 taking the amp's output.
                     b.wire(b.outPort(kPortAudioPoly, "Out"), 0, amp);
                 });
}

// The filter takes the Cutoff knob on input 0, the envelope sweep on input 1, Reso on input 2 and
// the audio on input 3, and Mode then picks one of its three outputs.
KSModul* buildFilterEnv(KSModul& container, TPnt panelAt) {
    return macro(container, panelAt, "Filter Env",
                 "4-pole filter whose cutoff an ADSR envelope sweeps upwards by Amount (Hz) on "
                 "every gate; Mode picks the 4-pole low-pass, the 4-pole band-pass or the 2-pole "
                 "high-pass.",
                 false, [](TBuilder& b) {
                     KSModul* in = b.inPort(kPortAudioPoly, "In");
                     KSModul* gate = b.inPort(kPortEventPoly, "Gate");
                     KSModul* filter = b.add(kGroupBasic, kFilter4PoleFm);
                     b.knob(filter, 0, "Cutoff", 20.0f, 120.0f, 55.0f, 1.0);
                     b.knob(filter, 2, "Reso", 0.0f, 0.98f, 0.3f);
                     b.wire(filter, 3, in);
                     KSModul* env = b.add(kGroupBasic, kAdsr);
                     // The envelope meets the Amount knob (0 to 5000 in steps of 50) in a
                     // two-input module whose output drives the filter's input 1.
                     KSModul* sweep = b.add(kGroupBasic, kMultiplyAudio2);
                     b.wire(sweep, 0, env);
                     b.knob(sweep, 1, "Amount", 0.0f, 5000.0f, 2000.0f, 50.0);
                     b.wire(filter, 1, sweep);
                     // Inputs top to bottom: low-pass, band-pass, high-pass.
                     KSModul* mode = b.audioSwitch(kAudioSwitch3, "Mode", 0);
                     b.wire(mode, 0, filter, kLowPass4);
                     b.wire(mode, 1, filter, kBandPass4);
                     b.wire(mode, 2, filter, kHighPass);
                     // The envelope was added earlier, but its gate wire and knobs come after this
                     // call, so the four ADSR knobs sit on their own row below the filter and Mode
                     // controls.
                     b.newRow();
                     b.wire(env, 0, gate);
                     adsrKnobs(b, env, 3, 400, 0.3f, 400);
                     b.wire(b.outPort(kPortAudioPoly, "Out"), 0, mode);
                 });
}

KSModul* buildStereoEcho(KSModul& container, TPnt panelAt) {
    return macro(
        container, panelAt, "Stereo Echo",
        "Two echoes that feed each other (ping-pong): each side's delay line hears "
        "its input and the other side's echo at the Feedback level.",
        true, [](TBuilder& b) {
            // Index 0 is the left side and index 1 the right throughout.
            KSModul* in[2] = {b.inPort(kPortAudioPoly, "L"), b.inPort(kPortAudioPoly, "R")};
            KSModul* feed[2];
            KSModul* delay[2];
            KSModul* mix[2];
            static const char* const kTimeLabels[2] = {"Time L", "Time R"};
            static const float kTimesMs[2] = {375.0f, 250.0f};
            for (int s = 0; s < 2; ++s) {
                feed[s] = b.add(kGroupBasic, kMixer2);
                b.wire(feed[s], 1, in[s]);
                delay[s] = b.add(kGroupBasic, kStaticDelay);
                // The delay is given 1000, which matches the Time knob's upper bound of 1000 ms.
                setDelayTime(*delay[s], 1000);
                b.knob(delay[s], 0, kTimeLabels[s], 10.0f, 1000.0f, kTimesMs[s], 5.0);
                b.wire(delay[s], 1, feed[s]);
                mix[s] = b.add(kGroupBasic, kMixer2);
                b.wire(mix[s], 1, in[s]);
                b.wire(mix[s], 3, delay[s]);
            }
            // One Feedback knob sits on the left feed mixer's input 2 (kMinDb to 0 dB, default -8)
            // and is also wired into the right one's, so both loops share it.
            KSModul* feedback = b.knob(feed[0], 2, "Feedback", kMinDb, 0.0f, -8.0f);
            b.wire(feed[1], 2, feedback);
            // This wiring must wait until after the first loop, because delay[1] does not exist
            // while the left side is built; each feed mixer takes the opposite side's delay on
            // input 3, which makes the echoes cross sides.
            for (int s = 0; s < 2; ++s)
                b.wire(feed[s], 3, delay[1 - s]);
            dryWetKnobs(b, mix[0], mix[1], 0.0f, -6.0f);
            b.wire(b.outPort(kPortAudioPoly, "L"), 0, mix[0]);
            b.wire(b.outPort(kPortAudioPoly, "R"), 0, mix[1]);
        });
}

KSModul* buildChorus(KSModul& container, TPnt panelAt) {
    return macro(container, panelAt, "Chorus",
                 "Two delay lines swept in opposite directions by a slow triangle: a mono input "
                 "becomes a wide stereo pair. Delay and Depth are in ms, Rate in Hz.",
                 true, [](TBuilder& b) {
                     KSModul* in = b.inPort(kPortAudioPoly, "In");
                     // The sweep: a triangle at Rate Hz (its pitch from the frequency) of
                     // Depth ms, added to the Delay for the left line and taken from it for the
                     // right one.
                     KSModul* pitch = b.add(kGroupBasic, kHzToPitch);
                     b.knob(pitch, 0, "Rate", 0.05f, 5.0f, 0.6f, 0.05);
                     KSModul* lfo = b.add(kGroupBasic, kTriangle);
                     b.wire(lfo, 0, pitch);
                     b.knob(lfo, 1, "Depth", 0.0f, 10.0f, 2.5f, 0.1);
                     KSModul* inverted = b.add(kGroupBasic, kInvertAudio);
                     b.wire(inverted, 0, lfo);
                     // sweep[0] is the triangle and sweep[1] its inverted copy, so the two lines
                     // move in opposite ways around the same centre.
                     KSModul* sweep[2] = {lfo, inverted};
                     KSModul* centre = nullptr;
                     KSModul* mix[2];
                     for (int s = 0; s < 2; ++s) {
                         KSModul* time = b.add(kGroupBasic, kAddAudio2);
                         // On the first pass the Delay knob is made on the left adder's input 0;
                         // the right adder then wires in that same knob, so one control sets both
                         // centres.
                         if (!centre)
                             centre = b.knob(time, 0, "Delay", 1.0f, 30.0f, 12.0f, 0.5);
                         else
                             b.wire(time, 0, centre);
                         b.wire(time, 1, sweep[s]);
                         KSModul* line = b.add(kGroupBasic, kBasicModDelay);
                         // The knob ranges reach at most 30 + 10 = 40, which stays below the 50
                         // given to each line here.
                         setDelayTime(*line, 50);
                         // Only the quality bits change: they are cleared and set to 1, and every
                         // other flag bit is kept.
                         line->flags = (line->flags & ~kQualityMask) | (1u << kQualityShift);
                         b.wire(line, 0, time);
                         b.wire(line, 1, in);
                         mix[s] = b.add(kGroupBasic, kMixer2);
                         b.wire(mix[s], 1, in);
                         b.wire(mix[s], 3, line);
                     }
                     dryWetKnobs(b, mix[0], mix[1], -3.0f, -3.0f);
                     b.wire(b.outPort(kPortAudioPoly, "L"), 0, mix[0]);
                     b.wire(b.outPort(kPortAudioPoly, "R"), 0, mix[1]);
                 });
}

KSModul* buildStepClock(KSModul& container, TPnt panelAt) {
    return macro(container, panelAt, "Step Clock",
                 "An 8-step sequencer stepped in sixteenth notes by the tempo clock while "
                 "it runs: Pitch sends each step's note, Gate opens at the step's start "
                 "and closes half a step later.",
                 true, [](TBuilder& b) {
                     KSModul* clock = b.add(kGroupSource, kSourceSync);
                     clock->minValue = 1.0f; // the value of each pulse
                     clock->syncPeriod = 6;  // ticks: a sixteenth note
                     // 3 ticks is half of the 6-tick period, which matches the half-step gate in
                     // the description.
                     clock->syncPulse = 3;
                     KSModul* seq = b.add(kGroupBasic, kSequencer8);
                     b.wire(seq, 0, clock);
                     static const char* const kStepLabels[8] = {"1", "2", "3", "4",
                                                                "5", "6", "7", "8"};
                     // Step knobs occupy sequencer inputs 3 to 10 (i = 0 gives 3, i = 7 gives 10),
                     // each running 24 to 96 in whole steps, with defaults from
                     // TDemoValues::kSequenceKeys.
                     for (int i = 0; i < 8; ++i)
                         b.knob(seq, 3 + i, kStepLabels[i], 24.0f, 96.0f,
                                static_cast<float>(TDemoValues::kSequenceKeys[i]), 1.0);
                     b.knob(seq, 2, "Gate", 0.0f, 1.0f, 1.0f);
                     // The last argument picks the sequencer output: output 0 feeds Pitch and
                     // output 1 feeds Gate.
                     b.wire(b.outPort(kPortEventPoly, "Pitch"), 0, seq, 0);
                     b.wire(b.outPort(kPortEventPoly, "Gate"), 0, seq, 1);
                 });
}
