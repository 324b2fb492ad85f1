// Analysing whole folders of sound files, and the menu command that does it.
//
// Every WAV file of a folder and its subfolders is looked at first, then every AIFF
// file (by extension, in name order, folder by folder); a file without analysis is
// analysed and, when asked, the analysis is added to it the way the analysed-file
// question adds it (every other chunk keeps its bytes and place).
//
// Thread: user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

#include "base/tlist.h"

extern TParamStr msgBatchQuestion; // "QUARVEL's advanced re-synthesis methods require ..."
extern TParamStr msgBatchStart;    // "Please choose where to start batch-analysis"
extern TParamStr msgBatchDone;     // "Batch Analysis done: investigated %ld ..."

// What batch analysis learnt of one sound file.
struct TSoundFileReport {
    TStr path;
    bool readable = false; // false: error holds the message, nothing else is set
    TStr error;
    int32_t frames = 0;
    int marks = 0;             // period marks found (the start and the end not counted)
    int32_t medianSpacing = 0; // frames between consecutive marks (from 0); 0 without marks
    bool analysed = false;     // the file had no analysis and was analysed now
    bool written = false;      // ... and the analysis was added to the file
};

// Loads one sound file, analyses it when it has no analysis and, with write, adds
// the analysis to the file. Failures are reported in the result, never raised.
TSoundFileReport analyseSoundFile(const TStr& path, bool write);

struct TBatchCounts {
    long investigated = 0; // sound files read
    long analysed = 0;     // of those, analysed now
    long failed = 0;       // sound files that could not be read (or written)
};

// Walks folder and its subfolders as above, calling each (when given) per file.
TBatchCounts batchAnalyse(const TStr& folder, bool write,
                          const std::function<void(const TSoundFileReport&)>& each = {});

// The menu command: asks whether to proceed, asks for the starting file, analyses
// its folder and writes the analyses back, then shows the counts.
void runBatchAnalysis();
