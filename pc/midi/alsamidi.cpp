/*
 * Exposes the ALSA sequencer as a MIDI backend. Other clients' ports are listed under "ALSA:
 * client:port" names, and each is opened as a port of our own client subscribed to it. Outputs
 * convert each packed short message to a sequencer event and write it from the caller's thread.
 * Inputs register with the backend on start: the first one acquires an input lane from the MIDI
 * port and launches a reader thread, which delivers events only for ports of started inputs. The
 * last input to stop ends the thread and gives the lane back, and the backend's mutex guards the
 * input list and lane between that thread and the callers.
 */
#include "pc/midi/alsamidi.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "midi/midiio.h"
#include "pc/midi/seqmessages.h"

namespace {

constexpr const char* kPrefix = "ALSA: ";
// How long the input thread waits for an event before it looks whether to end.
constexpr int32_t kReadTimeoutMs = 50;

// Builds a listed name: client "Synth" with port "Out 1" gives "ALSA: Synth:Out 1". find()
// rebuilds it for every port, so a stored name matches only while the client and port keep those
// names.
TStr entryName(const TSeqPort& p) {
    return TStr((kPrefix + p.clientName + ":" + p.portName).c_str());
}

class TAlsaMidiBackend;

// Delivers nothing until start() has registered it with the backend, and deletes its sequencer
// port when destroyed.
class TAlsaMidiInput final : public IMidiInput {
  public:
    TAlsaMidiInput(TAlsaMidiBackend& backend, const TStr& name, int32_t port)
        : m_backend(backend), m_name(name), m_port(port) {}
    ~TAlsaMidiInput() override;
    const TStr& name() const override { return m_name; }
    bool start(TMidiInOut& port) override;
    void stop() override;
    // The reader thread matches this number against each event's destination port.
    int32_t seqPort() const { return m_port; }

  private:
    TAlsaMidiBackend& m_backend;
    TStr m_name;
    int32_t m_port;
    bool m_started = false;
};

class TAlsaMidiOutput final : public IMidiOutput {
  public:
    TAlsaMidiOutput(IAlsaSeq& seq, const TStr& name, int32_t port)
        : m_seq(seq), m_name(name), m_port(port) {}
    ~TAlsaMidiOutput() override { m_seq.deletePort(m_port); }
    const TStr& name() const override { return m_name; }
    bool sendShort(uint32_t message) override {
        TSeqEvent e;
        if (!shortToSeqEvent(message, e)) return false;
        // The event leaves from our port, and writeEvent sends it to that port's subscribers.
        e.port = m_port;
        return m_seq.writeEvent(e);
    }

  private:
    IAlsaSeq& m_seq;
    TStr m_name;
    int32_t m_port;
};

class TAlsaMidiBackend final : public IMidiBackend {
  public:
    explicit TAlsaMidiBackend(std::unique_ptr<IAlsaSeq> seq) : m_seq(std::move(seq)) {}
    ~TAlsaMidiBackend() override { endThread(); }

    std::vector<TStr> inputNames() override {
        // The internal name is appended after the readable sources, so the virtual port can be
        // chosen even when no other client exists.
        std::vector<TStr> list = names(&TSeqPort::readable);
        list.emplace_back(kInternalMidiPortName);
        return list;
    }
    std::vector<TStr> outputNames() override { return names(&TSeqPort::writable); }

    std::unique_ptr<IMidiInput> openInput(const TStr& name) override {
        if (name == TStr(kInternalMidiPortName)) {
            // The internal port subscribes to nothing; other clients connect to it themselves.
            const int32_t port = m_seq->createPort(kInternalMidiPortName, true);
            if (port < 0) return nullptr;
            return std::make_unique<TAlsaMidiInput>(*this, name, port);
        }
        TSeqPort source;
        if (!find(name, &TSeqPort::readable, source)) return nullptr;
        const int32_t port = m_seq->createPort("midi_in", true);
        if (port < 0) return nullptr;
        if (!m_seq->connectFrom(port, source.client, source.port)) {
            // The port just created is deleted again, so a failed open leaves no stray port
            // behind.
            m_seq->deletePort(port);
            return nullptr;
        }
        return std::make_unique<TAlsaMidiInput>(*this, name, port);
    }

    std::unique_ptr<IMidiOutput> openOutput(const TStr& name) override {
        TSeqPort target;
        if (!find(name, &TSeqPort::writable, target)) return nullptr;
        const int32_t port = m_seq->createPort("midi_out", false);
        if (port < 0) return nullptr;
        if (!m_seq->connectTo(port, target.client, target.port)) {
            m_seq->deletePort(port);
            return nullptr;
        }
        return std::make_unique<TAlsaMidiOutput>(*m_seq, name, port);
    }

    IAlsaSeq& seq() { return *m_seq; }

    bool addInput(TAlsaMidiInput* in, TMidiInOut& port) {
        std::lock_guard<std::mutex> hold(m_mutex);
        // The lane and m_midi come from the first start and are kept until the last input stops;
        // later calls reuse them and do not look at `port`.
        if (!m_lane) {
            m_lane = port.acquireInputLane();
            if (!m_lane) return false;
            m_midi = &port;
        }
        m_inputs.push_back(in);
        if (!m_thread.joinable()) {
            // A previous endThread left m_quit true, so it is reset before the new thread reads
            // it.
            m_quit.store(false);
            m_thread = std::thread([this] { readLoop(); });
        }
        return true;
    }

    // After it returns no message of `in` is being delivered.
    void removeInput(TAlsaMidiInput* in) {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_inputs.erase(std::remove(m_inputs.begin(), m_inputs.end(), in), m_inputs.end());
            // While other inputs remain, the thread and lane stay. The reader holds the lock while
            // it delivers, so no delivery for `in` is in progress once the erase is done.
            if (!m_inputs.empty()) return;
        }
        // Called outside the lock, because the join would otherwise wait for a reader that is
        // blocked on the same mutex.
        endThread();
    }

  private:
    // `usable` selects readable or writable through a member pointer, so one routine serves both
    // lists.
    std::vector<TStr> names(bool TSeqPort::*usable) {
        std::vector<TStr> list;
        for (const TSeqPort& p : m_seq->ports())
            if (p.*usable) list.push_back(entryName(p));
        return list;
    }

    bool find(const TStr& name, bool TSeqPort::*usable, TSeqPort& found) {
        for (const TSeqPort& p : m_seq->ports())
            if (p.*usable && entryName(p) == name) {
                found = p;
                return true;
            }
        return false;
    }

    // The last input stopped (or the backend goes): no thread reads, no lane is held.
    void endThread() {
        if (m_thread.joinable()) {
            // The reader sees the flag within about kReadTimeoutMs, because readEvent returns
            // after its time-out even when no event comes.
            m_quit.store(true);
            m_thread.join();
        }
        std::lock_guard<std::mutex> hold(m_mutex);
        // The lane is given back only while no input is registered.
        if (m_lane && m_inputs.empty()) {
            m_midi->releaseInputLane(m_lane);
            m_lane = nullptr;
            m_midi = nullptr;
        }
    }

    void readLoop() {
        while (!m_quit.load()) {
            TSeqEvent e;
            // Reading happens without the lock, so a wait on the sequencer never holds up start or
            // stop.
            if (m_seq->readEvent(e, kReadTimeoutMs) <= 0) continue;
            uint32_t messages[2];
            // The loop below delivers `count` entries of this two-element buffer.
            const int32_t count = seqEventToShort(e, messages);
            std::lock_guard<std::mutex> hold(m_mutex);
            // Events whose destination is not the port of a started input are read and dropped.
            const bool started = std::any_of(m_inputs.begin(), m_inputs.end(),
                                             [&](auto* in) { return in->seqPort() == e.port; });
            if (!started || !m_lane) continue;
            for (int32_t i = 0; i < count; ++i)
                m_midi->receive(*m_lane, messages[i]);
        }
    }

    std::unique_ptr<IAlsaSeq> m_seq;
    // Held by the input thread while it delivers, and while the inputs change.
    std::mutex m_mutex;
    std::vector<TAlsaMidiInput*> m_inputs;
    TEventLane* m_lane = nullptr;
    TMidiInOut* m_midi = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
};

TAlsaMidiInput::~TAlsaMidiInput() {
    // Stops first, so the reader no longer delivers for this input when its port is deleted.
    stop();
    m_backend.seq().deletePort(m_port);
}

bool TAlsaMidiInput::start(TMidiInOut& port) {
    // A failed addInput leaves m_started false, so start can be tried again.
    if (!m_started) m_started = m_backend.addInput(this, port);
    return m_started;
}

void TAlsaMidiInput::stop() {
    if (!m_started) return;
    m_backend.removeInput(this);
    m_started = false;
}

} // namespace

std::unique_ptr<IMidiBackend> createAlsaMidiBackend(std::unique_ptr<IAlsaSeq> seq,
                                                    std::string& problem) {
    // A null `seq` returns null without touching `problem`; otherwise `problem` is filled only by
    // open.
    if (!seq || !seq->open(kAlsaMidiClientName, problem)) return nullptr;
    return std::make_unique<TAlsaMidiBackend>(std::move(seq));
}
