// The live ports of the desktop program and the System menu's device commands.
#include "vornak/devicecommands.h"

#include <vector>

#include <QMenu>

#include "audio/audioio.h"
#include "audio/document.h"
#include "base/message.h"
#include "base/settings.h"
#include "mod/mod.h"
#include "pc/audio/platformports.h"
#include "pc/midi/systemmidi.h"
#include "sky/commands.h"
#include "sky/mainframe.h"
#include "vornak/cmdids.h"
#include "vornak/devicedialogs.h"
#include "vornak/vornak.h"

namespace {

bool gLivePorts = false;

} // namespace

void useLivePorts(bool on) {
    static bool registered = false;
    if (on && !registered) {
        registerPlatformAudioPorts(); // once per process
        registered = true;
    }
    gLivePorts = on;
}

std::unique_ptr<TMidiInOut> createAppMidiPort(KEnsemble* ensemble) {
    if (!gLivePorts) return std::make_unique<TMidiInOut>(ensemble);
    return createSystemMidiPort(ensemble);
}

void openAppMidiPort(TMidiInOut& midi) {
    auto* devices = dynamic_cast<TMultiMediaMidi*>(&midi);
    if (devices) devices->setFirstStart(TSettings::deleteValue("Init"));
    midi.open();
    if (devices)
        for (const TStr& message : devices->takeMessages())
            showMessage(TParamStr(message.c_str()), kMsgOk);
}

IAudioInOut* switchAudioPort(KEnsemble& ensemble, IAudioInOut* current, int kind, bool run) {
    if (!current || current->kind() == kind || !audioPortKindAvailable(kind)) return current;
    auto* oldEngine = dynamic_cast<TAudioInOut*>(current);
    if (oldEngine && oldEngine->running()) current->stop();
    // The structure leaves the old engine, last compiled first, as a voice change does.
    std::vector<KSModul*> compiled;
    ensemble.forEachNode([&](KSModul* m) {
        if (m->run) compiled.push_back(m);
    });
    if (IEngineHooks* hooks = ensemble.engine())
        for (auto it = compiled.rbegin(); it != compiled.rend(); ++it)
            hooks->removeModule(**it);
    ensemble.setEngine(nullptr);
    ensemble.setAudioPort(nullptr);
    current->release();

    IAudioInOut* port = createAudioPort(kind, &ensemble);
    if (!port) port = createAudioPort(kAudioPortNone, &ensemble);
    auto* engine = dynamic_cast<TAudioInOut*>(port);
    ensemble.setEngine(engine);
    ensemble.setAudioPort(port);
    // Started first, as at start-up: the structure then compiles into a running
    // engine (its block waits for the bracket's engine lock).
    if (run) port->start();
    {
        KChangeBracket bracket(&ensemble);
        ensemble.forEachNode([&](KSModul* m) {
            if (KInstr* instr = m->ownInstr()) engine->voicesChanged(*instr);
        });
        // Each as an unmuted module comes back: compiled, then its initial values.
        for (KSModul* m : compiled) {
            engine->compileModule(*m);
            if (m->run) engine->sendInitialValues(*m);
        }
    }
    return port;
}

void registerDeviceCommands(DCommandTable& t, TVornak& app) {
    for (int kind = kAudioPortBoard; kind <= kAudioPortMovie; ++kind)
        t.add(
            audioPortCommand(kind), [&app, kind] { app.chooseAudioPort(kind); },
            [kind] { return audioPortKindAvailable(kind); },
            [&app, kind] { return app.audioPort().kind() == kind; });
    t.add(
        kCmdAudioSettings, [&app] { showAudioSettings(app.audioPort(), &app.mainFrame()); },
        [&app] { return hasAudioSettings(app.audioPort()); });
    t.add(
        kCmdMidiSettings, [&app] { showMidiSettings(app.midi(), &app.mainFrame()); },
        [&app] { return hasMidiSettings(app.midi()); });
}

void addAudioPortMenu(DMainFrame& frame, QMenu* system) {
    QMenu* ports = system->addMenu("Audio &Port");
    frame.addItem(ports, audioPortCommand(kAudioPortWerk), "&Audiowerk8");
    frame.addItem(ports, audioPortCommand(kAudioPortMultiMedia), "&Soundcard");
}

void TVornak::chooseAudioPort(int kind) {
    if (kind == m_audio->kind() || !audioPortKindAvailable(kind)) return;
    // The file settings follow the ensemble to the new engine: its control rate and
    // tempo, and the user's external sync.
    const KEngineFileSettings kept = m_fileSettings ? m_fileSettings->get() : KEngineFileSettings{};
    const bool sync = m_engine && m_engine->externalSync();
    m_fileSettings.reset(); // before the old engine goes
    m_audio = switchAudioPort(*m_ensemble, m_audio, kind, m_audioRunning);
    m_engine = dynamic_cast<TEngine*>(m_audio);
    if (!m_engine) return;
    m_fileSettings = std::make_unique<TPortFileSettings>(*m_engine, false);
    m_fileSettings->set(kept);
    m_engine->setExternalSync(sync);
}
