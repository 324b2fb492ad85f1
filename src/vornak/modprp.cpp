// Module property dialogs: filling from the module and applying what changed.
#include "vornak/modprp.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include <QLineEdit>

#include "base/message.h"
#include "base/shared.h"
#include "engine/modrun.h"
#include "mod/enginehooks.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "mod/noderecording.h"
#include "mod/structtypes.h"
#include "mod/typenumbers.h"
#include "mod/undo.h"
#include "modules/delays.h"
#include "sky/dlgdesc.h"
#include "vornak/instrprp.h"
#include "vornak/prpfields.h"
#include "sky/qtext.h"
#include "vornak/samplerprp.h"
#include "vornak/structwnd.h"
#include "vornak/vornak.h"
#include "vornak/windows.h"

namespace {

TParamStr msgNoMemory("Memory is low. Cannot finish operation!");

// Modules whose "Max" is the length of their memory in ms rather than a range end.
bool hasDelayMemory(const KSModul& m) {
    // For these modules the Max field is the memory length in ms. For a tapedeck, handled
    // separately, it is in seconds.
    return m.group == 0 &&
           (m.type == kBasicStaticDelay || m.type == kBasicModDelay || m.type == kBasicDiffuser ||
            m.type == kBasicGrainDelay || m.type == kBasicScope);
}

bool isTapedeck(const KSModul& m) {
    return m.recording() != nullptr;
}

// Returns -1 when v is not in the list. fill() passes that straight to the sync fields.
int32_t indexOf(const std::vector<int32_t>& list, int32_t v) {
    const auto it = std::find(list.begin(), list.end(), v);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

// Together with styleField, this makes a style field hold ctrlStyle minus the base of its dialog.
// A fader whose ctrlStyle is kStyleFader + 2 shows 2.
int32_t styleBase(int32_t dialog) {
    switch (dialog) {
    case kDlgButton:
        return kStyleTrigger;
    case kDlgLamp:
        return kStyleLamp;
    default:
        return kStyleFader;
    }
}

int32_t styleField(int32_t dialog) {
    switch (dialog) {
    case kDlgButton:
        return kFieldButtonMode;
    case kDlgLamp:
        return kFieldLampColour;
    default:
        return kFieldFaderStyle;
    }
}

// A sample map's display name comes first, then a recording's buffer file, then the module's own
// fileName.
QString fileShown(const KSModul& m) {
    if (const KNodeSampleMap* map = m.sampleMap()) return qs(map->map.displayName());
    if (const KNodeRecording* r = m.recording()) return qs(r->buffer.fileName());
    return qs(m.fileName);
}

// A muted module shows 0 voices and a mono one shows 1; otherwise its instrument's count is shown,
// or 1 without one.
int32_t voicesShown(const KSModul& m) {
    if (m.isMuted()) return 0;
    if (m.mono) return 1;
    return m.instr() ? m.instr()->voices() : 1;
}

// The controller or note number: a panel control's MIDI binding, parameter C of the
// MIDI sources and outputs (the running copy while compiled).
int32_t numberOf(const KSModul& m) {
    if (m.isPanelControl()) return m.midiNumber;
    return m.run ? m.run->paramC : m.paramC;
}

// Refuses a memory length that is negative or cannot be had, before anything changes,
// so that the old buffer stays.
void checkMemory(float seconds, int channels) {
    // Frames are seconds times rate times factor, rounded up, plus 16, times the channels (at
    // least 1). For 2 s at 44100 with factor 1 in stereo: (88200 + 16) * 2 = 176432 floats.
    const double frames =
        std::ceil(static_cast<double>(seconds) * gSampleRate.value() * gSampleRateFactor.value()) +
        16.0;
    const double count = frames * std::max(channels, 1);
    // The negated test also rejects NaN, which fails every comparison.
    if (!(count >= 0.0 && count < 1e12)) raiseError(msgNoMemory);
    // The probe only tests whether that many floats can be allocated. It is freed on return, and
    // nothing is kept.
    std::unique_ptr<float[]> probe(new (std::nothrow) float[static_cast<size_t>(count)]);
    if (!probe) raiseError(msgNoMemory);
}

} // namespace

// Sample-map dialogs get a single Done button; all other dialogs get OK and Cancel.
TModPrp::TModPrp(KSModul& module, QWidget* parent)
    : m_module(module), m_dialog(moduleDialogOf(module.group, module.type)) {
    m_sheet = buildDialog(qs(module.label) + " - Properties", moduleDialogFields(m_dialog),
                          isSampleMapDialog(m_dialog) ? TPrpSheet::DButtons::Done
                                                      : TPrpSheet::DButtons::OkCancel,
                          parent);
    fill();
    // apply() hangs on the last page's hook, as in the instrument dialog.
    m_sheet->page(m_sheet->pageCount() - 1)->apply = [this] { apply(); };
}

TModPrp::~TModPrp() = default;

bool TModPrp::exec() {
    return m_sheet->exec() == QDialog::Accepted;
}

void TModPrp::fill() {
    const KSModul& m = m_module;
    TPrpSheet& s = *m_sheet;
    s.setInitial(kFieldLabel, qs(m.label));
    s.setInitial(kFieldInfo, qs(m.desc));
    const KInstr* instr = m.instr();
    s.setInitial(kFieldInstrument, instr && instr->node ? qs(instr->node->label) : QString());
    s.setInitial(kFieldFile, fileShown(m));
    s.setInitial(kFieldVoices, voicesShown(m));
    s.setInitial(kFieldMono, m.mono != 0);
    s.setInitial(kFieldMute, m.isMuted());
    // A tapedeck shows its recording length in seconds in Max instead of maxValue.
    s.setInitial(kFieldMax, isTapedeck(m) ? m.recording()->lengthSeconds() : m.maxValue);
    s.setInitial(kFieldMin, m.minValue);
    s.setInitial(kFieldStep, static_cast<float>(m.resolution));
    s.setInitial(kFieldUpperLimit, m.highPos);
    s.setInitial(kFieldLowerLimit, m.lowPos);
    s.setInitial(kFieldNumber, numberOf(m));
    s.setInitial(kFieldPixelX, m.ctrlSize.x);
    s.setInitial(kFieldPixelY, m.ctrlSize.y);
    s.setInitial(kFieldRemote, m.midiRemote);
    s.setInitial(kFieldSourceKind, m.midiKind);
    s.setInitial(kFieldIncremental, m.midiIncremental);
    s.setInitial(kFieldSoftTakeover, (m.paramD & kBindingSoftTakeover) != 0);
    s.setInitial(kFieldPanelToMidi, (m.paramD & kBindingPanelToMidi) != 0);
    s.setInitial(kFieldRemoteToMidi, (m.paramD & kBindingRemoteToMidi) != 0);
    s.setInitial(kFieldSnapIsolate, m.snapshotFlag != 0);
    s.setInitial(kFieldLabelShown, (m.flags & kModLabelHidden) == 0);
    s.setInitial(kFieldValueShown, (m.flags & kModValueHidden) == 0);
    s.setInitial(kFieldSmallDesign, (m.flags & kModSmallDesign) != 0);
    s.setInitial(kFieldInInstrument, (m.flags & kModShowInInstr) != 0);
    s.setInitial(kFieldInEnsemble, (m.flags & kModShowInEnsemble) != 0);
    // The style field gets the offset from its dialog's base, matching what applyPanel adds back.
    s.setInitial(styleField(m_dialog), m.ctrlStyle - styleBase(m_dialog));
    s.setInitial(kFieldQuality, interpolationQuality(m));
    if (const KNodeSampleMap* map = m.sampleMap())
        s.setInitial(kFieldBackupSound, map->backupSound);
    // A period missing from syncNoteTicks() leaves the field at -1. applyPanel ignores a negative
    // index when it writes back.
    s.setInitial(kFieldSyncRate, indexOf(syncNoteTicks(), m.syncPeriod));
    s.setInitial(kFieldSyncDuration, indexOf(syncNoteTicks(), m.syncPulse));
}

void TModPrp::apply() {
    if (m_sheet->changedCtrlers().empty()) return;
    KSModul& m = m_module;
    TPrpSheet& s = *m_sheet;
    // Refusals come before the step is recorded and before anything changes.
    if (s.changed(kFieldMax) && (hasDelayMemory(m) || isTapedeck(m))) {
        const float v = s.valueOf<float>(kFieldMax);
        const float seconds = isTapedeck(m) ? v : v / 1000.0f;
        checkMemory(seconds, isTapedeck(m) ? m.recording()->buffer.buffer().channels() : 1);
    }
    KEnsemble& ens = *m.ensemble;
    // The step is recorded once, before any of the apply helpers change the module.
    ens.undo().recordNow(kUndoProperties, &m);
    {
        // Every apply helper runs inside this one bracket. repaint() runs after it closes.
        KChangeBracket bracket(&ens);
        applyLabels();
        if (s.changed(kFieldMono)) m.setMono(s.valueOf<bool>(kFieldMono));
        if (s.changed(kFieldMute)) m.setMuted(s.valueOf<bool>(kFieldMute));
        applyRange();
        applyMidi();
        applyPanel();
        applyMemory();
    }
    repaint();
}

void TModPrp::applyLabels() {
    KSModul& m = m_module;
    TPrpSheet& s = *m_sheet;
    // A source module of type 0 is a constant. Its label is rewritten when either Label or Min
    // changes.
    const bool constant = m.group == kGroupSource && m.type == 0;
    const bool label = s.changed(kFieldLabel) || (constant && s.changed(kFieldMin));
    const bool info = s.changed(kFieldInfo);
    if (!label && !info) return;
    if (label) {
        // A constant is named by the value typed into it.
        const QString text =
            constant ? static_cast<QLineEdit*>(s.ctrler(kFieldMin)->widget())->text().trimmed()
                     : s.valueOf<QString>(kFieldLabel);
        m.label = ts(text);
        m.flags &= ~kModLabelFollows;
    }
    if (info) {
        m.desc = ts(s.valueOf<QString>(kFieldInfo));
        m.flags &= ~kModDescFollows;
    }
    // A terminal also passes its label and description to the matching port of its parent. This
    // happens only when it has a parent and a terminal number of 0 or more.
    if (m.isTerminal() && m.parent && m.terminalNo >= 0)
        m.parent->setPortText(m.isInTerminal(), m.terminalNo, m.label, m.desc);
}

void TModPrp::applyRange() {
    KSModul& m = m_module;
    TPrpSheet& s = *m_sheet;
    // For memory modules, Max is not a range end, so a change to it alone does not call setRange.
    const bool memory = hasDelayMemory(m) || isTapedeck(m);
    const bool maxIsRange = s.changed(kFieldMax) && !memory;
    if (!maxIsRange && !s.changed(kFieldMin) && !s.changed(kFieldStep) &&
        !s.changed(kFieldUpperLimit) && !s.changed(kFieldLowerLimit))
        return;
    // Fields the dialog lacks keep the module's values (the running copy while compiled).
    const float min =
        s.has(kFieldMin) ? s.valueOf<float>(kFieldMin) : (m.run ? m.run->paramA : m.minValue);
    const float max = s.has(kFieldMax) && !memory ? s.valueOf<float>(kFieldMax)
                                                  : (m.run ? m.run->paramB : m.maxValue);
    // The limits use the valueOf overload with a default, so missing fields keep lowPos and
    // highPos.
    m.setRange(s.valueOf<int32_t>(kFieldLowerLimit, m.lowPos),
               s.valueOf<int32_t>(kFieldUpperLimit, m.highPos), min, max,
               s.has(kFieldStep) ? s.valueOf<float>(kFieldStep) : m.resolution);
}

void TModPrp::applyMidi() {
    KSModul& m = m_module;
    TPrpSheet& s = *m_sheet;
    const int32_t bindingFields[] = {kFieldRemote,       kFieldSourceKind,   kFieldNumber,
                                     kFieldIncremental,  kFieldSoftTakeover, kFieldPanelToMidi,
                                     kFieldRemoteToMidi, kFieldSnapIsolate};
    // Only a change to a binding field recompiles the module. Otherwise nothing is touched.
    if (std::none_of(std::begin(bindingFields), std::end(bindingFields),
                     [&](int32_t id) { return s.changed(id); }))
        return;
    // The engine registers a compiled control with its instrument's dispatch lists
    // when it compiles it: a new binding takes effect by compiling the module again.
    IEngineHooks* engine = m.run ? m.ensemble->engine() : nullptr;
    // The module is removed from the engine before its binding changes and compiled again
    // afterwards, with its initial values sent.
    if (engine) engine->removeModule(m);
    if (s.changed(kFieldNumber)) {
        const int32_t n = s.valueOf<int32_t>(kFieldNumber);
        // A panel control keeps its number in midiNumber. MIDI sources and outputs keep it in
        // parameter C.
        if (m.isPanelControl())
            m.midiNumber = n;
        else
            m.paramC = n;
    }
    if (s.changed(kFieldRemote)) m.midiRemote = s.valueOf<bool>(kFieldRemote);
    // A negative source kind is stored as 0.
    if (s.changed(kFieldSourceKind)) m.midiKind = std::max(0, s.valueOf<int32_t>(kFieldSourceKind));
    if (s.changed(kFieldIncremental)) m.midiIncremental = s.valueOf<bool>(kFieldIncremental);
    if (s.changed(kFieldSnapIsolate)) m.snapshotFlag = s.valueOf<bool>(kFieldSnapIsolate) ? 1 : 0;
    const std::pair<int32_t, int32_t> bits[] = {{kFieldSoftTakeover, kBindingSoftTakeover},
                                                {kFieldPanelToMidi, kBindingPanelToMidi},
                                                {kFieldRemoteToMidi, kBindingRemoteToMidi}};
    for (const auto& [id, bit] : bits)
        if (s.changed(id)) m.paramD = s.valueOf<bool>(id) ? (m.paramD | bit) : (m.paramD & ~bit);
    if (engine) {
        engine->compileModule(m);
        engine->sendInitialValues(m);
    }
}

void TModPrp::applyPanel() {
    KSModul& m = m_module;
    TPrpSheet& s = *m_sheet;
    const std::pair<int32_t, uint32_t> shown[] = {
        {kFieldInInstrument, kModShowInInstr},
        {kFieldInEnsemble, kModShowInEnsemble},
        {kFieldSmallDesign, kModSmallDesign},
    };
    for (const auto& [id, bit] : shown)
        if (s.changed(id)) m.flags = s.valueOf<bool>(id) ? (m.flags | bit) : (m.flags & ~bit);
    const std::pair<int32_t, uint32_t> hidden[] = {{kFieldLabelShown, kModLabelHidden},
                                                   {kFieldValueShown, kModValueHidden}};
    for (const auto& [id, bit] : hidden)
        if (s.changed(id)) m.flags = s.valueOf<bool>(id) ? (m.flags & ~bit) : (m.flags | bit);
    const int32_t style = styleField(m_dialog);
    // A negative choice leaves ctrlStyle unchanged.
    if (s.changed(style) && s.valueOf<int32_t>(style) >= 0)
        m.ctrlStyle = styleBase(m_dialog) + s.valueOf<int32_t>(style);
    if (s.changed(kFieldPixelX)) m.ctrlSize.x = s.valueOf<int32_t>(kFieldPixelX);
    if (s.changed(kFieldPixelY)) m.ctrlSize.y = s.valueOf<int32_t>(kFieldPixelY);
    if (s.changed(kFieldQuality)) {
        // A negative quality is stored as 0. The value replaces only the kQualityMask bits,
        // shifted by kQualityShift.
        const uint32_t q = static_cast<uint32_t>(std::max(0, s.valueOf<int32_t>(kFieldQuality)));
        m.flags = (m.flags & ~kQualityMask) | (q << kQualityShift);
    }
    if (s.changed(kFieldBackupSound) && m.sampleMap())
        m.sampleMap()->backupSound = s.valueOf<bool>(kFieldBackupSound);
    const std::vector<int32_t>& ticks = syncNoteTicks();
    // A negative index leaves the period unchanged; otherwise it picks that entry of the tick
    // list.
    if (s.changed(kFieldSyncRate) && s.valueOf<int32_t>(kFieldSyncRate) >= 0)
        m.syncPeriod = ticks[static_cast<size_t>(s.valueOf<int32_t>(kFieldSyncRate))];
    if (s.changed(kFieldSyncDuration) && s.valueOf<int32_t>(kFieldSyncDuration) >= 0)
        m.syncPulse = ticks[static_cast<size_t>(s.valueOf<int32_t>(kFieldSyncDuration))];
    // This can recompile the module a second time after applyMidi, since sync and quality are read
    // only at compile time.
    if (m.run &&
        (s.changed(kFieldSyncRate) || s.changed(kFieldSyncDuration) || s.changed(kFieldQuality))) {
        // Read at compile: the module is compiled again with them.
        IEngineHooks* engine = m.ensemble->engine();
        engine->removeModule(m);
        engine->compileModule(m);
        engine->sendInitialValues(m);
    }
}

void TModPrp::applyMemory() {
    KSModul& m = m_module;
    TPrpSheet& s = *m_sheet;
    if (!s.changed(kFieldMax)) return;
    const float v = s.valueOf<float>(kFieldMax);
    if (isTapedeck(m)) {
        // The tapedeck's length is set in ms: 2.5 s becomes 2500. maxValue is then read back from
        // the recording rather than taken from the field.
        m.recording()->buffer.setLength(static_cast<int32_t>(std::lround(v * 1000.0)));
        m.maxValue = m.recording()->lengthSeconds();
    } else if (hasDelayMemory(m)) {
        // Delay memory is set in whole ms, with v rounded to the nearest one.
        setDelayTime(m, static_cast<int32_t>(std::lround(v)));
    }
}

void TModPrp::repaint() {
    KSModul& m = m_module;
    TVornak* app = TVornak::instance();
    if (!app) return;
    // The parent's structure window is rebuilt. A container's own window takes the new label in
    // its title.
    if (m.parent)
        if (TStructWnd* w = app->windows().structureOf(*m.parent)) w->rebuild();
    if (m.isContainer())
        if (TStructWnd* w = app->windows().structureOf(m)) w->setWindowTitle(qs(m.label) + " - Structure");
}

void openModuleProperties(KSModul& module, QWidget* parent) {
    // Instruments get the instrument dialog. Modules with a sample-map dialog and a sample map get
    // the sampler dialog. Everything else gets the general module dialog, and its result is not
    // used here.
    if (module.isInstrument()) {
        TInstrPrp(module, parent).exec();
        return;
    }
    if (isSampleMapDialog(moduleDialogOf(module.group, module.type)) && module.sampleMap()) {
        TSamplerPrp(module, parent).exec();
        return;
    }
    TModPrp(module, parent).exec();
}
