// The MIDI port over its backends: install and uninstall with their result codes,
// the internal port as one entry over every backend, the stored "Midi"/"MidiOut"
// values, and the devices that fail to open at start-up collected for the caller.
// Two ALSA sequencer backends over fake sequencers stand for the machine's devices.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/settings.h"
#include "base/tempfolder.h"
#include "fakeseq.h"
#include "pc/midi/alsamidi.h"
#include "pc/midi/mmmidi.h"

namespace {

// Device names take the form "ALSA: client:port", built from the client and port names that SetUp
// gives the fakes; kKeys, kDrums and kSynth come from fake a, and kPads and kSampler from fake b.
const TStr kKeys("ALSA: Keys:Keys MIDI 1");
const TStr kDrums("ALSA: Drums:Drums Out");
const TStr kPads("ALSA: Pads:Pads Out");
const TStr kSynth("ALSA: Synth:Synth In");
const TStr kSampler("ALSA: Sampler:Sampler In");
const TStr kInternal(kInternalMidiPortName);

// Calls the given const getter for each position from 0 to count - 1 through the member pointer
// and copies each result into a std::string, so one helper serves available and installed inputs
// and outputs, and EXPECT_EQ can compare and print whole lists.
std::vector<std::string> texts(int32_t count, const TStr& (TMultiMediaMidi::*at)(int32_t) const,
                               const TMultiMediaMidi& midi) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.emplace_back((midi.*at)(i).c_str());
    return out;
}

// Each test gets its own settings folder through QUARVEL_CONFIG_DIR, and TSettings::close() runs
// before and after the test, so stored "Midi" keys never carry over from one test to the next.
class MultiMediaMidi : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QUARVEL_CONFIG_DIR", m_folder.path().c_str(), 1);
        TSettings::close();
        // Entries marked {true, false} are listed as inputs and entries marked {false, true} as
        // outputs, as the listing test shows; the {client, port} pairs are the keys that the
        // refused sets use, e.g. {21, 0} is Drums.
        a->others = {{20, 0, "Keys", "Keys MIDI 1", true, false},
                     {21, 0, "Drums", "Drums Out", true, false},
                     {24, 0, "Synth", "Synth In", false, true}};
        b->others = {{30, 0, "Pads", "Pads Out", true, false},
                     {31, 0, "Sampler", "Sampler In", false, true}};
    }
    void TearDown() override { TSettings::close(); }

    // The port over both backends (the fakes stay the test's to change).
    std::unique_ptr<TMultiMediaMidi> makePort() {
        // makePort moves m_ownedA and m_ownedB into the backends, so only the first call in a test
        // hands over the fakes; the raw pointers a and b stay valid for changing the fakes
        // afterwards.
        std::vector<std::unique_ptr<IMidiBackend>> backends;
        std::string problem;
        backends.push_back(createAlsaMidiBackend(std::move(m_ownedA), problem));
        backends.push_back(createAlsaMidiBackend(std::move(m_ownedB), problem));
        return std::make_unique<TMultiMediaMidi>(nullptr, std::move(backends));
    }
    std::vector<std::string> installedInputs(const TMultiMediaMidi& m) {
        return texts(m.installedInputCount(), &TMultiMediaMidi::installedInput, m);
    }
    std::vector<std::string> installedOutputs(const TMultiMediaMidi& m) {
        return texts(m.installedOutputCount(), &TMultiMediaMidi::installedOutput, m);
    }
    // The default "(none)" lets a test tell a deleted or never written key apart from one holding
    // an empty text.
    static std::string stored(const std::string& name) {
        return TSettings::readText(TStr(name.c_str()), TStr("(none)")).c_str();
    }

    TTempFolder m_folder;
    // m_ownedA and m_ownedB are declared before a and b, so the raw pointers are taken before
    // makePort moves the owners out; swapping these lines would leave a and b null.
    std::unique_ptr<TFakeSeq> m_ownedA = std::make_unique<TFakeSeq>();
    std::unique_ptr<TFakeSeq> m_ownedB = std::make_unique<TFakeSeq>();
    TFakeSeq* a = m_ownedA.get();
    TFakeSeq* b = m_ownedB.get();
};

// Backend a's inputs come first in their order, then the internal port once, then backend b's
// inputs; the internal port is not listed again after b.
TEST_F(MultiMediaMidi, ListsEveryBackendsDevicesWithTheInternalPortOnce) {
    auto midi = makePort();
    EXPECT_EQ(texts(midi->availableInputCount(), &TMultiMediaMidi::availableInput, *midi),
              (std::vector<std::string>{kKeys.c_str(), kDrums.c_str(), kInternalMidiPortName,
                                        kPads.c_str()}));
    EXPECT_EQ(texts(midi->availableOutputCount(), &TMultiMediaMidi::availableOutput, *midi),
              (std::vector<std::string>{kSynth.c_str(), kSampler.c_str()}));
}

// The refused pairs make opening Drums and Sampler fail, which gives kCouldNotOpen rather than
// kNoSuchDevice; a name that is listed only in the other direction, or an empty name, counts as no
// such device.
TEST_F(MultiMediaMidi, InstallResultCodes) {
    auto midi = makePort();
    a->refused.insert({21, 0}); // Drums: held by another program
    b->refused.insert({31, 0}); // Sampler likewise
    struct Case {
        bool output;
        TStr name;
        TMultiMediaMidi::TInstallResult result;
    } cases[] = {
        {false, kKeys, TMultiMediaMidi::kInstalled},
        {false, kKeys, TMultiMediaMidi::kAlreadyInstalled},
        {false, kDrums, TMultiMediaMidi::kCouldNotOpen},
        {false, TStr("ALSA: Gone:Gone Out"), TMultiMediaMidi::kNoSuchDevice},
        {false, kSynth, TMultiMediaMidi::kNoSuchDevice}, // an output is no input
        {false, kPads, TMultiMediaMidi::kInstalled},
        {true, kSynth, TMultiMediaMidi::kInstalled},
        {true, kSynth, TMultiMediaMidi::kAlreadyInstalled},
        {true, kSampler, TMultiMediaMidi::kCouldNotOpen},
        {true, kKeys, TMultiMediaMidi::kNoSuchDevice},
        {true, TStr(), TMultiMediaMidi::kNoSuchDevice},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output ? midi->installOutput(c.name) : midi->installInput(c.name), c.result)
            << (c.output ? "output " : "input ") << c.name.c_str();
    // Only successful installs are listed, in the order they were made; repeated and failed
    // installs add nothing.
    EXPECT_EQ(installedInputs(*midi), (std::vector<std::string>{kKeys.c_str(), kPads.c_str()}));
    EXPECT_EQ(installedOutputs(*midi), (std::vector<std::string>{kSynth.c_str()}));
    // Install results go back to the caller only; the message queue is filled by open(), as the
    // start-up test shows.
    EXPECT_TRUE(midi->takeMessages().empty()) << "the dialog reports its own results";
}

TEST_F(MultiMediaMidi, UninstallByPositionClosesThatDeviceOnly) {
    auto midi = makePort();
    for (const TStr& n : {kKeys, kDrums, kPads})
        ASSERT_EQ(midi->installInput(n), TMultiMediaMidi::kInstalled);
    ASSERT_EQ(midi->installOutput(kSynth), TMultiMediaMidi::kInstalled);
    // Each opened device adds one port of the program's own on the fake that holds it: Keys, Drums
    // and Synth are all on a, while Pads is on b.
    ASSERT_EQ(a->own.size(), 3u); // Keys, Drums, Synth
    // Position 1 in install order (Keys, Drums, Pads) is Drums; positions outside 0..2 leave the
    // list as it was.
    midi->uninstallInput(1);
    midi->uninstallInput(5);  // no such position
    midi->uninstallInput(-1); // nor this
    EXPECT_EQ(installedInputs(*midi), (std::vector<std::string>{kKeys.c_str(), kPads.c_str()}));
    EXPECT_EQ(a->own.size(), 2u) << "the uninstalled input's port stays";
    midi->uninstallOutput(0);
    EXPECT_TRUE(installedOutputs(*midi).empty());
    EXPECT_EQ(a->ownPort("midi_out"), -1);
    EXPECT_EQ(midi->outputCount(), 0) << "the port still sends to it";
    // Uninstalled, a device can be installed again.
    EXPECT_EQ(midi->installInput(kDrums), TMultiMediaMidi::kInstalled);
}

// Installing the internal port creates a port with that name on both backends, yet it shows as one
// installed input, and uninstalling it removes the port from both.
TEST_F(MultiMediaMidi, TheInternalPortOpensOnEveryBackendAsOneDevice) {
    auto midi = makePort();
    ASSERT_EQ(midi->installInput(kInternal), TMultiMediaMidi::kInstalled);
    EXPECT_GE(a->ownPort(kInternalMidiPortName), 0);
    EXPECT_GE(b->ownPort(kInternalMidiPortName), 0);
    EXPECT_EQ(installedInputs(*midi), (std::vector<std::string>{kInternalMidiPortName}));
    midi->uninstallInput(0);
    EXPECT_EQ(a->ownPort(kInternalMidiPortName), -1);
    EXPECT_EQ(b->ownPort(kInternalMidiPortName), -1);
    // One backend suffices; with none it cannot be opened.
    a->refuseNewPorts = true;
    EXPECT_EQ(midi->installInput(kInternal), TMultiMediaMidi::kInstalled);
    midi->uninstallInput(0);
    b->refuseNewPorts = true;
    EXPECT_EQ(midi->installInput(kInternal), TMultiMediaMidi::kCouldNotOpen);
}

TEST_F(MultiMediaMidi, SavingDeletesTheOldNumbersAndWritesTheInstalledFromOne) {
    // The loop seeds keys 1, 10, 19, 28, 37, 46, 55 and 64 with "old"; after saving, every one of
    // them is gone, and only the installed devices are written, numbered from 1 in install order,
    // which puts Pads before Keys.
    for (int32_t n = 1; n <= 64; n += 9) {
        TSettings::writeText(TStr(("Midi" + std::to_string(n)).c_str()), TStr("old"));
        TSettings::writeText(TStr(("MidiOut" + std::to_string(n)).c_str()), TStr("old"));
    }
    TSettings::writeText(TStr("Midi65"), TStr("beyond")); // outside the numbers kept
    auto midi = makePort();
    ASSERT_EQ(midi->installInput(kPads), TMultiMediaMidi::kInstalled);
    ASSERT_EQ(midi->installInput(kKeys), TMultiMediaMidi::kInstalled);
    ASSERT_EQ(midi->installOutput(kSampler), TMultiMediaMidi::kInstalled);
    midi->saveSettings();
    TSettings::close(); // read back from the file
    EXPECT_EQ(stored("Midi1"), kPads.c_str());
    EXPECT_EQ(stored("Midi2"), kKeys.c_str());
    EXPECT_EQ(stored("MidiOut1"), kSampler.c_str());
    for (int32_t n = 3; n <= 64; ++n)
        EXPECT_EQ(stored("Midi" + std::to_string(n)), "(none)") << n;
    for (int32_t n = 2; n <= 64; ++n)
        EXPECT_EQ(stored("MidiOut" + std::to_string(n)), "(none)") << n;
    // Midi65 survives, so saving clears numbers 1 to 64 only.
    EXPECT_EQ(stored("Midi65"), "beyond");
}

// open() reads Midi1, Midi2 and onward until the first number that has no key; Midi5 is missing,
// so Midi6 is never read. An unknown device is skipped without a message, while refused devices
// each give one message, inputs before outputs.
TEST_F(MultiMediaMidi, OpenInstallsTheStoredDevicesAndCollectsWhatFailed) {
    TSettings::writeText(TStr("Midi1"), kPads);
    TSettings::writeText(TStr("Midi2"), TStr("ALSA: Gone:Gone Out")); // skipped silently
    TSettings::writeText(TStr("Midi3"), kDrums);                      // in use
    TSettings::writeText(TStr("Midi4"), kInternal);
    TSettings::writeText(TStr("Midi6"), kKeys);       // after the first empty number: not read
    TSettings::writeText(TStr("MidiOut1"), kSampler); // in use
    TSettings::writeText(TStr("MidiOut2"), kSynth);
    a->refused.insert({21, 0});
    b->refused.insert({31, 0});
    {
        auto midi = makePort();
        midi->open();
        EXPECT_EQ(installedInputs(*midi),
                  (std::vector<std::string>{kPads.c_str(), kInternalMidiPortName}));
        EXPECT_EQ(installedOutputs(*midi), (std::vector<std::string>{kSynth.c_str()}));
        const std::vector<TStr> messages = midi->takeMessages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_STREQ(messages[0].c_str(), "Could not open the MIDI port ALSA: Drums:Drums Out.\n"
                                          "It is probably in use by another program.");
        EXPECT_EQ(messages[1], midiOpenFailedMessage(kSampler));
        // takeMessages() empties the queue, so a second call returns nothing.
        EXPECT_TRUE(midi->takeMessages().empty());
    } // destroyed: the installed devices are stored
    TSettings::close();
    // On destruction after open(), the port's installed lists are renumbered from 1, so the
    // internal port moves from Midi4 to Midi2 and Synth from MidiOut2 to MidiOut1.
    EXPECT_EQ(stored("Midi1"), kPads.c_str());
    EXPECT_EQ(stored("Midi2"), kInternalMidiPortName);
    EXPECT_EQ(stored("Midi3"), "(none)");
    EXPECT_EQ(stored("Midi6"), "(none)");
    EXPECT_EQ(stored("MidiOut1"), kSynth.c_str());
    EXPECT_EQ(stored("MidiOut2"), "(none)");
}

// On a first start the stored keys are ignored; the first available input (Keys, the first one on
// backend a) and the internal port are installed, and no output is.
TEST_F(MultiMediaMidi, TheFirstStartInstallsTheFirstInputAndTheInternalPort) {
    TSettings::writeText(TStr("Midi1"), kPads); // not read on the first start
    auto midi = makePort();
    midi->setFirstStart(true);
    midi->open();
    EXPECT_EQ(installedInputs(*midi),
              (std::vector<std::string>{kKeys.c_str(), kInternalMidiPortName}));
    EXPECT_TRUE(installedOutputs(*midi).empty());
}

// A port that is destroyed without open() writes nothing, unlike the destroyed port in the
// start-up test, so the stored Midi1 stays as it was.
TEST_F(MultiMediaMidi, APortNeverOpenedLeavesTheStoredDevicesAlone) {
    TSettings::writeText(TStr("Midi1"), kPads);
    makePort().reset();
    TSettings::close();
    EXPECT_EQ(stored("Midi1"), kPads.c_str());
}

} // namespace
