// Source tracing through containers, terminals and switches; incompatibility; switch
// positions.
#include "modfixture.h"

using namespace types;

namespace {

// Each test gets a fresh ensemble, and `top` can read `ens` in its initializer because members are
// built in declaration order, so `ens` must stay declared first.
class Trace : public ::testing::Test {
  protected:
    KEnsemble ens;
    KSModul* top = ens.top();

    // A macro passing its audio input 0 through to its output 0.
    KSModul* passMacro(KSModul* container) {
        // Tests below rely on this order: the in-terminal is child 0 and the out-terminal child 1,
        // and the terminals give the macro the in(0) and out(0) that callers wire up.
        KSModul* macro = add(container, kMacro);
        KSModul* in = add(macro, kAudioInTerm);
        KSModul* out = add(macro, kAudioOutTerm);
        // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_TRUE(out->in(0)->connect(*in->out(0)));
        return macro;
    }
};

// Collects the traced sources in their stored order, so tests can compare against an exact vector;
// an input that resolves to nothing yields an empty vector.
std::vector<KOutPort*> sourcesOf(const KInPort* in) {
    std::vector<KOutPort*> v;
    for (int32_t i = 0; i < in->sourceCount(); ++i)
        v.push_back(in->source(i));
    return v;
}

// Chain: sine → outer macro → outer in-terminal → inner macro → outer out-terminal → outer macro
// output → sink. Tracing has to cross two container levels and four terminals and end at the sine,
// not at any macro or terminal port.
TEST_F(Trace, ThroughNestedMacrosToTheProducingOutput) {
    KSModul* sine = add(top, kSine);
    KSModul* outer = add(top, kMacro);
    KSModul* in = add(outer, kAudioInTerm);
    KSModul* out = add(outer, kAudioOutTerm);
    KSModul* inner = passMacro(outer);
    ASSERT_TRUE(inner->in(0)->connect(*in->out(0)));
    ASSERT_TRUE(out->in(0)->connect(*inner->out(0)));
    KSModul* sink = add(top, kAudioAdd2);
    ASSERT_TRUE(outer->in(0)->connect(*sine->out(0)));
    ASSERT_TRUE(sink->in(0)->connect(*outer->out(0)));

    EXPECT_EQ(sourcesOf(sink->in(0)), std::vector<KOutPort*>{sine->out(0)});
    // Every port on the way resolves too.
    EXPECT_EQ(sourcesOf(inner->in(0)), std::vector<KOutPort*>{sine->out(0)});
    EXPECT_EQ(sourcesOf(out->in(0)), std::vector<KOutPort*>{sine->out(0)});
}

// Each pass builds a new sine, macro and sink on the same top, so the earlier passes' modules stay
// in place but are not wired to the new chain.
TEST_F(Trace, MutedMacroOrTerminalResolvesToNothing) {
    enum What { kMacroMuted, kInTerminalMuted, kOutTerminalMuted };
    for (What what : {kMacroMuted, kInTerminalMuted, kOutTerminalMuted}) {
        KSModul* sine = add(top, kSine);
        KSModul* macro = passMacro(top);
        KSModul* sink = add(top, kAudioAdd2);
        ASSERT_TRUE(macro->in(0)->connect(*sine->out(0)));
        ASSERT_TRUE(sink->in(0)->connect(*macro->out(0)));
        ASSERT_EQ(sink->in(0)->sourceCount(), 1);

        // These child indices follow passMacro's add order: 0 is the in-terminal and 1 the
        // out-terminal.
        KSModul* muted = what == kMacroMuted        ? macro
                         : what == kInTerminalMuted ? macro->child(0)
                                                    : macro->child(1);
        muted->setMuted(true);
        EXPECT_EQ(sink->in(0)->sourceCount(), 0) << what;
        // Muting a terminal also marks the macro port it stands for as disabled; muting the
        // out-terminal additionally disables the terminal's own input.
        if (what == kInTerminalMuted) {
            EXPECT_TRUE(macro->in(0)->flags & kPortDisabled);
        }
        if (what == kOutTerminalMuted) {
            EXPECT_TRUE(macro->out(0)->flags & kPortDisabled);
            EXPECT_TRUE(macro->child(1)->in(0)->flags & kPortDisabled);
        }
        // Unmuting must both restore the trace and clear the disabled flags on both macro ports;
        // no retrace is called here.
        muted->setMuted(false);
        EXPECT_EQ(sourcesOf(sink->in(0)), std::vector<KOutPort*>{sine->out(0)}) << what;
        EXPECT_FALSE(macro->in(0)->flags & kPortDisabled);
        EXPECT_FALSE(macro->out(0)->flags & kPortDisabled);
    }
}

// Muting reaches every level: the nested macro, a module inside it, and the outer macro's terminal
// all report muted, and unmuting clears them all.
TEST_F(Trace, MutingAMacroMutesEveryDescendant) {
    KSModul* macro = passMacro(top);
    KSModul* inner = passMacro(macro);
    KSModul* deep = add(inner, kSine);
    macro->setMuted(true);
    for (KSModul* m : {macro, inner, deep, macro->child(0)})
        EXPECT_TRUE(m->isMuted());
    macro->setMuted(false);
    for (KSModul* m : {macro, inner, deep, macro->child(0)})
        EXPECT_FALSE(m->isMuted());
}

// The position counts from the end: position 1 selects in(0) and position 0 selects in(1).
TEST_F(Trace, AudioSwitchPositionSelectsFromTheEnd) {
    KSModul* a = add(top, kSine);
    KSModul* b = add(top, kSine);
    KSModul* sw = add(top, kAudioSwitch2);
    KSModul* sink = add(top, kAudioAdd2);
    ASSERT_TRUE(sw->in(0)->connect(*a->out(0)));
    ASSERT_TRUE(sw->in(1)->connect(*b->out(0)));
    ASSERT_TRUE(sink->in(0)->connect(*sw->out(0)));

    // A new switch sits at its last index: the first input is on.
    EXPECT_EQ(sw->currentPosition(), 1);
    EXPECT_EQ(sourcesOf(sink->in(0)), std::vector<KOutPort*>{a->out(0)});
    struct Case {
        int32_t index;
        KOutPort* expect;
        int32_t storedIndex;
    } cases[] = {{0, b->out(0), 0}, {1, a->out(0), 1}, {-3, b->out(0), 0}, {9, a->out(0), 1}};
    for (const Case& c : cases) {
        sw->setSwitchPosition(c.index);
        EXPECT_EQ(sw->currentPosition(), c.storedIndex) << c.index;
        EXPECT_EQ(sourcesOf(sink->in(0)), std::vector<KOutPort*>{c.expect}) << c.index;
        // Exactly one input carries kPortSwitchedOff, the one the position does not select; for
        // example, position 0 flags in(0) while b on in(1) is traced.
        EXPECT_EQ(bool(sw->in(0)->flags & kPortSwitchedOff), c.storedIndex == 0);
        EXPECT_EQ(bool(sw->in(1)->flags & kPortSwitchedOff), c.storedIndex == 1);
    }
}

// Output 0 chooses between in(0) and in(1), and output 1 chooses between in(2) and in(3). Both use
// the same from-the-end rule: position 1 picks in(0) and in(2), and position 0 picks in(1) and
// in(3).
TEST_F(Trace, Switch2x2RoutesEachOutputFromItsPair) {
    KSModul* src[4];
    for (auto& s : src)
        s = add(top, kSine);
    KSModul* sw = add(top, kSwitch2x2);
    KSModul* sink = add(top, kAudioAdd2);
    for (int i = 0; i < 4; ++i) // inputs "1A", "2A", "1B", "2B"
        ASSERT_TRUE(sw->in(i)->connect(*src[i]->out(0)));
    ASSERT_TRUE(sink->in(0)->connect(*sw->out(0)));
    ASSERT_TRUE(sink->in(1)->connect(*sw->out(1)));

    // New: "1A" and "1B" selected, so both outputs carry something.
    EXPECT_EQ(sourcesOf(sink->in(0)), std::vector<KOutPort*>{src[0]->out(0)});
    EXPECT_EQ(sourcesOf(sink->in(1)), std::vector<KOutPort*>{src[2]->out(0)});
    sw->setSwitchPosition(0);
    EXPECT_EQ(sourcesOf(sink->in(0)), std::vector<KOutPort*>{src[1]->out(0)});
    EXPECT_EQ(sourcesOf(sink->in(1)), std::vector<KOutPort*>{src[3]->out(0)});
    sw->setSwitchPosition(1);
    EXPECT_EQ(sourcesOf(sink->in(0)), std::vector<KOutPort*>{src[0]->out(0)});
    EXPECT_EQ(sourcesOf(sink->in(1)), std::vector<KOutPort*>{src[2]->out(0)});
}

// A new switch selects in(0), so the sink first sees the constant through the switch.
TEST_F(Trace, DisabledOrMutedSwitchInput) {
    KSModul* a = add(top, kConstant);
    KSModul* sw = add(top, kEventSwitch2);
    KSModul* sink = add(top, kEventAdd2);
    ASSERT_TRUE(sw->in(0)->connect(*a->out(0)));
    ASSERT_TRUE(sink->in(0)->connect(*sw->out(0)));
    ASSERT_EQ(sink->in(0)->sourceCount(), 1);

    // The flag is set directly rather than through setMuted, so the test retraces explicitly
    // before counting sources.
    sw->in(0)->flags |= kPortDisabled; // muted on the port's property page
    ens.retraceAll();
    EXPECT_EQ(sink->in(0)->sourceCount(), 0);
    sw->in(0)->flags &= ~kPortDisabled;

    // A muted switch is not looked through: its own output is the source, which the
    // engine then treats as silent because the switch is muted.
    sw->setMuted(true);
    EXPECT_EQ(sourcesOf(sink->in(0)), std::vector<KOutPort*>{sw->out(0)});
}

// The wiring forms a cycle: s1.in(0) ← s2.out(0), s2.in(0) ← macro.out(0), and macro.in(0) ←
// s1.out(0). Each switch's default position selects that in(0), so the trace runs around the loop
// and must end with no source.
TEST_F(Trace, LoopOfSwitchesAndMacrosResolvesToNothing) {
    KSModul* s1 = add(top, kAudioSwitch2);
    KSModul* s2 = add(top, kAudioSwitch2);
    KSModul* macro = passMacro(top);
    ASSERT_TRUE(s1->in(0)->connect(*s2->out(0)));
    ASSERT_TRUE(s2->in(0)->connect(*macro->out(0)));
    ASSERT_TRUE(macro->in(0)->connect(*s1->out(0)));
    KSModul* sink = add(top, kAudioAdd2);
    ASSERT_TRUE(sink->in(0)->connect(*s1->out(0)));
    EXPECT_EQ(sink->in(0)->sourceCount(), 0);
}

// s1's selected input holds kMaxSources wires and s2's holds one more, so the second connection to
// the sink would give 21 traced sources. The trace keeps the first twenty in order (source 19 is
// consts[19]) and shows the message.
TEST_F(Trace, TwentyFirstSourceShowsMessageAndKeepsTwenty) {
    // Two event switches whose selected inputs carry 20 and 1 wires feed one input.
    KSModul* s1 = add(top, kEventSwitch2);
    KSModul* s2 = add(top, kEventSwitch2);
    KSModul* sink = add(top, kEventAdd2);
    std::vector<KSModul*> consts;
    // One constant more than the limit: indices 0 to 19 feed s1, and index 20 feeds s2.
    for (int i = 0; i < kMaxSources + 1; ++i)
        consts.push_back(add(top, kConstant));
    for (int i = 0; i < kMaxSources; ++i)
        ASSERT_TRUE(s1->in(0)->connect(*consts[i]->out(0)));
    ASSERT_TRUE(s2->in(0)->connect(*consts[20]->out(0)));
    ASSERT_TRUE(sink->in(0)->connect(*s1->out(0)));

    MessageCapture messages;
    ASSERT_TRUE(sink->in(0)->connect(*s2->out(0)));
    EXPECT_EQ(sink->in(0)->sourceCount(), kMaxSources);
    EXPECT_EQ(sink->in(0)->source(19), consts[19]->out(0));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0], "Too many wires on the inport.");
}

// Poly sources and the instruments they live in.
class Compat : public Trace {
  protected:
    // An instrument with a poly sine whose output leaves through an out-terminal,
    // and a poly sink fed through an in-terminal.
    KSModul* instrWithSine(int32_t voices) {
        // The voice count applies to the instrument's children, so the sine inside is poly and
        // reaches the outside through the out-terminal.
        KSModul* instr = add(top, kInstrument);
        instr->ownInstr()->setVoices(voices);
        KSModul* sine = add(instr, kSine);
        KSModul* out = add(instr, kAudioOutTerm);
        EXPECT_TRUE(out->in(0)->connect(*sine->out(0)));
        return instr;
    }
    KSModul* instrWithSink(KSModul*& sink) {
        KSModul* instr = add(top, kInstrument);
        KSModul* in = add(instr, kAudioInTerm);
        sink = add(instr, kAudioAdd2);
        EXPECT_TRUE(sink->in(0)->connect(*in->out(0)));
        return instr;
    }
};

// A six-voice source from instrument a reaching an input inside instrument b is still traced
// (count 1). It is flagged incompatible, and counts() is false for that input.
TEST_F(Compat, PolySourceOfAnotherInstrumentIsIncompatible) {
    KSModul* a = instrWithSine(6);
    KSModul* sink = nullptr;
    KSModul* b = instrWithSink(sink);
    ASSERT_TRUE(b->in(0)->connect(*a->out(0)));
    ASSERT_EQ(sink->in(0)->sourceCount(), 1);
    EXPECT_TRUE(sink->in(0)->flags & kPortIncompatible);
    EXPECT_FALSE(sink->in(0)->counts());

    // With one voice the source is effectively mono: compatible.
    a->ownInstr()->setVoices(1);
    EXPECT_FALSE(sink->in(0)->flags & kPortIncompatible);
}

// Within one six-voice instrument, a poly source is flagged only where it enters a mono node or a
// mono macro's port; mono sources are never flagged.
TEST_F(Compat, WithinOneInstrument) {
    KSModul* instr = add(top, kInstrument); // six voices
    KSModul* sine = add(instr, kSine);
    KSModul* polySink = add(instr, kAudioAdd2);
    KSModul* monoSink = add(instr, kAudioAdd2);
    KSModul* evAdd = add(instr, kEventAdd2);
    KSModul* monoMacro = passMacro(instr);
    // setMono reports success as a bool; these module types accept both modes.
    ASSERT_TRUE(monoSink->setMono(true));
    ASSERT_TRUE(monoMacro->setMono(true));
    ASSERT_TRUE(polySink->in(0)->connect(*sine->out(0)));
    ASSERT_TRUE(monoSink->in(0)->connect(*sine->out(0)));
    ASSERT_TRUE(monoMacro->in(0)->connect(*sine->out(0)));
    KSModul* constant = add(instr, kConstant); // event mono output
    ASSERT_TRUE(evAdd->in(0)->connect(*constant->out(0)));

    EXPECT_FALSE(polySink->in(0)->flags & kPortIncompatible) << "poly to poly";
    EXPECT_TRUE(monoSink->in(0)->flags & kPortIncompatible) << "poly into a mono node";
    EXPECT_TRUE(monoMacro->in(0)->flags & kPortIncompatible) << "poly into a mono port";
    EXPECT_FALSE(evAdd->in(0)->flags & kPortIncompatible) << "mono source";

    // A mono source node is always fine.
    ASSERT_TRUE(sine->setMono(true));
    EXPECT_FALSE(monoSink->in(0)->flags & kPortIncompatible);
}

// At top level the poly sine has one voice, so feeding it into a mono sink is not flagged.
TEST_F(Compat, TopInstrumentHasOneVoice) {
    KSModul* sine = add(top, kSine);
    KSModul* sink = add(top, kAudioAdd2);
    ASSERT_TRUE(sink->setMono(true));
    ASSERT_TRUE(sink->in(0)->connect(*sine->out(0)));
    EXPECT_FALSE(sink->in(0)->flags & kPortIncompatible);
}

// Making a container mono turns its terminals' ports and nested macros' ports to the mono kind of
// the same signal type. An ordinary module inside only gets its mono field set, and its port kind
// stays poly.
TEST_F(Trace, MonoMacroTurnsTerminalAndNestedPortsMono) {
    KSModul* outer = add(top, kMacro);
    KSModul* in = add(outer, kEventInTerm);
    KSModul* inner = passMacro(outer);
    KSModul* sine = add(outer, kSine);
    ASSERT_TRUE(outer->setMono(true));
    EXPECT_EQ(outer->in(0)->kind, kPortEventMono);
    EXPECT_EQ(in->out(0)->kind, kPortEventMono);
    EXPECT_EQ(inner->in(0)->kind, kPortAudioMono);
    EXPECT_EQ(inner->out(0)->kind, kPortAudioMono);
    EXPECT_EQ(inner->child(0)->out(0)->kind, kPortAudioMono);
    EXPECT_EQ(sine->mono, 1);
    EXPECT_EQ(sine->out(0)->kind, kPortAudioPoly) << "ordinary modules keep their kinds";

    ASSERT_TRUE(outer->setMono(false));
    EXPECT_EQ(outer->in(0)->kind, kPortEventPoly);
    EXPECT_EQ(inner->out(0)->kind, kPortAudioPoly);
    EXPECT_EQ(sine->mono, 0);

    // A type with a fixed voice mode refuses.
    KSModul* constant = add(top, kConstant);
    EXPECT_FALSE(constant->setMono(false));
    EXPECT_EQ(constant->mono, 1);
}

} // namespace
