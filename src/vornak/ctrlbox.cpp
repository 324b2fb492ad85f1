// The control box: its two rows of gadgets and the 100 ms display.
#include "vornak/ctrlbox.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>

#include "audio/iaudioio.h"
#include "base/settings.h"
#include "base/shared.h"
#include "engine/engine.h"
#include "engine/engineconsts.h"
#include "engine/enginelock.h"
#include "midi/midiio.h"
#include "mod/mod.h"
#include "mod/undo.h"
#include "sky/toolbars.h"
#include "sky/views.h"
#include "vornak/cmdids.h"
#include "vornak/ctrlboxgadgets.h"
#include "vornak/usagefigures.h"
#include "vornak/vornak.h"

namespace {

// With 10 ticks of 100 ms per readout, the usage text and the peak reset happen every 1000 ms.
constexpr int32_t kRefreshMs = 100;
constexpr int32_t kTicksPerReadout = 10; // the usage text and the peaks: once a second

} // namespace

TCtrlBox::TCtrlBox(TVornak& app, DToolBars& bars)
    : m_app(app), m_bars(bars), m_timer(new QTimer(this)) {
    buildEnsembleBar(bars.ensembleBar());
    buildInstrumentBar(bars.instrumentBar());
    // Both bars are fully built first, so the filter reaches every gadget they hold at this point
    // and can hold back hints while Show Hints is off.
    for (QToolBar* bar : {bars.ensembleBar(), bars.instrumentBar()})
        for (QWidget* gadget : bar->findChildren<QWidget*>())
            gadget->installEventFilter(this);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    // The timer is a child of this object, so it stops and is freed with the box; the first tick
    // comes 100 ms after construction.
    m_timer->start(kRefreshMs);
}

TCtrlBox::~TCtrlBox() = default;

void TCtrlBox::button(QToolBar* bar, int32_t id, const QString& glyph, const QString& hint) {
    QAction* a = makeCommandItem(bar, id, hint, m_app.router());
    a->setIcon(toolIcon(glyph));
    a->setToolTip(hint);
    bar->addAction(a);
}

QSpinBox* TCtrlBox::numberField(QToolBar* bar, const QString& label, const QString& hint,
                                int32_t low, int32_t high) {
    auto* caption = new QLabel(label + " ", bar);
    bar->addWidget(caption);
    auto* field = new QSpinBox(bar);
    field->setRange(low, high);
    field->setToolTip(hint);
    field->setKeyboardTracking(false); // typing applies on Enter or when the field is left
    bar->addWidget(field);
    return field;
}

void TCtrlBox::buildEnsembleBar(QToolBar* bar) {
    button(bar, kCmdNewEnsemble, "New", "New Ensemble (Ctrl+N)");
    button(bar, kCmdOpen, "Open", "Open...  (Ctrl+O)");
    button(bar, kCmdSave, "Save", "Save Ensemble");
    bar->addSeparator();
    button(bar, kCmdRunAudio, "\u25B6", "Run/Stop Audio (Num 0)");
    bar->addSeparator();
    m_usage = new QLabel(bar);
    m_usage->setToolTip("Processor Usage");
    m_usage->setFixedWidth(gadgetPixels(30));
    m_usage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(m_usage);
    const char* const hints[4] = {"Left Audio Input Level", "Right Audio Input Level",
                                  "Left Audio Output Level", "Right Audio Output Level"};
    // Side 0 is the input and side 1 the output, so index side * 2 + c gives 0 input left, 1 input
    // right, 2 output left, 3 output right, the order of the hints and of meterFrame.
    for (int32_t side = 0; side < 2; ++side) {
        bar->addWidget(new TLampGadget(side == 0 ? "Audio Input Level" : "Audio Output Level",
                                       side == 0 ? "In" : "Out", bar));
        for (int32_t c = 0; c < 2; ++c) {
            m_meters[side * 2 + c] = new TMeterGadget(hints[side * 2 + c], bar);
            bar->addWidget(m_meters[side * 2 + c]);
        }
    }
    bar->addSeparator();
    m_rates = new QComboBox(bar);
    m_rates->setToolTip("Sample Rate of the Ensemble");
    // Six empty items whose indices match TVornak::kFactors; updateEnsembleGadgets fills in their
    // texts from the current base rate.
    for (int32_t i = 0; i < 6; ++i)
        m_rates->addItem(QString());
    bar->addWidget(m_rates);
    // activated is emitted only on a user's choice, so the setCurrentIndex calls made while
    // filling do not reach setSampleRate.
    connect(m_rates, &QComboBox::activated, this, [this](int index) { setSampleRate(index); });
    m_midiLamp = new TLampGadget("Global MIDI Activity", QString(), bar);
    bar->addWidget(m_midiLamp);
    bar->addSeparator();
    button(bar, kCmdShowHints, "?", "Show Hints");
    button(bar, kCmdCloseAllPanels, "xP", "Close All Panels");
    button(bar, kCmdCloseAllStructures, "xS", "Close All Structures");
    button(bar, kCmdAllPanelsToFront, "P\u2191", "All Panels to Front");
    bar->addSeparator();
    button(bar, kCmdClockStop, "\u25A0", "Stop");
    button(bar, kCmdClockStart, "\u25B7", "Start");
    bar->addSeparator();
    m_tempo = numberField(bar, "BPM", "Tempo", 20, 500);
    m_tempo->setValue(120);
    // valueChanged also fires on the setValue made while filling; setTempo's m_filling test stops
    // that from reaching the engine.
    connect(m_tempo, &QSpinBox::valueChanged, this, [this] { setTempo(); });
}

void TCtrlBox::setSampleRate(int32_t index) {
    if (m_filling || index < 0 || index >= 6) return;
    // Choosing the factor already in use records no undo step.
    if (gSampleRateFactor.value() == TVornak::kFactors[index]) return;
    m_app.ensemble().undo().recordNow(kUndoSampleRate);
    gSampleRateFactor.set(TVornak::kFactors[index]);
}

void TCtrlBox::setTempo() {
    if (m_filling) return;
    // The tempo reaches the engine only when the audio port is a TEngine, and it is set under the
    // engine lock; otherwise the field's value is not passed on.
    if (auto* engine = dynamic_cast<TEngine*>(&m_app.audioPort())) {
        TEngineLock lock;
        engine->setTempo(static_cast<float>(m_tempo->value()));
    }
}

void TCtrlBox::updateEnsembleGadgets() {
    // While m_filling is set, the setCurrentIndex and setValue calls below change gadgets without
    // their handlers acting on them.
    m_filling = true;
    for (int32_t i = 0; i < 6; ++i) {
        // The text is the base rate times the factor, truncated: for example 44100 times 0.75
        // gives 33075.
        const auto hz = static_cast<int32_t>(gSampleRate.value() * TVornak::kFactors[i]);
        m_rates->setItemText(i, QString::number(hz));
        // If no factor matches the current one, the selected entry stays as it was.
        if (gSampleRateFactor.value() == TVornak::kFactors[i]) m_rates->setCurrentIndex(i);
    }
    const auto* engine = dynamic_cast<const TEngine*>(&m_app.audioPort());
    const bool external = engine && engine->externalSync();
    m_tempo->setEnabled(!external);
    m_tempo->setSuffix(external ? " ext" : "");
    // The tempo is rounded to the nearest whole number, so 119.6 becomes 120. A focused field is
    // left alone so that typing is not overwritten on every tick.
    if (!m_tempo->hasFocus()) m_tempo->setValue(static_cast<int32_t>(gConsts.tempo + 0.5f));
    m_filling = false;
}

// --- Display refresh -----------------------------------------------------------------------

void TCtrlBox::tick() {
    ++m_ticks;
    TMidiInOut& midi = m_app.midi();
    m_midiLamp->setLit(midi.midiReceived());
    m_instrumentLamp->setLit(midi.selectedInstrumentReceivedMidi());
    IAudioInOut& port = m_app.audioPort();
    // Audio counts as running only when the application runs it and the port is not suspended;
    // otherwise the meters go dark and the usage shows "Off".
    const bool running = m_app.audioRunning() && !port.isSuspended();
    showLevels(running);
    if (!running) {
        m_usage->setText("Off");
    } else if (port.isOverloaded()) {
        m_usage->setText("Over");
        // While overloaded, the measurement is still restarted once a second, so the next figure
        // read covers only the latest second.
        if (m_ticks % kTicksPerReadout == 0) port.resetMeasurement();
    } else if (m_ticks % kTicksPerReadout == 0 || !m_wasRunning) {
        // Once a second, and at once when audio has just started; each reading starts
        // the next second's measurement.
        m_usage->setText(QString::asprintf("%5.1f", readUsage()));
        port.resetMeasurement();
    }
    // Remembering the last state lets the first running tick after a stop show a figure at once,
    // instead of waiting up to a second.
    m_wasRunning = running;
    // Peaks are cleared after showLevels has used them on every tenth tick, so each meter shows
    // the highest level of up to the last second.
    if (m_ticks % kTicksPerReadout == 0)
        for (float& p : m_peaks)
            p = 0.0f;
    // Every tick also refills the lists and fields, so changes made elsewhere show within 100 ms.
    update();
}

float TCtrlBox::readUsage() {
    IAudioInOut& port = m_app.audioPort();
    if (!port.isMeasuring()) return port.totalUsage();
    // The whole structure's figure is the top's.
    return updateUsageFigures(*m_app.ensemble().top(), entryUsageOf(port),
                              repaintBoxIn(m_app.windows()));
}

void TCtrlBox::showLevels(bool running) {
    IAudioInOut& port = m_app.audioPort();
    // Reading a level takes the port's peak and starts the next.
    const float levels[4] = {port.levelInLeft(), port.levelInRight(), port.levelOutLeft(),
                             port.levelOutRight()};
    for (int32_t i = 0; i < 4; ++i) {
        m_peaks[i] = std::max(m_peaks[i], levels[i]);
        const bool input = i < 2;
        // Input meters also stay dark when the port has no input channels.
        const bool dark = !running || (input && port.inputChannelCount() == 0);
        m_meters[i]->setFrame(dark ? 0 : ::meterFrame(m_peaks[i]));
        // While stopped, peaks are cleared on every tick, so a restart does not show old levels.
        if (!running) m_peaks[i] = 0.0f;
    }
}

bool TCtrlBox::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the tooltip event, so no hint appears while hints are switched off;
    // all other events pass on.
    if (event->type() == QEvent::ToolTip && !DViewWnd::hintsShown()) return true;
    return QObject::eventFilter(watched, event);
}

QString TCtrlBox::usageText() const {
    return m_usage->text();
}

int32_t TCtrlBox::meterFrame(int32_t meter) const {
    return m_meters[meter]->frame();
}

void TCtrlBox::update() {
    updateEnsembleGadgets();
    updateInstrumentGadgets();
}

void TCtrlBox::store() const {
    // The box counts as shown when either bar is visible.
    const bool shown = !m_bars.ensembleBar()->isHidden() || !m_bars.instrumentBar()->isHidden();
    TSettings::writeNumber("ShowCtrlBox", shown ? 1 : 0);
}
