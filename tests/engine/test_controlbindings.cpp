// The MIDI bindings and selection kept in the panel controls' own modules: the keeper
// used while no other is installed, and learned faders on a compiled instrument
// receiving their controller until another control takes it.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/controlbindings.h"
#include "engine/dispatch.h"
#include "engine/enginelock.h"
#include "enginefixture.h"
#include "mod/instr.h"

namespace {

std::vector<std::string> gHeard;
std::map<const KSModul*, std::string> gControlNames;

// A control as the panel family would answer its controller entry: it follows only
// the number it is bound to.
void controlHears(KModRun* r, int32_t number, int32_t value, int32_t, int32_t) {
    if (number != controlBindings()->binding(*r->module).number) return;
    gHeard.push_back(gControlNames[r->module] + " " + std::to_string(number) + " " +
                     std::to_string(value));
}

const KSourceRoutines kControlRoutines[] = {
    {1, 1, nullptr, nullptr, nullptr, controlHears, nullptr, nullptr, nullptr},
    {1, 17, nullptr, nullptr, nullptr, controlHears, nullptr, nullptr, nullptr},
};

using Heard = std::vector<std::string>;

class ControlBindings : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        addSourceRoutines(kControlRoutines, static_cast<int32_t>(std::size(kControlRoutines)));
    }
    void SetUp() override {
        EngineTest::SetUp();
        setControlBindings(nullptr);
        gHeard.clear();
        gControlNames.clear();
        node = add(top, 9, 0);
        ASSERT_NE(node, nullptr);
        in = node->ownInstr();
    }
    KSModul* control(int32_t group, int32_t type, const std::string& name) {
        KSModul* m = add(node, group, type);
        gControlNames[m] = name;
        return m;
    }
    void teach(int32_t controller, bool incremental) {
        TEngineLock lock;
        teachController(*in, controller, incremental);
    }
    Heard controllerSent(int32_t number, int32_t value) {
        gHeard.clear();
        TEngineLock lock;
        handleMessage(*in, kMidiControlChange, number, value);
        return gHeard;
    }
    int32_t controllerEntriesOf(const KSModul* m) const {
        const KDispatchList& l = in->dispatch[kDispatchController];
        int32_t n = 0;
        for (int32_t i = 0; i < l.count; ++i)
            n += l.entries[i].run == m->run ? 1 : 0;
        return n;
    }

    KSModul* node = nullptr;
    KInstr* in = nullptr;
};

// A keeper that holds nothing, standing in for one a test or tool installs.
class NoBindings : public IControlBindings {
  public:
    KMidiBinding binding(const KSModul&) const override { return {}; }
    void setBinding(KSModul&, const KMidiBinding&) override {}
    bool isSelected(const KSModul&) const override { return false; }
};

TEST_F(ControlBindings, ModulesKeepTheirOwnBindingAndSelectionByDefault) {
    KSModul* fader = control(1, 1, "F");
    // A new control follows no MIDI and is not selected.
    EXPECT_FALSE(fader->midiRemote);
    EXPECT_EQ(fader->midiKind, kMidiByController);
    EXPECT_EQ(fader->midiNumber, 0);
    EXPECT_FALSE(fader->midiIncremental);
    EXPECT_FALSE(fader->selected);

    IControlBindings* keeper = controlBindings();
    ASSERT_EQ(keeper, &moduleControlBindings());
    keeper->setBinding(*fader, KMidiBinding{true, kMidiByNote, 61, true});
    EXPECT_TRUE(fader->midiRemote);
    EXPECT_EQ(fader->midiKind, kMidiByNote);
    EXPECT_EQ(fader->midiNumber, 61);
    EXPECT_TRUE(fader->midiIncremental);

    fader->midiKind = kMidiByAftertouch;
    fader->midiNumber = 5;
    fader->midiIncremental = false;
    const KMidiBinding b = keeper->binding(*fader);
    EXPECT_TRUE(b.remote);
    EXPECT_EQ(b.kind, kMidiByAftertouch);
    EXPECT_EQ(b.number, 5);
    EXPECT_FALSE(b.incremental);

    EXPECT_FALSE(keeper->isSelected(*fader));
    fader->selected = true;
    EXPECT_TRUE(keeper->isSelected(*fader));

    // Another keeper replaces the modules' fields; removing it brings them back.
    NoBindings none;
    setControlBindings(&none);
    EXPECT_EQ(controlBindings(), &none);
    setControlBindings(nullptr);
    EXPECT_EQ(controlBindings(), &moduleControlBindings());
}

TEST_F(ControlBindings, LearnedFaderReceivesItsControllerUntilAnotherControlTakesIt) {
    KSModul* a = control(1, 1, "A");
    KSModul* b = control(1, 17, "B");
    ASSERT_NE(a->run, nullptr) << "panel controls are always compiled";
    ASSERT_NE(b->run, nullptr);
    EXPECT_TRUE(controllerSent(20, 99).empty()) << "nothing is learned yet";

    a->selected = true;
    teach(20, false);
    EXPECT_TRUE(a->midiRemote);
    EXPECT_EQ(a->midiKind, kMidiByController);
    EXPECT_EQ(a->midiNumber, 20);
    EXPECT_FALSE(a->midiIncremental);
    EXPECT_FALSE(b->midiRemote) << "an unselected control is not taught";
    EXPECT_EQ(controllerEntriesOf(a), 1);
    EXPECT_EQ(controllerSent(20, 99), (Heard{"A 20 99"}));
    EXPECT_TRUE(controllerSent(21, 99).empty());

    // The same controller taught to another control leaves the first one.
    a->selected = false;
    b->selected = true;
    teach(20, true);
    EXPECT_FALSE(a->midiRemote);
    EXPECT_EQ(controllerEntriesOf(a), 0);
    EXPECT_TRUE(b->midiRemote);
    EXPECT_EQ(b->midiNumber, 20);
    EXPECT_TRUE(b->midiIncremental);
    EXPECT_EQ(controllerSent(20, 5), (Heard{"B 20 5"}));
}

TEST_F(ControlBindings, ReteachingSetsTheModeAndKeepsOneEntry) {
    KSModul* fader = control(1, 1, "F");
    fader->selected = true;
    for (bool incremental : {true, false, true}) {
        SCOPED_TRACE(incremental ? "incremental" : "absolute");
        teach(7, incremental);
        EXPECT_EQ(fader->midiIncremental, incremental);
        EXPECT_EQ(controllerEntriesOf(fader), 1);
    }
    // A binding changed on the module itself holds from the next registration.
    {
        TEngineLock lock;
        unregisterDispatch(*in, *fader->run);
        fader->midiKind = kMidiByNote;
        registerDispatch(*in, *fader->run);
    }
    EXPECT_EQ(controllerEntriesOf(fader), 0);
    EXPECT_EQ(in->dispatch[kDispatchNoteOn].count, 1);
    EXPECT_EQ(in->dispatch[kDispatchNoteOff].count, 1);
}

} // namespace
