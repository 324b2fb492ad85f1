// A stand-in audio port for the structure-model tests.
#pragma once

#include <cstdint>

#include "mod/enginehooks.h"
#include "mod/modtype.h"

// An audio port with chosen channel counts, as the model sees one: its channel counts
// and the Audio In / Audio Out types it answers.
class FakeAudioPort : public IAudioChannels, public IModTypePort {
  public:
    FakeAudioPort(int32_t ins, int32_t outs, int32_t widest = 2)
        : m_ins(ins), m_outs(outs), m_widest(widest) {}
    virtual ~FakeAudioPort() = default;

    const KModType* inputModType() const override { return audioInModType(); }
    const KModType* outputModType() const override { return audioOutModType(m_widest); }
    int outputChannelCount() const override { return m_outs; }
    int inputChannelCount() const override { return m_ins; }

  private:
    int32_t m_ins, m_outs, m_widest;
};
