/*
 * Analyses sound files one at a time through the shared sample buffers, and walks a folder tree
 * file by file. For each file, analyseSoundFile attaches a short-lived user to keep the buffer
 * alive, loads it if needed, analyses it and can write the analysis back. It records every outcome
 * in a report and detaches at the end. batchAnalyse adds the reports up into counts, and
 * runBatchAnalysis wraps it in the menu command's questions.
 */
#include "samples/batchanalysis.h"

#include <algorithm>
#include <vector>

#include "base/file.h"
#include "base/filename.h"
#include "base/filesearch.h"
#include "samples/audiofilebuf.h"

TParamStr msgBatchQuestion(
    "QUARVEL's advanced re-synthesis methods require all samples to be analysed.\nAnalysis "
    "usually occurs when samples are imported from soundfiles. QUARVEL\nanalysis is a "
    "computation-intensive task and may be time-consuming. To avoid waiting\ntimes during the "
    "work process, you may want to analyse entire sound-libraries in\none go, maybe while you "
    "have dinner, or are sleeping, or....\n\nIf you choose to proceed, you will be asked to "
    "select a soundfile with which to start \nthe batch process. QUARVEL will analyse that "
    "soundfile and all soundfiles in \nthe same directory, and in any subordinate directories. "
    "Keep in mind that the analysis \ndata can only be saved with the soundfiles if your "
    "medium is not write-protected.\n\nWARNING. Batch analysis will overwrite every soundfile "
    "that it finds. Any information\ncontained within the file that cannot be used by QUARVEL "
    "will be discarded.\nOther programs may rely on this information. Therefore, do not "
    "proceed unless you have\nbackups of your sounds or you have made sure that no conflicts "
    "arise.\n\nWould you like to proceed now?");
TParamStr msgBatchStart("Please choose where to start batch-analysis");
TParamStr
    msgBatchDone("Batch Analysis done: investigated %ld soundfiles; analysed %ld soundfiles.");

namespace {

// Holds a sample for the time of one file's analysis; letting go of the last user
// frees it (a sample the program already holds stays with its other users).
struct TBatchUser : IAudioFileBufUser {
    // Nothing to do: the buffer is held only for the length of one analysis, and nothing is cached
    // from it.
    void sampleChanged(TAudioFileBuf&) override {}
};

// Fills frames and marks, then the median distance between successive marks, where the first
// distance is measured from frame 0.
void describe(const TAudioFileBuf& sample, TSoundFileReport& report) {
    report.frames = sample.buffer().frames();
    const TAudioAnalysis* table = sample.analysis();
    if (!table) return;
    const std::vector<int32_t> marks = table->marks();
    report.marks = int(marks.size());
    if (marks.empty()) return;
    std::vector<int32_t> periods;
    int32_t previous = 0;
    // Example: marks {100, 250, 390} give periods 100, 150, 140.
    for (int32_t m : marks) {
        periods.push_back(m - previous);
        previous = m;
    }
    // The lower middle value for an even count: always a period that occurred.
    const size_t middle = (periods.size() - 1) / 2;
    std::nth_element(periods.begin(), periods.begin() + long(middle), periods.end());
    report.medianSpacing = periods[middle];
}

} // namespace

TSoundFileReport analyseSoundFile(const TStr& path, bool write) {
    TSoundFileReport report;
    report.path = path;
    // This is tested before obtain(), because obtain() adds a new buffer to the list and would
    // make every path look held.
    const bool held = TAudioFileBuf::find(path) != nullptr;
    TAudioFileBuf* sample = TAudioFileBuf::obtain(path);
    TBatchUser user;
    sample->attach(&user);
    try {
        // A buffer new from obtain() is kNotFound and empty, so it is loaded. A buffer already
        // held and loaded is used as it is, so its other users' data are not reloaded under them.
        if (!held || sample->state() != TAudioFileBuf::kLoaded) sample->load();
        if (sample->state() != TAudioFileBuf::kLoaded) {
            // load() stays quiet about a file that does not exist.
            msgCannotOpenFile.setParam(1, path);
            raiseError(msgCannotOpenFile);
        }
        report.readable = true;
        // A file that already has an analysis counts as readable but not as analysed.
        if (!sample->analysis() && sample->computeAnalysis()) {
            report.analysed = true;
            if (write) {
                // If storeAnalysis raises, written stays false while analysed stays true, and the
                // message goes into error.
                sample->storeAnalysis();
                report.written = true;
            }
        }
        describe(*sample, report);
    } catch (const TError&) {
        report.error = currentError().expand();
    }
    // Reached on success and after a caught TError alike. If the batch user was the only one, this
    // destroys the buffer, so sample is not touched afterwards.
    sample->detach(&user);
    return report;
}

TBatchCounts batchAnalyse(const TStr& folder, bool write,
                          const std::function<void(const TSoundFileReport&)>& each) {
    TBatchCounts counts;
    // Two separate passes, all WAV files first and then all AIFF files, each over the whole tree.
    for (int type : {kFileWav, kFileAif}) {
        TFileSearch search(folder, type, true);
        TFileName entry;
        for (int step; (step = search.next(entry)) != IFileSearch::kDone;) {
            // Only kFile steps name a sound file; the other steps are skipped.
            if (step != IFileSearch::kFile) continue;
            const TSoundFileReport report = analyseSoundFile(entry.fullPath(), write);
            // A readable file whose analysis could not be written counts as both investigated and
            // failed.
            if (!report.error.isEmpty()) ++counts.failed;
            if (report.readable) ++counts.investigated;
            if (report.analysed) ++counts.analysed;
            if (each) each(report);
        }
    }
    return counts;
}

void runBatchAnalysis() {
    if (showMessage(msgBatchQuestion, kMsgYesNo) != kAnswerYes) return;
    TFileName start;
    if (!start.openDialog(msgBatchStart.expand(), kFilterAudio)) return;
    // The folder of the chosen file is where the walk starts, so the chosen file is analysed along
    // with its neighbours.
    const TBatchCounts counts = batchAnalyse(start.folder(), true);
    // The message text is used as a printf format for the two long counts, and the result is
    // wrapped in a new TParamStr for display.
    TParamStr done(
        TStr::format(msgBatchDone.text().c_str(), counts.investigated, counts.analysed).c_str());
    showMessage(done, kMsgOk);
}
