// The shipped demo ensembles, the demo song, the starter library's macros and
// instruments and the benchmark workload are what their builders make today, byte for
// byte: the files cannot drift from what the render
// tests and the benchmarks exercise. After a builder changes, quarvel-make-demos
// writes them again.
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../base/tempfolder.h"
#include "audio/demos.h"
#include "audio/library.h"
#include "audio/render.h"
#include "base/inout.h"
#include "base/tstr.h"
#include "midi/midifile.h"
#include "mod/ensemble.h"
#include "mod/structfile.h"

namespace {

// Falls back to the working directory when QUARVEL_SOURCE_DIR is unset. For example,
// "bench/workload.ens" becomes "./bench/workload.ens".
std::string sourcePath(const std::string& relative) {
    const char* root = std::getenv("QUARVEL_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

// Builds into a fresh offline renderer's ensemble and serialises it with writeEnsemble into
// memory. The bytes come back as a string, so the comparison is exact.
std::string builtEnsemble(void (*build)(KEnsemble&)) {
    TOfflineRenderer r;
    build(r.ensemble());
    TMemInOut out;
    writeEnsemble(r.ensemble(), out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

// The builder creates its module under the ensemble's top node and returns the module to
// serialise.
std::string builtModule(KSModul* (*build)(KSModul&)) {
    TOfflineRenderer r;
    TMemInOut out;
    writeModule(*build(*r.ensemble().top()), out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

// The MIDI writer writes to a file, so the song goes through a temporary file that is read back. A
// failed write is reported and then shows up as a mismatch.
std::string builtMidi(void (*add)(TMidiFileWriter&)) {
    TTempFolder tmp;
    TMidiFileWriter file;
    add(file);
    TStr error;
    EXPECT_TRUE(file.writeFile(TStr(tmp.file("song.mid").c_str()), 1, error)) << error.c_str();
    return TTempFolder::contents(tmp.file("song.mid"));
}

// A missing file stops the test at once through ASSERT. EXPECT_TRUE on equality makes a mismatch
// report the path and the rebuild hint rather than both files.
TEST(ShippedFiles, MatchTheirBuilders) {
    const struct {
        const char* path;
        void (*build)(KEnsemble&);
    } ensembles[] = {
        {"Library/Ensembles/Subtractive.ens", buildSubtractiveDemo},
        {"Library/Ensembles/FM Lead.ens", buildFmLeadDemo},
        {"Library/Ensembles/Pad.ens", buildPadDemo},
        {"Library/Ensembles/Echo.ens", buildDelayDemo},
        {"Library/Ensembles/Sequence.ens", buildSequenceDemo},
        {"Library/Ensembles/Sampled.ens", buildSampledDemo},
        {"bench/workload.ens", buildBenchWorkload},
        {"bench/workload2.ens", buildBenchWorkload2},
    };
    for (const auto& e : ensembles) {
        const std::string shipped = TTempFolder::contents(sourcePath(e.path));
        ASSERT_FALSE(shipped.empty()) << e.path << " is missing";
        EXPECT_TRUE(shipped == builtEnsemble(e.build))
            << e.path << " differs from its builder: run quarvel-make-demos";
    }
    const struct {
        const char* folder;
        std::span<const TLibraryEntry> entries;
    } library[] = {{"Library/Macros/", libraryMacros()},
                   {"Library/Instruments/", libraryInstruments()}};
    // Each library file's path is its folder plus the entry's fileName.
    for (const auto& l : library)
        for (const TLibraryEntry& e : l.entries) {
            const std::string path = l.folder + std::string(e.fileName);
            const std::string shipped = TTempFolder::contents(sourcePath(path));
            ASSERT_FALSE(shipped.empty()) << path << " is missing";
            EXPECT_TRUE(shipped == builtModule(e.build))
                << path << " differs from its builder: run quarvel-make-demos";
        }
    // The lambdas capture nothing, so they convert to the function pointers the table holds. Both
    // workload songs call addBenchNotes with one argument, so they must hold the same bytes.
    const struct {
        const char* path;
        void (*add)(TMidiFileWriter&);
    } songs[] = {
        {"Library/Ensembles/Demo Song.mid", [](TMidiFileWriter& w) { addDemoSong(w); }},
        {"bench/workload.mid", [](TMidiFileWriter& w) { addBenchNotes(w); }},
        {"bench/workload2.mid", [](TMidiFileWriter& w) { addBenchNotes(w); }},
    };
    for (const auto& s : songs) {
        const std::string shipped = TTempFolder::contents(sourcePath(s.path));
        ASSERT_FALSE(shipped.empty()) << s.path << " is missing";
        EXPECT_TRUE(shipped == builtMidi(s.add))
            << s.path << " differs from its builder: run quarvel-make-demos";
    }
}

} // namespace
