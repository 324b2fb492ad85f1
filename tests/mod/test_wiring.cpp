// Wiring rules and limits: connect, disconnect, children, terminals, deletion.
#include "modfixture.h"

using namespace types;

namespace {

// Fresh ensemble per test. top is initialised after ens because members are built in declaration
// order.
class Wiring : public ::testing::Test {
  protected:
    KEnsemble ens;
    KSModul* top = ens.top();
};

// Three refusals: a node wired to itself, an audio output into an event input, and a wire between
// different containers. Each must leave both ends without a wire.
TEST_F(Wiring, ConnectRefusals) {
    KSModul* sine = add(top, kSine);
    KSModul* evAdd = add(top, kEventAdd2);
    KSModul* macro = add(top, kMacro);
    KSModul* inner = add(macro, kSine);
    struct Case {
        const char* what;
        KInPort* in;
        KOutPort* out;
    } refused[] = {
        {"node to itself", sine->in(1), sine->out(0)},
        {"audio output to event input", evAdd->in(0), sine->out(0)},
        {"across containers", inner->in(1), sine->out(0)},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(c.in->connect(*c.out)) << c.what;
        EXPECT_EQ(c.in->wireCount(), 0) << c.what;
        EXPECT_EQ(c.out->feedCount(), 0) << c.what;
    }
    // The other direction is allowed: an event output may feed an audio input.
    EXPECT_TRUE(sine->in(1)->connect(*evAdd->out(0)));
    EXPECT_EQ(sine->in(1)->wire(0).source, evAdd->out(0));
    EXPECT_EQ(evAdd->out(0)->feed(0), sine->in(1));
}

// An audio input holds one wire: a second connect replaces it and removes the input from the old
// source's feeds. An event input adds wires, but refuses the same wire twice.
TEST_F(Wiring, SecondWireReplacesOnAudioAndAddsOnEvent) {
    KSModul* a = add(top, kConstant);
    KSModul* b = add(top, kConstant);
    KSModul* sine = add(top, kSine);
    KSModul* evAdd = add(top, kEventAdd2);

    KInPort* audioIn = sine->in(1);
    ASSERT_TRUE(audioIn->isAudio());
    EXPECT_TRUE(audioIn->connect(*a->out(0)));
    EXPECT_TRUE(audioIn->connect(*b->out(0)));
    ASSERT_EQ(audioIn->wireCount(), 1);
    EXPECT_EQ(audioIn->wire(0).source, b->out(0));
    EXPECT_EQ(a->out(0)->feedCount(), 0) << "the replaced wire leaves its source too";

    KInPort* eventIn = evAdd->in(0);
    EXPECT_TRUE(eventIn->connect(*a->out(0)));
    EXPECT_TRUE(eventIn->connect(*b->out(0)));
    EXPECT_EQ(eventIn->wireCount(), 2);
    EXPECT_FALSE(eventIn->connect(*b->out(0))) << "the same wire twice";
    EXPECT_EQ(eventIn->wireCount(), 2);
}

// The event input of an out terminal behaves like an audio input: a second wire replaces the
// first.
TEST_F(Wiring, OutTerminalTakesOneWire) {
    KSModul* macro = add(top, kMacro);
    KSModul* term = add(macro, kEventOutTerm);
    KSModul* a = add(macro, kConstant);
    KSModul* b = add(macro, kConstant);
    ASSERT_TRUE(term->in(0)->isEvent());
    EXPECT_TRUE(term->in(0)->connect(*a->out(0)));
    EXPECT_TRUE(term->in(0)->connect(*b->out(0)));
    ASSERT_EQ(term->in(0)->wireCount(), 1);
    EXPECT_EQ(term->in(0)->wire(0).source, b->out(0));
}

// The switch is child 1 behind the constant, and its output 1 feeds the sink. Deleting child 0
// moves the stored child number to 0, while the port number stays 1.
TEST_F(Wiring, WireRecordsChildAndPortNumbers) {
    add(top, kConstant);
    KSModul* sw = add(top, kSwitch2x2);
    KSModul* sink = add(top, kAudioAdd2);
    ASSERT_TRUE(sink->in(1)->connect(*sw->out(1)));
    EXPECT_EQ(sink->in(1)->wire(0).sourceChild, 1);
    EXPECT_EQ(sink->in(1)->wire(0).sourcePort, 1);

    // Deleting an earlier child shifts the stored number.
    top->deleteChild(top->child(0));
    EXPECT_EQ(sink->in(1)->wire(0).sourceChild, 0);
    EXPECT_EQ(sink->in(1)->wire(0).sourcePort, 1);
}

// Eleven two-input modules give 22 inputs. The test takes the 21st connect, index 20, as the one
// past kMaxWires. The refusal raises, leaves the feeds at the limit, and leaves the change depth
// at 0.
TEST_F(Wiring, TwentyFirstWireOnAnOutputIsRefusedWithMessage) {
    KSModul* source = add(top, kConstant);
    std::vector<KInPort*> inputs;
    for (int i = 0; i < 11; ++i) {
        KSModul* m = add(top, kEventAdd2);
        inputs.push_back(m->in(0));
        inputs.push_back(m->in(1));
    }
    for (int i = 0; i < kMaxWires; ++i)
        ASSERT_TRUE(inputs[i]->connect(*source->out(0)));
    EXPECT_EQ(raisedText([&] { inputs[20]->connect(*source->out(0)); }),
              "Too many wires on the inport");
    EXPECT_EQ(source->out(0)->feedCount(), kMaxWires);
    EXPECT_EQ(inputs[20]->wireCount(), 0);
    EXPECT_EQ(ens.changeDepth(), 0) << "the bracket is closed after the refusal";
}

// The same limit on the input side: kMaxWires+1 sources, and the last connect raises without
// adding a feed.
TEST_F(Wiring, TwentyFirstWireOnAnEventInputIsRefused) {
    KSModul* sink = add(top, kEventAdd2);
    std::vector<KSModul*> sources;
    for (int i = 0; i < kMaxWires + 1; ++i)
        sources.push_back(add(top, kConstant));
    for (int i = 0; i < kMaxWires; ++i)
        ASSERT_TRUE(sink->in(0)->connect(*sources[i]->out(0)));
    EXPECT_EQ(raisedText([&] { sink->in(0)->connect(*sources[20]->out(0)); }),
              "Too many wires on the inport");
    EXPECT_EQ(sink->in(0)->wireCount(), kMaxWires);
    EXPECT_EQ(sources[20]->out(0)->feedCount(), 0);
}

// Past kMaxInsertable children, createChild returns nullptr and shows no message.
TEST_F(Wiring, ChildLimitIsNinetyNineWithoutMessage) {
    MessageCapture messages;
    for (int i = 0; i < kMaxInsertable; ++i)
        ASSERT_NE(top->createChild(kConstant.first, kConstant.second), nullptr) << i;
    EXPECT_EQ(top->createChild(kConstant.first, kConstant.second), nullptr);
    EXPECT_EQ(top->childCount(), kMaxInsertable);
    EXPECT_TRUE(messages.shown.empty());
}

// Group and type pairs without a record give no child. A Sine cannot hold children.
TEST_F(Wiring, NoRecordNoChild) {
    for (auto [g, t] : {std::pair{2, 0}, {3, 5}, {8, 0}, {5, 4}, {6, 7}})
        EXPECT_EQ(top->createChild(g, t), nullptr) << g << "." << t;
    EXPECT_EQ(top->childCount(), 0);
    KSModul* sine = add(top, kSine);
    EXPECT_EQ(sine->createChild(kSine.first, kSine.second), nullptr) << "not a container";
}

// Each kind of terminal gets terminal numbers 0 up to kMaxTerminals-1 and one container port each.
// The next one raises its message and adds no child.
TEST_F(Wiring, TerminalsCreateContainerPortsUpToNineteen) {
    KSModul* macro = add(top, kMacro);
    struct Case {
        std::pair<int, int> type;
        bool input;
        const char* message;
    } cases[] = {
        {kAudioInTerm, true, "No more In-Terminals in this module allowed."},
        {kEventOutTerm, false, "Too many ports."},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < kMaxTerminals; ++i) {
            KSModul* t = add(macro, c.type);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->terminalNo, i);
        }
        const int children = macro->childCount();
        EXPECT_EQ(raisedText([&] { macro->createChild(c.type.first, c.type.second); }), c.message);
        EXPECT_EQ(macro->childCount(), children);
        EXPECT_EQ(c.input ? macro->inCount() : macro->outCount(), kMaxTerminals);
    }
    // The container port copies the terminal's kind and label, with no engine index.
    KSModul* first = macro->child(0);
    EXPECT_EQ(macro->in(0)->kind, kPortAudioPoly);
    EXPECT_EQ(macro->in(0)->index, -1);
    EXPECT_EQ(macro->in(0)->label, first->label);
    EXPECT_EQ(macro->out(0)->kind, kPortEventPoly);
}

// Inside an instrument, every terminal is mono: audio terminals get type 0 and event terminals
// type 2. A terminal has either an in or an out port, so the check reads whichever one exists.
TEST_F(Wiring, InstrumentTerminalsAreMono) {
    KSModul* instr = add(top, kInstrument);
    struct Case {
        std::pair<int, int> type;
        int32_t expectType;
        int32_t expectKind;
    } cases[] = {
        {kAudioInTerm, 0, kPortAudioMono},
        {kEventInTerm, 2, kPortEventMono},
        {kAudioOutTerm, 0, kPortAudioMono},
        {kEventOutTerm, 2, kPortEventMono},
    };
    for (const Case& c : cases) {
        KSModul* t = add(instr, c.type);
        EXPECT_EQ(t->type, c.expectType);
        EXPECT_EQ(t->mono, 1);
        KInPort* cin = t->terminalInPort();
        KOutPort* cout = t->terminalOutPort();
        EXPECT_EQ(cin ? cin->kind : cout->kind, c.expectKind);
    }
}

// Text set on the container's output 0 is written through to its terminal, label and description
// both.
TEST_F(Wiring, LabelOfContainerPortFollowsToTerminal) {
    KSModul* macro = add(top, kMacro);
    KSModul* term = add(macro, kAudioOutTerm);
    macro->setPortText(false, 0, "Left", "Left channel");
    EXPECT_EQ(term->label, "Left");
    EXPECT_EQ(term->desc, "Left channel");
    EXPECT_EQ(macro->out(0)->label, "Left");
}

// Deleting terminal 0 removes port 0 and cuts the wire on it. The remaining terminals are
// renumbered 0 and 1, and the wire from old port 2 now names port 1.
TEST_F(Wiring, DeletingATerminalRemovesItsPortAndRenumbers) {
    KSModul* macro = add(top, kMacro);
    KSModul* t0 = add(macro, kAudioOutTerm);
    KSModul* t1 = add(macro, kAudioOutTerm);
    KSModul* t2 = add(macro, kAudioOutTerm);
    KSModul* sink = add(top, kAudioAdd2);
    ASSERT_TRUE(sink->in(0)->connect(*macro->out(0)));
    ASSERT_TRUE(sink->in(1)->connect(*macro->out(2)));
    t1->label = "second";

    macro->deleteChild(t0);
    EXPECT_EQ(macro->outCount(), 2);
    EXPECT_EQ(t1->terminalNo, 0);
    EXPECT_EQ(t2->terminalNo, 1);
    EXPECT_EQ(sink->in(0)->wireCount(), 0) << "the wire on the removed port is cut";
    ASSERT_EQ(sink->in(1)->wireCount(), 1);
    EXPECT_EQ(sink->in(1)->wire(0).source, macro->out(1));
    EXPECT_EQ(sink->in(1)->wire(0).sourcePort, 1);
}

// Both of mid's wires are cut. The direct wire from a to b stays, and a's child number is still 0
// because a comes before mid.
TEST_F(Wiring, DeletingANodeCutsEveryWire) {
    KSModul* a = add(top, kConstant);
    KSModul* mid = add(top, kEventAdd2);
    KSModul* b = add(top, kEventAdd2);
    ASSERT_TRUE(mid->in(0)->connect(*a->out(0)));
    ASSERT_TRUE(b->in(0)->connect(*mid->out(0)));
    ASSERT_TRUE(b->in(1)->connect(*a->out(0)));
    top->deleteChild(mid);
    EXPECT_EQ(top->childCount(), 2);
    EXPECT_EQ(a->out(0)->feedCount(), 1);
    EXPECT_EQ(a->out(0)->feed(0), b->in(1));
    EXPECT_EQ(b->in(0)->wireCount(), 0);
    EXPECT_EQ(b->in(1)->wire(0).sourceChild, 0);
}

// Disconnect removes the wire from both ends. Repeating it on a missing wire does nothing, and
// disconnectAll from the output clears the remaining input.
TEST_F(Wiring, DisconnectRemovesBothEnds) {
    KSModul* a = add(top, kConstant);
    KSModul* b = add(top, kEventAdd2);
    ASSERT_TRUE(b->in(0)->connect(*a->out(0)));
    ASSERT_TRUE(b->in(1)->connect(*a->out(0)));
    b->in(0)->disconnect(*a->out(0));
    EXPECT_EQ(b->in(0)->wireCount(), 0);
    ASSERT_EQ(a->out(0)->feedCount(), 1);
    EXPECT_EQ(a->out(0)->feed(0), b->in(1));
    b->in(0)->disconnect(*a->out(0)); // not connected: nothing happens
    a->out(0)->disconnectAll();
    EXPECT_EQ(b->in(1)->wireCount(), 0);
}

} // namespace
