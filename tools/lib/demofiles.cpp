// The files of the demo ensembles, made through the same builders the tests render.
#include "lib/demofiles.h"

#include <cstdio>
#include <string>

#include "audio/demos.h"
#include "audio/library.h"
#include "audio/render.h"
#include "base/message.h"
#include "base/tstr.h"
#include "lib/cmdline.h"
#include "midi/midifile.h"
#include "mod/ensemble.h"
#include "mod/structfile.h"

namespace {

// Builds one ensemble in a fresh offline renderer and saves it. A TError is printed from
// currentError() and becomes false, so the caller goes on with the other files.
bool saveBuilt(const std::string& path, void (*builder)(KEnsemble&)) {
    try {
        TOfflineRenderer r;
        builder(r.ensemble());
        saveEnsemble(r.ensemble(), TStr(path.c_str()));
    } catch (const TError&) {
        std::fprintf(stderr, "%s\n", currentError().expand().c_str());
        return false;
    }
    // Success lines go to stdout and errors to stderr.
    std::printf("wrote %s\n", path.c_str());
    return true;
}

// Builds each entry in a scratch ensemble and saves its module into `folder`.
bool saveLibrary(const std::string& folder, std::span<const TLibraryEntry> entries) {
    // A failed entry is reported and skipped; ok becomes false, but the entries after it are still
    // written.
    bool ok = true;
    for (const TLibraryEntry& e : entries) {
        const std::string path = folder + e.fileName;
        try {
            TOfflineRenderer r;
            // The module that build returns, made under the scratch top, is saved. The renderer
            // and its ensemble are discarded after each entry.
            saveModule(*e.build(*r.ensemble().top()), TStr(path.c_str()));
            std::printf("wrote %s\n", path.c_str());
        } catch (const TError&) {
            std::fprintf(stderr, "%s\n", currentError().expand().c_str());
            ok = false;
        }
    }
    return ok;
}

bool saveMidi(const std::string& path, const TMidiFileWriter& file) {
    TStr error;
    // writeFile reports failure through its return value and the error text, not through a TError,
    // so no try is needed here.
    if (!file.writeFile(TStr(path.c_str()), 1, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

} // namespace

int makeDemosMain(int argc, char** argv) {
    const char usage[] = "usage: quarvel-make-demos [ROOT]\n"
                         "writes ROOT/Library/Ensembles/*.ens, \"Demo Song.mid\", the starter "
                         "library ROOT/Library/Macros/*.mdl and ROOT/Library/Instruments/*.ism, "
                         "and ROOT/bench/workload.ens, workload.mid, workload2.ens, "
                         "workload2.mid\n";
    // A help request anywhere wins over a wrong argument count.
    if (wantsHelp(argc, argv)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // Exit code 2 marks a usage error, apart from 1 for a failed write.
    if (argc > 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Without ROOT the paths are relative to the working directory; with "out", for example, the
    // ensembles go to "out/Library/Ensembles/".
    const std::string root = argc == 2 ? std::string(argv[1]) + "/" : std::string();
    const std::string lib = root + "Library/Ensembles/";
    bool ok = saveBuilt(lib + "Subtractive.ens", buildSubtractiveDemo);
    // The save comes before && ok, so every file is still attempted after a failure; ok && save
    // would stop at the first false.
    ok = saveBuilt(lib + "FM Lead.ens", buildFmLeadDemo) && ok;
    ok = saveBuilt(lib + "Pad.ens", buildPadDemo) && ok;
    ok = saveBuilt(lib + "Echo.ens", buildDelayDemo) && ok;
    ok = saveBuilt(lib + "Sequence.ens", buildSequenceDemo) && ok;
    ok = saveBuilt(lib + "Sampled.ens", buildSampledDemo) && ok;
    TMidiFileWriter song;
    addDemoSong(song);
    ok = saveMidi(lib + "Demo Song.mid", song) && ok;
    ok = saveLibrary(root + "Library/Macros/", libraryMacros()) && ok;
    ok = saveLibrary(root + "Library/Instruments/", libraryInstruments()) && ok;
    ok = saveBuilt(root + "bench/workload.ens", buildBenchWorkload) && ok;
    TMidiFileWriter bench;
    addBenchNotes(bench);
    ok = saveMidi(root + "bench/workload.mid", bench) && ok;
    ok = saveBuilt(root + "bench/workload2.ens", buildBenchWorkload2) && ok;
    // The same note file serves both workloads and is written under two names.
    ok = saveMidi(root + "bench/workload2.mid", bench) && ok;
    return ok ? 0 : 1;
}
