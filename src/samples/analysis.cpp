/*
 * Finds pitch marks in a float sample by autocorrelation and stores them in a table of 32-bit
 * entries, one per step of about 5 ms. Entry k holds the latest mark lying in or before step k,
 * and a closing entry holds the frame count. usable and fits check a table before it is used.
 * markAt, periodAt and marks look marks up through endIndex, which locates that closing entry.
 */
#include "samples/analysis.h"

#include <algorithm>
#include <memory>

#include "base/progress.h"

TParamStr msgAnalysingSound("Analysing Your Sound..");

namespace {

// Σ x[a + j] x[b + j] over one step, in single precision as the marks were always
// found; frames from `frames` on count as 0.
float correlation(const float* x, int32_t frames, int32_t a, int32_t b, int32_t step) {
    // Only the frames of b's step that lie before the end are summed; a is below b, so a's frames
    // are in range too.
    const int32_t n = std::min(step, frames - b);
    float sum = 0.0f;
    for (int32_t j = 0; j < n; ++j)
        sum += x[a + j] * x[b + j];
    return sum;
}

} // namespace

std::unique_ptr<TAudioAnalysis> TAudioAnalysis::analyse(const TAudioBuf& sample) {
    if (!sample.isFloat() || !sample.hasData() || sample.frames() < 1) return nullptr;
    const float* x = sample.floatData(0);
    const int32_t frames = sample.frames();
    // Example: at 44100 Hz the step is 220 frames and the window 1323, so each next mark is
    // searched from 220 to 1322 frames on.
    const int32_t step = std::max(1, int32_t(sample.rate() * 0.005));
    const int32_t window = std::max(step + 1, int32_t(sample.rate() * 0.03));

    auto table = std::make_unique<TAudioAnalysis>();
    // The format matches what usable demands: one channel, 32 bits, not interleaved, a positive
    // step. frames / step + 2 entries leave room for every step plus the closing count.
    table->setFormat(1, step, 32, true, false);
    table->allocate(frames / step + 2);
    auto* entries = static_cast<int32_t*>(table->data());
    std::unique_ptr<IProgress> progress(createProgress(msgAnalysingSound.expand(), 0, 100, false));

    int32_t mark = 0, k = 0, previous = 0;
    while (mark + step < frames) {
        progress->setPos(int(int64_t(mark + step) * 100 / frames));
        // The next mark is the candidate with the largest positive correlation. If none is
        // positive, the mark lands exactly one step on, so marks always advance and the loop ends.
        int32_t winner = mark + step;
        float best = 0.0f;
        for (int32_t c = mark + step; c < mark + window && c < frames; ++c) {
            const float r = correlation(x, frames, mark, c, step);
            if (r > best) {
                best = r;
                winner = c;
            }
        }
        mark = winner;
        // Steps before the new mark's step keep the previous mark. Example, step 220: marks 300
        // then 700 give entry 0 = 0, entries 1..2 = 300, and 700 from entry 3.
        for (; k < mark / step; ++k)
            entries[k] = previous;
        previous = mark;
    }
    // The remaining steps take the last mark, and one more entry holds the frame count. Example:
    // 1000 frames at step 220 fill entries 0..4, put 1000 in entry 5, and leave entry 6 of 7
    // spare.
    for (; int64_t(k) * step < frames; ++k)
        entries[k] = previous;
    entries[k] = frames;
    progress->finish();
    return table;
}

bool TAudioAnalysis::usable() const {
    if (!hasData() || channels() != 1 || bits() != 32 || interleaved() || step() <= 0 ||
        frames() < 2)
        return false;
    const int32_t end = endIndex();
    // When the closing count is not the last entry, the single entry after it must be 0.
    if (end < frames() - 1 && entry(frames() - 1) != 0) return false;
    for (int32_t k = 0; k < end; ++k)
        if (entry(k) < 0 || entry(k) > entry(k + 1)) return false;
    return true;
}

bool TAudioAnalysis::fits(int32_t sampleFrames) const {
    if (!usable()) return false;
    const int64_t expected = int64_t(sampleFrames) / step() + 2;
    const int64_t count = frames();
    // The entry count may differ by one either way from what analyse allocates, and the closing
    // entry must equal the sample's frame count. Example: 1000 frames at step 220 expect 6
    // entries, so 5 to 7 pass.
    return count >= expected - 1 && count <= expected + 1 && entry(endIndex()) == sampleFrames;
}

int32_t TAudioAnalysis::entry(int32_t k) const {
    return static_cast<const int32_t*>(data())[k];
}

int32_t TAudioAnalysis::endIndex() const {
    const int32_t last = frames() - 1;
    // A last entry below its neighbour is the zero spare, so the closing count sits one earlier.
    return entry(last) >= entry(last - 1) ? last : last - 1;
}

int32_t TAudioAnalysis::markAt(int32_t position, int32_t* index) const {
    int32_t k = 0;
    int32_t mark = 0;
    if (position > 0) {
        const int32_t end = endIndex();
        // Positions at or past the closing count map to endIndex; any other position reads the
        // entry of its step. Example: step 220, position 500 reads entry 2.
        k = position < entry(end) ? std::min(position / step(), end) : end;
        mark = entry(k);
    }
    if (index) *index = k;
    return mark;
}

int32_t TAudioAnalysis::periodAt(int32_t position, int32_t lengthHint) const {
    const int32_t mark = markAt(position);
    int32_t k;
    // Finds the mark near mark + lengthHint, clamped to INT32_MAX, then walks past entries still
    // equal to the current mark. With no later mark, the period falls back to 5.
    int32_t next = markAt(int32_t(std::min<int64_t>(int64_t(mark) + lengthHint, INT32_MAX)), &k);
    const int32_t end = endIndex();
    while (next == mark && k < end)
        next = entry(++k);
    const int32_t period = next - mark;
    return period > 0 ? period : 5;
}

std::vector<int32_t> TAudioAnalysis::marks() const {
    std::vector<int32_t> found;
    if (!usable()) return found;
    const int32_t end = endIndex();
    for (int32_t k = 0; k < end; ++k) {
        const int32_t v = entry(k);
        // Zeros and repeats from consecutive steps are skipped, so each mark appears once; the
        // closing count at endIndex is left out.
        if (v > 0 && (found.empty() || v != found.back())) found.push_back(v);
    }
    return found;
}
