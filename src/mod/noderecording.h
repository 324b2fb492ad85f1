// KNodeRecording: the recording buffer that a tapedeck node owns.
//
// Made when the node is bound to its type ("Tapedeck 1" one channel, "Tapedeck 2"
// two), for the node's length (its maximum value, in seconds), or, when the node was
// read bound to a recording file, made empty and loaded from that file, whose length
// it takes. It lives as long as the node.
//
// Thread: user-interface thread. The tapedeck routines read and write the frames on
// the audio thread; the node is removed from the engine before it (and so the buffer)
// is deleted, and whatever reallocates the buffer holds the engine lock.
#pragma once

#include "samples/recordbuf.h"

class KNodeRecording final : public IRecordBufferHost {
  public:
    KNodeRecording(int channels, int32_t lengthMs) : buffer(*this, channels, lengthMs) {}
    KNodeRecording(const KNodeRecording&) = delete;
    KNodeRecording& operator=(const KNodeRecording&) = delete;

    // The rate the engine runs at now (device rate x the ensemble's rate factor).
    int engineRate() const override;
    // The tapedeck reads the buffer's frames afresh every sample: nothing to redo.
    void recordBufferChanged() override {}
    // The length in seconds of the frames the buffer holds.
    float lengthSeconds() const;

    TRecordBuffer buffer;
};

// Whether nodes of (group, type) own a recording buffer, and its channel count.
bool ownsRecording(int32_t group, int32_t type);
