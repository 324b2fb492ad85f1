// Appending the analysis to a sound file without touching the rest of it.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/file.h"
#include "samples/analchunk.h"
#include "samples/audiofile.h"
#include "samples/audiomsg.h"
#include "samples/chunk.h"

bool appendAnalysisToFile(const TStr& path, const TAudioBuf& table) {
    TFile original;
    original.openRead(path);
    TChunkStream in(original, path);
    std::unique_ptr<TFileChunk> top(readChunkTree(in));
    if (!top->isContainer()) raiseAudioError(msgAudioNotWave, path);
    if (TFileChunk* old = top->findSubChunk("Anal")) {
        if (old != top->subChunks().last()) return false;
        // Dropping the last chunk moves nothing else.
        top->removeSubChunk(old);
        delete old;
    }
    // Everything up to the end of the tree stays as it is: copy it, then write the
    // headers over the copy, which now ends with the new chunk.
    const int64_t keep = 8 + int64_t(chunkTotalSize(*top));
    TSafeFile copy;
    copy.createWrite(path);
    original.seek(0);
    std::vector<uint8_t> block(65536);
    for (int64_t done = 0; done < keep;) {
        const size_t want = size_t(std::min<int64_t>(int64_t(block.size()), keep - done));
        if (original.read(block.data(), want) != want) raiseAudioError(msgAudioCorrupt, path);
        copy.write(block.data(), want);
        done += int64_t(want);
    }
    top->addSubChunk(new TAnalysisChunk(table));
    TChunkStream out(copy, path);
    try {
        writeChunkTree(*top, out);
        copy.commit();
    } catch (const TError&) {
        raiseAudioError(msgAudioNoSpace, path);
    }
    return true;
}
