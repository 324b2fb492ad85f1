// The application object: start-up, commands, menus, piano and exit.
#include "vornak/vornak.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

#include "audio/iaudioio.h"
#include "base/filename.h"
#include "base/folders.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/shared.h"
#include "engine/engine.h"
#include "engine/enginelock.h"
#include "midi/midiio.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "sky/guard.h"
#include "sky/mainframe.h"
#include "sky/toolbars.h"
#include "sky/views.h"
#include "vornak/devicecommands.h"
#include "vornak/insertmenu.h"
#include "vornak/piano.h"
#include "vornak/qtext.h"
#include "vornak/structwnd.h"

const float TVornak::kFactors[6] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};
const int32_t TVornak::kControlRates[7] = {25, 50, 100, 200, 400, 800, 1600};

namespace {

TVornak* gVornak = nullptr;

// Keys pressed while the main window has the focus go to the keyboard piano first.
class TPianoFilter final : public QObject {
  public:
    explicit TPianoFilter(TVornak& app) : m_app(app) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &m_app.mainFrame()) return false;
        return m_app.pianoKey(*static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
    }

  private:
    TVornak& m_app;
};

// The values an ensemble file carries, kept by the engine of the live port.
class TEngineSettingsAccess final : public IEngineFileSettings {
  public:
    // Follows the application's engine, which a port switch replaces.
    explicit TEngineSettingsAccess(TEngine* const& engine) : m_engine(engine) {}
    KEngineFileSettings get() const override {
        KEngineFileSettings s = m_values;
        if (m_engine) s.controlRate = static_cast<int32_t>(m_engine->controlRate() + 0.5f);
        return s;
    }
    void set(const KEngineFileSettings& v) override {
        m_values = v;
        if (!m_engine) return;
        m_engine->setControlRate(static_cast<float>(std::clamp(v.controlRate, 25, 1600)));
        m_engine->setTempo(v.tempo);
    }

  private:
    TEngine* const& m_engine;
    KEngineFileSettings m_values;
};
std::unique_ptr<TEngineSettingsAccess> gEngineSettings;

} // namespace

TVornak* TVornak::instance() {
    return gVornak;
}

TVornak::TVornak(const TStartOptions& options) {
    gVornak = this;
    msgDefaultCaption.setText(kAppName);
    setUndoHost(this);

    m_ensemble = std::make_unique<KEnsemble>();
    m_ensemble->loadSettings();
    // The live port of the stored kind, or the null port: the program always starts.
    m_audio = createAudioPort(0, m_ensemble.get());
    m_engine = dynamic_cast<TEngine*>(m_audio);
    m_midi = createAppMidiPort(m_ensemble.get());
    m_ensemble->setEngine(m_engine);
    m_ensemble->setAudioPort(m_audio);
    m_ensemble->setMidiPort(m_midi.get());
    openAppMidiPort(*m_midi);
    gEngineSettings = std::make_unique<TEngineSettingsAccess>(m_engine);
    setEngineFileSettings(gEngineSettings.get());

    registerCommands();
    m_frame = std::make_unique<DMainFrame>(*this);
    setFrame(m_frame.get());
    m_frame->setWindowTitle(kAppName);
    m_frame->mayClose = [this] { return mayDiscard(); };
    m_frame->onClose = [this] { exitSteps(); };
    buildMenus();
    buildToolBars();
    m_recent.load();

    m_keyFilter = std::make_unique<TPianoFilter>(*this);
    qApp->installEventFilter(m_keyFilter.get());

    m_audio->start();
    m_audioRunning = true;
    // A file that cannot be read at start shows its message; the program runs on.
    runGuarded([&] { chooseStartEnsemble(options); });
    TSettings::writeText("LastEnsPath", TStr(m_docPath.toUtf8().constData()));
    setControlRate(200);

    // Menu items follow their enablers four times a second, so that shortcuts do too.
    timers().add(
        250,
        [](void*) -> int32_t {
            if (gVornak && gVornak->frame()) gVornak->frame()->refreshItems();
            return 1;
        },
        nullptr);
}

TVornak::~TVornak() {
    qApp->removeEventFilter(m_keyFilter.get());
    // Windows go before the tree they show.
    for (KSModul* node : openContainers())
        structureOf(*node)->detachFromApp();
    m_frame.reset();
    setFrame(nullptr);
    m_audio->stop();
    setEngineFileSettings(nullptr);
    m_ensemble.reset();
    m_midi.reset();
    m_audio->release();
    gEngineSettings.reset();
    setUndoHost(nullptr);
    if (gVornak == this) gVornak = nullptr;
}

void TVornak::exitSteps() {
    TSettingsBatch batch; // one write of the settings file for everything below
    m_recent.store();
    m_toolBars->store();
    TSettings::writeNumber("ShowEnsembleBox", m_toolBars->ensembleBar()->isVisible() ? 1 : 0);
    TSettings::writeNumber("ShowInstrumentBox", m_toolBars->instrumentBar()->isVisible() ? 1 : 0);
    TSettings::writeNumber("ShowHints", DViewWnd::hintsShown() ? 1 : 0);
    m_ensemble->storeSettings();
}

void TVornak::registerCommands() {
    DCommandTable& t = commands();
    // Open and Save As choose their file starting in the ensembles' working folder,
    // then pass it to `then` (openFile or saveAs).
    const auto withChosenFile = [this](bool save, const char* title, int filter, auto then) {
        return [this, save, title, filter, then] {
            QString path = qs(readFolderSetting("EnsWorkDir")) + "/";
            if (chooseFile(save, title, filter, path)) (this->*then)(path);
        };
    };
    t.add(1000, [this] { newEnsemble(); });
    t.add(1001, withChosenFile(false, "Open", kFilterStructure, &TVornak::openFile));
    t.add(
        1002, [this] { save(); }, [this] { return !m_ensemble->saved(); });
    t.add(1003, withChosenFile(true, "Save Ensemble As", kFileEns - 1, &TVornak::saveAs));
    for (int32_t n = 0; n < TFileMenu::kMaxEntries; ++n)
        t.add(TFileMenu::kFirstId + n, [this, n] {
            const QString path = m_recent.entry(n);
            if (!path.isEmpty()) openFile(path);
        });
    t.add(
        1050, [this] { m_ensemble->undo().undo(); },
        [this] { return m_ensemble->undo().canUndo(); });
    t.add(
        1051, [this] { m_ensemble->undo().redo(); },
        [this] { return m_ensemble->undo().canRedo(); });

    for (int32_t i = 0; i < 6; ++i) {
        t.add(
            1160 + i, [i] { gSampleRateFactor.set(kFactors[i]); }, {},
            [i] { return gSampleRateFactor.value() == kFactors[i]; });
        t.setText(1160 + i, [i] {
            const auto hz = static_cast<int32_t>(gSampleRate.value() * kFactors[i]);
            return QString::number(hz) + " Hz";
        });
    }
    for (int32_t i = 0; i < 7; ++i)
        t.add(
            1170 + i, [this, i] { setControlRate(kControlRates[i]); }, {},
            [this, i] { return controlRate() == kControlRates[i]; });
    t.add(
        1152,
        [this] {
            m_externalSync = !m_externalSync;
            if (m_engine) m_engine->setExternalSync(m_externalSync);
        },
        {}, [this] { return m_externalSync; });
    // Clock Start and Stop: the port's tempo clock changes under the engine lock.
    const auto clockStep = [this](void (IAudioInOut::*step)()) {
        return [this, step] {
            TEngineLock lock;
            (m_audio->*step)();
        };
    };
    t.add(1153, clockStep(&IAudioInOut::play));
    t.add(1154, clockStep(&IAudioInOut::halt));
    t.add(1200, [this] {
        if (m_audioRunning)
            m_audio->stop();
        else
            m_audio->start();
        m_audioRunning = !m_audioRunning;
    });
    t.setText(1200, [this] {
        return QString(m_audioRunning ? "Stop &Audio\tNum 0" : "Run &Audio\tNum 0");
    });
    t.add(
        1201, [this] { m_audio->setMeasuring(!m_audio->isMeasuring()); },
        [this] { return !m_audio->isSuspended(); }, [this] { return m_audio->isMeasuring(); });
    registerDeviceCommands(t, *this);

    t.add(
        1254, [this] { openStructure(*m_ensemble->top()); },
        [this] { return !structureOf(*m_ensemble->top()); });
    t.add(1256, [this] { closeAllStructures(); });
    // A toolbar's item shows or hides it, and its text says which it will do.
    const auto barToggle = [this, &t](int32_t id, QToolBar* (DToolBars::*bar)() const,
                                      const char* name) {
        t.add(id, [this, bar] {
            QToolBar* b = (m_toolBars.get()->*bar)();
            b->setVisible(!b->isVisible());
        });
        t.setText(id, [this, bar, name] {
            return QString((m_toolBars.get()->*bar)()->isVisible() ? "Hide " : "Show ") + name;
        });
    };
    barToggle(1251, &DToolBars::ensembleBar, "&Ensemble Toolbar");
    barToggle(1252, &DToolBars::instrumentBar, "&Instrument Toolbar");
    t.add(1253, [] { DViewWnd::setHintsShown(!DViewWnd::hintsShown()); });
    t.setText(1253, [] {
        return QString(DViewWnd::hintsShown() ? "Hide &Hints\tCtrl+H" : "Show &Hints\tCtrl+H");
    });
    t.add(24310, [this] { m_frame->close(); });
    // Cascade and Arrange Icons cascade the structure windows; both tilings tile them.
    for (const int32_t id : {24361, 24364})
        t.add(id, [this] { m_frame->mdi()->cascadeSubWindows(); });
    for (const int32_t id : {24362, 24363})
        t.add(id, [this] { m_frame->mdi()->tileSubWindows(); });
    t.add(5001, [this] {
        QMessageBox::about(m_frame.get(), "About Quarvel",
                           QString("Quarvel\nVersion %1").arg(kVersion));
    });
}

void TVornak::buildMenus() {
    DMainFrame& f = *m_frame;
    QMenu* file = f.addMenu("&File");
    f.addItem(file, 1000, "&New Ensemble\tCtrl+N");
    f.addItem(file, 1001, "&Open...\tCtrl+O");
    f.addItem(file, 1002, "&Save Ensemble\tCtrl+S");
    f.addItem(file, 1003, "Sav&e Ensemble As...");
    f.addItem(file, 1500, "Save &Window As...\tCtrl+E");
    file->addSeparator();
    f.addItem(file, 1501, "&Load Audio...");
    f.addItem(file, 1502, "&Reload Audio");
    f.addItem(file, 1503, "&Export Audio...");
    f.addItem(file, 1504, "&Overwrite Audio");
    file->addSeparator();
    QAction* exitItem = f.addItem(file, 24310, "E&xit");
    m_recent.attach(file, exitItem);

    QMenu* edit = f.addMenu("&Edit");
    f.addItem(edit, 1050, "&Undo\tCtrl+Z");
    f.addItem(edit, 1051, "&Redo\tCtrl+Y");
    edit->addSeparator();
    f.addItem(edit, 1550, "Cu&t\tCtrl+X");
    f.addItem(edit, 1551, "&Copy\tCtrl+C");
    f.addItem(edit, 1552, "&Paste\tCtrl+V");
    QAction* del = f.addItem(edit, 1553, "&Delete\tDel");
    del->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
    f.addItem(edit, 1554, "Select &All\tCtrl+A");
    edit->addSeparator();
    f.addItem(edit, 1555, "&Mute\tCtrl+M");
    f.addItem(edit, 1556, "Mo&no");
    f.addItem(edit, 1557, "&Solo");
    f.addItem(edit, 1558, "Pr&operties");

    QMenu* insert = f.addMenu("&Insert");
    buildInsertMenu(insert, router(), true);

    QMenu* system = f.addMenu("&System");
    QMenu* rates = system->addMenu("Sample &Rate");
    for (int32_t i = 0; i < 6; ++i)
        f.addItem(rates, 1160 + i, "");
    QMenu* control = system->addMenu("&Control Rate");
    for (int32_t i = 0; i < 7; ++i)
        f.addItem(control, 1170 + i, QString::number(kControlRates[i]) + " Hz");
    system->addSeparator();
    f.addItem(system, 1152, "&External Sync");
    f.addItem(system, 1153, "Clock S&tart");
    f.addItem(system, 1154, "Clock St&op");
    system->addSeparator();
    f.addItem(system, 1200, "Stop &Audio\tNum 0");
    f.addItem(system, 1201, "Measure CPU &Usage\tCtrl+U");
    addAudioPortMenu(f, system);
    f.addItem(system, 1203, "Au&dio Settings...");
    f.addItem(system, 1204, "&MIDI Settings...");
    f.addItem(system, 1205, "Pre&ferences...");
    refreshMenu(rates, router()); // the rate texts exist before the menu first opens

    QMenu* window = f.addMenu("&Window");
    f.addItem(window, 3020, "Goto &Panel\tCtrl+B");
    f.addItem(window, 3022, "Goto Pa&rent\tCtrl+P");
    f.addItem(window, 3003, "Pr&operties\tAlt+Enter");
    window->addSeparator();
    f.addItem(window, 1251, "Hide &Ensemble Toolbar");
    f.addItem(window, 1252, "Hide I&nstrument Toolbar");
    f.addItem(window, 1253, "Sho&w Hints\tCtrl+H");
    window->addSeparator();
    f.addItem(window, 1254, "Show Ensemble");
    f.addItem(window, 1256, "Close &All Structures");
    window->addSeparator();
    f.addItem(window, 24361, "&Cascade");
    f.addItem(window, 24362, "Tile &Horizontally");
    f.addItem(window, 24363, "&Tile Vertically");
    f.addItem(window, 24364, "Arrange &Icons");

    QMenu* help = f.addMenu("&Help");
    f.addItem(help, 5001, "&About");
}

void TVornak::buildToolBars() {
    m_toolBars = std::make_unique<DToolBars>(*m_frame);
    // The control box's own gadgets come with the panels; until then the bars carry
    // the commands a user reaches for most.
    const auto button = [this](QToolBar* bar, int32_t id, const QString& text) {
        bar->addAction(makeCommandItem(bar, id, text, router()));
    };
    QToolBar* ens = m_toolBars->ensembleBar();
    button(ens, 1000, "New");
    button(ens, 1001, "Open");
    button(ens, 1002, "Save");
    ens->addSeparator();
    button(ens, 1153, "Start");
    button(ens, 1154, "Stop");
    QToolBar* instr = m_toolBars->instrumentBar();
    button(instr, 1050, "Undo");
    button(instr, 1051, "Redo");
    button(instr, 1254, "Ensemble");
    button(instr, 3022, "Parent");
    m_toolBars->place();
    ens->setVisible(TSettings::readNumber("ShowEnsembleBox", 1) != 0);
    instr->setVisible(TSettings::readNumber("ShowInstrumentBox", 1) != 0);
    DViewWnd::setHintsShown(TSettings::readNumber("ShowHints", 1) != 0);
}

void TVornak::setControlRate(int32_t hz) {
    if (m_engine) m_engine->setControlRate(static_cast<float>(hz));
}

int32_t TVornak::controlRate() const {
    return m_engine ? static_cast<int32_t>(m_engine->controlRate() + 0.5f) : 0;
}

bool TVornak::pianoKey(const QKeyEvent& event, bool down) {
    const int key = event.key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control) return false;
    if (event.isAutoRepeat()) return true;
    // X11 reports evdev key codes: the scan code plus 8.
    int32_t scan =
        event.nativeScanCode() > 8 ? static_cast<int32_t>(event.nativeScanCode()) - 8 : 0;
    if (pianoOffset(scan) < 0) scan = usScanCodeOfKey(key);
    const int32_t offset = pianoOffset(scan);
    if (offset < 0) return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const int32_t note = pianoNote(offset, mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
    if (note < 0) return false;
    if (!m_currentInstr) return false;
    // One note-on per held key; the release ends it even when the modifiers changed.
    if (down) {
        if (m_heldNotes[scan] > 0) return true;
        m_heldNotes[scan] = note + 1;
    } else {
        if (m_heldNotes[scan] == 0) return true;
        const int32_t held = m_heldNotes[scan] - 1;
        m_heldNotes[scan] = 0;
        m_midi->playNote(held, 0);
        return true;
    }
    // The note goes through the hand-over lane of the user-interface thread; the
    // engine applies it at the start of its next block.
    m_midi->playNote(note, 80);
    return true;
}

void TVornak::setUndoTexts(const TStr& undoText, const TStr& redoText) {
    if (!m_frame) return;
    m_frame->setItemText(1050, qs(undoText));
    m_frame->setItemText(1051, qs(redoText));
}

void TVornak::beep() {
    QApplication::beep();
}
