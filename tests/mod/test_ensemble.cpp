// KEnsemble: construction, the change bracket and its hooks, mute with an engine,
// monitoring, sample-rate factor; KSModul binding and value tables.
#include <cmath>

#include "../base/scopedenv.h"
#include "../base/tempfolder.h"
#include "base/settings.h"
#include "base/shared.h"
#include "modfixture.h"

using namespace types;

namespace {

// Each test gets a fresh document. top is read from ens while the fixture is built, so ens must
// stay declared before top, and top is valid only as long as ens lives.
class Ensemble : public ::testing::Test {
  protected:
    KEnsemble ens;
    KSModul* top = ens.top();
};

TEST_F(Ensemble, NewDocument) {
    EXPECT_EQ(top->group, 9);
    EXPECT_EQ(top->label, "Ensemble");
    EXPECT_EQ(top->desc, "Top level instrument, containing all other modules and instruments.");
    EXPECT_EQ(top->ownInstr()->voices(), 1);
    EXPECT_EQ(top->ownInstr()->midiChannel(), 0);
    // The stored rate 33075 is 0.75 of 44100. This agrees with the factor checked next and with
    // the chooseFactor case {33075, 44100, 0.75} further down.
    EXPECT_EQ(ens.sampleRate, 33075);
    EXPECT_FLOAT_EQ(gSampleRateFactor.value(), 0.75f);
    EXPECT_TRUE(ens.saved());
    EXPECT_EQ(ens.readState, 0);
    EXPECT_EQ(ens.undoMax, 20);
    EXPECT_EQ(ens.reloadLastEns, 1);
}

// The node is built directly with a null parent and is never added to the tree. It starts inactive
// and unmuted, and positions 0..127 map to values 0..1.
TEST_F(Ensemble, NewNodeDefaults) {
    KSModul node(&ens, nullptr);
    EXPECT_EQ(node.group, 4);
    EXPECT_EQ(node.type, 0);
    EXPECT_EQ(node.label, "Ensemble");
    EXPECT_TRUE(node.isInactive());
    EXPECT_FALSE(node.isMuted());
    EXPECT_FLOAT_EQ(node.minValue, 0.0f);
    EXPECT_FLOAT_EQ(node.maxValue, 1.0f);
    EXPECT_EQ(node.lowPos, 0);
    EXPECT_EQ(node.highPos, 127);
    EXPECT_EQ(node.paramC, 1);
    EXPECT_EQ(node.paramD, 0);
    EXPECT_EQ(node.syncPeriod, 12);
    EXPECT_EQ(node.syncPulse, 6);
    EXPECT_EQ(node.ctrlStyle, 0);
}

// For each listed type, the node added under top must take its control style from the type. It
// must also copy every count from its modType, so the node's state, event and port arrays are
// sized exactly as the type describes. On failure the type pair is printed as "first.second".
TEST_F(Ensemble, BindingSetsStyleAndCounts) {
    struct Case {
        std::pair<int, int> type;
        int32_t style;
    } cases[] = {{kFader, kStyleFader},           {kButton, kStyleButton},
                 {kAudioSwitch2, kStyleSwitch},   {kMacro, kStyleMacro},
                 {kInstrument, kStyleInstrument}, {kSine, 0}};
    for (const Case& c : cases) {
        KSModul* m = add(top, c.type);
        EXPECT_EQ(m->ctrlStyle, c.style) << c.type.first << "." << c.type.second;
        EXPECT_EQ(m->stateWords, m->modType->stateWords);
        EXPECT_EQ(m->eventOutputs, m->modType->eventOutputs);
        EXPECT_EQ(m->inputPointers, m->modType->inputPointers);
        EXPECT_EQ(m->inCount(), m->modType->inputs->count);
        EXPECT_EQ(m->outCount(), m->modType->outputs->count);
    }
    // Graph displays: 100 x 52, shown on the own panel only for the Scope.
    KSModul* scope = add(top, {0, 165});
    EXPECT_EQ(scope->ctrlStyle, kStyleGraph);
    EXPECT_EQ(scope->ctrlSize.x, 100);
    EXPECT_EQ(scope->ctrlSize.y, 52);
    EXPECT_TRUE(scope->flags & kModShowInInstr);
    EXPECT_FALSE(scope->flags & kModShowInEnsemble);
    // The maximum value comes from the bound type rather than the 0..1 default, as the
    // NewNodeDefaults test shows for an unbound node.
    EXPECT_FLOAT_EQ(scope->maxValue, 1000.0f) << "delay line length";
    EXPECT_FLOAT_EQ(add(top, {0, 166})->maxValue, 200.0f) << "Diffuser Delay";
}

// After loading, rebinding a node to its own type overwrites each port's kind and index with the
// slot's. A port label is reset when the slot does not let the port keep it. The node's own label
// survives only when the type's name is editable, hence the guarded check. With kModLabelFollows
// set, the label is replaced by the type name.
TEST_F(Ensemble, BindLoadedRestoresKindsAndFixedTexts) {
    KSModul* sine = add(top, kSine);
    // A deliberately wrong kind and index, so that the rebinding has something to restore.
    sine->in(1)->kind = kPortEventMono;
    sine->in(1)->index = 5;
    sine->label = "My Osc";
    sine->in(1)->label = "changed";
    sine->bindLoaded(*sine->modType);
    EXPECT_EQ(sine->in(1)->kind, kPortAudioPoly);
    EXPECT_EQ(sine->in(1)->index, sine->modType->inputs->slots[1].index);
    EXPECT_EQ(sine->in(1)->label, sine->modType->inputs->slots[1].label)
        << "a label the slot does not let the port keep is reset";
    if (sine->modType->nameEditable) {
        EXPECT_EQ(sine->label, "My Osc");
    }
    sine->flags |= kModLabelFollows;
    sine->bindLoaded(*sine->modType);
    EXPECT_EQ(sine->label, sine->modType->name);
}

// Once the macro is switched to mono, its terminal keeps the mono audio kind through bindLoaded.
// It is not reset from its slot, unlike the sine's input in the test above.
TEST_F(Ensemble, BindLoadedKeepsMonoKindsOfMacroTerminals) {
    KSModul* macro = add(top, kMacro);
    KSModul* term = add(macro, kAudioInTerm);
    ASSERT_TRUE(macro->setMono(true));
    term->bindLoaded(*term->modType);
    EXPECT_EQ(term->out(0)->kind, kPortAudioMono);
}

// Brackets nest. Only the outermost begin locks the engine and detaches the inputs, two in this
// ensemble. Only the outermost end traces connections and then runs activity, resend and unlock in
// that order. maxLockDepth of 1 shows the lock is never taken twice.
TEST_F(Ensemble, OutermostBracketRunsTheEngineStepsInOrder) {
    FakeEngine engine;
    KSModul* a = add(top, kConstant);
    KSModul* b = add(top, kEventAdd2);
    ens.setEngine(&engine);
    ens.beginChange();
    ens.beginChange();
    EXPECT_EQ(engine.calls, std::vector<std::string>{"lock"});
    EXPECT_EQ(engine.detached, 2) << "every input of the ensemble";
    ASSERT_TRUE(b->in(0)->connect(*a->out(0))); // nested bracket: no engine steps
    ens.endChange();
    EXPECT_EQ(engine.calls, std::vector<std::string>{"lock"});
    // The connection made at the inner level is invisible to sourceCount until the outer end
    // traces it.
    EXPECT_EQ(b->in(0)->sourceCount(), 0) << "traced at the outermost end only";
    ens.endChange();
    EXPECT_EQ(b->in(0)->sourceCount(), 1);
    const std::vector<std::string> expected = {"lock", "activity", "resend", "unlock"};
    EXPECT_EQ(engine.calls, expected);
    EXPECT_EQ(engine.attached, 2);
    EXPECT_EQ(engine.maxLockDepth, 1);
    EXPECT_EQ(engine.lockDepth, 0);
    ens.endChange(); // unbalanced end: ignored
    EXPECT_EQ(ens.changeDepth(), 0);
    ens.setEngine(nullptr);
}

// The macro is filled to kMaxTerminals input terminals, so one more createChild raises inside the
// bracket. The bracket's scope end must still unlock the engine and bring the depth back to 0.
// Comparing against "(nothing raised)" checks that the edit did raise.
TEST_F(Ensemble, BracketReleasesTheLockWhenAnEditRaises) {
    FakeEngine engine;
    KSModul* macro = add(top, kMacro);
    for (int i = 0; i < kMaxTerminals; ++i)
        add(macro, kAudioInTerm);
    ens.setEngine(&engine);
    EXPECT_NE(raisedText([&] {
                  KChangeBracket change(&ens);
                  macro->createChild(kAudioInTerm.first, kAudioInTerm.second);
              }),
              "(nothing raised)");
    EXPECT_EQ(engine.lockDepth, 0);
    EXPECT_EQ(ens.changeDepth(), 0);
    ens.setEngine(nullptr);
}

// An empty bracket still runs the attach pass. Of the nodes added, only the sine's inputs are
// counted. The in terminal is finished as a module but adds no inputs to the count. The macro, the
// switch and the out terminal are not attached at all.
TEST_F(Ensemble, AttachSkipsContainersSwitchesOutTerminalsAndDisabledPorts) {
    KSModul* macro = add(top, kMacro);
    KSModul* out = add(macro, kAudioOutTerm);
    KSModul* in = add(macro, kAudioInTerm);
    add(top, kAudioSwitch2);
    KSModul* sine = add(top, kSine);
    FakeEngine engine;
    ens.setEngine(&engine);
    { KChangeBracket change(&ens); }
    EXPECT_EQ(engine.attached, sine->inCount());
    EXPECT_EQ(engine.attachedModules, (std::vector<KSModul*>{in, sine}))
        << "each attached module is finished once, after its inputs";
    // Muting the in terminal must leave the attached count exactly as before.
    in->setMuted(true); // nothing attachable changes
    // Reset so that the second bracket's count is measured on its own.
    engine.attached = 0;
    { KChangeBracket change(&ens); }
    EXPECT_EQ(engine.attached, sine->inCount());
    (void)out;
    ens.setEngine(nullptr);
}

// Muting the macro removes each compiled module below it from the engine and clears that module's
// run pointer. Unmuting compiles again and sends initial values. Only the sine takes part: idle
// was left inactive, so it is never compiled.
TEST_F(Ensemble, MuteRemovesAndUnmuteRecompilesWithInitialValues) {
    FakeEngine engine;
    KSModul* macro = add(top, kMacro);
    KSModul* sine = add(macro, kSine);
    KSModul* idle = add(macro, kSine);
    sine->label = "sine";
    idle->label = "idle";
    ens.setEngine(&engine);
    sine->flags &= ~kModInactive; // as the activity analysis would leave it
    engine.compileModule(*sine);
    // Cleared so that only the calls made by mute and unmute are checked.
    engine.calls.clear();

    macro->setMuted(true);
    EXPECT_EQ(engine.only("remove"), std::vector<std::string>{"remove sine"});
    EXPECT_EQ(sine->run, nullptr);
    engine.calls.clear();
    macro->setMuted(false);
    const std::vector<std::string> expected = {"compile sine", "initial sine"};
    // The compile and initial entries are collected separately and then joined, so the check does
    // not depend on how they interleave with other engine calls.
    std::vector<std::string> got = engine.only("compile");
    for (auto& c : engine.only("initial"))
        got.push_back(c);
    EXPECT_EQ(got, expected) << "inactive nodes stay out of the engine";
    ens.setEngine(nullptr);
}

// The cases show the chosen factor, from the ratio of rate to device rate. 200000/44100 (about
// 4.5) gives 3 and 1000/44100 gives 0.5, so results stay within 0.5..3. 27562.5/44100 = 0.625 lies
// exactly halfway between 0.5 and 0.75 and goes to 0.75. 110250/44100 = 2.5 lies halfway between 2
// and 3 and goes to 3. One unit less in either rate picks the lower factor.
TEST_F(Ensemble, ChooseFactor) {
    struct Case {
        double rate, device;
        float factor;
    } cases[] = {
        {44100, 44100, 1.0f},   {44100, 22050, 2.0f},    {33075, 44100, 0.75f},
        {22050, 44100, 0.5f},   {132300, 44100, 3.0f},   {200000, 44100, 3.0f},
        {1000, 44100, 0.5f},    {27562.5, 44100, 0.75f}, // half way goes to the larger
        {27562.4, 44100, 0.5f}, {110250, 44100, 3.0f},   {110249, 44100, 2.0f},
        {66150, 44100, 1.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(KEnsemble::chooseFactor(c.rate, c.device), c.factor)
            << c.rate << " @ " << c.device;
    // gSampleRate is global, so the 44100 set here outlives this test. With the document's stored
    // rate equal to it, applying the stored rate gives factor 1.
    gSampleRate.set(44100.0f);
    ens.sampleRate = 44100;
    ens.applyStoredSampleRate();
    EXPECT_FLOAT_EQ(gSampleRateFactor.value(), 1.0f);
}

// Subscribers are notified only when the flag actually changes. true on an already saved document
// is silent. The two false calls notify once, and true again notifies once, for 2 in all. detach
// runs before calls and observer go out of scope.
TEST_F(Ensemble, SavedFlagNotifiesOnChangeOnly) {
    int calls = 0;
    int observer = 0;
    ens.subscribe(&observer, [&] { ++calls; });
    ens.setSaved(true);
    EXPECT_EQ(calls, 0);
    ens.setSaved(false);
    ens.setSaved(false);
    ens.setSaved(true);
    EXPECT_EQ(calls, 2);
    ens.detach(&observer);
}

// In this scenario t0 is fed by inner and t1 has no source. Monitoring the macro takes its left
// channel from inner's output and leaves the right one null.
TEST_F(Ensemble, MonitorMarksAndForgets) {
    KSModul* a = add(top, kSine);
    KSModul* b = add(top, kSine);
    KSModul* macro = add(top, kMacro);
    KSModul* t0 = add(macro, kAudioOutTerm);
    KSModul* t1 = add(macro, kAudioOutTerm);
    KSModul* inner = add(macro, kSine);
    ASSERT_TRUE(t0->in(0)->connect(*inner->out(0)));
    (void)t1;

    // The top node cannot be monitored, and monitoring the node already monitored returns false.
    EXPECT_FALSE(ens.monitor(top));
    ASSERT_TRUE(ens.monitor(a));
    EXPECT_EQ(ens.monitorLeft(), a->out(0));
    EXPECT_EQ(ens.monitorRight(), nullptr);
    EXPECT_TRUE(a->flags & kModForcedSink);
    EXPECT_FALSE(ens.monitor(a)) << "already monitored";

    // Starting a new monitor ends the previous one and clears a's forced-sink flag. Both the macro
    // and the source reached through its terminal are marked as forced sinks.
    ASSERT_TRUE(ens.monitor(macro));
    EXPECT_FALSE(a->flags & kModForcedSink) << "previous monitoring ended";
    EXPECT_EQ(ens.monitorLeft(), inner->out(0));
    EXPECT_EQ(ens.monitorRight(), nullptr);
    EXPECT_TRUE(inner->flags & kModForcedSink);
    EXPECT_TRUE(macro->flags & kModForcedSink);

    top->deleteChild(macro); // monitoring of a deleted node is forgotten
    EXPECT_EQ(ens.monitored(), nullptr);
    EXPECT_EQ(ens.monitorLeft(), nullptr);
    ASSERT_TRUE(ens.monitor(b));
    // endMonitor clears the forced-sink flag that monitor set on b.
    ens.endMonitor();
    EXPECT_FALSE(b->flags & kModForcedSink);
    EXPECT_EQ(ens.monitored(), nullptr);
}

// The engine outlives the inner document. Destroying a document removes each compiled module from
// its engine and leaves the lock released.
TEST_F(Ensemble, DestructionRemovesCompiledModules) {
    FakeEngine engine;
    {
        KEnsemble doc;
        KSModul* m = add(doc.top(), kSine);
        m->label = "gone";
        doc.setEngine(&engine);
        engine.compileModule(*m);
    }
    EXPECT_EQ(engine.only("remove"), std::vector<std::string>{"remove gone"});
    EXPECT_EQ(engine.lockDepth, 0);
}

// --- Value tables --------------------------------------------------------------------

// The value table formula, computed independently in double precision.
float expectedEntry(int i, int lo, int hi, double mn, double mx, double s) {
    // Every position at or below lo takes the minimum.
    if (i <= lo) return float(mn);
    // With no step, the value is linear between lo and hi and equals the maximum from hi on.
    if (s == 0.0) return i >= hi ? float(mx) : float(mn + (mx - mn) * (i - lo) / (hi - lo));
    // Positions past hi repeat hi's entry.
    const int k = std::min(i, hi);
    // At hi, a step finer than one position's span gives exactly the maximum. For example, 0.5 is
    // less than 60/90 in the -60..0 case over 10..100.
    if (k == hi && s < std::fabs((mx - mn) / (hi - lo))) return float(mx);
    // Otherwise the value is truncated toward zero to whole steps from the minimum. For -60..0
    // over 10..100 with step 0.5, i=11 gives trunc((1/90)*60/0.5) = trunc(1.33) = 1, so -59.5. For
    // the falling 10..-10 range with step 3, i=1 gives trunc(-0.104) = 0, so 10.
    return float(mn + std::trunc((double(k - lo) / (hi - lo)) * (mx - mn) / s) * s);
}

// The cases show how setRange normalizes. Positions are clamped to 0..127. A low position at or
// above the high one becomes a one-position range: 50,50 gives 50,51 and 127,0 gives 126,127.
// Negative steps and steps below 1e-12 become 0. Every table entry is then compared with
// expectedEntry on the normalized values.
TEST_F(Ensemble, FaderValueTable) {
    KSModul* fader = add(top, kFader);
    struct Case {
        int lo, hi;
        float mn, mx;
        double step;
        int expLo, expHi;
        double expStep;
    } cases[] = {
        {0, 127, 0.0f, 1.0f, 0.0, 0, 127, 0.0},
        {10, 100, -60.0f, 0.0f, 0.5, 10, 100, 0.5}, // coarse step
        {0, 127, 0.0f, 100.0f, 0.01, 0, 127, 0.01}, // step finer than a position
        {-5, 300, 0.0f, 1.0f, 0.0, 0, 127, 0.0},    // positions clamped
        {127, 0, 0.0f, 1.0f, 0.0, 126, 127, 0.0},   // lo >= hi
        {50, 50, 0.0f, 1.0f, 0.0, 50, 51, 0.0},
        {0, 127, 0.0f, 1.0f, -0.1, 0, 127, 0.0},  // negative step is 0
        {0, 127, 0.0f, 1.0f, 1e-13, 0, 127, 0.0}, // below 1e-12 is 0
        {0, 64, 10.0f, -10.0f, 3.0, 0, 64, 3.0},  // falling range
    };
    for (const Case& c : cases) {
        // ASSERT stops at the first bad case, instead of reporting all kPositions entries of a
        // table built on wrong positions.
        fader->setRange(c.lo, c.hi, c.mn, c.mx, c.step);
        ASSERT_EQ(fader->lowPos, c.expLo);
        ASSERT_EQ(fader->highPos, c.expHi);
        ASSERT_DOUBLE_EQ(fader->resolution, c.expStep);
        const float* t = fader->valueTable();
        for (int i = 0; i < kPositions; ++i)
            ASSERT_FLOAT_EQ(t[i], expectedEntry(i, c.expLo, c.expHi, c.mn, c.mx, c.expStep))
                << "entry " << i << " of lo " << c.lo << " hi " << c.hi << " step " << c.step;
    }
}

// The step is kept for faders and controller sources and dropped to 0 for pitch bend. The
// pitch-bend table is split at 64. t[32] = -2 + (32/64)*2 = -1, and t[65] = 1/63 of the maximum,
// because 127 - 64 = 63 positions lie above the center.
TEST_F(Ensemble, StepOnlyForFadersAndControllerSources) {
    KSModul* ctrl = add(top, kController);
    ctrl->setRange(0, 127, 0.0f, 10.0f, 1.0);
    EXPECT_DOUBLE_EQ(ctrl->resolution, 1.0);
    KSModul* bend = add(top, kPitchBend);
    bend->setRange(0, 127, -2.0f, 2.0f, 1.0);
    EXPECT_DOUBLE_EQ(bend->resolution, 0.0);
    // The pitch-bend table: below 64 scaled from the minimum, above from the maximum.
    const float* t = bend->valueTable();
    EXPECT_FLOAT_EQ(t[0], -2.0f);
    EXPECT_FLOAT_EQ(t[32], -1.0f);
    EXPECT_FLOAT_EQ(t[64], 0.0f);
    EXPECT_FLOAT_EQ(t[65], 2.0f / 63.0f);
    EXPECT_FLOAT_EQ(t[127], 2.0f);
    // Types without a table only store the range.
    KSModul* sine = add(top, kSine);
    sine->setRange(3, 90, 1.0f, 5.0f, 0.0);
    EXPECT_EQ(sine->valueTable(), nullptr);
    EXPECT_EQ(sine->lowPos, 3);
    EXPECT_FLOAT_EQ(sine->maxValue, 5.0f);
}

// Values below the range go to the low position and values above it to the high one. Values
// between two entries, such as 0.5 or 99.9, go to the higher position of the two. For the falling
// range, 0.5 lies between position 63 (about 0.504) and position 64 (about 0.496) and gives 64. A
// button's table has two values: positions up to 63 read -1 and 64 onward read 3.
TEST_F(Ensemble, PositionOfValueAndBack) {
    KSModul* fader = add(top, kFader);
    fader->setRange(10, 110, 0.0f, 100.0f, 0.0); // one unit per position
    struct Case {
        float value;
        int32_t position;
    } cases[] = {{-5.0f, 10}, {0.0f, 10},   {0.5f, 11},    {1.0f, 11},
                 {50.0f, 60}, {99.9f, 110}, {100.0f, 110}, {1e6f, 110}};
    for (const Case& c : cases)
        EXPECT_EQ(fader->positionOfValue(c.value), c.position) << c.value;
    fader->storePosition(60);
    EXPECT_FLOAT_EQ(fader->valueOfPosition(), 50.0f);

    fader->setRange(0, 127, 1.0f, 0.0f, 0.0); // falling
    EXPECT_EQ(fader->positionOfValue(1.0f), 0);
    EXPECT_EQ(fader->positionOfValue(0.0f), 127);
    EXPECT_EQ(fader->positionOfValue(0.5f), 64);

    KSModul* button = add(top, kButton);
    button->setRange(0, 127, -1.0f, 3.0f, 0.0);
    EXPECT_EQ(button->positionOfValue(-1.0f), 63);
    EXPECT_EQ(button->positionOfValue(-0.5f), 64);
    button->storePosition(63);
    EXPECT_FLOAT_EQ(button->valueOfPosition(), -1.0f);
    button->storePosition(64);
    EXPECT_FLOAT_EQ(button->valueOfPosition(), 3.0f);
}

// For a compiled fader, setRange sends a "range" call to the engine. storePosition writes the
// engine's running copy, and currentPosition reads back the same 99.
TEST_F(Ensemble, RangeOfACompiledModuleReachesTheEngine) {
    FakeEngine engine;
    KSModul* fader = add(top, kFader);
    fader->label = "f";
    ens.setEngine(&engine);
    engine.compileModule(*fader);
    fader->setRange(0, 127, 0.0f, 2.0f, 0.0);
    EXPECT_EQ(engine.only("range"), std::vector<std::string>{"range f"});
    fader->storePosition(99);
    EXPECT_EQ(engine.positions[fader], 99) << "the running copy is written";
    EXPECT_EQ(fader->currentPosition(), 99);
    engine.removeModule(*fader);
    ens.setEngine(nullptr);
}

} // namespace

namespace {

// The document's settings on a private store: a fresh install and stored choices.
TEST(EnsembleSettings, UndoIsOnForAFreshInstallAndAStoredChoiceIsKept) {
    // The config directory points into a temporary folder, so the test reads and writes only its
    // own settings store. The variable is declared after dir, so it is restored before the folder
    // is deleted.
    TTempFolder dir;
    const TScopedEnv config("QUARVEL_CONFIG_DIR", dir.path());
    const auto undoAfterLoad = [] {
        // Closing first makes each load start from the store as it is on disk in the temporary
        // folder.
        TSettings::close();
        KEnsemble doc;
        doc.loadSettings();
        return doc.undoEnabled;
    };
    EXPECT_EQ(undoAfterLoad(), 1);
    for (int32_t stored : {0, 1}) {
        TSettings::writeNumber("UndoEnabled", stored);
        EXPECT_EQ(undoAfterLoad(), stored);
    }
    // What the document writes back at exit is read again as it was.
    {
        KEnsemble doc;
        doc.loadSettings();
        doc.undoEnabled = 0;
        // storeSettings writes undoEnabled 0 here, and the fresh load below must read that 0 back.
        doc.storeSettings();
    }
    EXPECT_EQ(undoAfterLoad(), 0);
    // Closed again so no store stays open on a folder that is about to be removed.
    TSettings::close();
}

} // namespace
