/*
 * Builds the system MIDI port from the ALSA sequencer backend, when one can be created, and the
 * JACK backend, when a server answers. The backends are added in that order, so ALSA devices are
 * listed first.
 */
#include "pc/midi/systemmidi.h"

#include "mod/ensemble.h"
#include "pc/midi/alsamidi.h"
#include "pc/midi/jackmidi.h"

std::unique_ptr<TMultiMediaMidi> createSystemMidiPort(KEnsemble* ensemble,
                                                      std::vector<std::string>* problems) {
    std::vector<std::unique_ptr<IMidiBackend>> backends;
    std::string problem;
    if (auto alsa = createAlsaMidiBackend(createAlsaSeq(), problem))
        backends.push_back(std::move(alsa));
    else if (problems)
        problems->push_back(problem);
    if (auto jack = createJackMidiBackend()) backends.push_back(std::move(jack));
    return std::make_unique<TMultiMediaMidi>(ensemble, std::move(backends));
}
