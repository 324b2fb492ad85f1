// Reads the 32-bit float WAV files jack_capture writes (plain or extensible format).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Reads a whole RIFF/WAVE file into memory and walks its chunks in order. The "fmt " chunk sets
// the channel count and rate, and decides whether the samples are 32-bit floats (format 3 or
// 0xFFFE). The first "data" chunk is then copied as interleaved floats. Returns false when the
// RIFF/WAVE header is missing, no data chunk is found, or the data is not float.
struct TFloatWav {
    int32_t channels = 0;
    int32_t rate = 0;
    std::vector<float> samples; // interleaved
    int64_t frames() const {
        return channels ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
};

inline bool readFloatWav(const std::string& path, TFloatWav& wav) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            const uint16_t format = u16(body);
            wav.channels = u16(body + 2);
            wav.rate = static_cast<int32_t>(u32(body + 4));
            // Bits per sample sit 14 bytes into the fmt body and must be 32.
            isFloat = (format == 3 || format == 0xFFFE) && u16(body + 14) == 32;
        } else if (id == "data") {
            if (!isFloat) return false;
            size = std::min(size, bytes.size() - body); // a file cut short
            // A trailing partial sample is dropped: 10 bytes left gives 2 floats.
            wav.samples.resize(size / 4);
            std::memcpy(wav.samples.data(), bytes.data() + body, wav.samples.size() * 4);
            return true;
        }
        // Chunks are padded to an even length, so a 5-byte chunk advances 8 + 5 + 1 = 14 bytes.
        at = body + size + (size & 1);
    }
    return false;
}
