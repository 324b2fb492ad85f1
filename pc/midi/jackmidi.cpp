/*
 * Provides a MIDI backend over a shared JACK session. Other clients' MIDI ports are listed under
 * "JACK: " names, with the internal virtual input added, and each is opened as a port of our
 * client connected to it. Reading and writing happen in JACK's process cycle: an input stage and
 * an output stage attached to the session walk arrays of atomic slots that hold the started inputs
 * and the open outputs. The input stage sorts the cycle's events by frame and either schedules
 * them into the engine's lane at sample positions or hands them to a relay. Each output owns a
 * single-producer ring that the output stage drains into its port buffer.
 */
#include "pc/midi/jackmidi.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "base/shared.h"
#include "engine/handover.h"
#include "midi/midifile.h"
#include "midi/midiio.h"
#include "pc/jack/jacklib.h"
#include "pc/jack/jacksession.h"
#include "pc/midi/midirelay.h"

namespace {

constexpr const char* kPrefix = "JACK: ";
// Number of slots in m_inputs; once all are taken, starting another input fails.
constexpr int32_t kMaxInputs = 32;
constexpr int32_t kMaxOutputs = 32;
// Cap on the events gathered in one cycle; further events of that cycle are skipped.
constexpr int32_t kMaxCycleEvents = 512;

// Strips the prefix: "JACK: synth:out" leaves "synth:out" in `rest`, and a name without the prefix
// gives false.
bool prefixed(const TStr& name, std::string& rest) {
    const std::string s = name.c_str();
    if (s.rfind(kPrefix, 0) != 0) return false;
    rest = s.substr(std::char_traits<char>::length(kPrefix));
    return true;
}

// Messages the engine understands: complete channel messages and the one-byte
// real-time messages. Everything else (system exclusive, song position...) is dropped.
bool shortMessage(const jack_midi_event_t& e, uint32_t& packed) {
    // An empty event is dropped; everything else is judged by its first byte.
    if (e.size == 0) return false;
    const uint8_t status = e.buffer[0];
    // 0xF0 to 0xF7 are rejected, while 0xF8 and above pass as one-byte real-time messages.
    if (status >= 0xF0 && status < 0xF8) return false; // system exclusive and common
    const int32_t need = TMidiFile::shortMessageSize(status);
    // A size of 0 means the first byte is not a known status, and an event shorter than its status
    // needs is dropped.
    if (need == 0 || static_cast<int32_t>(e.size) < need) return false;
    // Status goes in the low byte and the data bytes in bits 8-15 and 16-23, each masked to 7
    // bits: 90 3C 64 packs to 0x643C90.
    packed = status;
    if (need > 1) packed |= static_cast<uint32_t>(e.buffer[1] & 0x7F) << 8;
    if (need > 2) packed |= static_cast<uint32_t>(e.buffer[2] & 0x7F) << 16;
    return true;
}

class TJackMidiBackend;

class TJackMidiInput final : public IMidiInput {
  public:
    TJackMidiInput(TJackMidiBackend& backend, const TStr& name, jack_port_t* port)
        : m_backend(backend), m_name(name), m_port(port) {}
    ~TJackMidiInput() override;
    const TStr& name() const override { return m_name; }
    bool start(TMidiInOut& port) override;
    void stop() override;

    // The input stage reads this port's buffer each cycle.
    jack_port_t* jackPort() const { return m_port; }

  private:
    TJackMidiBackend& m_backend;
    TStr m_name;
    jack_port_t* m_port;
    bool m_started = false;
};

// Single producer (callers hold the engine lock), single consumer (the output stage).
class TJackMidiOutput final : public IMidiOutput {
  public:
    // sendShort is the single producer (its callers hold the engine lock), and drain, run by the
    // output stage, is the single consumer.
    TJackMidiOutput(TJackMidiBackend& backend, const TStr& name, jack_port_t* port);
    ~TJackMidiOutput() override;
    const TStr& name() const override { return m_name; }
    bool sendShort(uint32_t message) override {
        // The unsigned difference tail - head stays correct when the counters wrap. At 1024 unread
        // messages the new one is dropped and false is returned; the release store publishes the
        // slot before drain can see the new tail.
        const uint32_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) >= kCapacity) return false;
        m_ring[tail & (kCapacity - 1)] = message;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    // Output stage.
    void drain(uint32_t frames);

  private:
    // Must stay a power of two for the masked indexing to work.
    static constexpr uint32_t kCapacity = 1024;
    TJackMidiBackend& m_backend;
    TStr m_name;
    jack_port_t* m_port;
    uint32_t m_ring[kCapacity] = {};
    std::atomic<uint32_t> m_head{0};
    std::atomic<uint32_t> m_tail{0};
};

class TJackMidiBackend final : public IMidiBackend {
  public:
    explicit TJackMidiBackend(TJackSession* session) : m_session(session) {}
    // Both stages are detached before the session reference is released, so no cycle calls back
    // into a backend that is going away.
    ~TJackMidiBackend() override {
        m_session->detach(&m_inputStage);
        m_session->detach(&m_outputStage);
        TJackSession::release(m_session);
    }

    // In JACK terms a port that outputs is a source for our input, and one that takes input is a
    // destination for our output.
    std::vector<TStr> inputNames() override { return names(JackPortIsOutput); }
    std::vector<TStr> outputNames() override { return names(JackPortIsInput); }

    std::unique_ptr<IMidiInput> openInput(const TStr& name) override {
        std::string source;
        const bool internal = name == TStr(kInternalMidiPortName);
        if (!internal && !prefixed(name, source)) return nullptr;
        jack_port_t* port =
            registerUnique(internal ? kInternalMidiPortName : "midi_in", JackPortIsInput);
        if (!port) return nullptr;
        if (!internal && !m_session->connect(source, m_session->lib().port_name(port))) {
            m_session->unregisterPort(port);
            return nullptr;
        }
        return std::make_unique<TJackMidiInput>(*this, name, port);
    }

    std::unique_ptr<IMidiOutput> openOutput(const TStr& name) override {
        std::string target;
        if (!prefixed(name, target)) return nullptr;
        jack_port_t* port = registerUnique("midi_out", JackPortIsOutput);
        if (!port) return nullptr;
        if (!m_session->connect(m_session->lib().port_name(port), target)) {
            m_session->unregisterPort(port);
            return nullptr;
        }
        auto out = std::make_unique<TJackMidiOutput>(*this, name, port);
        // Registered before it is returned, so the output stage drains it from the next cycle on.
        addOutput(out.get());
        return out;
    }

    TJackSession& session() { return *m_session; }

    bool addInput(TJackMidiInput* in, TMidiInOut& port) {
        if (!m_lane) {
            m_lane = port.acquireInputLane();
            if (!m_lane) return false;
            // When the relay cannot start, the lane just acquired is given back, so the next start
            // begins from scratch.
            if (!m_relay.start(port)) {
                port.releaseInputLane(m_lane);
                m_lane = nullptr;
                return false;
            }
            m_midi = &port;
        }
        for (auto& slot : m_inputs) {
            TJackMidiInput* none = nullptr;
            // The compare-exchange claims the first empty slot atomically, so the process thread
            // sees either null or the finished pointer. Attach is called again for every
            // successful add.
            if (slot.compare_exchange_strong(none, in)) {
                m_session->attach(kJackStageInput, &m_inputStage);
                return true;
            }
        }
        return false;
    }

    void removeInput(TJackMidiInput* in) {
        for (auto& slot : m_inputs) {
            TJackMidiInput* expected = in;
            // Clears every slot that holds `in`.
            slot.compare_exchange_strong(expected, nullptr);
        }
        bool any = false;
        for (auto& slot : m_inputs)
            any = any || slot.load();
        if (any) return;
        // The last input stopped: after the stage is gone no cycle uses the lane.
        m_session->detach(&m_inputStage);
        // The relay is stopped only after the stage is detached, so processInput no longer pushes
        // into it.
        m_relay.stop();
        if (m_lane) m_midi->releaseInputLane(m_lane);
        m_lane = nullptr;
        m_midi = nullptr;
    }

    void addOutput(TJackMidiOutput* out) {
        for (auto& slot : m_outputs) {
            TJackMidiOutput* none = nullptr;
            if (slot.compare_exchange_strong(none, out)) break;
        }
        // Attach is called for every opened output.
        m_session->attach(kJackStageOutput, &m_outputStage);
    }

    void removeOutput(TJackMidiOutput* out) {
        for (auto& slot : m_outputs) {
            TJackMidiOutput* expected = out;
            slot.compare_exchange_strong(expected, nullptr);
        }
        m_session->detach(&m_outputStage); // no cycle drains it any more
        for (auto& slot : m_outputs)
            if (slot.load()) {
                // The stage comes back as soon as one output is still registered.
                m_session->attach(kJackStageOutput, &m_outputStage);
                break;
            }
    }

    // Tries base, then base_2 up to base_100, so a second "midi_out" is registered as
    // "midi_out_2"; null when all 100 names fail.
    jack_port_t* registerUnique(const char* base, unsigned long flags) {
        char name[64];
        for (int32_t i = 0; i < 100; ++i) {
            if (i == 0)
                std::snprintf(name, sizeof name, "%s", base);
            else
                std::snprintf(name, sizeof name, "%s_%d", base, i + 1);
            if (jack_port_t* p = m_session->registerPort(name, JACK_DEFAULT_MIDI_TYPE, flags))
                return p;
        }
        return nullptr;
    }

  private:
    // Adapters handed to the session. Their process() runs on JACK's thread and calls back into
    // the backend.
    struct TInputStage final : IJackProcess {
        explicit TInputStage(TJackMidiBackend* backend) : self(backend) {}
        TJackMidiBackend* self;
        void process(uint32_t frames) override { self->processInput(frames); }
    };
    struct TOutputStage final : IJackProcess {
        explicit TOutputStage(TJackMidiBackend* backend) : self(backend) {}
        TJackMidiBackend* self;
        void process(uint32_t frames) override {
            for (auto& slot : self->m_outputs)
                if (TJackMidiOutput* o = slot.load()) o->drain(frames);
        }
    };

    std::vector<TStr> names(unsigned long flags) {
        std::vector<TStr> list;
        for (const std::string& p : m_session->ports(JACK_DEFAULT_MIDI_TYPE, flags)) {
            // Skips our own ports by matching the "client:" prefix of our JACK client name.
            if (p.rfind(std::string(m_session->lib().get_client_name(m_session->client())) + ":",
                        0) == 0)
                continue; // our own ports
            list.emplace_back((std::string(kPrefix) + p).c_str());
        }
        // The internal port appears only in the input list.
        if (flags & JackPortIsOutput) list.emplace_back(kInternalMidiPortName);
        return list;
    }

    void processInput(uint32_t frames) {
        const TJackLib& j = m_session->lib();
        struct Timed {
            uint32_t frame;
            uint32_t message;
        };
        // A fixed array on the stack, so the process callback allocates nothing.
        Timed events[kMaxCycleEvents];
        int32_t count = 0;
        for (auto& slot : m_inputs) {
            TJackMidiInput* in = slot.load();
            if (!in) continue;
            void* buffer = j.port_get_buffer(in->jackPort(), frames);
            const uint32_t n = j.midi_get_event_count(buffer);
            for (uint32_t i = 0; i < n && count < kMaxCycleEvents; ++i) {
                jack_midi_event_t e;
                uint32_t packed;
                if (j.midi_event_get(&e, buffer, i) == 0 && shortMessage(e, packed)) {
                    // Insertion keeps the cycle's events in frame order across ports,
                    // each port's own order kept for equal frames.
                    int32_t k = count++;
                    // Only strictly later frames are shifted, so equal frames keep their arrival
                    // order. With frames 0, 10, 10 already in place, a new event at frame 10 lands
                    // after both.
                    while (k > 0 && events[k - 1].frame > e.time) {
                        events[k] = events[k - 1];
                        --k;
                    }
                    events[k] = {e.time, packed};
                }
            }
        }
        // Without a lane, the events that were read are not delivered.
        if (count == 0 || !m_lane) return;
        // With the engine in this cycle, frame f of the cycle is engine sample
        // now + f x factor; otherwise (or with the lane full) the relay passes them
        // on, to apply at the next block's start, or at once when no audio runs.
        const bool sameCycle = m_session->audioStageAttached();
        // A factor that is not positive is treated as 1.
        const float factor = gSampleRateFactor.value() > 0.0f ? gSampleRateFactor.value() : 1.0f;
        const int64_t base = engineInbox().now();
        for (int32_t i = 0; i < count; ++i) {
            if (sameCycle) {
                // With base 48000, frame 64 and factor 2.0 the message is due at sample 48128.
                const int64_t at = base + static_cast<int64_t>(events[i].frame * factor);
                // When receiveAt refuses the message (the lane is full), it falls through to the
                // relay.
                if (m_midi->receiveAt(*m_lane, events[i].message, at)) continue;
            }
            m_relay.push(events[i].message);
        }
    }

    TJackSession* m_session;
    TInputStage m_inputStage{this};
    TOutputStage m_outputStage{this};
    // Zero-initialised slots mean empty.
    std::atomic<TJackMidiInput*> m_inputs[kMaxInputs] = {};
    std::atomic<TJackMidiOutput*> m_outputs[kMaxOutputs] = {};
    TEventLane* m_lane = nullptr;
    TMidiRelay m_relay;
    TMidiInOut* m_midi = nullptr;
};

TJackMidiInput::~TJackMidiInput() {
    stop();
    m_backend.session().unregisterPort(m_port);
}

bool TJackMidiInput::start(TMidiInOut& port) {
    // Starting twice is a no-op that reports success.
    if (m_started) return true;
    m_started = m_backend.addInput(this, port);
    return m_started;
}

void TJackMidiInput::stop() {
    if (!m_started) return;
    m_backend.removeInput(this);
    m_started = false;
}

TJackMidiOutput::TJackMidiOutput(TJackMidiBackend& backend, const TStr& name, jack_port_t* port)
    : m_backend(backend), m_name(name), m_port(port) {}

TJackMidiOutput::~TJackMidiOutput() {
    // Removed from the slots before its port is unregistered, so no drain touches a port that is
    // gone.
    m_backend.removeOutput(this);
    m_backend.session().unregisterPort(m_port);
}

void TJackMidiOutput::drain(uint32_t frames) {
    const TJackLib& j = m_backend.session().lib();
    void* buffer = j.port_get_buffer(m_port, frames);
    // JACK needs the output buffer cleared every cycle, even when nothing is sent.
    j.midi_clear_buffer(buffer);
    // Only drain writes head, so a relaxed load is enough; the acquire on tail pairs with
    // sendShort's release store.
    uint32_t head = m_head.load(std::memory_order_relaxed);
    const uint32_t tail = m_tail.load(std::memory_order_acquire);
    for (; head != tail; ++head) {
        const uint32_t m = m_ring[head & (kCapacity - 1)];
        const uint8_t bytes[3] = {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8),
                                  static_cast<uint8_t>(m >> 16)};
        const uint8_t status = bytes[0];
        const size_t size = static_cast<size_t>(TMidiFile::shortMessageSize(status));
        // A stored value whose low byte is not a status is skipped and its slot freed.
        if (size == 0) continue; // not a message: nothing to write
        // Every message is written at frame 0. When the buffer is full, head stops at this
        // message, so it and the rest wait for the next cycle.
        if (j.midi_event_write(buffer, 0, bytes, size) != 0) break; // full: next cycle
    }
    // The release store lets sendShort reuse the freed slots.
    m_head.store(head, std::memory_order_release);
}

} // namespace

std::unique_ptr<IMidiBackend> createJackMidiBackend() {
    TJackSession* session = TJackSession::acquire();
    // Without a JACK session there is no backend.
    if (!session) return nullptr;
    return std::make_unique<TJackMidiBackend>(session);
}
