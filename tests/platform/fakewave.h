// Wave devices of our own for the sound-card port's tests: an output that keeps
// every queued block and finishes them when the test says, and an input that
// records what the test gives it. No thread and no clock: the test ticks the port.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "pc/audio/wavedev.h"

class TFakeWaveOut final : public IWaveOut {
  public:
    bool open(const std::string& pcm, int32_t rate, int32_t periodFrames) override {
        opened.push_back(pcm);
        this->rate = rate;
        period = periodFrames;
        return !busy.count(pcm);
    }
    void close() override {}
    bool queue(const int16_t* data, int32_t frames) override {
        blocks.emplace_back(data, data + 2 * frames);
        return true;
    }
    uint32_t doneCount() const override { return done; }
    void start() override { ++starts; }
    void stop() override {}
    uint32_t xruns() const override { return 0; }

    // Makes `ahead` blocks look queued and not yet played.
    void leaveAhead(uint32_t written, uint32_t ahead) { done = written - ahead; }

    std::set<std::string> busy; // PCMs another program holds
    std::vector<std::string> opened;
    int32_t rate = 0;
    int32_t period = 0;
    int32_t starts = 0;
    uint32_t done = 0;
    std::vector<std::vector<int16_t>> blocks; // as queued, interleaved stereo
};

class TFakeWaveIn final : public IWaveIn {
  public:
    bool open(const std::string& pcm, int32_t, int32_t) override {
        opened.push_back(pcm);
        return !busy.count(pcm);
    }
    void close() override {}
    void start() override {}
    void stop() override {}
    int32_t take(int16_t* out, int32_t frames) override {
        int32_t n = 0;
        for (; n < frames && !recorded.empty(); ++n) {
            out[2 * n] = recorded.front();
            recorded.pop_front();
            out[2 * n + 1] = recorded.front();
            recorded.pop_front();
        }
        for (int32_t f = n; f < frames; ++f)
            out[2 * f] = out[2 * f + 1] = 0;
        return n;
    }
    int32_t available() const override { return static_cast<int32_t>(recorded.size() / 2); }

    std::set<std::string> busy;
    std::vector<std::string> opened;
    std::deque<int16_t> recorded; // interleaved stereo
};
