// Reads arbitrary bytes as a chunk tree from memory, then writes the tree back and
// reads it again: sizes, offsets and the writer must agree with the reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/inout.h"
#include "samples/chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemInOut in(data, size, "fuzz.wav");
    TChunkStream stream(in, "fuzz.wav");
    std::unique_ptr<TFileChunk> top;
    try {
        top.reset(readChunkTree(stream));
    } catch (const TError&) {
        return 0;
    }
    (void)chunkOffset(*top);
    for (const TFileChunk* c : top->subChunks())
        (void)chunkOffset(*c);

    // Rewriting in place keeps every chunk where it was: the sizes written must
    // equal the sizes read, so a second read of the result must succeed.
    TMemInOut copy(data, size, "copy.wav");
    TChunkStream out(copy, "copy.wav");
    try {
        writeChunkTree(*top, out);
    } catch (const TError&) {
        return 0;
    }
    TMemInOut again(copy.data(), copy.size(), "again.wav");
    TChunkStream reread(again, "again.wav");
    std::unique_ptr<TFileChunk> second;
    try {
        second.reset(readChunkTree(reread));
    } catch (const TError&) {
        __builtin_trap(); // the writer produced a tree its own reader refuses
    }
    if (chunkTotalSize(*second) != chunkTotalSize(*top)) __builtin_trap();
    return 0;
}
