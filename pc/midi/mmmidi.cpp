/*
 * Keeps the port's lists of available and installed MIDI devices over a set of backends. The
 * constructor gathers every backend's names once, keeping the internal port's name only where it
 * first appears. Installing checks a name against those lists and opens it on the first backend
 * that can. Inputs are then started on this port, and outputs are registered with the base port.
 * The internal port is opened on every backend and bundled as one input. open() installs from the
 * settings or the first-start defaults; the destructor saves the installed names before close()
 * removes them.
 */
#include "pc/midi/mmmidi.h"

#include <algorithm>
#include <string>

#include "base/settings.h"

namespace {

// Settings keys run from 1 to this. Reading stops at the first empty key, and saving clears all of
// them first, so a shorter list leaves no old names behind.
constexpr int32_t kStoredMax = 64;

// The virtual input on every backend that offers it, as one device.
class TInternalInput final : public IMidiInput {
  public:
    explicit TInternalInput(std::vector<std::unique_ptr<IMidiInput>> parts)
        : m_name(kInternalMidiPortName), m_parts(std::move(parts)) {}
    const TStr& name() const override { return m_name; }
    // Every part is started, even after one fails, because start() is called before `any` is
    // tested. The bundle counts as started when at least one part started.
    bool start(TMidiInOut& port) override {
        bool any = false;
        for (auto& p : m_parts)
            any = p->start(port) || any;
        return any;
    }
    void stop() override {
        for (auto& p : m_parts)
            p->stop();
    }

  private:
    TStr m_name;
    std::vector<std::unique_ptr<IMidiInput>> m_parts;
};

// For example, numbered("Midi", 3) gives the key "Midi3".
TStr numbered(const char* stem, int32_t n) {
    return TStr((std::string(stem) + std::to_string(n)).c_str());
}

} // namespace

TStr midiOpenFailedMessage(const TStr& device) {
    return TStr((std::string("Could not open the MIDI port ") + device.c_str() +
                 ".\nIt is probably in use by another program.")
                    .c_str());
}

TMultiMediaMidi::TMultiMediaMidi(KEnsemble* ensemble,
                                 std::vector<std::unique_ptr<IMidiBackend>> backends)
    : TMidiInOut(ensemble), m_backends(std::move(backends)) {
    const TStr internal(kInternalMidiPortName);
    bool internalListed = false;
    for (auto& b : m_backends) {
        if (!b) continue;
        for (const TStr& n : b->inputNames()) {
            // Each backend may list the internal port; only the first copy is kept, so it is one
            // entry in the list.
            if (n == internal) {
                if (internalListed) continue;
                internalListed = true;
            }
            m_inNames.push_back(n);
        }
        for (const TStr& n : b->outputNames())
            m_outNames.push_back(n);
    }
}

TMultiMediaMidi::~TMultiMediaMidi() {
    if (m_opened) saveSettings();
    close();
}

std::unique_ptr<IMidiInput> TMultiMediaMidi::openInput(const TStr& name) {
    if (name == TStr(kInternalMidiPortName)) {
        std::vector<std::unique_ptr<IMidiInput>> parts;
        for (auto& b : m_backends)
            if (b)
                if (auto in = b->openInput(name)) parts.push_back(std::move(in));
        // Null when no backend opened its part, which installInput reports as kCouldNotOpen.
        if (parts.empty()) return nullptr;
        return std::make_unique<TInternalInput>(std::move(parts));
    }
    // A backend returns null for a name it does not have, so the first one that opens the name
    // supplies the device.
    for (auto& b : m_backends)
        if (b)
            if (auto in = b->openInput(name)) return in;
    return nullptr;
}

TMultiMediaMidi::TInstallResult TMultiMediaMidi::installInput(const TStr& name) {
    if (std::find(m_inNames.begin(), m_inNames.end(), name) == m_inNames.end())
        return kNoSuchDevice;
    // Installed twice, every message of the device would be played twice.
    for (auto& i : m_inputs)
        if (i->name() == name) return kAlreadyInstalled;
    std::unique_ptr<IMidiInput> in = openInput(name);
    // A device that opens but does not start is not kept; it is destroyed when `in` goes out of
    // scope.
    if (!in || !in->start(*this)) return kCouldNotOpen;
    m_inputs.push_back(std::move(in));
    return kInstalled;
}

TMultiMediaMidi::TInstallResult TMultiMediaMidi::installOutput(const TStr& name) {
    if (std::find(m_outNames.begin(), m_outNames.end(), name) == m_outNames.end())
        return kNoSuchDevice;
    for (auto& o : m_outputs)
        if (o->name() == name) return kAlreadyInstalled;
    for (auto& b : m_backends) {
        if (!b) continue;
        if (auto out = b->openOutput(name)) {
            // When the base port refuses the output, the result is final; no other backend is
            // tried.
            if (!TMidiInOut::installOutput(out.get())) return kCouldNotOpen;
            m_outputs.push_back(std::move(out));
            return kInstalled;
        }
    }
    return kCouldNotOpen;
}

void TMultiMediaMidi::uninstallInput(int32_t position) {
    if (position < 0 || position >= installedInputCount()) return;
    m_inputs[position]->stop();
    m_inputs.erase(m_inputs.begin() + position);
}

void TMultiMediaMidi::uninstallOutput(int32_t position) {
    if (position < 0 || position >= installedOutputCount()) return;
    TMidiInOut::uninstallOutput(position); // no sender reaches it after this
    // Erased only after the base port has let go, so the output object lives as long as it can
    // still be sent to.
    m_outputs.erase(m_outputs.begin() + position);
}

void TMultiMediaMidi::installStored() {
    auto report = [this](const TStr& name, TInstallResult r) {
        // Only a device that is listed but fails to open gets a message. A stored name that is no
        // longer listed, or one already installed, is skipped without one.
        if (r == kCouldNotOpen) m_messages.push_back(midiOpenFailedMessage(name));
    };
    if (m_firstStart) {
        // On a first start, the first listed input is installed unless it is the internal port,
        // which is installed just below anyway. For example, the list {"ALSA: Keys", internal}
        // installs both; the list {internal} installs only the internal port.
        if (!m_inNames.empty() && !(m_inNames.front() == TStr(kInternalMidiPortName)))
            report(m_inNames.front(), installInput(m_inNames.front()));
        report(TStr(kInternalMidiPortName), installInput(TStr(kInternalMidiPortName)));
        return;
    }
    for (int32_t n = 1; n <= kStoredMax; ++n) {
        const TStr name = TSettings::readText(numbered("Midi", n), TStr());
        // An empty read ends the list, so stored names must be consecutive from 1.
        if (name.length() == 0) break;
        report(name, installInput(name)); // a missing device is skipped silently
    }
    for (int32_t n = 1; n <= kStoredMax; ++n) {
        const TStr name = TSettings::readText(numbered("MidiOut", n), TStr());
        if (name.length() == 0) break;
        report(name, installOutput(name));
    }
}

void TMultiMediaMidi::open() {
    // Later calls install nothing more. m_opened also tells the destructor to save the installed
    // names.
    if (m_opened) return;
    m_opened = true;
    installStored();
}

void TMultiMediaMidi::close() {
    // Removing from the back keeps the positions of the remaining devices valid while the loop
    // runs.
    while (installedInputCount() > 0)
        uninstallInput(installedInputCount() - 1);
    while (installedOutputCount() > 0)
        uninstallOutput(installedOutputCount() - 1);
}

void TMultiMediaMidi::saveSettings() const {
    TSettingsBatch batch;
    for (int32_t n = 1; n <= kStoredMax; ++n) {
        TSettings::deleteValue(numbered("Midi", n));
        TSettings::deleteValue(numbered("MidiOut", n));
    }
    for (int32_t i = 0; i < installedInputCount(); ++i)
        TSettings::writeText(numbered("Midi", i + 1), installedInput(i));
    for (int32_t i = 0; i < installedOutputCount(); ++i)
        TSettings::writeText(numbered("MidiOut", i + 1), installedOutput(i));
}

std::vector<TStr> TMultiMediaMidi::takeMessages() {
    std::vector<TStr> taken;
    // Swapping hands over the collected texts without copying them and leaves m_messages empty for
    // the next install.
    taken.swap(m_messages);
    return taken;
}
