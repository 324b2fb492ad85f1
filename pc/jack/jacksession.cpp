/*
 * Manages one reference-counted JACK client shared through a global pointer: acquire opens the
 * client and counts users, and release deletes it when the count reaches zero. The constructor
 * installs the process, xrun and shutdown callbacks. attach stores a processor in an atomic stage
 * slot and activates the client, and each cycle the process callback runs the non-null slots in
 * index order and times the cycle. detach clears the slot and waits until no cycle is running.
 * acquire and release change the pointer and the count without a lock, so they run on one thread.
 */
#include "pc/jack/jacksession.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <pthread.h>
#include <thread>

#include "base/monotonic.h"
#include "engine/denormals.h"
#include "pc/jack/jacklib.h"

namespace {

constexpr const char* kClientName = "quarvel";
TJackSession* gSession = nullptr;

jack_client_t* openClient(const TJackLib& j, const char* name) {
    jack_status_t status;
    // JackNoStartServer stops the open from launching a server; only the handle is used, and the
    // status is not checked.
    return j.client_open(name, JackNoStartServer, &status);
}

} // namespace

std::string TJackSession::serverName() {
    const char* env = std::getenv("JACK_DEFAULT_SERVER");
    return env && *env ? env : "default";
}

bool TJackSession::serverAnswers() {
    // With a session open, its shutdown flag gives the answer without opening a second client.
    if (gSession) return !gSession->shutDown();
    const TJackLib* j = jackLib();
    if (!j) return false;
    jack_client_t* probe = openClient(*j, "quarvel-probe");
    if (!probe) return false;
    j->client_close(probe);
    return true;
}

TJackSession* TJackSession::acquire() {
    if (!gSession) {
        const TJackLib* j = jackLib();
        if (!j) return nullptr;
        jack_client_t* client = openClient(*j, kClientName);
        if (!client) return nullptr;
        // A new session starts with zero users; the increment below counts this acquire.
        gSession = new TJackSession(j, client);
    }
    ++gSession->m_users;
    return gSession;
}

void TJackSession::release(TJackSession* session) {
    // Ignores null and any pointer that is not the current session.
    if (!session || session != gSession) return;
    if (--session->m_users > 0) return;
    delete session;
    gSession = nullptr;
}

TJackSession::TJackSession(const TJackLib* lib, jack_client_t* client)
    : m_lib(lib), m_client(client) {
    m_lib->set_process_callback(m_client, &TJackSession::onProcess, this);
    m_lib->set_xrun_callback(m_client, &TJackSession::onXrun, this);
    m_lib->on_shutdown(m_client, &TJackSession::onShutdown, this);
}

TJackSession::~TJackSession() {
    // Deactivation is skipped when the server has already shut the client down; the handle is
    // closed in every case.
    if (m_active && !m_shutDown.load()) m_lib->deactivate(m_client);
    m_lib->client_close(m_client);
}

uint32_t TJackSession::sampleRate() const {
    return m_lib->get_sample_rate(m_client);
}

uint32_t TJackSession::bufferSize() const {
    return m_lib->get_buffer_size(m_client);
}

bool TJackSession::activate() {
    // Activation is retried on each call until it succeeds, and is never tried after a shutdown.
    if (!m_active && !m_shutDown.load()) m_active = m_lib->activate(m_client) == 0;
    return m_active;
}

bool TJackSession::attach(TJackStage stage, IJackProcess* processor) {
    if (stage < 0 || stage >= kJackStageCount || m_shutDown.load()) return false;
    // Replaces any processor already in the stage.
    m_stages[stage].store(processor);
    return activate();
}

void TJackSession::detach(IJackProcess* processor) {
    for (auto& stage : m_stages) {
        IJackProcess* expected = processor;
        // Compare-exchange clears only the slots that hold this processor and leaves the slots of
        // other processors alone.
        stage.compare_exchange_strong(expected, nullptr);
    }
    // A cycle that loaded the processor before it was cleared may still be using it:
    // wait for its end, however long a loaded machine makes it take and even when the
    // server has shut the client down meanwhile (that does not stop a cycle already
    // running). The caller frees what the processor uses once this returns. A cycle
    // always ends: the processors never wait without a bound.
    while (m_inCycle.load())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

jack_port_t* TJackSession::registerPort(const char* shortName, const char* type,
                                        unsigned long flags) {
    return m_lib->port_register(m_client, shortName, type, flags, 0);
}

void TJackSession::unregisterPort(jack_port_t* port) {
    if (port && !m_shutDown.load()) m_lib->port_unregister(m_client, port);
}

std::vector<std::string> TJackSession::ports(const char* type, unsigned long flags) const {
    std::vector<std::string> names;
    const char** found = m_lib->get_ports(m_client, nullptr, type, flags);
    if (!found) return names;
    for (const char** p = found; *p; ++p)
        names.emplace_back(*p);
    m_lib->free(found);
    return names;
}

void TJackSession::connectPhysical(jack_port_t* port, bool output, int32_t index) {
    if (!port) return;
    const std::vector<std::string> targets =
        ports(JACK_DEFAULT_AUDIO_TYPE,
              JackPortIsPhysical | (output ? JackPortIsInput : JackPortIsOutput));
    // An out-of-range index is ignored; for example, index 2 with two physical ports connects
    // nothing.
    if (index < 0 || index >= static_cast<int32_t>(targets.size())) return;
    const std::string ours = m_lib->port_name(port);
    if (output)
        connect(ours, targets[index]);
    else
        connect(targets[index], ours);
}

bool TJackSession::connect(const std::string& from, const std::string& to) {
    if (!activate()) return false;
    const int rc = m_lib->connect(m_client, from.c_str(), to.c_str());
    // A connection that already exists counts as success.
    return rc == 0 || rc == EEXIST;
}

int TJackSession::onProcess(jack_nframes_t frames, void* arg) {
    TJackSession& s = *static_cast<TJackSession*>(arg);
    // Set before any stage is read so that detach sees the cycle, and cleared only after every
    // stage has run.
    s.m_inCycle.store(true);
    // Flush-to-zero is enabled once per process thread; because the flag is thread_local, a new
    // process thread still gets it enabled.
    thread_local bool ftz = false;
    if (!ftz) {
        enableFlushToZero();
        ftz = true;
    }
    const uint64_t start = monotonicNs();
    s.m_thread.store(static_cast<unsigned long>(pthread_self()), std::memory_order_relaxed);
    s.m_cycles.fetch_add(1, std::memory_order_relaxed);
    for (auto& stage : s.m_stages)
        if (IJackProcess* p = stage.load()) p->process(frames);
    const uint64_t spent = monotonicNs() - start;
    uint64_t worst = s.m_worstNs.load(std::memory_order_relaxed);
    // Raises the maximum without a lock: a failed exchange reloads worst, and the loop retries
    // only while this cycle is still the longer one.
    while (spent > worst && !s.m_worstNs.compare_exchange_weak(worst, spent)) {
    }
    s.m_inCycle.store(false);
    // Returning zero keeps the client in the graph.
    return 0;
}

int TJackSession::onXrun(void* arg) {
    static_cast<TJackSession*>(arg)->m_xruns.fetch_add(1);
    return 0;
}

void TJackSession::onShutdown(void* arg) {
    static_cast<TJackSession*>(arg)->m_shutDown.store(true);
}
