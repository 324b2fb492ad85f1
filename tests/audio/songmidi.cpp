/*
 * Round-trips a writer's output through file bytes and the reader; a failed read fails the test
 * but still returns events.
 */
#include "songmidi.h"

#include <gtest/gtest.h>

#include "base/tstr.h"

std::vector<TMidiFileEvent> midiOf(const std::function<void(TMidiFileWriter&)>& add) {
    TMidiFileWriter w;
    add(w);
    const std::vector<uint8_t> bytes = w.bytes(1);
    TMidiFile f;
    TStr error;
    EXPECT_TRUE(f.read(bytes.data(), bytes.size(), error)) << error.c_str();
    return f.events();
}
