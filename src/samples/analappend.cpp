// Appending the analysis to a sound file without touching the rest of it.
//
// The chunks already in the file are never written again from what was read of them:
// a reader keeps only the fields it uses ("fmt " of 18 or 40 bytes, "smpl" chunks with
// more than their loops), so writing them back would change their bytes or their size
// and shift everything behind them. The file is copied as it is up to the end of its
// last chunk, and only the container's size field and the new chunk are written.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/file.h"
#include "samples/analchunk.h"
#include "samples/audiofile.h"
#include "samples/audiomsg.h"
#include "samples/chunk.h"

namespace {

// Copies bytes [0, end) of from to to.
void copyHead(IFile& from, IFile& to, int64_t end) {
    from.seek(0);
    std::vector<uint8_t> block(65536);
    for (int64_t done = 0; done < end;) {
        const size_t want = size_t(std::min<int64_t>(int64_t(block.size()), end - done));
        if (from.read(block.data(), want) != want) raiseError(msgAudioNoSpace);
        to.write(block.data(), want);
        done += int64_t(want);
    }
}

} // namespace

void appendAnalysisToFile(const TStr& path, const TAudioAnalysis& table) {
    TFile original;
    original.openRead(path);
    TChunkStream in(original, path);
    std::unique_ptr<TFileChunk> top(readChunkTree(in));
    if (!top->isContainer()) raiseAudioError(msgAudioNotWave, path);
    TFileChunk* old = top->subChunks().last();
    if (old && old->hasId("Anal")) {
        // Dropping the last chunk moves nothing else.
        top->removeSubChunk(old);
        delete old;
    }
    // The end of the last chunk kept; its pad byte, when it needs one, is not
    // always in the file (some writers leave the last one out).
    const TFileChunk* last = top->subChunks().last();
    const uint64_t lastTotal = last ? chunkTotalSize(*last) : 0;
    const int64_t keep = last ? int64_t(chunkOffset(*last) + lastTotal) : 8 + top->fixedSize();

    TSafeFile copy;
    copy.createWrite(path);
    TChunkStream out(copy, path);
    out.io().setByteOrder(top->byteOrder());
    try {
        copyHead(original, copy, keep);
        if (lastTotal & 1) out.writeU8(0);
        TAnalysisChunk chunk(table);
        writeChunk(chunk, out);
        const int64_t end = out.position();
        if (end - 8 > int64_t(0xFFFFFFFFu)) raiseError(msgAudioNoSpace);
        out.seek(4);
        out.writeU32(uint32_t(end - 8));
        copy.commit();
    } catch (const TError&) {
        // The reader checked that every chunk lies within the file: what fails here
        // is the writing.
        raiseAudioError(msgAudioNoSpace, path);
    }
}
