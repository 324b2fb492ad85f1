// Opens arbitrary bytes as an AIFF file and reads every block of it.
#include "audiofile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzAudioFile(data, size, "aif");
}
