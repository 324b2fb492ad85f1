// TAudioAnalysis: the period marks of a sample, for the re-synthesising players.
//
// The table is a TAudioBuf of one 32-bit channel (float flag set, as stored in files,
// though the slots hold signed 32-bit frame positions) whose rate field is the step:
// the sample frames per entry, trunc(rate x 0.005). Entry k holds the period mark
// that was current when the search passed frame step x k; the entry after the last
// one written holds the sample's frame count (a table whose frame count is a whole
// number of steps keeps one spare entry of 0 after it).
//
// Marks are found by autocorrelation on channel 0: from each mark, the candidate
// between one step and the window (30 ms) ahead whose first step of frames best
// matches the step of frames at the mark becomes the next mark.
//
// Threads: analyse() runs on the user-interface thread (it allocates and reports
// progress); the lookups only read and serve the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "samples/audiobuf.h"

extern TParamStr msgAnalysingSound; // "Analysing Your Sound.."

class TAudioAnalysis : public TAudioBuf {
  public:
    // The table of a float sample (channel 0), with a progress reporter; null when
    // the sample is not a float buffer with data. Raises "Memory is low. Cannot
    // finish operation!" when the table cannot be had.
    static std::unique_ptr<TAudioAnalysis> analyse(const TAudioBuf& sample);

    // Whether the table can be looked up: one 32-bit channel of at least two entries
    // with data, a positive step, marks that never go back (a last entry below the one
    // before is only the spare 0). Tables read from files are checked with it once;
    // the lookups below assume it.
    bool usable() const;
    // Whether the table is one of a sample of `sampleFrames` frames: usable, about
    // sampleFrames / step + 2 entries (one more or less is let pass) and the frame
    // count as its end entry. A table that does not fit would put every grain on a
    // few marks; it is dropped and made anew.
    bool fits(int32_t sampleFrames) const;
    int32_t step() const { return rate(); }
    int32_t entry(int32_t k) const;
    // The mark for a sample position: 0 up to position 0, the entry at position / step
    // below the end, the end entry (the frame count) beyond. index, when given,
    // receives the entry's index.
    int32_t markAt(int32_t position, int32_t* index = nullptr) const;
    // The length of the period at a position: from its mark to the first later mark
    // at or after mark + lengthHint; 5 when there is none.
    int32_t periodAt(int32_t position, int32_t lengthHint) const;
    // Every mark the search found, in order (without the start 0 and the end).
    std::vector<int32_t> marks() const;

  private:
    int32_t endIndex() const;
};
