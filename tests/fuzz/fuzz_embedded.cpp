// Reads arbitrary bytes as a sample embedded in an ensemble or map file (the backup
// of the sample data): the size, the serialized buffer, the loop, the analysis. The
// file name in front is fixed and names no file, so only the embedded data are read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/inout.h"
#include "samples/audiofilebuf.h"

namespace {
struct TNoUser : IAudioFileBufUser {
    void sampleChanged(TAudioFileBuf&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemInOut record("fuzz");
    record.writeStr("/nonexistent/quarvel-fuzz/embedded.wav");
    record.write(data, size);
    TMemInOut in(record.data(), record.size(), "fuzz");
    for (int order : {TInOut::kLittleEndian, TInOut::kBigEndian}) {
        in.seek(0);
        in.setByteOrder(order);
        try {
            TAudioFileBuf* b = TAudioFileBuf::readFromEnsemble(in, false);
            const TAudioBuf& buf = b->buffer();
            if (b->state() == TAudioFileBuf::kFromBackup) {
                if (!buf.isFloat() || buf.channels() > 2 || b->loop().start < 0 ||
                    b->loop().end > buf.frames())
                    __builtin_trap();
                float sum = 0.0f;
                for (int c = 0; c < buf.channels(); ++c)
                    for (int32_t i = 0; i < buf.frames(); ++i)
                        sum += buf.floatData(c)[i];
                (void)sum;
            }
            // Frees the buffer, so that nothing is held from one input to the next.
            TNoUser user;
            b->attach(&user);
            b->detach(&user);
        } catch (const TError&) {
        }
    }
    return 0;
}
