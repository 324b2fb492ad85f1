// Test doubles for the structure model: an engine that records what the model asks
// of it, a MIDI registry, and a message box that captures shown messages.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/message.h"
#include "mod/mod.h"

// Records every hook call as a short text ("lock", "detach", "compile Sine", ...) and
// keeps a fake runtime record per compiled module.
class FakeEngine : public IEngineHooks {
  public:
    std::vector<std::string> calls;
    std::map<const KSModul*, int32_t> positions;
    int32_t lockDepth = 0;
    int32_t maxLockDepth = 0;

    void lockEngine() override {
        calls.push_back("lock");
        maxLockDepth = std::max(maxLockDepth, ++lockDepth);
    }
    void unlockEngine() override {
        calls.push_back("unlock");
        --lockDepth;
    }
    void compileModule(KSModul& m) override {
        calls.push_back("compile " + std::string(m.label.c_str()));
        m.run = fakeRun();
        positions[&m] = 0;
    }
    void removeModule(KSModul& m) override {
        calls.push_back("remove " + std::string(m.label.c_str()));
        m.run = nullptr;
    }
    void sendInitialValues(KSModul& m) override {
        calls.push_back("initial " + std::string(m.label.c_str()));
    }
    void detachInput(KInPort&) override { ++detached; }
    void attachInput(KInPort&) override { ++attached; }
    void inputsAttached(KSModul& m) override { attachedModules.push_back(&m); }
    void analyseActivity(KEnsemble&) override { calls.push_back("activity"); }
    void resendSources(KEnsemble&) override { calls.push_back("resend"); }
    void rangeChanged(KSModul& m) override {
        calls.push_back("range " + std::string(m.label.c_str()));
    }
    int32_t runPosition(const KSModul& m) override { return positions[&m]; }
    void setRunPosition(KSModul& m, int32_t p) override { positions[&m] = p; }
    void moveControl(KSModul& m, int32_t p) override {
        calls.push_back("move " + std::string(m.label.c_str()) + " " + std::to_string(p));
        positions[&m] = m.moveFrom(positions[&m], p).position;
    }
    void recallSnapshot(KInstr&, int32_t n) override {
        calls.push_back("recall " + std::to_string(n));
    }
    void voicesChanged(KInstr& instr) override {
        calls.push_back("voices " + std::to_string(instr.voices()));
    }

    int32_t detached = 0;
    int32_t attached = 0;
    std::vector<KSModul*> attachedModules; // in the order the attach pass finished them

    // Calls whose text starts with prefix, in order.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

  private:
    static KModRun* fakeRun() {
        static char storage[8];
        return reinterpret_cast<KModRun*>(storage);
    }
};

class FakeMidi : public IMidiRegistry {
  public:
    std::vector<std::pair<KInstr*, int32_t>> registered; // in registration order
    std::vector<std::pair<int32_t, int32_t>> programs;   // (channel, program) sent

    void registerInstrument(KInstr* instr, int32_t channel) override {
        registered.emplace_back(instr, channel);
    }
    void unregisterInstrument(KInstr* instr, int32_t channel) override {
        for (auto it = registered.begin(); it != registered.end(); ++it)
            if (*it == std::make_pair(instr, channel)) {
                registered.erase(it);
                return;
            }
        ADD_FAILURE() << "unregistered an instrument that was not registered";
    }
    void sendProgramChange(int32_t, int32_t channel, int32_t program) override {
        programs.emplace_back(channel, program);
    }
};

// Captures every message shown while it lives.
class MessageCapture : public IMessageBox {
  public:
    MessageCapture() { m_previous = setMessageBox(this); }
    ~MessageCapture() override { setMessageBox(m_previous); }
    int show(const TStr& text, const TStr&, int) override {
        shown.emplace_back(text.c_str());
        return 0;
    }
    std::vector<std::string> shown;

  private:
    IMessageBox* m_previous = nullptr;
};

// Runs fn, expects it to raise, and returns the text of the raised message.
template <class F> std::string raisedText(F&& fn) {
    try {
        fn();
    } catch (const TError&) {
        return currentError().expand().c_str();
    }
    return "(nothing raised)";
}

// Module types used by the tests (group, type).
namespace types {
constexpr std::pair<int, int> kSine{0, 140};    // "P" event poly, "A" audio poly; audio out
constexpr std::pair<int, int> kAudioAdd2{0, 0}; // two audio poly inputs, audio out
constexpr std::pair<int, int> kEventAdd2{0, 6}; // two event poly inputs, event out
constexpr std::pair<int, int> kConstant{1, 0};  // event mono output
constexpr std::pair<int, int> kFader{1, 1};
constexpr std::pair<int, int> kButton{1, 17};
constexpr std::pair<int, int> kPitchBend{1, 10};
constexpr std::pair<int, int> kController{1, 12};
constexpr std::pair<int, int> kMacro{4, 0};
constexpr std::pair<int, int> kInstrument{9, 0};
constexpr std::pair<int, int> kAudioInTerm{5, 1};
constexpr std::pair<int, int> kEventInTerm{5, 3};
constexpr std::pair<int, int> kAudioOutTerm{6, 1};
constexpr std::pair<int, int> kEventOutTerm{6, 3};
constexpr std::pair<int, int> kAudioSwitch2{7, 1};
constexpr std::pair<int, int> kEventSwitch2{7, 7};
constexpr std::pair<int, int> kSwitch2x2{7, 14};
} // namespace types

inline KSModul* add(KSModul* container, std::pair<int, int> t) {
    KSModul* m = container->createChild(t.first, t.second);
    EXPECT_NE(m, nullptr) << "could not create " << t.first << "." << t.second;
    return m;
}
