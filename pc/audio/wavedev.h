// Our small wave-device layer over ALSA PCM: 16-bit stereo blocks queued to a named
// PCM and counted as done from a device thread, in the manner the sound-card port
// expects of a wave device.
//
// Threads: open/close/start/reset on the user-interface thread; queue() on the
// port's tick thread (one producer); the device thread plays or records the queued
// blocks in order and bumps doneCount() after each (a single word, read without a
// lock). Nothing here allocates after open().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IWaveOut {
  public:
    virtual ~IWaveOut() = default;
    // Opens the PCM for 16-bit stereo at `rate`; false (and closed) when it cannot.
    virtual bool open(const std::string& pcm, int32_t rate, int32_t periodFrames) = 0;
    virtual void close() = 0;
    // Queues a block of `frames` frames; the memory must stay until it is done.
    // False when the queue is full (the block is dropped, not counted).
    virtual bool queue(const int16_t* data, int32_t frames) = 0;
    // Blocks finished since open (played into the device's own buffer).
    virtual uint32_t doneCount() const = 0;
    // Starts the device thread on what is queued. Stop drops the queue.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Underruns the device reported since open.
    virtual uint32_t xruns() const = 0;
};

// Frames a wave input keeps recorded and not taken yet (about 1.5 s at 44100 Hz);
// the port keeps its record ahead below it.
constexpr int32_t kWaveInRingFrames = 1 << 16;

class IWaveIn {
  public:
    virtual ~IWaveIn() = default;
    virtual bool open(const std::string& pcm, int32_t rate, int32_t periodFrames) = 0;
    virtual void close() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Tick thread: takes up to `frames` recorded frames (oldest first) into `out`;
    // frames not recorded yet read as silence. Returns the frames that were there.
    virtual int32_t take(int16_t* out, int32_t frames) = 0;
    // Frames recorded and not taken yet.
    virtual int32_t available() const = 0;
};

std::unique_ptr<IWaveOut> createAlsaWaveOut();
std::unique_ptr<IWaveIn> createAlsaWaveIn();

// The PCM names ALSA offers for playback or capture: its device hints (default,
// hw and plughw cards...) and the PCMs its configuration defines, without doubles.
std::vector<std::string> alsaPcmNames(bool capture);
