// The render's WAV file holds exactly the 16-bit values the card conversion gave,
// the full negative value -32768 included.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/render.h"
#include "base/tempfolder.h"
#include "base/tstr.h"

namespace {

// The 16-bit values of the "data" chunk of a WAV file.
std::vector<int16_t> dataValues(const std::string& bytes) {
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            std::vector<int16_t> v(size / 2);
            std::memcpy(v.data(), bytes.data() + at + 8, v.size() * 2);
            return v;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

TEST(StereoWavSink, KeepsEveryCardValueExactly) {
    TTempFolder dir;
    const std::vector<int16_t> frames = {-32768, 32767, -32767, -1, 0, 1, 12345, -12345};
    {
        TStereoWavSink sink(TStr(dir.file("out.wav").c_str()));
        sink.append(frames.data(), int32_t(frames.size() / 2));
        sink.finish();
    }
    EXPECT_EQ(dataValues(TTempFolder::contents(dir.file("out.wav"))), frames);
}

} // namespace
