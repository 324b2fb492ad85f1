// The desktop program plays: offscreen, on a private dummy JACK server, the JACK port
// chosen through its System menu item, keyboard-piano notes and the notes of a JACK
// MIDI client of the test's own are recorded by jack_capture at their pitch. The
// device dialogs are built on the running ports and pictured.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "appfixture.h"
#include "audio/iaudioio.h"
#include "base/settings.h"
#include "base/tempfolder.h"
#include "midi/midiio.h"
#include "pc/audio/aw8.h"
#include "pc/audio/aw8dialog.h"
#include "pc/audio/mme.h"
#include "pc/midi/midibackend.h"
#include "pc/midi/mmmidi.h"
#include "platform/childprocess.h"
#include "platform/floatwav.h"
#include "platform/jackserver.h"
#include "platform/jacktestclient.h"
#include "platform/pitch.h"
#include "sky/prpsheet.h"
#include "vornak/cmdids.h"
#include "vornak/devicecommands.h"
#include "vornak/devicedialogs.h"
#include "vornak/document.h"

namespace {

using namespace std::chrono_literals;

// Sends one note on when asked, and its note off when asked, each at the start of
// the next cycle.
class TNoteSender final : public TTestClient {
  public:
    TNoteSender() : TTestClient("qvkeys") {
        if (open()) m_port = addPort("midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    }
    ~TNoteSender() override { close(); }
    void send(uint8_t status, uint8_t note, uint8_t velocity) {
        m_message[0] = status;
        m_message[1] = note;
        m_message[2] = velocity;
        m_pending.store(true);
    }

  private:
    void process(uint32_t frames, jack_nframes_t) override {
        void* buffer = m_lib.port_get_buffer(m_port, frames);
        m_lib.midi_clear_buffer(buffer);
        if (m_pending.exchange(false)) m_lib.midi_event_write(buffer, 0, m_message, 3);
    }
    jack_port_t* m_port = nullptr;
    uint8_t m_message[3] = {};
    std::atomic<bool> m_pending{false};
};

// The menu item of `text` under the menu-bar menu `menu` and its submenu `sub`.
QAction* menuItem(DMainFrame& frame, const QString& menu, const QString& sub, const QString& text) {
    for (QAction* top : frame.menuBar()->actions()) {
        if (!top->menu() || top->text() != menu) continue;
        for (QAction* a : top->menu()->actions()) {
            if (!a->menu() || a->text() != sub) continue;
            for (QAction* item : a->menu()->actions())
                if (item->text() == text) return item;
        }
    }
    return nullptr;
}

// Records quarvel's left output for `seconds` while `play` runs; the pitch of the
// sound from 0.1 s to 1.2 s after it starts, within the band.
double recordedPitch(const std::string& wav, double seconds, const std::function<void()>& play,
                     double lowHz, double highHz) {
    TChildProcess capture;
    if (!capture.start(
            {"jack_capture", "--daemon", "-d", std::to_string(seconds), "-p", "quarvel:out_1", wav},
            wav + ".log"))
        return 0.0;
    QTest::qWait(400); // it joins and connects
    play();
    const int status = capture.wait(seconds + 10.0);
    TFloatWav w;
    if (status != 0 || !readFloatWav(wav, w) || w.channels != 1) {
        ADD_FAILURE() << "jack_capture: status " << status << ", channels " << w.channels << "\n"
                      << TTempFolder::contents(wav + ".log");
        return 0.0;
    }
    const auto onset = std::find_if(w.samples.begin(), w.samples.end(),
                                    [](float v) { return std::fabs(v) > 0.01f; });
    const size_t from = static_cast<size_t>(onset - w.samples.begin()) + w.rate / 10;
    const size_t to = from + static_cast<size_t>(w.rate * 1.1);
    if (to > w.samples.size()) {
        ADD_FAILURE() << "no note long enough in " << w.frames() << " frames";
        return 0.0;
    }
    return strongestHz(w.samples, from, to, w.rate, lowHz, highHz);
}

// One private server for the suite: the device lists are read once per process.
class LiveAudio : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_server = new TJackServer(256); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_server->ready()) << "jackd did not come up";
        // Settings of its own: the first start after installation, nothing stored.
        m_previousConfig = std::getenv("QUARVEL_CONFIG_DIR");
        setenv("QUARVEL_CONFIG_DIR", m_folder.path().c_str(), 1);
        TSettings::close();
        TSettings::writeNumber("Init", 1);
        useLivePorts(true);
        previousBox = setMessageBox(&messages);
    }
    void TearDown() override {
        app.reset();
        useLivePorts(false);
        setMessageBox(previousBox);
        TSettings::close();
        setenv("QUARVEL_CONFIG_DIR", m_previousConfig.c_str(), 1);
    }
    void startApp() {
        TVornak::TStartOptions options;
        options.askRestore = false;
        app = std::make_unique<TVornak>(options);
        app->document().openFile(QString::fromStdString(
            std::string(std::getenv("QUARVEL_SOURCE_DIR")) + "/Library/Ensembles/Subtractive.ens"));
        app->mainFrame().resize(900, 640);
        app->mainFrame().show();
        QApplication::processEvents();
    }

    static TJackServer* s_server;
    TTempFolder m_folder;
    std::string m_previousConfig;
    std::unique_ptr<TVornak> app;
    CapturedMessages messages;
    IMessageBox* previousBox = nullptr;
};

TJackServer* LiveAudio::s_server = nullptr;

} // namespace

TEST_F(LiveAudio, KeyboardAndJackMidiNotesAreHeardAtTheirPitch) {
    startApp();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();

    QAction* jack = menuItem(app->mainFrame(), "&System", "Audio &Port", "&Audiowerk8");
    ASSERT_NE(jack, nullptr);
    app->mainFrame().refreshItems();
    ASSERT_TRUE(jack->isEnabled()) << "a JACK server answers: the 8-output port is there";
    jack->trigger();
    ASSERT_EQ(app->audioPort().kind(), kAudioPortWerk);
    app->mainFrame().refreshItems();
    EXPECT_TRUE(jack->isChecked());

    // Y is A4 (note 69) on the keyboard piano. The patch plays a second sawtooth
    // 0.12 semitones up: the strongest line lies at 440 Hz, at 443 Hz or between.
    QWidget* target = app->mainFrame().centralWidget();
    const double piano = recordedPitch(
        m_folder.file("piano.wav"), 3.5,
        [&] {
            QTest::keyPress(target, Qt::Key_Y);
            QTest::qWait(1500);
            QTest::keyRelease(target, Qt::Key_Y);
        },
        380.0, 520.0);
    EXPECT_NEAR(piano, 441.5, 4.0) << "the keyboard piano's A4";

    // The first start installed the program's own MIDI input; a JACK client plays A3.
    TNoteSender sender;
    ASSERT_TRUE(sender.open() && sender.activate());
    ASSERT_TRUE(sender.connect("qvkeys:midi_out", "quarvel:Quarvel internal Midiport"));
    sender.arm();
    const double midi = recordedPitch(
        m_folder.file("midi.wav"), 3.5,
        [&] {
            sender.send(0x90, 57, 100);
            QTest::qWait(1500);
            sender.send(0x80, 57, 0);
        },
        190.0, 260.0);
    EXPECT_NEAR(midi, 220.75, 2.5) << "the JACK MIDI client's A3";
    sender.close();
}

namespace {

// With QUARVEL_SHOTS_DIR set, the dialog's picture goes there (docs/ holds them).
void picture(QDialog& dialog, const char* name) {
    dialog.show();
    QApplication::processEvents();
    if (const char* dir = std::getenv("QUARVEL_SHOTS_DIR"))
        dialog.grab().save(QString("%1/%2.png").arg(dir, name));
}

template <class W> W* widgetOf(const TPrpSheet& sheet, int32_t id) {
    const TCtrler* c = sheet.ctrler(id);
    return c ? qobject_cast<W*>(c->widget()) : nullptr;
}

} // namespace

TEST_F(LiveAudio, DeviceDialogsApplyToTheRunningPorts) {
    const TJackServer& server = *s_server;
    startApp();

    // The ensemble's control rate follows it from port to port.
    app->execute(kCmdControlRateFirst + 4); // 400 Hz

    // The sound-card port, its output moved to the JACK server in its dialog.
    app->execute(audioPortCommand(kAudioPortMultiMedia));
    ASSERT_EQ(app->audioPort().kind(), kAudioPortMultiMedia);
    auto* card = dynamic_cast<TMultiMedia*>(&app->audioPort());
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->controlRate(), 400.0f);
    const QString jackEntry = QString::fromStdString("JACK: " + server.name());
    {
        std::unique_ptr<TPrpSheet> d = buildAudioSettings(app->audioPort(), &app->mainFrame());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), kSoundCardTitle);
        auto* output = widgetOf<QComboBox>(*d, kFieldOutput);
        auto* resolution = widgetOf<QComboBox>(*d, kFieldResolution);
        auto* playAhead = widgetOf<QSpinBox>(*d, kFieldPlayAhead);
        ASSERT_TRUE(output && resolution && playAhead);
        EXPECT_EQ(output->itemText(0), "None");
        EXPECT_EQ(resolution->currentText(), "5 ms");
        EXPECT_EQ(playAhead->value(), 400);
        const int jack = output->findText(jackEntry);
        ASSERT_GE(jack, 0) << "the server is a device of the list";
        output->setCurrentIndex(jack);
        resolution->setCurrentIndex(resolution->findText("10 ms"));
        playAhead->setValue(200);
        picture(*d, "soundcard-dialog");
        d->accept();
    }
    EXPECT_EQ(QString(card->outputEntry(card->selectedOutput()).c_str()), jackEntry);
    EXPECT_EQ(card->resolution(), 10);
    EXPECT_EQ(card->playAhead(), 200);
    EXPECT_GT(card->blocksWritten(), 0u) << "streaming to the server";

    // The 8-output port: Digital inputs and 1024 frames.
    app->execute(audioPortCommand(kAudioPortWerk));
    auto* werk = dynamic_cast<TAudioWerk*>(&app->audioPort());
    ASSERT_NE(werk, nullptr);
    EXPECT_FLOAT_EQ(werk->controlRate(), 400.0f);
    {
        std::unique_ptr<TPrpSheet> d = buildAudioSettings(app->audioPort(), &app->mainFrame());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), kAw8DialogTitle);
        auto* slider = widgetOf<QSlider>(*d, kFieldAw8Buffer);
        auto* label = widgetOf<QLabel>(*d, kFieldAw8BufferLabel);
        ASSERT_TRUE(slider && label);
        EXPECT_EQ(label->text(), "5.8 ms") << "256 frames";
        slider->setValue(aw8BufferPosition(1024));
        EXPECT_EQ(label->text(), "23.2 ms");
        d->ctrler(kFieldAw8Inputs)->widget()->findChildren<QRadioButton*>()[1]->click();
        picture(*d, "aw8-dialog");
        d->accept();
    }
    EXPECT_FALSE(werk->inputAnalog());

    // MIDI: the program's own input, installed at the first start, removed and back.
    {
        std::unique_ptr<TPrpSheet> d = buildMidiSettings(app->midi(), &app->mainFrame());
        ASSERT_NE(d, nullptr);
        auto* available = widgetOf<QListWidget>(*d, kFieldMidiInAvailable);
        auto* installed = widgetOf<QListWidget>(*d, kFieldMidiInInstalled);
        ASSERT_TRUE(available && installed);
        ASSERT_GE(installed->count(), 1);
        EXPECT_EQ(installed->item(0)->text(), kInternalMidiPortName);
        installed->setCurrentRow(0);
        widgetOf<QPushButton>(*d, kFieldMidiInDelete)->click();
        EXPECT_EQ(installed->count(), 0);
        const auto found = available->findItems(kInternalMidiPortName, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        available->setCurrentItem(found[0]);
        widgetOf<QPushButton>(*d, kFieldMidiInInsert)->click();
        ASSERT_EQ(installed->count(), 1);
        picture(*d, "midi-dialog");
        d->accept();
    }
    auto& devices = dynamic_cast<TMultiMediaMidi&>(app->midi());
    EXPECT_EQ(devices.installedInputCount(), 1);
}
