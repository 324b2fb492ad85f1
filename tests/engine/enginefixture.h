// A concrete engine for tests (no hardware: the Audio In/Out routines only count)
// plus a family of test routines bound to a few catalogue types.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/lists.h"
#include "engine/modrun.h"
#include "engine/routines.h"
#include "mod/mod.h"

class TestEngine : public TEngine, public IModTypePort {
  public:
    TestEngine() { setModTypePort(this); }
    ~TestEngine() override { setModTypePort(nullptr); }

    const KModType* inputModType() const override { return audioInModType(); }
    const KModType* outputModType() const override { return audioOutModType(2); }

    int silenced = 0;
    int suspends = 0;
    int resumes = 0;
    std::vector<std::pair<int, bool>> channelUse;

  protected:
    void silenceOutput() override { ++silenced; }
    TAudioRoutine audioInRoutine() const override { return portIn; }
    TAudioRoutine audioOutRoutine() const override { return portOut; }
    void suspendForAudioIn() override { ++suspends; }
    void resumeForAudioIn() override { ++resumes; }
    int32_t outputChannels() const override { return 2; }
    void outputChannelUsed(int32_t c, bool used) override { channelUse.emplace_back(c, used); }

  private:
    static void portIn() {}
    static void portOut() {}
};

// What the test routines saw (events as "routine type voice value").
struct TestLog {
    std::vector<std::string> events; // "label voice value"
    int controlRuns = 0;
    int refreshRuns = 0;
    int clockRuns = 0;
    std::vector<int> controlAt; // sample numbers at which the control routine ran
    long sample = 0;            // advanced by the "Sine" audio routine
};
extern TestLog gTest;

// Binds the test routines once: (0,0) audio add, (0,140) Sine counts samples into
// its output, (0,6) event "+" logs and sends the sum, (0,190) LFO control routine,
// (0,152) lamp refresh routine, (1,18) clock routine.
void bindTestRoutines();

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bindTestRoutines();
        gTest = TestLog{};
        setEngineSampleRate(44100.0f);
        setEngineControlRate(100.0f);
        setEngineTempo(120.0f);
        ens.setEngine(&engine);
    }

    KSModul* add(KSModul* container, int group, int type) {
        KSModul* m = container->createChild(group, type);
        EXPECT_NE(m, nullptr) << group << "." << type;
        return m;
    }
    static bool wire(KSModul* from, int out, KSModul* to, int in) {
        return to->in(in)->connect(*from->out(out));
    }
    // Makes the node a sink so that it and what feeds it are computed.
    void forceSink(KSModul* m) {
        KChangeBracket b(&ens);
        m->flags |= kModForcedSink;
    }
    static std::vector<KSModul*> audioListModules() {
        std::vector<KSModul*> v;
        for (int i = 0; i < gAudioList.count; ++i)
            v.push_back(gAudioList.run[i]->module);
        return v;
    }

    TestEngine engine; // declared first: the ensemble leaves the engine before it goes
    KEnsemble ens;
    KSModul* top = ens.top();
};
