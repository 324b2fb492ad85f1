#include "pc/midi/systemmidi.h"

#include "mod/ensemble.h"
#include "pc/midi/jackmidi.h"

std::unique_ptr<TMultiMediaMidi> createSystemMidiPort(KEnsemble* ensemble) {
    std::vector<std::unique_ptr<IMidiBackend>> backends;
    if (auto jack = createJackMidiBackend()) backends.push_back(std::move(jack));
    return std::make_unique<TMultiMediaMidi>(ensemble, std::move(backends));
}
