/*
 * Implements IAlsaSeq over libasound as one duplex, non-blocking sequencer client whose ports are
 * simple ports. kindOf and fromAlsa translate incoming snd_seq_event_t into TSeqEvent, and toAlsa
 * translates the other way for writeEvent. open must succeed before any other call, because every
 * call uses the handle it fills. It also keeps our client id, which ports() uses to hide our own
 * ports, and the poll descriptors that readEvent waits on.
 */
#include "pc/midi/alsaseq.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <poll.h>

namespace {

// Room for the sequencer's poll descriptors; no more than this many are taken.
constexpr int32_t kMaxPollFds = 4;
// ports() requires every bit of a mask, so a port that can be read but refuses read subscriptions
// is not listed as readable.
constexpr unsigned kSourceCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kDestinationCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

// Any type not listed here, such as system exclusive, becomes kOther; fromAlsa then leaves
// channel, param and value at zero, and toAlsa refuses it.
TSeqEvent::TKind kindOf(snd_seq_event_type_t type) {
    switch (type) {
    case SND_SEQ_EVENT_NOTEON:
        return TSeqEvent::kNoteOn;
    case SND_SEQ_EVENT_NOTEOFF:
        return TSeqEvent::kNoteOff;
    case SND_SEQ_EVENT_KEYPRESS:
        return TSeqEvent::kKeyPressure;
    case SND_SEQ_EVENT_CONTROLLER:
        return TSeqEvent::kController;
    case SND_SEQ_EVENT_CONTROL14:
        return TSeqEvent::kController14;
    case SND_SEQ_EVENT_PGMCHANGE:
        return TSeqEvent::kProgram;
    case SND_SEQ_EVENT_CHANPRESS:
        return TSeqEvent::kChannelPressure;
    case SND_SEQ_EVENT_PITCHBEND:
        return TSeqEvent::kPitchBend;
    case SND_SEQ_EVENT_CLOCK:
        return TSeqEvent::kClock;
    case SND_SEQ_EVENT_START:
        return TSeqEvent::kStart;
    case SND_SEQ_EVENT_CONTINUE:
        return TSeqEvent::kContinue;
    case SND_SEQ_EVENT_STOP:
        return TSeqEvent::kStop;
    default:
        return TSeqEvent::kOther;
    }
}

TSeqEvent fromAlsa(const snd_seq_event_t& ev) {
    TSeqEvent e;
    e.kind = kindOf(ev.type);
    // The destination is one of our ports, which tells the backend which of its inputs the event
    // reached.
    e.port = ev.dest.port;
    switch (e.kind) {
    case TSeqEvent::kNoteOn:
    case TSeqEvent::kNoteOff:
    case TSeqEvent::kKeyPressure:
        // Note-on, note-off and key pressure all use the note part of the event: the note number
        // goes to param and the velocity or pressure to value.
        e.channel = ev.data.note.channel;
        e.param = ev.data.note.note;
        e.value = ev.data.note.velocity;
        break;
    case TSeqEvent::kController:
    case TSeqEvent::kController14:
    case TSeqEvent::kProgram:
    case TSeqEvent::kChannelPressure:
    case TSeqEvent::kPitchBend:
        e.channel = ev.data.control.channel;
        // ALSA keeps the controller number unsigned; the cast moves it into the signed field.
        e.param = static_cast<int32_t>(ev.data.control.param);
        e.value = ev.data.control.value;
        break;
    default:
        break;
    }
    return e;
}

// False for what has no sequencer event here.
bool toAlsa(const TSeqEvent& e, snd_seq_event_t& ev) {
    const auto ch = e.channel;
    switch (e.kind) {
    case TSeqEvent::kNoteOn:
        snd_seq_ev_set_noteon(&ev, ch, e.param, e.value);
        break;
    case TSeqEvent::kNoteOff:
        snd_seq_ev_set_noteoff(&ev, ch, e.param, e.value);
        break;
    case TSeqEvent::kKeyPressure:
        snd_seq_ev_set_keypress(&ev, ch, e.param, e.value);
        break;
    case TSeqEvent::kController:
        snd_seq_ev_set_controller(&ev, ch, e.param, e.value);
        break;
    case TSeqEvent::kProgram:
        // Program change, channel pressure and pitch bend carry only a value, so param is not used
        // for them.
        snd_seq_ev_set_pgmchange(&ev, ch, e.value);
        break;
    case TSeqEvent::kChannelPressure:
        snd_seq_ev_set_chanpress(&ev, ch, e.value);
        break;
    case TSeqEvent::kPitchBend:
        snd_seq_ev_set_pitchbend(&ev, ch, e.value);
        break;
    case TSeqEvent::kClock:
        // Real-time messages carry only a type; writeEvent cleared the event beforehand, so no
        // stale data goes out.
        ev.type = SND_SEQ_EVENT_CLOCK;
        break;
    case TSeqEvent::kStart:
        ev.type = SND_SEQ_EVENT_START;
        break;
    case TSeqEvent::kContinue:
        ev.type = SND_SEQ_EVENT_CONTINUE;
        break;
    case TSeqEvent::kStop:
        ev.type = SND_SEQ_EVENT_STOP;
        break;
    // kController14 has no case here, so like kOther it makes writeEvent return false.
    default:
        return false;
    }
    return true;
}

// libasound's own report of a failed open; ours, with the reason, replaces it.
void quiet(const char*, int, const char*, int, const char*, ...) {}

class TAlsaSeq final : public IAlsaSeq {
  public:
    ~TAlsaSeq() override {
        // Closes only when open succeeded, since a failed open resets the handle to null.
        if (m_seq) snd_seq_close(m_seq);
    }

    bool open(const char* clientName, std::string& error) override {
        // Non-blocking: reads poll with a time-out, writes never wait for room.
        snd_lib_error_set_handler(&quiet);
        const int err = snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
        snd_lib_error_set_handler(nullptr);
        if (err < 0) {
            // Reset so the destructor does not close a handle that never opened.
            m_seq = nullptr;
            error = std::string("The ALSA sequencer cannot be opened (") + snd_strerror(err) +
                    "): no ALSA MIDI devices are listed.";
            return false;
        }
        snd_seq_set_client_name(m_seq, clientName);
        // Kept so ports() can skip our own client.
        m_client = snd_seq_client_id(m_seq);
        // Keeps up to kMaxPollFds descriptors for input; readEvent polls only when at least one
        // was returned.
        m_pollCount = snd_seq_poll_descriptors(m_seq, m_poll, kMaxPollFds, POLLIN);
        return true;
    }

    std::vector<TSeqPort> ports() override {
        std::vector<TSeqPort> list;
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // Starting at -1 makes the first query return the lowest client number, and each later
        // query advances from the last one.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(m_seq, client) >= 0) {
            const int c = snd_seq_client_info_get_client(client);
            if (c == SND_SEQ_CLIENT_SYSTEM || c == m_client) continue;
            snd_seq_port_info_set_client(port, c);
            // Reset to -1 for each client, so its port query starts from its first port.
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(m_seq, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                // Ports flagged NO_EXPORT are left out, as the interface promises.
                if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
                TSeqPort p;
                p.client = c;
                p.port = snd_seq_port_info_get_port(port);
                p.clientName = snd_seq_client_info_get_name(client);
                p.portName = snd_seq_port_info_get_name(port);
                p.readable = (caps & kSourceCaps) == kSourceCaps;
                p.writable = (caps & kDestinationCaps) == kDestinationCaps;
                list.push_back(std::move(p));
            }
        }
        return list;
    }

    int32_t createPort(const char* name, bool input) override {
        // Others write to an input of ours and read from an output, so an input gets the
        // destination caps and an output the source caps.
        const int port = snd_seq_create_simple_port(
            m_seq, name, input ? kDestinationCaps : kSourceCaps,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // Every negative ALSA error code collapses to -1.
        return port < 0 ? -1 : port;
    }

    void deletePort(int32_t port) override { snd_seq_delete_simple_port(m_seq, port); }

    bool connectFrom(int32_t ourPort, int32_t client, int32_t port) override {
        return snd_seq_connect_from(m_seq, ourPort, client, port) == 0;
    }

    bool connectTo(int32_t ourPort, int32_t client, int32_t port) override {
        return snd_seq_connect_to(m_seq, ourPort, client, port) == 0;
    }

    int32_t readEvent(TSeqEvent& event, int32_t timeoutMs) override {
        snd_seq_event_t* ev = nullptr;
        // First a non-blocking read. -EAGAIN means nothing is queued, so the code polls up to the
        // time-out and tries exactly once more.
        int r = snd_seq_event_input(m_seq, &ev);
        if (r == -EAGAIN && m_pollCount > 0) {
            // A poll that times out or fails reports that no event came.
            if (poll(m_poll, static_cast<nfds_t>(m_pollCount), timeoutMs) <= 0) return 0;
            r = snd_seq_event_input(m_seq, &ev);
        }
        // -ENOSPC: the kernel's queue overran and dropped events; go on with the rest.
        if (r < 0 || !ev) return 0;
        // ev points into libasound's input buffer; fromAlsa copies out the fields the backend
        // needs.
        event = fromAlsa(*ev);
        return 1;
    }

    bool writeEvent(const TSeqEvent& event) override {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        if (!toAlsa(event, ev)) return false;
        // The event comes from our port, goes to all of its subscribers, and is sent directly
        // rather than through a queue.
        snd_seq_ev_set_source(&ev, event.port);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        // A fixed-size event goes straight to the device: no buffer, no allocation.
        return snd_seq_event_output_direct(m_seq, &ev) >= 0;
    }

  private:
    snd_seq_t* m_seq = nullptr;
    int m_client = -1;
    pollfd m_poll[kMaxPollFds] = {};
    int m_pollCount = 0;
};

} // namespace

std::unique_ptr<IAlsaSeq> createAlsaSeq() {
    return std::make_unique<TAlsaSeq>();
}
