/*
 * Shared rig for module tests. A global environment registers the built-in module families before
 * any test. TestRigEngine serves as the module-type port for its lifetime and gives the audio in
 * and out modules routines that do nothing. ModuleRig sets rate, control rate and tempo before
 * attaching its ensemble to the engine. It adds children marked as forced sinks, finds ports by
 * label, pushes audio pointers or event values straight into a computed module's run state, and
 * reads its output words.
 */
#include "fixture.h"

#include <cstring>

#include "engine/engineconsts.h"
#include "engine/modrun.h"
#include "engine/routines.h"
#include "modules/families.h"

namespace {
// Port routines that do nothing, so audio in and out modules move no data in tests.
void portRoutine() {}

// Every test here runs the built-in routines, whether through the rig or directly.
class TBuiltInFamilies : public ::testing::Environment {
  public:
    void SetUp() override { registerModuleFamilies(); }
};
// Registered during static initialisation, so registration happens before the first test; the test
// framework takes ownership.
const ::testing::Environment* const gBuiltInFamilies =
    ::testing::AddGlobalTestEnvironment(new TBuiltInFamilies);
} // namespace

TestRigEngine::TestRigEngine() {
    setModTypePort(this);
}
TestRigEngine::~TestRigEngine() {
    setModTypePort(nullptr);
}
const KModType* TestRigEngine::inputModType() const {
    return audioInModType();
}
const KModType* TestRigEngine::outputModType() const {
    return audioOutModType(2);
}
TAudioRoutine TestRigEngine::audioInRoutine() const {
    return portRoutine;
}
TAudioRoutine TestRigEngine::audioOutRoutine() const {
    return portRoutine;
}

void ModuleRig::SetUp() {
    buildEngineTables();
    setEngineSampleRate(44100.0f);
    setEngineControlRate(200.0f);
    setEngineTempo(120.0f);
    ens.setEngine(&engine);
}

void ModuleRig::TearDown() {
    // Children are deleted from last to first, all inside one change bracket, so no remaining
    // child's index shifts during the loop.
    KChangeBracket bracket(&ens);
    while (ens.top()->childCount() > 0)
        ens.top()->deleteChild(ens.top()->child(ens.top()->childCount() - 1));
}

// A missing record is reported as a test failure and gives nullptr. The flag is set inside a
// change bracket.
KSModul* ModuleRig::add(int32_t group, int32_t type, KSModul* container) {
    KSModul* m = (container ? container : ens.top())->createChild(group, type);
    EXPECT_NE(m, nullptr) << group << "." << type;
    if (!m) return nullptr;
    KChangeBracket bracket(&ens);
    m->flags |= kModForcedSink;
    return m;
}

KSModul* ModuleRig::addInstrument() {
    KSModul* m = ens.top()->createChild(kGroupInstrument, 0);
    EXPECT_NE(m, nullptr);
    return m;
}

// Index of the first input whose label matches. If none matches, it records a failure and gives
// -1.
int32_t ModuleRig::inputNumber(const KSModul* m, const char* label) {
    for (int32_t i = 0; i < m->inCount(); ++i)
        if (std::strcmp(m->in(i)->label.c_str(), label) == 0) return i;
    ADD_FAILURE() << "no input " << label;
    return -1;
}

int32_t ModuleRig::outputNumber(const KSModul* m, const char* label) {
    for (int32_t i = 0; i < m->outCount(); ++i)
        if (std::strcmp(m->out(i)->label.c_str(), label) == 0) return i;
    ADD_FAILURE() << "no output " << label;
    return -1;
}

void ModuleRig::feed(KSModul* m, const char* input, const float* source) {
    const int32_t n = inputNumber(m, input);
    ASSERT_GE(n, 0);
    feedPort(m, n, source);
}

void ModuleRig::send(KSModul* m, const char* input, float value, int32_t voice) {
    const int32_t n = inputNumber(m, input);
    ASSERT_GE(n, 0);
    deliver(m, n, value, voice);
}

// Points every voice's input, at the port's engine index, at the same caller buffer. That buffer
// has to last as long as the module reads it.
void ModuleRig::feedPort(KSModul* m, int32_t port, const float* source) {
    ASSERT_NE(m->run, nullptr) << "module not computed";
    ASSERT_TRUE(m->in(port)->isAudio());
    for (int32_t v = 0; v < m->run->voiceCount; ++v)
        m->run->inputPtr(v, m->in(port)->index) = const_cast<float*>(source);
}

// A voice below 0 sends the value to every voice in turn.
void ModuleRig::deliver(KSModul* m, int32_t port, float value, int32_t voice) {
    ASSERT_NE(m->run, nullptr) << "module not computed";
    ASSERT_TRUE(m->in(port)->isEvent());
    const TEventRoutine routine = eventRoutine(m->in(port)->index);
    ASSERT_NE(routine, nullptr) << "no routine " << m->in(port)->index << " on "
                                << m->in(port)->label;
    if (voice >= 0) {
        routine(m->run, voice, value);
        return;
    }
    for (int32_t v = 0; v < m->run->voiceCount; ++v)
        routine(m->run, v, value);
}

// Raw output word w, read with no check that the module has been computed.
float ModuleRig::word(const KSModul* m, int32_t w, int32_t voice) {
    return m->run->out(voice, w);
}

// Gives 0 and records a failure when the label is missing or the module has no run state.
float ModuleRig::out(const KSModul* m, const char* output, int32_t voice) {
    const int32_t n = outputNumber(m, output);
    if (n < 0 || !m->run) {
        ADD_FAILURE() << "no value for " << output;
        return 0.0f;
    }
    return m->run->out(voice, m->out(n)->index);
}
