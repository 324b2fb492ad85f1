/*
 * Attaches a live audio port and a newly created system MIDI port to an ensemble, and hands the
 * MIDI port's ownership back to the caller.
 */
#include "pc/audio/liveports.h"

#include "audio/audioio.h"
#include "mod/ensemble.h"
#include "pc/midi/systemmidi.h"

std::unique_ptr<TMultiMediaMidi> connectLivePorts(KEnsemble& ensemble, IAudioInOut* port) {
    auto* engine = dynamic_cast<TAudioInOut*>(port);
    std::unique_ptr<TMultiMediaMidi> midi = createSystemMidiPort(&ensemble);
    ensemble.setEngine(engine);
    ensemble.setAudioPort(port);
    ensemble.setMidiPort(midi.get());
    engine->setControlRate(200.0f);
    return midi;
}
