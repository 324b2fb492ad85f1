// TBuilder: builds a structure into one container module by module, as a user would
// in the editor, for the demo ensembles and the starter library (demos.h, library.h).
//
// Besides adding and wiring modules it gives containers their ports (terminals),
// makes panel controls for inputs and places them on the instrument's panel in rows,
// and finally lays the boxes out in the structure window by signal depth.
//
// User-interface thread; callers run it inside one change bracket.
#pragma once

#include <cstdint>

#include "base/shared.h"
#include "mod/typenumbers.h"

class KSModul;
class TStr;

// Catalogue numbers of the module types the builders use (group 0 unless named).
enum : int32_t {
    kSequencer8 = 27,
    kFilter2Pole = 171,
    kAddAudio2 = 0,
    kAddAudio4 = 2,
    kAddAudio8 = 5,
    kInvertAudio = 7,
    kAddEvent2 = 6,
    kMultiplyAudio2 = 9,
    kMultiplyAudio3 = 10,
    kMultiplyEvent2 = 14,
    kNoise = 24,
    kDecayEnv = 35,
    kSine = 140,
    kSineFm = 49,
    kSawtooth = 88,
    kTriangle = 90,
    kPulse = 94,
    kAdsr = 38,
    kFilter2PoleFm = 42,
    kFilter4PoleFm = 43,
    kMixer2 = 41,
    kMixer3 = 48,
    kMixer4 = 86,
    kSaturator = 61,
    kGrainDelay = 169,
    kVoiceCombiner = 69,
    kStaticDelay = 79,
    kAmp = 87,
    kPitchToHz = 121,
    kHzToPitch = 123,
    kSampler = 130,
    kAudioSwitch3 = 2, // group 7
};
// Output numbers of the 2-pole filters: HP, BP, LP; of the 4-pole low-pass: LP4.
constexpr int32_t kHighPass = 0, kBandPass = 1, kLowPass = 2, kBandPass4 = 3, kLowPass4 = 5;
// Inputs of the stereo Audio Out: Tun, Lvl, L, R.
constexpr int32_t kOutLeft = 2, kOutRight = 3;

class TBuilder {
  public:
    // Builds into `container`; panel controls start at `panelAt` on the panel of the
    // container's instrument.
    explicit TBuilder(KSModul& container, TPnt panelAt = TPnt{16, 24});

    KSModul& container() const { return m_container; }

    // --- Modules and wires -----------------------------------------------------------
    KSModul* add(int32_t group, int32_t type);
    // A module after the voice combiner computes once, not per voice.
    KSModul* addMono(int32_t type);
    void wire(KSModul* to, int32_t input, KSModul* from, int32_t output = 0);
    // A fixed value: a controller source whose every position gives `value`.
    KSModul* constant(float value, const char* label);
    // A gate whose value is velocity / 127 x peak.
    KSModul* gate(float peak);
    // Note number as the pitch (identity table).
    KSModul* notePitch();
    // An ADSR on fixed times (ms) and sustain level; a label of null keeps the name.
    KSModul* adsr(KSModul* gateSource, double aMs, double dMs, float sustain, double rMs,
                  const char* name, int32_t gateOutput = 0);
    KSModul* saw(KSModul* pitchSource, int32_t pitchOutput, float level);
    // The filter's low-pass output times the envelope.
    KSModul* amplify(KSModul* filter, KSModul* envelope);
    // Voices summed, scaled by `db`, into both channels of the Audio Out; returns the
    // scaled mono signal. With `levelFader` the scale is a "Level" fader on the panel
    // from -40 dB up to `db`, where it starts: the sound is the one it was voiced with.
    KSModul* output(KSModul* voiceSignal, float db, bool levelFader = false);
    // A "Sampler" (cubic interpolation) playing `sample` (a file made by
    // writeDemoPluck) at the note's pitch, triggered by the gate, with its data
    // embedded so that the ensemble plays wherever it is opened.
    KSModul* sampler(const TStr& sample, KSModul* pitch, KSModul* trigger, KSModul* level);

    // --- Ports of the container ------------------------------------------------------
    // A terminal for a new container port of `kind` (kPortAudioPoly ...) and label;
    // inside an instrument the port is mono.
    KSModul* inPort(int32_t kind, const char* label);
    KSModul* outPort(int32_t kind, const char* label);

    // --- Panel -----------------------------------------------------------------------
    // The catalogue's control for input `input` of `module` (a fader, or a knob when
    // `knob`), labelled `label`, its range narrowed to `min` .. `max` with `step` (0
    // keeps the catalogue's) and set to `value`; placed next on the panel.
    KSModul* knob(KSModul* module, int32_t input, const char* label, float min, float max,
                  float value, double step = 0.0);
    KSModul* fader(KSModul* module, int32_t input, const char* label, float min, float max,
                   float value, double step = 0.0);
    // An audio switch of `inputs` (group 7) on the panel, starting on input `selected`.
    KSModul* audioSwitch(int32_t type, const char* label, int32_t selected);
    // Places a module that shows on the panel (file displays) next in the row.
    void show(KSModul* module, int32_t width, int32_t height);
    // Further controls go on a new row below the tallest control of this one.
    void newRow();
    // The panel point the next control would take.
    TPnt panelCursor() const { return m_panel; }

    // Lays the boxes out left to right by signal depth, so that they do not overlap in
    // the structure editor: one column per depth, boxes stacked in building order.
    void arrange();

  private:
    KSModul* control(KSModul* module, int32_t input, const char* label, float min, float max,
                     float value, double step, int32_t style);
    void place(KSModul* control, int32_t width, int32_t height);

    KSModul& m_container;
    TPnt m_panel;      // where the next control goes
    int32_t m_rowLeft; // left edge of every row
    int32_t m_rowHeight = 0;
};
