/*
 * Implements the wave-device interfaces over ALSA PCM. openPcm sets up an interleaved 16-bit
 * stereo stream with a period and a buffer of four periods, and rejects any rate the device cannot
 * match exactly. The output keeps a single-producer ring of block pointers, which a device thread
 * drains with blocking writes while counting each finished block. The input's device thread reads
 * periods into a frame ring, and take() empties that ring from the tick thread. Both rings use
 * free-running unsigned counters, so their differences stay correct when the counters wrap around.
 */
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <semaphore.h>
#include <thread>

#include "pc/audio/wavedev.h"

namespace {

constexpr int32_t kChannels = 2;

snd_pcm_t* openPcm(const std::string& name, snd_pcm_stream_t stream, int32_t rate,
                   int32_t periodFrames) {
    snd_pcm_t* pcm = nullptr;
    // Opens in blocking mode (0), so the device threads' writes and reads wait for room or data.
    if (snd_pcm_open(&pcm, name.c_str(), stream, 0) < 0) return nullptr;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned int r = static_cast<unsigned int>(rate);
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(periodFrames);
    // Asks for a buffer of four periods; the device may round both sizes to values it supports.
    snd_pcm_uframes_t buffer = period * 4;
    int dir = 0;
    // Stops at the first setting the device refuses; set_rate_near may choose a different rate,
    // and that counts as a failure here.
    const bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                    snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                    snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) >= 0 &&
                    snd_pcm_hw_params_set_channels(pcm, hw, kChannels) >= 0 &&
                    snd_pcm_hw_params_set_rate_near(pcm, hw, &r, &dir) >= 0 &&
                    static_cast<int32_t>(r) == rate &&
                    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir) >= 0 &&
                    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0 &&
                    snd_pcm_hw_params(pcm, hw) >= 0 && snd_pcm_prepare(pcm) >= 0;
    // On any failure the handle is closed, so callers get either a prepared PCM or null.
    if (!ok) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

class TAlsaWaveOut final : public IWaveOut {
  public:
    ~TAlsaWaveOut() override { close(); }

    bool open(const std::string& name, int32_t rate, int32_t periodFrames) override {
        // Reopening closes first, which stops the thread and destroys the semaphore before it is
        // initialized again.
        close();
        m_pcm = openPcm(name, SND_PCM_STREAM_PLAYBACK, rate, periodFrames);
        if (!m_pcm) return false;
        m_head.store(0);
        m_tail.store(0);
        m_done.store(0);
        m_xruns.store(0);
        // The semaphore counts blocks that are queued and not yet taken by the device thread; it
        // starts at zero after each open.
        sem_init(&m_queued, 0, 0);
        return true;
    }

    void close() override {
        if (!m_pcm) return;
        stop();
        snd_pcm_close(m_pcm);
        sem_destroy(&m_queued);
        m_pcm = nullptr;
    }

    // Only one producer calls this, so tail belongs to it alone. The acquire load of head makes
    // sure a slot is reused only after the device thread has finished with it; for example, with
    // capacity 1024, tail 1030 and head 6 means the ring is full.
    bool queue(const int16_t* data, int32_t frames) override {
        const uint32_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) >= kCapacity) return false;
        m_blocks[tail % kCapacity] = {data, frames};
        m_tail.store(tail + 1, std::memory_order_release);
        // Posting only after tail is published means the woken device thread sees the block.
        sem_post(&m_queued);
        return true;
    }

    uint32_t doneCount() const override { return m_done.load(std::memory_order_acquire); }
    uint32_t xruns() const override { return m_xruns.load(); }

    void start() override {
        if (!m_pcm || m_thread.joinable()) return;
        m_quit.store(false);
        m_thread = std::thread([this] { play(); });
    }

    // Order matters: the quit flag and an extra post wake a thread that waits on the semaphore,
    // and dropping the PCM unblocks a write. Only after the join is the PCM prepared again and the
    // queue emptied.
    void stop() override {
        if (!m_thread.joinable()) return;
        m_quit.store(true);
        sem_post(&m_queued);
        snd_pcm_drop(m_pcm); // a blocked write returns
        m_thread.join();
        snd_pcm_prepare(m_pcm);
        // Unplayed blocks are discarded without being added to the done count.
        m_head.store(m_tail.load());
        // Drains leftover posts so that the next start does not wake for blocks that were already
        // discarded.
        while (sem_trywait(&m_queued) == 0) {
        }
    }

  private:
    struct Block {
        const int16_t* data;
        int32_t frames;
    };
    static constexpr uint32_t kCapacity = 1024;

    void play() {
        while (true) {
            // Retries when a signal interrupts the wait.
            while (sem_wait(&m_queued) != 0) {
            }
            // Checked after each wake, because stop posts once only to end the thread.
            if (m_quit.load()) return;
            const uint32_t head = m_head.load(std::memory_order_relaxed);
            const Block b = m_blocks[head % kCapacity];
            int32_t done = 0;
            while (done < b.frames && !m_quit.load()) {
                // Writes may be partial; done counts frames, and the pointer moves two samples per
                // frame, so after 100 frames it starts at sample 200.
                const snd_pcm_sframes_t n =
                    snd_pcm_writei(m_pcm, b.data + kChannels * done, b.frames - done);
                // Errors other than EAGAIN that recovery cannot handle end the block early.
                if (n >= 0) {
                    done += static_cast<int32_t>(n);
                } else if (n == -EPIPE || n == -ESTRPIPE) {
                    // On an underrun or suspend, the event is counted, the stream is recovered
                    // quietly and the write is retried.
                    m_xruns.fetch_add(1);
                    snd_pcm_recover(m_pcm, static_cast<int>(n), 1);
                } else if (n != -EAGAIN && snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) {
                    break; // the device went away: the block counts as done
                }
            }
            // Head moves before done is counted; once head has moved, the block's memory is no
            // longer read and the producer may reuse the slot.
            m_head.store(head + 1, std::memory_order_release);
            m_done.fetch_add(1, std::memory_order_release);
        }
    }

    snd_pcm_t* m_pcm = nullptr;
    // Holds only pointers and frame counts; the sample memory belongs to the caller.
    Block m_blocks[kCapacity] = {};
    std::atomic<uint32_t> m_head{0};
    std::atomic<uint32_t> m_tail{0};
    std::atomic<uint32_t> m_done{0};
    std::atomic<uint32_t> m_xruns{0};
    std::atomic<bool> m_quit{false};
    sem_t m_queued;
    std::thread m_thread;
};

class TAlsaWaveIn final : public IWaveIn {
  public:
    ~TAlsaWaveIn() override { close(); }

    // The period is stored even when opening fails; the return value only reports whether a PCM
    // exists.
    bool open(const std::string& name, int32_t rate, int32_t periodFrames) override {
        close();
        m_pcm = openPcm(name, SND_PCM_STREAM_CAPTURE, rate, periodFrames);
        m_period = periodFrames;
        m_read.store(0);
        m_write.store(0);
        return m_pcm != nullptr;
    }

    void close() override {
        if (!m_pcm) return;
        stop();
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }

    void start() override {
        if (!m_pcm || m_thread.joinable()) return;
        m_quit.store(false);
        snd_pcm_start(m_pcm);
        m_thread = std::thread([this] { record(); });
    }

    void stop() override {
        if (!m_thread.joinable()) return;
        m_quit.store(true);
        // Dropping makes a blocked read return, so the join cannot hang; preparing afterwards
        // leaves the PCM ready for the next start.
        snd_pcm_drop(m_pcm);
        m_thread.join();
        snd_pcm_prepare(m_pcm);
    }

    // The single consumer copies up to the recorded count. For example, asking for 256 frames with
    // 100 recorded copies 100 and zeroes 156, then frees the taken frames for the recorder.
    int32_t take(int16_t* out, int32_t frames) override {
        const uint32_t read = m_read.load(std::memory_order_relaxed);
        const uint32_t there = m_write.load(std::memory_order_acquire) - read;
        const int32_t n = std::min<int32_t>(frames, static_cast<int32_t>(there));
        for (int32_t f = 0; f < n; ++f) {
            const uint32_t i = (read + f) % kFrames;
            out[kChannels * f] = m_ring[kChannels * i];
            out[kChannels * f + 1] = m_ring[kChannels * i + 1];
        }
        std::memset(out + kChannels * n, 0, sizeof(int16_t) * kChannels * (frames - n));
        m_read.store(read + n, std::memory_order_release);
        return n;
    }

    int32_t available() const override {
        return static_cast<int32_t>(m_write.load(std::memory_order_acquire) - m_read.load());
    }

  private:
    static constexpr uint32_t kFrames = kWaveInRingFrames;

    // Reads at most 1024 frames per call into a block on the stack, so this thread allocates
    // nothing.
    void record() {
        int16_t block[kChannels * 1024];
        const int32_t want = std::min(m_period, 1024);
        while (!m_quit.load()) {
            const snd_pcm_sframes_t n = snd_pcm_readi(m_pcm, block, want);
            if (n < 0) {
                // Gives up on a read error while quitting or when recovery fails; otherwise reads
                // again.
                if (m_quit.load() || snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) return;
                continue;
            }
            // A full ring drops the newest frames: the engine reads behind the card.
            const uint32_t write = m_write.load(std::memory_order_relaxed);
            // Free space is the capacity minus the unread frames; with 65536 capacity and 65500
            // unread, only 36 frames of a 256-frame read are kept.
            const uint32_t room = kFrames - (write - m_read.load(std::memory_order_acquire));
            const int32_t keep = std::min<int32_t>(static_cast<int32_t>(n), room);
            for (int32_t f = 0; f < keep; ++f) {
                const uint32_t i = (write + f) % kFrames;
                m_ring[kChannels * i] = block[kChannels * f];
                m_ring[kChannels * i + 1] = block[kChannels * f + 1];
            }
            m_write.store(write + keep, std::memory_order_release);
        }
    }

    snd_pcm_t* m_pcm = nullptr;
    int32_t m_period = 224;
    // Interleaved stereo frames, written only by the device thread.
    int16_t m_ring[kChannels * kFrames] = {};
    std::atomic<uint32_t> m_read{0};
    std::atomic<uint32_t> m_write{0};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// Skips empty names and keeps the order in which names were first seen.
void addUnique(std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

} // namespace

std::unique_ptr<IWaveOut> createAlsaWaveOut() {
    return std::make_unique<TAlsaWaveOut>();
}

std::unique_ptr<IWaveIn> createAlsaWaveIn() {
    return std::make_unique<TAlsaWaveIn>();
}

std::vector<std::string> alsaPcmNames(bool capture) {
    std::vector<std::string> names;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) == 0) {
        // Excludes hints marked for the other direction; a hint without IOID serves both
        // directions and is kept.
        const char* unwanted = capture ? "Output" : "Input";
        for (void** h = hints; *h; ++h) {
            char* name = snd_device_name_get_hint(*h, "NAME");
            char* io = snd_device_name_get_hint(*h, "IOID");
            if (name && !(io && std::strcmp(io, unwanted) == 0) && std::strcmp(name, "null") != 0)
                addUnique(names, name);
            // The hint strings are heap copies that the caller frees; free accepts null.
            std::free(name);
            std::free(io);
        }
        snd_device_name_free_hint(hints);
    }
    // PCMs the configuration defines by name (ALSA_CONFIG_PATH, ~/.asoundrc).
    snd_config_t* pcms = nullptr;
    // snd_config_update loads or refreshes the global configuration tree before it is searched.
    if (snd_config_update() >= 0 && snd_config &&
        snd_config_search(snd_config, "pcm", &pcms) >= 0) {
        snd_config_iterator_t i, next;
        snd_config_for_each(i, next, pcms) {
            snd_config_t* entry = snd_config_iterator_entry(i);
            snd_config_t* field = nullptr;
            const char* id = nullptr;
            // A device is a definition with a type; templates that need arguments
            // (hw:CARD=..., file:...) and aliases of the card layer are not.
            if (snd_config_get_type(entry) != SND_CONFIG_TYPE_COMPOUND ||
                snd_config_search(entry, "type", &field) < 0 ||
                snd_config_search(entry, "@args", &field) >= 0)
                continue;
            // Hint names were added first, so a configured PCM that is already listed is not
            // repeated.
            if (snd_config_get_id(entry, &id) >= 0 && id && std::strcmp(id, "null") != 0)
                addUnique(names, id);
        }
    }
    return names;
}
