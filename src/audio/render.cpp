// Headless rendering: an ensemble, an offline port and a device-less MIDI port driven
// from one thread, and the WAV sink the renders go to.
#include "audio/render.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "audio/document.h"
#include "audio/offline.h"
#include "base/filename.h"
#include "base/shared.h"
#include "base/tstr.h"
#include "engine/enginelock.h"
#include "midi/midiio.h"
#include "mod/mod.h"
#include "mod/structfile.h"
#include "samples/audiofile.h"

TOfflineRenderer::TOfflineRenderer(float factor) {
    m_ensemble = std::make_unique<KEnsemble>(); // may apply its own stored rate
    gSampleRateFactor.set(factor);
    m_port = std::make_unique<TOfflineAudio>(m_ensemble.get());
    m_midi = std::make_unique<TMidiInOut>(m_ensemble.get());
    m_ensemble->setEngine(m_port.get());
    m_ensemble->setAudioPort(m_port.get());
    m_ensemble->setMidiPort(m_midi.get());
    m_port->setMidiSender(m_midi.get());
    m_ensemble->sampleRate = static_cast<int32_t>(std::lround(kRenderRate * factor));
    m_port->setControlRate(200.0f); // the desktop program's rate after start-up
    m_fileSettings = std::make_unique<TPortFileSettings>(*m_port, false);
}

TOfflineRenderer::~TOfflineRenderer() {
    m_port->stop();
    m_fileSettings.reset();
    // The document leaves the engine and unregisters from the MIDI port first.
    m_ensemble.reset();
    m_port->setMidiSender(nullptr);
    m_midi.reset();
    m_port.reset();
}

void TOfflineRenderer::load(const TStr& path) {
    loadDocument(*m_ensemble, path);
}

void TOfflineRenderer::setFactor(float factor) {
    gSampleRateFactor.set(factor);
}

void TOfflineRenderer::setControlRate(float hz) {
    m_port->setControlRate(std::clamp(hz, 25.0f, 1600.0f));
}

void TOfflineRenderer::setMidi(const std::vector<TMidiFileEvent>& events) {
    m_events.clear();
    for (const TMidiFileEvent& e : events)
        if (e.status >= 0x80 && e.status < 0xF0) m_events.push_back(e);
    m_next = 0;
    while (m_next < m_events.size() && m_events[m_next].seconds < 0)
        ++m_next; // a reader never gives these; nothing to play before the start
}

void TOfflineRenderer::start() {
    m_port->start();
    // The tempo clock runs from the first frame, as if play were pressed as the
    // render starts, so that tempo-clocked structures play by themselves.
    {
        TEngineLock lock;
        m_port->play();
    }
    m_frames = 0;
}

namespace {
int64_t frameOf(const TMidiFileEvent& e) {
    return static_cast<int64_t>(std::floor(e.seconds * kRenderRate + 0.5));
}
} // namespace

void TOfflineRenderer::applyDue(int64_t frame) {
    if (m_next >= m_events.size() || frameOf(m_events[m_next]) > frame) return;
    {
        TEngineLock lock;
        for (; m_next < m_events.size() && frameOf(m_events[m_next]) <= frame; ++m_next) {
            const TMidiFileEvent& e = m_events[m_next];
            m_midi->dispatch(TMidiInOut::packShort(e.status & 0xF0, e.status & 0x0F, e.data1,
                                                   e.size > 2 ? e.data2 : 0));
        }
    }
    // What the desktop program's timer would finish a moment later (snapshot recalls
    // by program change, switches moved by MIDI) takes effect on the same frame here.
    m_midi->processDeferred();
}

int32_t TOfflineRenderer::render(int16_t* out, int32_t frames) {
    int32_t done = 0;
    while (done < frames) {
        applyDue(m_frames);
        int64_t want = frames - done;
        if (m_next < m_events.size()) want = std::min(want, frameOf(m_events[m_next]) - m_frames);
        const int32_t n = m_port->render(out + 2 * done, static_cast<int32_t>(want));
        if (n == 0) {
            if (want == frames - done) break; // less than one conversion cycle asked
            // The message falls inside a conversion cycle: apply it at the cycle's start.
            applyDue(m_frames + want);
            continue;
        }
        done += n;
        m_frames += n;
    }
    return done;
}

TStereoWavSink::TStereoWavSink(const TStr& path)
    : m_file(TAudioFile::createWrite(path, kFileWav, 2, kRenderRate, 16)) {}

TStereoWavSink::~TStereoWavSink() = default;

void TStereoWavSink::append(const int16_t* frames, int32_t count) {
    while (count > 0) {
        const int32_t n = std::min<int32_t>(count, TAudioFile::kBlockFrames);
        m_file->setBlockFrames16(frames, n);
        m_file->writeBlock(n);
        frames += 2 * n;
        count -= n;
    }
}

void TStereoWavSink::finish() {
    m_file->finish();
}
