#include "pc/midi/systemmidi.h"

#include "audio/audioio.h"
#include "mod/ensemble.h"
#include "pc/midi/jackmidi.h"

std::unique_ptr<TMultiMediaMidi> createSystemMidiPort(KEnsemble* ensemble) {
    std::vector<std::unique_ptr<IMidiBackend>> backends;
    if (auto jack = createJackMidiBackend()) backends.push_back(std::move(jack));
    return std::make_unique<TMultiMediaMidi>(ensemble, std::move(backends));
}

std::unique_ptr<TMultiMediaMidi> connectLivePorts(KEnsemble& ensemble, IAudioInOut* port) {
    auto* engine = dynamic_cast<TAudioInOut*>(port);
    std::unique_ptr<TMultiMediaMidi> midi = createSystemMidiPort(&ensemble);
    ensemble.setEngine(engine);
    ensemble.setAudioPort(port);
    ensemble.setMidiPort(midi.get());
    engine->setControlRate(200.0f);
    return midi;
}
