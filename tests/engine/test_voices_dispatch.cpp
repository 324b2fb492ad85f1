// The dispatch lists: which source types enter which list and where, full lists,
// unregistering, the calls made per message kind, and MIDI learn as the instrument
// sees it.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakebindings.h"
#include "base/message.h"
#include "engine/dispatch.h"
#include "engine/modrun.h"
#include "mod/mod.h"

namespace {

std::vector<std::string> gLog;

// Builds the "group.type" form that every expected list uses; for example, group 1 type 12 gives
// "1.12".
std::string typeOf(const KModRun* r) {
    return std::to_string(r->module->group) + "." + std::to_string(r->module->type);
}
// Logs the kind, the type and all four arguments in the order received. The note-on case expects
// "on 1.7 60 90 0 0" for note 60 at velocity 90, so the note and velocity arrive as the first two.
void noteOnFn(KModRun* r, int32_t a, int32_t b, int32_t v, int32_t k) {
    gLog.push_back("on " + typeOf(r) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                   std::to_string(v) + " " + std::to_string(k));
}
// The note-off case expects "off 1.6 60 -20 0 0" for release velocity 20, so the velocity reaches
// this routine negated.
void noteOffFn(KModRun* r, int32_t a, int32_t b, int32_t v, int32_t k) {
    gLog.push_back("off " + typeOf(r) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                   std::to_string(v) + " " + std::to_string(k));
}
void atFn(KModRun* r, int32_t a, int32_t b, int32_t v, int32_t k) {
    gLog.push_back("at " + typeOf(r) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                   std::to_string(v) + " " + std::to_string(k));
}
void ctlFn(KModRun* r, int32_t a, int32_t b, int32_t v, int32_t k) {
    gLog.push_back("ctl " + typeOf(r) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                   std::to_string(v) + " " + std::to_string(k));
}
// The pitch-bend case expects "bend 1.10 5 70" for data bytes 5 and 70, so the first data byte
// arrives as lsb and the second as msb.
void bendFn(KModRun* r, int32_t lsb, int32_t msb) {
    gLog.push_back("bend " + typeOf(r) + " " + std::to_string(lsb) + " " + std::to_string(msb));
}
// Only the first data byte arrives; a channel pressure of 44 logs "chan 1.11 44".
void chanFn(KModRun* r, int32_t p) {
    gLog.push_back("chan " + typeOf(r) + " " + std::to_string(p));
}
void progFn(KModRun* r, int32_t p) {
    gLog.push_back("prog " + typeOf(r) + " " + std::to_string(p));
}

// Every type gets every routine, so that the lists alone decide what is called.
const KSourceRoutines kLogRoutines[] = {
    {1, 1, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 3, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 4, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 5, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 6, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 7, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 8, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 9, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 10, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 11, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 12, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 13, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 17, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 24, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 25, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {1, 26, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
    {7, 7, noteOnFn, noteOffFn, atFn, ctlFn, bendFn, chanFn, progFn},
};


// Each test gets a fresh ensemble holding one instrument (group 9), whose dispatch lists the tests
// fill through registerDispatch and read back through listTypes. Module records are made by
// compiled and owned by the fixture. The logging routines are installed once for the whole suite.
class Dispatch : public ::testing::Test {
  protected:
    // Runs once per suite, so the table is added a single time however many tests run.
    static void SetUpTestSuite() {
        addSourceRoutines(kLogRoutines, static_cast<int32_t>(std::size(kLogRoutines)));
    }
    // The fake bindings are installed before anything registers, because registration of panel
    // controls reads the binding of each module.
    void SetUp() override {
        gLog.clear();
        setControlBindings(&bindings);
        node = ens.top()->createChild(9, 0);
        ASSERT_NE(node, nullptr);
        in = node->ownInstr();
    }
    // Clears each module's run pointer, so that no module keeps pointing at a record in runs once
    // the fixture's members are destroyed.
    void TearDown() override {
        setControlBindings(nullptr);
        for (auto& [m, r] : runs)
            m->run = nullptr;
    }
    // A module of the instrument with a record standing in for its compiled one.
    KModRun* compiled(KSModul* container, int32_t group, int32_t type) {
        KSModul* m = container->createChild(group, type);
        EXPECT_NE(m, nullptr) << group << "." << type;
        // A std::map node keeps its address when later modules are added, so the pointer stored in
        // m->run stays valid across further calls. Resetting the record makes every call start
        // from an empty one.
        KModRun& r = runs[m];
        r = KModRun{};
        r.module = m;
        m->run = &r;
        return &r;
    }
    // Returns the types in list order, so a comparison checks the order of the entries as well as
    // which modules are in the list.
    std::vector<std::string> listTypes(KDispatchKind list) const {
        std::vector<std::string> v;
        const KDispatchList& l = in->dispatch[list];
        for (int32_t i = 0; i < l.count; ++i)
            v.push_back(typeOf(l.entries[i].run));
        return v;
    }
    // Fills a list up to its capacity with entries of a stand-in record.
    void fill(KDispatchKind list) {
        // Every added entry points at filler, and removeDispatch(&filler) later drops all of them
        // at once. After that drop the note-off list holds only 1.6. Because filler has no module,
        // listTypes is only used on lists that hold no filler entries.
        while (in->dispatch[list].count < kDispatchCapacity)
            in->addDispatch(list, &filler, nullptr, false);
    }

    // Stands in for the control bindings: tests set bindings and selected per module, and teaching
    // writes back into them.
    FakeBindings bindings;
    KEnsemble ens;
    KSModul* node = nullptr;
    KInstr* in = nullptr;
    std::map<KSModul*, KModRun> runs;
    KModRun filler{};
};

using Types = std::vector<std::string>;

TEST_F(Dispatch, TypesEnterTheirListsPitchAndSpreadFirst) {
    // Types 0 and 19 enter no list, and 1.5 enters only note-off. Tracing note-on: 6 goes to the
    // front, then 7 to the front, then 4 is appended, then 24 and 25 go to the front, while 8 and
    // 3 are appended. That gives 25, 24, 7, 6, 4, 8, 3.
    for (int32_t type : {6, 7, 4, 24, 8, 25, 5, 3, 9, 13, 12, 10, 11, 26, 1, 17, 0, 19})
        registerDispatch(*in, *compiled(node, 1, type));
    // Registered last, so 7.7 ends the snapshot list, whose entries keep their registration order.
    registerDispatch(*in, *compiled(node, 7, 7));
    // Front insertions end up in reverse order of registration, before every gate.
    EXPECT_EQ(listTypes(kDispatchNoteOn),
              (Types{"1.25", "1.24", "1.7", "1.6", "1.4", "1.8", "1.3"}));
    EXPECT_EQ(listTypes(kDispatchNoteOff), (Types{"1.6", "1.8", "1.5", "1.3"}));
    EXPECT_EQ(listTypes(kDispatchPolyAT), (Types{"1.9", "1.13"}));
    EXPECT_EQ(listTypes(kDispatchController), (Types{"1.12"}));
    EXPECT_EQ(listTypes(kDispatchPitchbend), (Types{"1.10"}));
    EXPECT_EQ(listTypes(kDispatchChannelAT), (Types{"1.11"}));
    EXPECT_EQ(listTypes(kDispatchProgram), (Types{"1.26"}));
    EXPECT_EQ(listTypes(kDispatchSnapshot), (Types{"1.13", "1.12", "1.1", "1.17", "7.7"}));
}

TEST_F(Dispatch, EachMessageKindCallsItsList) {
    for (int32_t type : {6, 7, 5, 9, 12, 10, 11, 26})
        registerDispatch(*in, *compiled(node, 1, type));
    in->setVoices(6, 1, 1);
    // The cases run in order against the same instrument and share its state. The note-on must
    // stay before both pressure cases, and the note-off must stay after them.
    struct Case {
        int32_t kind, d1, d2;
        std::vector<std::string> log;
    } cases[] = {
        {kMidiNoteOn, 60, 90, {"on 1.7 60 90 0 0", "on 1.6 60 90 0 0"}},
        {kMidiPolyPressure, 60, 33, {"at 1.9 60 33 0 0"}},
        {kMidiPolyPressure, 61, 33, {}},
        {kMidiNoteOff, 60, 20, {"off 1.6 60 -20 0 0", "off 1.5 60 -20 0 0"}},
        {kMidiControlChange, 1, 99, {"ctl 1.12 1 99 0 0"}},
        {kMidiPitchBend, 5, 70, {"bend 1.10 5 70"}},
        {kMidiChannelPressure, 44, 0, {"chan 1.11 44"}},
        {kMidiProgramChange, 3, 0, {"prog 1.26 3"}},
    };
    for (const Case& c : cases) {
        gLog.clear();
        // Within one message the entries are called in list order. That is why note-on calls 1.7
        // before 1.6, the reverse of their registration.
        handleMessage(*in, c.kind, c.d1, c.d2);
        EXPECT_EQ(gLog, c.log) << "kind " << c.kind;
    }
}

TEST_F(Dispatch, FullListRaisesAndEntersNothing) {
    fill(kDispatchNoteOff);
    const int32_t noteOnBefore = in->dispatch[kDispatchNoteOn].count;
    KModRun* gate = compiled(node, 1, 6); // needs note-on and note-off
    // Clears the current error, so that the next check reads the message raised by this
    // registration alone.
    setCurrentError(msgEmpty);
    EXPECT_THROW(registerDispatch(*in, *gate), TError);
    EXPECT_EQ(currentError().text(), msgTooManyModules.text());
    // Registration is all or nothing. The gate's note-off list is full, so the gate does not enter
    // note-on either.
    EXPECT_EQ(in->dispatch[kDispatchNoteOn].count, noteOnBefore) << "half-registered";
    EXPECT_EQ(in->dispatch[kDispatchNoteOff].count, kDispatchCapacity);
    // Reports the same refusal as false instead of raising.
    EXPECT_FALSE(tryRegisterDispatch(*in, *gate));
    // Lists with room still take modules.
    EXPECT_NO_THROW(registerDispatch(*in, *compiled(node, 1, 7)));
    EXPECT_EQ(listTypes(kDispatchNoteOn), (Types{"1.7"}));
    // Freeing one entry lets the gate in.
    in->removeDispatch(&filler);
    EXPECT_NO_THROW(registerDispatch(*in, *gate));
    EXPECT_EQ(listTypes(kDispatchNoteOff), (Types{"1.6"}));
}

TEST_F(Dispatch, UnregisterRemovesFromEveryListKeepingOrder) {
    KModRun* a = compiled(node, 1, 6);
    KModRun* b = compiled(node, 1, 12);
    KModRun* c = compiled(node, 1, 3);
    for (KModRun* r : {a, b, c})
        registerDispatch(*in, *r);
    // Before the removal, note-on and note-off each hold 1.6 then 1.3, and the controller list
    // holds 1.12. Removing 1.6 leaves 1.3 alone in both lists.
    unregisterDispatch(*in, *a);
    EXPECT_EQ(listTypes(kDispatchNoteOn), (Types{"1.3"}));
    EXPECT_EQ(listTypes(kDispatchNoteOff), (Types{"1.3"}));
    EXPECT_EQ(listTypes(kDispatchController), (Types{"1.12"}));
    unregisterDispatch(*in, *b);
    // Checks every kind, the snapshot list included, where 1.12 had also been entered.
    for (int32_t k = 0; k < kDispatchKinds; ++k)
        for (int32_t i = 0; i < in->dispatch[k].count; ++i)
            EXPECT_NE(in->dispatch[k].entries[i].run, b);
}

TEST_F(Dispatch, PanelControlsEnterByTheirLearnedKind) {
    struct Case {
        int32_t group, type;
        KMidiBinding binding;
        int32_t snapshotFlag;
        Types on, off, at, ctl, snap;
    } cases[] = {
        {1, 1, {}, 0, {}, {}, {}, {}, {"1.1"}},
        {1, 1, {true, kMidiByController, 7, false}, 0, {}, {}, {}, {"1.1"}, {"1.1"}},
        {1, 17, {true, kMidiByAftertouch, 60, false}, 0, {}, {}, {"1.17"}, {}, {"1.17"}},
        {7, 7, {true, kMidiByNote, 60, false}, 0, {"7.7"}, {"7.7"}, {}, {}, {"7.7"}},
        {1, 1, {true, kMidiByController, 7, true}, 1, {}, {}, {}, {"1.1"}, {}},
        // Only panel controls follow a binding.
        {1, 6, {true, kMidiByController, 7, false}, 0, {"1.6"}, {"1.6"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "." << c.type << " kind " << c.binding.kind);
        // Takes the previous cases' records out of every list, so each case sees only the module
        // it compiles.
        for (auto& [m, r] : runs)
            in->removeDispatch(&r);
        KModRun* r = compiled(node, c.group, c.type);
        // Both are set before registering, because registration reads the snapshot flag and the
        // binding.
        r->module->snapshotFlag = c.snapshotFlag;
        bindings.bindings[r->module] = c.binding;
        registerDispatch(*in, *r);
        EXPECT_EQ(listTypes(kDispatchNoteOn), c.on);
        EXPECT_EQ(listTypes(kDispatchNoteOff), c.off);
        EXPECT_EQ(listTypes(kDispatchPolyAT), c.at);
        EXPECT_EQ(listTypes(kDispatchController), c.ctl);
        EXPECT_EQ(listTypes(kDispatchSnapshot), c.snap);
    }
}

TEST_F(Dispatch, TeachingBindsSelectedAndReleasesOthers) {
    KModRun* a = compiled(node, 1, 1);         // selected, compiled
    KModRun* b = compiled(node, 1, 17);        // bound to 7, not selected
    KSModul* c = node->createChild(1, 1);      // bound to 8, untouched
    KSModul* macro = node->createChild(4, 0);  // controls inside macros count
    KModRun* d = compiled(macro, 7, 7);        // selected, inside the macro
    KSModul* nested = node->createChild(9, 0); // nested instruments learn alone
    KSModul* e = nested->createChild(1, 1);
    bindings.selected[a->module] = true;
    bindings.selected[d->module] = true;
    bindings.selected[e] = true;
    bindings.bindings[b->module] = {true, kMidiByController, 7, false};
    bindings.bindings[c] = {true, kMidiByController, 8, false};
    for (KModRun* r : {a, b, d})
        registerDispatch(*in, *r);
    // Before teaching, a and d have no binding, so only b, bound to controller 7, is in the
    // controller list.
    ASSERT_EQ(listTypes(kDispatchController), (Types{"1.17"}));

    // Binds controller 7 with the given incremental flag to every selected control of this
    // instrument, including d inside the macro. It releases b, which held 7 but is not selected.
    // It leaves c on 8 and leaves e, which sits in the nested instrument. The controller list is
    // rebuilt to hold 1.1 then 7.7.
    teachController(*in, 7, true);
    const KMidiBinding learned{true, kMidiByController, 7, true};
    for (KSModul* m : {a->module, d->module}) {
        const KMidiBinding got = bindings.binding(*m);
        EXPECT_TRUE(got.remote && got.kind == learned.kind && got.number == 7 && got.incremental);
    }
    EXPECT_FALSE(bindings.binding(*b->module).remote);
    EXPECT_EQ(bindings.binding(*c).number, 8);
    EXPECT_TRUE(bindings.binding(*c).remote);
    EXPECT_FALSE(bindings.binding(*e).remote);
    EXPECT_EQ(listTypes(kDispatchController), (Types{"1.1", "7.7"}));

    // The controller now reaches the taught controls.
    gLog.clear();
    // Value 65 on controller 7 reaches both taught controls, in list order.
    handleMessage(*in, kMidiControlChange, 7, 65);
    EXPECT_EQ(gLog, (std::vector<std::string>{"ctl 1.1 7 65 0 0", "ctl 7.7 7 65 0 0"}));
}

TEST_F(Dispatch, TeachingIntoAFullListKeepsTheOldBinding) {
    KModRun* a = compiled(node, 1, 1);
    bindings.selected[a->module] = true;
    bindings.bindings[a->module] = {true, kMidiByNote, 60, false};
    registerDispatch(*in, *a);
    fill(kDispatchController);
    // With the controller list full, a cannot enter it. A keeps its note binding and its place in
    // both note lists. No error escapes the call, since an uncaught one would fail the test.
    teachController(*in, 7, false);
    EXPECT_EQ(bindings.binding(*a->module).kind, kMidiByNote);
    EXPECT_EQ(listTypes(kDispatchNoteOn), (Types{"1.1"}));
    EXPECT_EQ(listTypes(kDispatchNoteOff), (Types{"1.1"}));
    EXPECT_EQ(in->dispatch[kDispatchController].count, kDispatchCapacity);
}

} // namespace
