// Shared body of the sound-file fuzz targets: the input is written to a scratch file
// with the given extension (the reader chooses WAV or AIFF by it), opened and read
// block by block. Any message raised is a refusal, which is fine; a crash, a
// sanitizer report or a loop outside the data is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "samples/audiofile.h"

inline int fuzzAudioFile(const uint8_t* data, size_t size, const char* extension) {
    static const std::string path = [extension] {
        const char* dir = getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/quarvel-fuzz-" +
               std::to_string(getpid()) + "." + extension;
    }();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    try {
        std::unique_ptr<TAudioFile> file(TAudioFile::openRead(TStr(path.c_str())));
        float sum = 0.0f;
        for (int32_t n; (n = file->readBlock()) > 0;)
            for (int32_t i = 0; i < n; ++i)
                sum += file->blockValue(i, -1);
        const TLoopInfo& loop = file->loop();
        if (loop.start < 0 || loop.end > file->frames() || loop.start >= loop.end) __builtin_trap();
        if (file->channels() < 1 || file->channels() > 2 || file->frames() < 1) __builtin_trap();
        (void)sum;
    } catch (const TError&) {
    }
    return 0;
}
