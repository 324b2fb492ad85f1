// The command-line renderer: its options, the render loop and the summary line.
#include "lib/rendertool.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "audio/render.h"
#include "audio/sampleconv.h"
#include "base/message.h"
#include "base/tstr.h"
#include "lib/catalogprint.h"
#include "lib/cmdline.h"
#include "lib/progressbar.h"
#include "mod/controlpath.h"
#include "mod/mod.h"

namespace {

// The synopsis alone, printed after a command-line error and, followed by kDetails, for --help;
// continuation lines begin with blanks and "[", the second form with blanks and the program's
// name, which is how the man-page converter tells them apart.
const char kUsage[] =
    "usage: quarvel-render ENSEMBLE [--midi FILE.mid] [--seconds N] [--tail SECONDS]\n"
    "                      [--factor F] [--control-rate HZ] [--snapshot N]\n"
    "                      [--set PATH=VALUE]... -o OUT.wav\n"
    "       quarvel-render --list-modules\n";

// The rest of --help, after the synopsis above (which a wrong command line shows alone).
const char kDetails[] =
    "\n"
    "Renders an ensemble, instrument or macro file offline, as fast as the machine\n"
    "can, playing a Standard MIDI file into its instruments sample-accurately, and\n"
    "writes the result as a 16-bit stereo WAV file at 44100 Hz. It needs no sound\n"
    "card and no display.\n"
    "\n"
    "Options:\n"
    "  -o OUT.wav           the WAV file to write (replaced when it exists)\n"
    "  --midi FILE.mid      the Standard MIDI file to play\n"
    "  --seconds N          render N seconds (at most 3600); without it, the MIDI\n"
    "                       file's length and the tail, or 10 seconds without a\n"
    "                       MIDI file\n"
    "  --tail SECONDS       what follows the MIDI file's last event (default 2)\n"
    "  --factor F           the sample-rate factor: 0.5, 0.75, 1, 1.5, 2 or 3 (the\n"
    "                       engine runs at F times 44100 Hz; the file stays at\n"
    "                       44100 Hz); without it, the one the ensemble stores\n"
    "  --control-rate HZ    the control rate, 25 to 1600 Hz\n"
    "  --snapshot N         recall the top instrument's stored snapshot N (1 to 128)\n"
    "                       before rendering\n"
    "  --set PATH=VALUE     set the panel control found by its label path from the\n"
    "                       top instrument (\"Synth/Cutoff=80\"), as the panel would;\n"
    "                       repeatable, applied in order after the snapshot\n"
    "  --list-modules       print the module type catalogue as JSON and stop\n"
    "  --help               show this text\n"
    "\n"
    "Exit status:\n"
    "  0  the file was written\n"
    "  1  the ensemble, the MIDI file or the output could not be read or written\n"
    "  2  a wrong command line, or an unknown control path, a value out of range or\n"
    "     a snapshot that is not stored; no file is written then\n";

// Render length limit: one hour of card frames keeps every count in 32 bits.
constexpr double kMaxSeconds = 3600.0;

// A seconds below 0 means not given, and a factor or control rate of 0 means not given; render
// tests for that before using them.
struct TOptions {
    std::string input, midi, output;
    double seconds = -1, tail = 2.0, factor = 0, controlRate = 0;
    bool listModules = false;
    int32_t snapshot = 0;                             // 1..128, 0 for none
    std::vector<std::pair<std::string, double>> sets; // label path, value
};

// "PATH=VALUE": the value follows the last '=', so a label may hold one.
std::string parseSet(const std::string& text, TOptions& o) {
    // For "Synth/A=B=3" the path is "Synth/A=B" and the value 3; an '=' at the start leaves no
    // path and is refused.
    const size_t eq = text.rfind('=');
    double value = 0;
    if (eq == std::string::npos || eq == 0 ||
        !parseNumber(text.c_str() + eq + 1, -HUGE_VAL, HUGE_VAL, value))
        return "--set takes PATH=VALUE with a number as the value, not " + text;
    // Kept in command-line order, which applyPanel follows; the value's range is checked only
    // there, by setControlValue.
    o.sets.emplace_back(text.substr(0, eq), value);
    return "";
}

// Returns an error text, empty when the command line is good.
std::string parse(int argc, char** argv, TOptions& o) {
    // Each entry writes its parsed value straight into the options through its pointer, within the
    // limits handed to parseNumber.
    struct TNumberOption {
        const char* name;
        double* value;
        double low, high;
    } numbers[] = {{"--seconds", &o.seconds, 0, kMaxSeconds},
                   {"--tail", &o.tail, 0, kMaxSeconds},
                   {"--factor", &o.factor, 0.5, 3},
                   {"--control-rate", &o.controlRate, 25, 1600}};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--list-modules") {
            o.listModules = true;
            continue;
        }
        // Every argument starting with "--" takes the next one as its value, even an unknown
        // option, which is reported only after its value is taken; any other word, a single-dash
        // one besides -o included, is the ensemble.
        const bool takesValue = a == "-o" || a == "--midi" || a.rfind("--", 0) == 0;
        if (!takesValue) {
            if (!o.input.empty()) return "more than one ensemble given: " + a;
            o.input = a;
            continue;
        }
        if (i + 1 >= argc) return a + " needs a value";
        const char* v = argv[++i];
        if (a == "-o") {
            o.output = v;
        } else if (a == "--snapshot") {
            double n = 0;
            // The fraction test refuses 2.5, which the range alone would pass.
            if (!parseNumber(v, 1, 128, n) || n != std::floor(n))
                return std::string("--snapshot takes a snapshot number from 1 to 128, not ") + v;
            o.snapshot = static_cast<int32_t>(n);
        } else if (a == "--set") {
            if (std::string e = parseSet(v, o); !e.empty()) return e;
        } else if (a == "--midi") {
            o.midi = v;
        } else {
            bool known = false;
            for (TNumberOption& n : numbers) {
                if (a != n.name) continue;
                known = true;
                if (!parseNumber(v, n.low, n.high, *n.value))
                    return a + " takes a number from " + TStr::format("%g", n.low).c_str() +
                           " to " + TStr::format("%g", n.high).c_str() + ", not " + v;
            }
            if (!known) return "unknown option " + a;
        }
    }
    // The range test above lets 1.25 through; only a value equal to one of kFactors is kept.
    if (o.factor > 0) {
        bool known = false;
        for (float f : kFactors)
            known = known || o.factor == f;
        if (!known) return "--factor takes 0.5, 0.75, 1, 1.5, 2 or 3";
    }
    // --list-modules needs neither an ensemble nor an output file.
    if (o.listModules) return "";
    if (o.input.empty()) return "no ensemble given";
    if (o.output.empty()) return "no output file given (-o OUT.wav)";
    return "";
}

// CPU time of the whole process, all its threads, in seconds, not wall time.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Exit code 1, the status for files that cannot be read or written.
int fail(const char* what) {
    std::fprintf(stderr, "quarvel-render: %s\n", what);
    return 1;
}

// The snapshot of the top instrument, then the controls set one by one, as the
// panel would; an error text, and the first refusal stops, before any output exists.
std::string applyPanel(const TOptions& o, KEnsemble& ens) {
    // Snapshot numbers 1 to 128 are indices 0 to 127; one that is not stored is refused before
    // anything is recalled.
    if (o.snapshot > 0) {
        KInstr& instr = *ens.top()->ownInstr();
        if (!instr.snapshots[o.snapshot - 1].stored)
            return "snapshot " + std::to_string(o.snapshot) + " is not stored in " + o.input;
        instr.recallSnapshot(o.snapshot - 1, false);
    }
    // The settings come after the snapshot, so they override what it recalled; a later --set of
    // the same path wins over an earlier one.
    for (const auto& [path, value] : o.sets) {
        std::string error;
        KSModul* control = findControl(*ens.top(), path, error);
        if (!control) return "--set: " + error;
        if (!setControlValue(*control, value, error)) return "--set " + path + ": " + error;
    }
    return "";
}

// The MIDI file is read first, so a bad one fails before the ensemble loads; file errors return 1,
// panel errors 2.
int render(const TOptions& o) {
    TMidiFile midi;
    if (!o.midi.empty()) {
        TStr error;
        if (!midi.readFile(TStr(o.midi.c_str()), error))
            return fail((o.midi + ": " + error.c_str()).c_str());
    }
    double seconds = o.seconds;
    // A 30.5 s MIDI file with the default tail gives 32.5 s; no MIDI file gives 10 s.
    if (seconds < 0) seconds = o.midi.empty() ? 10.0 : midi.lengthSeconds() + o.tail;
    // Only the MIDI-derived length can pass the limit here, since parse already bounds --seconds.
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    // If kRenderRate is 44100, as the help text says of the file, 32.5 s give 1433250 frames.
    const int64_t total = static_cast<int64_t>(std::llround(seconds * kRenderRate));

    TOfflineRenderer r(o.factor > 0 ? static_cast<float>(o.factor) : 1.0f);
    try {
        r.load(TStr(o.input.c_str()));
    } catch (const TError&) {
        return fail(currentError().expand().c_str());
    }
    // Applied again after load: the help says an ensemble's stored factor is used without
    // --factor, so a given one is set last to win over it.
    if (o.factor > 0) r.setFactor(static_cast<float>(o.factor));
    if (o.controlRate > 0) r.setControlRate(static_cast<float>(o.controlRate));
    r.setMidi(midi.events());
    // Panel errors return 2 before the WAV sink exists, so no output file is created.
    if (const std::string e = applyPanel(o, r.ensemble()); !e.empty()) {
        std::fprintf(stderr, "quarvel-render: %s\n", e.c_str());
        return 2;
    }

    try {
        TStereoWavSink sink(TStr(o.output.c_str()));
        r.start();
        TProgressBar bar(progressBarWanted());
        constexpr int32_t kChunk = 4410 * 4; // frames per call: a multiple of every cycle
        std::vector<int16_t> buffer(2 * kChunk);
        const double cpuStart = cpuSeconds();
        double cpuRender = 0;
        int64_t done = 0;
        // Each pass asks for at most kChunk frames and the last one for the remainder, e.g. 4410
        // after 81 full chunks of 1433250 frames.
        while (done < total) {
            const int32_t want = static_cast<int32_t>(std::min<int64_t>(kChunk, total - done));
            const double t0 = cpuSeconds();
            // Only this call is timed into cpuRender, so the engine figure leaves out writing the
            // WAV data.
            const int32_t n = r.render(buffer.data(), want);
            cpuRender += cpuSeconds() - t0;
            if (n <= 0) break; // less than one conversion cycle left
            sink.append(buffer.data(), n);
            done += n;
            bar.show(done, total);
        }
        sink.finish();
        const double cpu = cpuSeconds() - cpuStart;
        // From the frames actually written, so a loop that ended early reports less than was asked
        // for.
        const double audio = static_cast<double>(done) / kRenderRate;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is in kilobytes on Linux; the speed is audio over engine CPU, e.g. 32.5 s
        // rendered in 2.5 s gives 13.0x.
        std::printf("%s: %.2f s of audio, %.2f s CPU (engine %.2f s), %.1fx real time, "
                    "peak memory %ld KiB\n",
                    o.output.c_str(), audio, cpu, cpuRender,
                    cpuRender > 0 ? audio / cpuRender : 0.0, usage.ru_maxrss);
    } catch (const TError&) {
        return fail(currentError().expand().c_str());
    }
    return 0;
}

} // namespace

// --help prints the synopsis and the details on standard output and returns 0 without parsing.
int renderToolMain(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        std::fputs(kDetails, stdout);
        return 0;
    }
    TOptions o;
    const std::string error = parse(argc, argv, o);
    if (!error.empty()) {
        // The error and the synopsis go to standard error, with exit code 2.
        std::fprintf(stderr, "quarvel-render: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // printCatalogJson's result is the exit code; nothing is rendered.
    if (o.listModules) return printCatalogJson();
    return render(o);
}
