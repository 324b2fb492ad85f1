// TOfflineRenderer: an ensemble played headless. It owns a document, the offline
// port that computes it and a MIDI port without devices, plays a list of timed MIDI
// messages into the port's channel dispatch at their card frames, and renders 16-bit
// stereo frames at the card rate (44100 Hz) as fast as the engine can.
//
// Sample accuracy: before the engine computes the frame at which a message falls, it
// stops, applies the message under the engine lock and goes on, so a note starts on
// its own frame (at factors other than 1, on the conversion cycle that holds it).
//
// Thread: everything on the caller's thread, which also acts as the audio thread.
// One renderer at a time per process: the engine constants and the sample-rate
// factor are process-wide.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/midifile.h"

class KEnsemble;
class TOfflineAudio;
class TPortFileSettings;
class TMidiInOut;
class TStr;

constexpr int32_t kRenderRate = 44100; // card frames per second

class TOfflineRenderer {
  public:
    // `factor` is the sample-rate factor until a file chooses its own (see load).
    explicit TOfflineRenderer(float factor = 1.0f);
    // Stops the port, then deletes the document before the ports it uses.
    ~TOfflineRenderer();
    TOfflineRenderer(const TOfflineRenderer&) = delete;
    TOfflineRenderer& operator=(const TOfflineRenderer&) = delete;

    KEnsemble& ensemble() { return *m_ensemble; }
    TOfflineAudio& port() { return *m_port; }

    // Loads an ensemble file (*.ens), or an instrument or macro file placed in the
    // new ensemble with its first two audio outputs wired to a stereo Audio Out, as
    // the desktop program opens them. An ensemble file sets the factor for its stored
    // sample rate and its control rate and tempo. Raises the file's message.
    void load(const TStr& path);
    // Overrides what the file chose: factor 1/2 .. 3 and control rate 25 .. 1600 Hz.
    void setFactor(float factor);
    void setControlRate(float hz);

    // Messages to play, ordered by time (a MIDI file's events()); kept as a copy.
    // System messages are skipped.
    void setMidi(const std::vector<TMidiFileEvent>& events);

    // Starts the port and the tempo clock (as if play were pressed at frame 0). Call
    // after building or loading.
    void start();
    // Renders frames (left, right interleaved) and returns the number written,
    // which is `frames` rounded down to whole conversion cycles of the factor.
    int32_t render(int16_t* out, int32_t frames);
    int64_t framesRendered() const { return m_frames; }

  private:
    void applyDue(int64_t frame);

    std::unique_ptr<TOfflineAudio> m_port;
    std::unique_ptr<TPortFileSettings> m_fileSettings; // installed while the renderer lives
    std::unique_ptr<TMidiInOut> m_midi;
    std::unique_ptr<KEnsemble> m_ensemble;
    std::vector<TMidiFileEvent> m_events;
    size_t m_next = 0;
    int64_t m_frames = 0;
};

class TAudioFile;

// A 16-bit stereo WAV file at kRenderRate written as frames come. The file appears
// under its name only when finish() succeeds; a sink destroyed before that (an error,
// an interrupted render) leaves no file, or the previous one, under the name.
// Failures raise the file messages.
class TStereoWavSink {
  public:
    explicit TStereoWavSink(const TStr& path);
    ~TStereoWavSink();
    TStereoWavSink(const TStereoWavSink&) = delete;
    TStereoWavSink& operator=(const TStereoWavSink&) = delete;

    void append(const int16_t* frames, int32_t count);
    void finish();

  private:
    std::unique_ptr<TAudioFile> m_file;
};
