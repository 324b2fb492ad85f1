/*
 * Adds modules to one container and wires them, throwing std::logic_error when a type cannot be
 * created, a wire is refused or an input has no control, so a build that cannot finish stops at
 * the first failure. Panel controls all pass through place(), which moves a cursor along the
 * current row and keeps that row's tallest height so newRow() can start the next row below it.
 * arrange() positions every child box by its wiring depth, so it is meant to run after all modules
 * are added.
 */
#include "audio/builder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "audio/demos.h"
#include "mod/controlmake.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "modules/delays.h"

namespace {

// Panel sizes of the controls in their normal design, label and value shown.
constexpr int32_t kControlWidth = 48;
constexpr int32_t kKnobHeight = 72;
constexpr int32_t kFaderHeight = 144;
constexpr int32_t kPanelGap = 8;
// The low end of the "Level" fader that output() makes; the fader's high end and starting value
// are the caller's dB.
constexpr float kLowestLevelDb = -40.0f; // a level fader's lowest value

// The panel a control shows on: the ensemble panel for a control of the top module,
// else the panel of its instrument. A macro's controls belong to the instrument the
// macro is placed in, so they show there wherever the macro was built.
uint32_t panelFlag(const KSModul& container) {
    // A container without a parent is the top module, so its controls go to the ensemble panel.
    return container.parent ? kModShowInInstr : kModShowInEnsemble;
}

} // namespace

TBuilder::TBuilder(KSModul& container, TPnt panelAt)
    : m_container(container), m_panel(panelAt), m_rowLeft(panelAt.x) {}

KSModul* TBuilder::add(int32_t group, int32_t type) {
    KSModul* m = m_container.createChild(group, type);
    // createChild gives null when it cannot make the group and type pair; that becomes an
    // exception rather than a null for callers to wire.
    if (!m) throw std::logic_error("module type missing from the catalogue");
    return m;
}

KSModul* TBuilder::addMono(int32_t type) {
    KSModul* m = add(kGroupBasic, type);
    m->setMono(true);
    return m;
}

void TBuilder::wire(KSModul* to, int32_t input, KSModul* from, int32_t output) {
    // A refused connection throws, so a demo never ends up silently missing a wire.
    if (!to->in(input)->connect(*from->out(output))) throw std::logic_error("wire refused");
}

KSModul* TBuilder::constant(float value, const char* label) {
    KSModul* f = add(kGroupSource, kSourceController);
    // Minimum and maximum are both `value`, so whatever position the controller takes it yields
    // that value.
    f->setRange(0, 127, value, value, 0.0);
    f->label = label;
    return f;
}

KSModul* TBuilder::gate(float peak) {
    KSModul* g = add(kGroupSource, kSourceGate);
    // The range runs from 0 to `peak`, so with peak 2500 a full-velocity note gives 2500.
    g->setRange(0, 127, 0.0f, peak, 0.0);
    return g;
}

KSModul* TBuilder::notePitch() {
    KSModul* p = add(kGroupSource, kSourceNotePitch);
    p->setRange(0, 127, 0.0f, 127.0f, 0.0);
    return p;
}

KSModul* TBuilder::adsr(KSModul* gateSource, double aMs, double dMs, float sustain, double rMs,
                        const char* name, int32_t gateOutput) {
    KSModul* e = add(kGroupBasic, kAdsr);
    if (name) e->label = name;
    wire(e, 0, gateSource, gateOutput);
    wire(e, 1, constant(timeUnits(aMs), "A"));
    wire(e, 2, constant(timeUnits(dMs), "D"));
    wire(e, 3, constant(sustain, "S"));
    wire(e, 4, constant(timeUnits(rMs), "R"));
    return e;
}

KSModul* TBuilder::saw(KSModul* pitchSource, int32_t pitchOutput, float level) {
    KSModul* osc = add(kGroupBasic, kSawtooth);
    wire(osc, 0, pitchSource, pitchOutput);
    wire(osc, 1, constant(level, "Osc level"));
    return osc;
}

KSModul* TBuilder::amplify(KSModul* filter, KSModul* envelope) {
    KSModul* vca = add(kGroupBasic, kMultiplyAudio2);
    wire(vca, 0, filter, kLowPass);
    wire(vca, 1, envelope);
    return vca;
}

KSModul* TBuilder::output(KSModul* voiceSignal, float db, bool levelFader) {
    KSModul* sum = add(kGroupBasic, kVoiceCombiner);
    wire(sum, 0, voiceSignal);
    KSModul* amp = addMono(kAmp);
    if (levelFader)
        fader(amp, 0, "Level", kLowestLevelDb, db, db);
    else
        wire(amp, 0, constant(db, "Volume"));
    wire(amp, 1, sum);
    KSModul* out = add(kGroupBasic, kBasicAudioOut);
    wire(out, kOutLeft, amp);
    wire(out, kOutRight, amp);
    return amp;
}

KSModul* TBuilder::sampler(const TStr& sample, KSModul* pitch, KSModul* trigger, KSModul* level) {
    KSModul* s = add(kGroupBasic, kSampler);
    // Replaces only the quality bits with 2 and keeps every other flag.
    s->flags = (s->flags & ~kQualityMask) | (2u << kQualityShift);
    KNodeSampleMap* owned = s->ensureSampleMap();
    TAudioFileMapEntry* entry = owned->map.addSample(sample);
    // Stores the bare file name that writeDemoPluck writes, not the temporary folder path;
    // backupSound keeps the sample data with the ensemble.
    entry->sample().setPath(TStr("Quarvel Demo Pluck.wav"));
    owned->backupSound = true;
    wire(s, 0, pitch);
    wire(s, 1, trigger);
    wire(s, 2, level);
    return s;
}

KSModul* TBuilder::inPort(int32_t kind, const char* label) {
    KSModul* t = add(kGroupInTerminal, kind);
    // true marks an input port; the label is attached to the terminal's port number.
    m_container.setPortText(true, t->terminalNo, TStr(label), t->desc);
    return t;
}

KSModul* TBuilder::outPort(int32_t kind, const char* label) {
    KSModul* t = add(kGroupOutTerminal, kind);
    m_container.setPortText(false, t->terminalNo, TStr(label), t->desc);
    return t;
}

KSModul* TBuilder::control(KSModul* module, int32_t input, const char* label, float min, float max,
                           float value, double step, int32_t style) {
    KSModul* c = createControlFor(*module, input);
    if (!c) throw std::logic_error("input without a control");
    c->label = label;
    // A step of 0 or less keeps the control's own resolution.
    c->setRange(0, 127, min, max, step > 0.0 ? step : c->resolution);
    // The value is stored as the position it maps to within the narrowed range.
    c->storePosition(c->positionOfValue(value));
    c->ctrlStyle = style;
    // Every control is 48 wide; a fader takes 144 of height and a knob 72.
    place(c, kControlWidth, style == kStyleFader ? kFaderHeight : kKnobHeight);
    return c;
}

KSModul* TBuilder::knob(KSModul* module, int32_t input, const char* label, float min, float max,
                        float value, double step) {
    return control(module, input, label, min, max, value, step, kStyleKnob);
}

KSModul* TBuilder::fader(KSModul* module, int32_t input, const char* label, float min, float max,
                         float value, double step) {
    return control(module, input, label, min, max, value, step, kStyleFader);
}

KSModul* TBuilder::audioSwitch(int32_t type, const char* label, int32_t selected) {
    KSModul* s = add(kGroupSwitch, type);
    s->label = label;
    // Position p selects input n - 1 - p.
    s->setSwitchPosition(s->switchPositions() - 1 - selected);
    // A title strip, 16 per input and a margin: 3 inputs give 16 + 48 + 8 = 72.
    place(s, kControlWidth, 16 + s->inCount() * 16 + 8);
    return s;
}

void TBuilder::show(KSModul* module, int32_t width, int32_t height) {
    place(module, width, height);
}

void TBuilder::place(KSModul* control, int32_t width, int32_t height) {
    // Both panel positions take the cursor; the flag decides which panel the control shows on.
    control->panelPos = control->ensPanelPos = m_panel;
    control->flags =
        (control->flags & ~(kModShowInInstr | kModShowInEnsemble)) | panelFlag(m_container);
    // The cursor moves right by the width plus the 8 gap: a knob at x 16 leaves the next control
    // at x 72.
    m_panel.x += width + kPanelGap;
    m_rowHeight = std::max(m_rowHeight, height);
}

void TBuilder::newRow() {
    // Back to the row's left edge and down by the tallest control plus the gap: from y 24 after a
    // fader, the new row starts at 24 + 144 + 8 = 176.
    m_panel = TPnt{m_rowLeft, m_panel.y + m_rowHeight + kPanelGap};
    m_rowHeight = 0;
}

void TBuilder::arrange() {
    KSModul& box = m_container;
    const int32_t n = box.childCount();
    // Depth = the longest chain of wires that leads to a box; a wire that closes a
    // loop (a feedback path) does not count.
    std::vector<int32_t> depth(static_cast<size_t>(n), -1);
    std::vector<bool> onPath(static_cast<size_t>(n), false);
    // Memoised recursion: depth[c] stays -1 until computed. onPath marks the boxes on the current
    // call chain, so a wire from one of them is a loop and is skipped.
    const auto depthOf = [&](auto& self, int32_t c) -> int32_t {
        if (depth[c] >= 0) return depth[c];
        onPath[c] = true;
        int32_t d = 0;
        const KSModul& m = *box.child(c);
        for (int32_t i = 0; i < m.inCount(); ++i)
            for (int32_t w = 0; w < m.in(i)->wireCount(); ++w) {
                const int32_t from = box.childIndex(m.in(i)->wire(w).source->owner);
                // childIndex gives a negative number for a source outside this container, so such
                // a wire adds no depth.
                if (from >= 0 && !onPath[from]) d = std::max(d, self(self, from) + 1);
            }
        onPath[c] = false;
        return depth[c] = d;
    };
    // The top row is left to the Audio In that a loaded ensemble places there.
    std::vector<int32_t> bottom(static_cast<size_t>(n + 1), 104);
    for (int32_t c = 0; c < n; ++c) {
        KSModul& m = *box.child(c);
        const int32_t d = depthOf(depthOf, c);
        // Columns are 136 apart: depth 2 puts a box at x 288.
        m.pos = TPnt{16 + 136 * d, bottom[d]};
        // The box height of the structure editor: a row for controls, else two
        // or more port rows.
        const int32_t height =
            m.group == kGroupSource ? 16 : std::max({m.inCount(), m.outCount(), 2}) * 16 + 24;
        // The next box in the same column starts 24 below this one: a box with 3 inputs (height 3
        // × 16 + 24 = 72) at y 104 leaves the next at 200.
        bottom[d] += height + 24;
    }
}
