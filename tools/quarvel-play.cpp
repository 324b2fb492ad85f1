// Plays an ensemble live on a sound-card or JACK port, without a window: MIDI
// devices in, sound out, a one-line meter on a terminal, until Ctrl-C, SIGTERM or
// the given number of seconds.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audioio.h"
#include "audio/document.h"
#include "audio/voicereduction.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/shared.h"
#include "base/timerservice.h"
#include "base/tstr.h"
#include "engine/enginelock.h"
#include "engine/handover.h"
#include "lib/cmdline.h"
#include "midi/midifile.h"
#include "mod/ensemble.h"
#include "pc/audio/audiodevices.h"
#include "pc/audio/liveports.h"
#include "pc/audio/livestats.h"
#include "pc/audio/platformports.h"
#include "pc/midi/midibackend.h"
#include "pc/midi/systemmidi.h"

namespace {

// The whole help, printed on standard output for --help and after an error message on standard
// error.
const char kUsage[] =
    "usage: quarvel-play ENSEMBLE [--port NAME] [--midi-in NAME]... [--seconds N]\n"
    "                    [--midi FILE.mid] [--stats]\n"
    "       quarvel-play --list-devices\n"
    "\n"
    "Plays an ensemble (or instrument or macro) file live, without a window, on\n"
    "a sound card or JACK, with MIDI from the ALSA sequencer and JACK MIDI. On a\n"
    "terminal it shows a one-line level and processor meter.\n"
    "\n"
    "Options:\n"
    "  --port NAME      JACK (the 8-output JACK port, client \"quarvel\"), ALSA (the\n"
    "                   first ALSA device), or an entry of --list-devices such as\n"
    "                   \"ALSA: default\" or \"JACK: default\"; without it the stored\n"
    "                   audio port is used\n"
    "  --midi-in NAME   install this MIDI input (repeatable); without it every MIDI\n"
    "                   input found is installed\n"
    "  --seconds N      stop after N seconds (else Ctrl-C or SIGTERM stops)\n"
    "  --midi FILE.mid  also play a Standard MIDI file from the start\n"
    "  --stats          print xruns and the longest block as a share of the period\n"
    "  --list-devices   print the audio and MIDI device lists\n"
    "  --help           show this text\n"
    "\n"
    "Exit status:\n"
    "  0  played until stopped\n"
    "  1  a device or server is missing, or the file cannot be read\n"
    "  2  a wrong command line\n"
    "  3  an overload that no voice reduction could cure stopped audio\n";

// The process exit codes, as the help text's Exit status lists them.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOverload = 3;

// A seconds below 0 means none was given; parse accepts only positive values for it.
struct TOptions {
    std::string input, port, midiFile;
    std::vector<std::string> midiIns;
    double seconds = -1;
    bool listDevices = false, stats = false, help = false;
};

std::string parse(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns at once, so arguments after --help are neither read nor checked.
        if (a == "--help" || a == "-h") {
            o.help = true;
            return "";
        }
        if (a == "--list-devices") {
            o.listDevices = true;
            continue;
        }
        if (a == "--stats") {
            o.stats = true;
            continue;
        }
        // Any word not starting with "--" is the ensemble, so a single-dash word other than -h is
        // taken as a file name.
        if (a.rfind("--", 0) != 0) {
            if (!o.input.empty()) return "more than one ensemble given: " + a;
            o.input = a;
            continue;
        }
        // Every other "--" option takes the next argument as its value, even an unknown one.
        if (i + 1 >= argc) return a + " needs a value";
        const std::string v = argv[++i];
        if (a == "--port") {
            o.port = v;
        } else if (a == "--midi-in") {
            o.midiIns.push_back(v);
        } else if (a == "--midi") {
            o.midiFile = v;
        } else if (a == "--seconds") {
            // The range starts at 0, so 0 itself is refused by the second test.
            if (!parseNumber(v.c_str(), 0, HUGE_VAL, o.seconds) || o.seconds <= 0)
                return "--seconds takes a positive number, not " + v;
        } else {
            return "unknown option " + a;
        }
    }
    // --list-devices works without an ensemble.
    if (!o.listDevices && o.input.empty()) return "no ensemble given";
    return "";
}

int fail(const std::string& what) {
    std::fprintf(stderr, "quarvel-play: %s\n", what.c_str());
    return kExitFailure;
}

// Set only by onSignal and polled by the run loop between its 10 ms sleeps.
std::atomic<bool> gStop{false};
void onSignal(int) {
    gStop.store(true);
}

// A steady clock, so changing the system time moves no deadline of the run loop.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void printList(const char* title, const std::vector<TStr>& names) {
    std::printf("%s\n", title);
    for (const TStr& n : names)
        std::printf("  %s\n", n.c_str());
}

// A throwaway ensemble exists only to create the MIDI port whose inputs and outputs are listed;
// the problems it reports are printed after the lists.
int listDevices() {
    std::printf("Audio ports\n  JACK (8 outputs): %s\n",
                jackPortAvailable() ? "available" : "no JACK server answers");
    printList("Audio outputs", audioOutputDevices());
    printList("Audio inputs", audioInputDevices());
    KEnsemble ensemble;
    std::vector<std::string> problems;
    std::unique_ptr<TMultiMediaMidi> midi = createSystemMidiPort(&ensemble, &problems);
    std::vector<TStr> ins, outs;
    for (int32_t i = 0; i < midi->availableInputCount(); ++i)
        ins.push_back(midi->availableInput(i));
    for (int32_t i = 0; i < midi->availableOutputCount(); ++i)
        outs.push_back(midi->availableOutput(i));
    printList("MIDI inputs", ins);
    printList("MIDI outputs", outs);
    for (const std::string& p : problems)
        std::printf("%s\n", p.c_str());
    return kExitOk;
}

// The Run/Stop state of a program without a control box: on until an overload
// that no voice reduction can cure switches it off.
class TPlaySwitch final : public IAudioSwitch {
  public:
    // Turning off suspends the port and leaves audioOn false; run polls audioOn and then ends with
    // exit code 3.
    explicit TPlaySwitch(IAudioInOut& port) : m_port(port) {}
    bool audioOn() const override { return m_on; }
    void switchAudioOff() override {
        m_port.suspend();
        m_on = false;
    }

  private:
    IAudioInOut& m_port;
    bool m_on = true;
};

// A one-line meter on a terminal: output levels, processor usage, xruns.
class TMeter {
  public:
    TMeter(IAudioInOut& port, ILiveStats* stats, bool shown)
        : m_port(port), m_stats(stats), m_shown(shown) {}
    // The levels are read before the test, so they are taken even when no meter is drawn.
    void show(float usage) {
        const float l = m_port.levelOutLeft();
        const float r = m_port.levelOutRight();
        if (!m_shown) return;
        std::fprintf(stdout, "\rL %s R %s  CPU %5.1f %%", bar(l).c_str(), bar(r).c_str(), usage);
        if (m_stats) std::fprintf(stdout, "  xruns %u", m_stats->xruns());
        std::fprintf(stdout, "  ");
        std::fflush(stdout);
    }
    void end() {
        if (m_shown) std::fputc('\n', stdout);
    }

  private:
    // 20 segments over -60 .. 0 dB.
    static std::string bar(float peak) {
        // Peak 0.5 is about -6 dB, so 54 / 3 lights 17 segments; -60 dB or less lights none, and a
        // peak above 1 is clamped to 20.
        const float db = peak > 1e-6f ? 20.0f * std::log10(peak) : -120.0f;
        const int lit = std::clamp(static_cast<int>((db + 60.0f) / 3.0f), 0, 20);
        return "[" + std::string(lit, '#') + std::string(20 - lit, '-') + "]";
    }
    IAudioInOut& m_port;
    ILiveStats* m_stats;
    bool m_shown;
};

// Creates the port the command line or the stored "AudioPort" asks for; null with
// `error` set when it cannot be had.
IAudioInOut* choosePort(const std::string& choice, KEnsemble& ensemble, std::string& error) {
    // Without --port, the port comes from createAudioPort given kAudioPortNone; if it reports that
    // same kind, no device could be had and it is released.
    if (choice.empty()) {
        IAudioInOut* port = createAudioPort(kAudioPortNone, &ensemble);
        if (port->kind() == kAudioPortNone) {
            port->release();
            error = "no audio device is available; try --port JACK or --port ALSA "
                    "(--list-devices shows what there is)";
            return nullptr;
        }
        return port;
    }
    // Only the exact word "JACK" picks the JACK port; every other name, "ALSA" included, is looked
    // up by findAudioOutputDevice.
    if (choice == "JACK") {
        if (!jackPortAvailable()) {
            error = "no JACK server answers (server \"" + jackServerName() +
                    "\"); start one, or choose another --port";
            return nullptr;
        }
        return createAudioPort(kAudioPortWerk, &ensemble);
    }
    TStr device;
    if (!findAudioOutputDevice(choice, device)) {
        error = "no audio device \"" + choice + "\" (--list-devices shows what there is)";
        return nullptr;
    }
    // The found device is stored as the output device before the multimedia port is created.
    selectStoredOutputDevice(device);
    return createAudioPort(kAudioPortMultiMedia, &ensemble);
}

// Feeds a MIDI file's messages to the engine a little ahead of time, each at its
// own engine sample.
class TFilePlayer {
  public:
    // File time 0 is the engine time at construction, so the file starts when the player is made,
    // after audio has started.
    TFilePlayer(std::vector<TMidiFileEvent> events, TMidiInOut& midi, double engineRate)
        : m_events(std::move(events)), m_midi(midi), m_rate(engineRate),
          m_start(engineInbox().now()) {}
    void feed() {
        // Half a second of engine samples ahead: at 48000 Hz, events up to 24000 samples past now
        // are queued per call.
        const int64_t horizon = engineInbox().now() + static_cast<int64_t>(m_rate / 2);
        TEventLane& lane = engineInbox().uiLane();
        for (; m_next < m_events.size(); ++m_next) {
            const TMidiFileEvent& e = m_events[m_next];
            // Only channel messages pass; statuses below 0x80 and system or meta statuses from
            // 0xF0 up are skipped.
            if (e.status < 0x80 || e.status >= 0xF0) continue;
            // An event at 1.25 s at 48000 Hz lands 60000 samples after the start.
            const int64_t at = m_start + static_cast<int64_t>(std::llround(e.seconds * m_rate));
            if (at > horizon) break;
            // The status is split into kind and channel; a message of two bytes or fewer gets 0 as
            // its second data byte.
            const uint32_t message = TMidiInOut::packShort(e.status & 0xF0, e.status & 0x0F,
                                                           e.data1, e.size > 2 ? e.data2 : 0);
            if (!m_midi.receiveAt(lane, message, at)) break; // full: next time
        }
    }

  private:
    std::vector<TMidiFileEvent> m_events;
    size_t m_next = 0;
    TMidiInOut& m_midi;
    double m_rate;
    int64_t m_start;
};

// True when some installed input is another program's or a device's: the program's
// own internal port hears only what someone chooses to send it.
bool hasOutsideMidiInput(const TMultiMediaMidi& midi) {
    // An input counts as outside when its name differs from kInternalMidiPortName.
    for (int32_t i = 0; i < midi.installedInputCount(); ++i)
        if (std::strcmp(midi.installedInput(i).c_str(), kInternalMidiPortName) != 0) return true;
    return false;
}

// Without names, installs every available input, reports the port's messages and warns when only
// the internal port listens and no file plays, returning 0 in every case; with names, the first
// that is missing or will not open returns 1, and inputs installed before it stay installed.
int installMidiInputs(TMultiMediaMidi& midi, const std::vector<std::string>& wanted,
                      bool playsFile) {
    if (wanted.empty()) {
        for (int32_t i = 0; i < midi.availableInputCount(); ++i)
            midi.installInput(midi.availableInput(i));
        for (const TStr& m : midi.takeMessages())
            std::fprintf(stderr, "quarvel-play: %s\n", m.c_str());
        if (!playsFile && !hasOutsideMidiInput(midi))
            std::fprintf(stderr,
                         "quarvel-play: no MIDI input is connected and no --midi file is given: "
                         "only what the ensemble plays by itself will sound.\n"
                         "  To play notes, connect a keyboard or a sequencer to \"%s\", name an "
                         "input with --midi-in (--list-devices lists them), or play a Standard "
                         "MIDI file with --midi FILE.mid.\n",
                         kInternalMidiPortName);
        return kExitOk;
    }
    for (const std::string& name : wanted) {
        const auto result = midi.installInput(TStr(name.c_str()));
        if (result == TMultiMediaMidi::kNoSuchDevice)
            return fail("no MIDI input \"" + name + "\" (--list-devices shows what there is)");
        if (result == TMultiMediaMidi::kCouldNotOpen)
            return fail(midiOpenFailedMessage(TStr(name.c_str())).c_str());
    }
    return kExitOk;
}

// What run hands back to play: the exit code and, for ports with live statistics, the worst block
// share, the xruns and the block size.
struct TRunResult {
    int exit = kExitOk;
    float worstShare = 0.0f;
    uint32_t xruns = 0;
    int32_t blockFrames = 0;
};

TRunResult run(const TOptions& o, IAudioInOut& port, TAudioInOut& engine, KEnsemble& ensemble,
               TMultiMediaMidi& midi, const TMidiFile* file) {
    // Null for ports without live statistics; every statistics step below is then skipped.
    ILiveStats* stats = dynamic_cast<ILiveStats*>(&port);
    TPlaySwitch audioSwitch(port);
    TVoiceReducer reducer(ensemble, engine, audioSwitch, timerService());
    TMeter meter(port, stats, isatty(STDOUT_FILENO) != 0);
    TRunResult result;

    {
        // The tempo clock runs from the first block, as if play were pressed as audio
        // starts (and as the offline renderer plays).
        TEngineLock lock;
        port.play();
    }
    port.start();
    // No output channels, or a port of the kind choosePort makes for JACK whose statistics show no
    // block size, counts as a device that could not be opened; the port is stopped and 1 returned.
    if (port.outputChannelCount() == 0 ||
        (stats && stats->blockFrames() == 0 && port.kind() == kAudioPortWerk)) {
        port.stop();
        result.exit = fail("the audio device could not be opened");
        return result;
    }
    std::unique_ptr<TFilePlayer> player;
    // The file player runs at the engine rate, the sample rate times its factor, e.g. 44100 × 2 =
    // 88200 samples per second.
    if (file)
        player = std::make_unique<TFilePlayer>(file->events(), midi,
                                               gSampleRate.value() * gSampleRateFactor.value());

    const int64_t start = nowMs();
    int64_t nextMeter = start, nextUsage = start + 1000;
    float usage = 0.0f;
    // Each pass, about every 10 ms, first checks the ends: the time limit, a lost server (exit 1)
    // and an audio switch turned off (exit 3); then it runs timers, deferred MIDI work and the
    // file player.
    while (!gStop.load()) {
        const int64_t now = nowMs();
        // --seconds 2.5 ends the loop once 2500 ms have passed.
        if (o.seconds > 0 && now - start >= static_cast<int64_t>(o.seconds * 1000)) break;
        if (stats && stats->deviceLost()) {
            result.exit = fail("the audio server went away");
            break;
        }
        if (!audioSwitch.audioOn()) {
            result.exit = kExitOverload;
            break;
        }
        timerService().run(now);
        if (midi.deferredPending()) midi.processDeferred();
        if (player) player->feed();
        if (now >= nextUsage) { // the control box's once-a-second reading
            usage = port.totalUsage();
            port.resetMeasurement();
            // Added to the schedule rather than to now, so readings stay on whole seconds after
            // the start even when a pass is late.
            nextUsage += 1000;
            // The first second holds the start-up; the worst block counts after it.
            if (stats) {
                const float share = stats->takeWorstBlockShare();
                // The reading at 1 s falls before 1500 ms and is dropped; the one at 2 s is the
                // first to count.
                if (now - start > 1500) result.worstShare = std::max(result.worstShare, share);
            }
        }
        if (now >= nextMeter) {
            meter.show(usage);
            // The meter redraws every 100 ms, ten times per usage reading.
            nextMeter += 100;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ends the meter's line so later output starts on a fresh one.
    meter.end();
    if (stats) {
        result.xruns = stats->xruns();
        result.blockFrames = stats->blockFrames();
    }
    port.stop();
    return result;
}

// The MIDI file is read before any port exists, so a bad file returns 1 without opening audio.
int play(const TOptions& o) {
    TMidiFile file;
    if (!o.midiFile.empty()) {
        TStr error;
        if (!file.readFile(TStr(o.midiFile.c_str()), error))
            return fail(o.midiFile + ": " + error.c_str());
    }
    // Registered before choosePort creates the port.
    registerPlatformAudioPorts();
    auto ensemble = std::make_unique<KEnsemble>();
    std::string error;
    IAudioInOut* port = choosePort(o.port, *ensemble, error);
    if (!port) return fail(error);
    auto* engine = dynamic_cast<TAudioInOut*>(port);
    std::unique_ptr<TMultiMediaMidi> midi = connectLivePorts(*ensemble, port);

    int exit = kExitOk;
    TRunResult result;
    {
        // fileSettings lives only for this block: loading, MIDI setup and the whole run happen
        // inside it, and it ends before the statistics print and the teardown.
        TPortFileSettings fileSettings(*engine, true);
        try {
            loadDocument(*ensemble, TStr(o.input.c_str()));
        } catch (const TError&) {
            exit = fail(currentError().expand().c_str());
        }
        // Each step runs only while the exit code is still 0, so the first failure decides it.
        if (exit == kExitOk) exit = installMidiInputs(*midi, o.midiIns, !o.midiFile.empty());
        if (exit == kExitOk) {
            // The file is passed only when --midi was given.
            result = run(o, *port, *engine, *ensemble, *midi, o.midiFile.empty() ? nullptr : &file);
            exit = result.exit;
        }
    }
    // Printed only for ports with live statistics; a worst share of 0.25 shows as 25.0 %.
    if (o.stats) {
        if (auto* stats = dynamic_cast<ILiveStats*>(port))
            std::printf("xruns %u, worst block %.1f %% of the period (%d frames at %d Hz)\n",
                        result.xruns, result.worstShare * 100.0f, result.blockFrames,
                        stats->deviceRate());
    }
    // The document leaves the engine and the MIDI port first, then the devices close.
    ensemble.reset();
    midi.reset();
    port->release();
    return exit;
}

} // namespace

// parse returns at --help with no error, so a --help reached before any mistake prints the help
// and returns 0.
int main(int argc, char** argv) {
    TOptions o;
    const std::string error = parse(argc, argv, o);
    if (o.help) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "quarvel-play: %s\n%s", error.c_str(), kUsage);
        return kExitUsage;
    }
    // The handlers only set gStop, so Ctrl-C or SIGTERM ends the run loop while play still stops
    // and releases the devices; they are installed for --list-devices too.
    struct sigaction sa {};
    sa.sa_handler = &onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    if (o.listDevices) return listDevices();
    return play(o);
}
