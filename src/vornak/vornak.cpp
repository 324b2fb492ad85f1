// The application object: start-up, the application's own commands and exit.
#include "vornak/vornak.h"

#include <QMdiArea>
#include <QMessageBox>
#include <QToolBar>

#include "audio/document.h"
#include "audio/iaudioio.h"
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
#include "vornak/cmdids.h"
#include "vornak/ctrlbox.h"
#include "vornak/devicecommands.h"
#include "vornak/document.h"
#include "vornak/folders.h"
#include "vornak/librarymenus.h"
#include "vornak/piano.h"
#include "vornak/prefs.h"
#include "vornak/usagefigures.h"
#include "vornak/windows.h"

const float TVornak::kFactors[6] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};
const int32_t TVornak::kControlRates[7] = {25, 50, 100, 200, 400, 800, 1600};

namespace {

TVornak* gVornak = nullptr;

} // namespace

TVornak* TVornak::instance() {
    return gVornak;
}

TVornak::TVornak(const TStartOptions& options) {
    gVornak = this;
    msgDefaultCaption.setText(kAppName);
    // The folders first: the temporary root places the undo and clipboard files.
    m_folders = std::make_unique<TFolders>();
    m_folders->load();
    m_library = std::make_unique<TLibraryMenus>();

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
    // The clock's external sync is the user's choice here, not the file's.
    if (m_engine) m_fileSettings = std::make_unique<TPortFileSettings>(*m_engine, false);

    m_frame = std::make_unique<DMainFrame>(*this);
    setFrame(m_frame.get());
    m_frame->setWindowTitle(kAppName);
    m_toolBars = std::make_unique<DToolBars>(*m_frame);
    m_windows = std::make_unique<TWindows>(*this);
    m_piano = std::make_unique<TPiano>(*m_midi, *m_frame->mdi());
    m_document = std::make_unique<TDocument>(*this);
    setUndoHost(m_document.get());
    m_frame->mayClose = [this] { return m_document->mayDiscard(); };
    m_frame->onClose = [this] { exitSteps(); };

    registerCommands();
    m_document->registerCommands(commands());
    m_windows->registerCommands(commands());
    rebuildLibrary();
    buildMenus();
    buildToolBars();

    m_audio->start();
    m_audioRunning = true;
    // A file that cannot be read at start shows its message; the program runs on.
    runGuarded([&] { m_document->chooseAtStart(options.file, options.askRestore); });
    setControlRate(200);

    // What MIDI input leaves for this thread (a learn switched off, a recall by program
    // change, a switch moved by a controller) is done on the next tick.
    timers().add(
        DTimerSet::kTickMs,
        [](void*) -> int32_t {
            if (gVornak && gVornak->m_midi->deferredPending()) gVornak->m_midi->processDeferred();
            return 1;
        },
        nullptr);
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
    // Windows go before the tree they show.
    m_windows->detachAll();
    m_ctrlBox.reset(); // its timer reads the ports and the tree
    m_piano.reset();
    m_frame.reset();
    setFrame(nullptr);
    m_audio->stop();
    m_fileSettings.reset();
    setUndoHost(nullptr);
    m_ensemble.reset();
    m_midi.reset();
    m_audio->release();
    if (gVornak == this) gVornak = nullptr;
}

void TVornak::exitSteps() {
    TSettingsBatch batch; // one write of the settings file for everything below
    m_document->recentFiles().store();
    m_toolBars->store();
    m_ctrlBox->store();
    TSettings::writeNumber("ShowHints", DViewWnd::hintsShown() ? 1 : 0);
    m_folders->store();
    m_ensemble->storeSettings();
}

void TVornak::registerCommands() {
    DCommandTable& t = commands();
    for (int32_t i = 0; i < 6; ++i) {
        t.add(
            kCmdSampleRateFirst + i, [i] { gSampleRateFactor.set(kFactors[i]); }, {},
            [i] { return gSampleRateFactor.value() == kFactors[i]; });
        t.setText(kCmdSampleRateFirst + i, [i] {
            const auto hz = static_cast<int32_t>(gSampleRate.value() * kFactors[i]);
            return QString::number(hz) + " Hz";
        });
    }
    for (int32_t i = 0; i < 7; ++i)
        t.add(
            kCmdControlRateFirst + i, [this, i] { setControlRate(kControlRates[i]); }, {},
            [this, i] { return controlRate() == kControlRates[i]; });
    t.add(
        kCmdExternalSync,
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
    t.add(kCmdClockStart, clockStep(&IAudioInOut::play));
    t.add(kCmdClockStop, clockStep(&IAudioInOut::halt));
    t.add(
        kCmdRunAudio,
        [this] {
            if (m_audioRunning) {
                m_audio->stop();
            } else {
                // The engine starts again from the model as it is now: every input
                // attached afresh, every source sending its present value.
                { KChangeBracket fresh(m_ensemble.get()); }
                m_audio->start();
            }
            m_audioRunning = !m_audioRunning;
        },
        {}, [this] { return m_audioRunning; });
    t.setText(kCmdRunAudio, [this] {
        return QString(m_audioRunning ? "Stop &Audio\tNum 0" : "Run &Audio\tNum 0");
    });
    t.add(
        kCmdMeasureUsage,
        [this] {
            const bool on = !m_audio->isMeasuring();
            m_audio->setMeasuring(on);
            if (!on) clearUsageFigures(*m_ensemble->top(), repaintBoxIn(*m_windows));
        },
        [this] { return !m_audio->isSuspended(); }, [this] { return m_audio->isMeasuring(); });
    registerDeviceCommands(t, *this);
    t.add(kCmdPreferences, [this] { showPreferences(*this); });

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
    barToggle(kCmdEnsembleToolbar, &DToolBars::ensembleBar, "&Ensemble Toolbar");
    barToggle(kCmdInstrumentToolbar, &DToolBars::instrumentBar, "&Instrument Toolbar");
    t.add(kCmdShowHints, [] { DViewWnd::setHintsShown(!DViewWnd::hintsShown()); });
    t.setText(kCmdShowHints, [] {
        return QString(DViewWnd::hintsShown() ? "Hide &Hints\tCtrl+H" : "Show &Hints\tCtrl+H");
    });
    t.add(kCmdExit, [this] { m_frame->close(); });
    t.add(kCmdAbout, [this] {
        QMessageBox::about(m_frame.get(), "About Quarvel",
                           QString("Quarvel\nVersion %1").arg(kVersion));
    });
}

void TVornak::setControlRate(int32_t hz) {
    if (m_engine) m_engine->setControlRate(static_cast<float>(hz));
}

int32_t TVornak::controlRate() const {
    return m_engine ? static_cast<int32_t>(m_engine->controlRate() + 0.5f) : 0;
}
