// Writes an ensemble of N reference voices and the notes that keep them playing, for
// bench/voices_live.sh: the voice of bench/workload.ens in instruments of 64 voices
// (the last one takes the rest), and 64 notes a second, each held 0.75 s, that every
// instrument hears.
//
// Usage: voices_ensemble VOICES OUT.ens OUT.mid
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/demos.h"
#include "audio/render.h"
#include "base/message.h"
#include "base/tstr.h"
#include "midi/midifile.h"
#include "mod/instr.h"
#include "mod/structfile.h"
#include "privatesettings.h"

namespace {

const TPrivateSettings gSettings;

int usage(int code) {
    std::fprintf(code ? stderr : stdout,
                 "usage: voices_ensemble VOICES OUT.ens OUT.mid\n"
                 "Writes VOICES reference voices in instruments of %d voices and 64 notes a "
                 "second for them.\n",
                 kMaxVoices);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--help")) return usage(0);
    if (argc != 4) return usage(2);
    const int voices = std::atoi(argv[1]);
    if (voices < 0) return usage(2);
    try {
        TOfflineRenderer r;
        buildReferenceVoices(r.ensemble(), voices);
        saveEnsemble(r.ensemble(), TStr(argv[2]));
    } catch (const TError&) {
        std::fprintf(stderr, "%s\n", currentError().expand().c_str());
        return 1;
    }
    TMidiFileWriter notes;
    addBenchNotes(notes, 600, kMaxVoices);
    TStr error;
    if (!notes.writeFile(TStr(argv[3]), 1, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[3], error.c_str());
        return 1;
    }
    return 0;
}
