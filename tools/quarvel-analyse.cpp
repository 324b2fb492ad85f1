// quarvel-analyse [--write] PATH...: the period analysis of sound files from the
// command line. Per sound file one line: its name, frames, number of period marks and
// the median spacing of consecutive marks in frames (the search often steps a multiple
// of the waveform's period, so this is not the period itself). Folders are walked as batch analysis
// walks them. With
// --write, files without analysis get it added, every other chunk kept in place.
//
// Exit status: 0 every file was read (and written), 1 some file could not be, 2 a
// wrong command line.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/progress.h"
#include "base/tstr.h"
#include "lib/cmdline.h"
#include "lib/progressbar.h"
#include "samples/analysis.h"
#include "samples/batchanalysis.h"

namespace {

const char kUsage[] =
    "usage: quarvel-analyse [--write] PATH...\n"
    "\n"
    "Prints for each sound file (WAV or AIFF) its name, frames, number of period\n"
    "marks and the median spacing of consecutive marks in frames (often a multiple\n"
    "of the waveform's period). A folder is walked with its subfolders:\n"
    "its WAV files first, then its AIFF files.\n"
    "\n"
    "Options:\n"
    "  --write   add the analysis to files that lack it; every other chunk of the\n"
    "            file keeps its bytes and its place\n"
    "  --help    show this text\n"
    "\n"
    "Exit status:\n"
    "  0  every file was read (and written)\n"
    "  1  a file could not be read or written; it was reported and skipped\n"
    "  2  a wrong command line\n";

bool isFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Analysing a long file takes a while: a bar on a terminal shows it (loading is
// quick and shows none).
class TBarProgress : public IProgress {
  public:
    explicit TBarProgress(bool shown) : m_bar(shown) {}
    void setPos(int pos) override { m_bar.show(pos, 100); }
    void finish() override { m_bar.show(100, 100); }

  private:
    TProgressBar m_bar;
};

IProgress* barProgress(const TStr& title, int, int, bool) {
    return new TBarProgress(title == msgAnalysingSound.expand());
}

// One line per file on standard output; failures on standard error, on one line.
void print(const TSoundFileReport& r) {
    if (!r.error.isEmpty()) {
        std::string text = r.error.c_str();
        for (char& c : text)
            if (c == '\n') c = ' ';
        // The messages name their file; the path is added only where one does not.
        if (text.find(r.path.c_str()) == std::string::npos)
            text = std::string(r.path.c_str()) + ": " + text;
        std::fprintf(stderr, "quarvel-analyse: %s\n", text.c_str());
        if (!r.readable) return;
    }
    std::printf("%s: %d frames, %d marks, median mark spacing %d frames%s\n", r.path.c_str(),
                int(r.frames), r.marks, int(r.medianSpacing),
                r.written ? " (analysis written)" : "");
}

} // namespace

int main(int argc, char** argv) {
    if (wantsHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool write = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--write") {
            write = true;
        } else if (a == "--") {
            paths.insert(paths.end(), argv + i + 1, argv + argc);
            break;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "quarvel-analyse: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (progressBarWanted()) setProgressFactory(barProgress);
    long failed = 0;
    for (const std::string& path : paths) {
        if (isFolder(path)) {
            failed += batchAnalyse(TStr(path.c_str()), write, print).failed;
        } else {
            const TSoundFileReport r = analyseSoundFile(TStr(path.c_str()), write);
            print(r);
            if (!r.error.isEmpty()) ++failed;
        }
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
