// A small rig for module routine tests: an engine without hardware, an ensemble, and
// helpers to add a module, make it computed, feed its audio inputs from test-owned
// values, deliver events to its inputs through their routines, run samples and read
// its outputs. Everything runs on the test thread.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "mod/mod.h"

class TestRigEngine : public TEngine, public IModTypePort {
  public:
    TestRigEngine();
    ~TestRigEngine() override;

    const KModType* inputModType() const override;
    const KModType* outputModType() const override;

  protected:
    void silenceOutput() override {}
    TAudioRoutine audioInRoutine() const override;
    TAudioRoutine audioOutRoutine() const override;
    void suspendForAudioIn() override {}
    void resumeForAudioIn() override {}
    int32_t outputChannels() const override { return 2; }
    void outputChannelUsed(int32_t, bool) override {}
};

class ModuleRig : public ::testing::Test {
  protected:
    // fs 44100 Hz, control rate 200 Hz, tempo 120.
    void SetUp() override;
    // Deletes every module while the test's own objects still live: deleting a module
    // detaches inputs and sends initial values, which reach the buffers and event
    // taps a test fixture owns and frees before the rig's members go.
    void TearDown() override;

    // A module of (group, type) in the container (the top instrument, one voice, by
    // default), computed from now on.
    KSModul* add(int32_t group, int32_t type, KSModul* container = nullptr);
    // An instrument with its default voice count, in the top instrument.
    KSModul* addInstrument();

    // Position of the input or output with this label; fails the test when absent.
    static int32_t inputNumber(const KSModul* m, const char* label);
    static int32_t outputNumber(const KSModul* m, const char* label);

    // Points the audio input of every voice at `source`. A structure change (adding
    // or deleting any module) re-attaches the inputs and sends the initial event
    // values again, so feed and send after the last one.
    static void feed(KSModul* m, const char* input, const float* source);
    // Delivers an event to the input through its routine, in one voice or (voice -1)
    // in every voice. Fails the test when the input has no routine.
    static void send(KSModul* m, const char* input, float value, int32_t voice = -1);
    // Current value of an output in one voice.
    static float out(const KSModul* m, const char* output, int32_t voice = 0);

    // The same by port number (labels may be empty or repeated within a type).
    static void feedPort(KSModul* m, int32_t port, const float* source);
    static void deliver(KSModul* m, int32_t port, float value, int32_t voice = -1);
    // State word `w` of one voice.
    static float word(const KSModul* m, int32_t w, int32_t voice = 0);

    // Computes `samples` samples of every computed module.
    void run(int32_t samples) { engine.computeBuffer(samples); }

    TestRigEngine engine; // first: the ensemble leaves the engine before it goes
    KEnsemble ens;
};
