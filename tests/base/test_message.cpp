/*
 * Tests the message layer. TParamStr fills the $1 to $3 placeholders of a text, and showMessage
 * passes the expanded text, a caption and a button set to the installed message box, then returns
 * its answer. raiseError records a copy of the message and throws TError. Each TScriptedMessageBox
 * records what is shown and supplies scripted answers while it exists, and restores the previous
 * box when it is destroyed. Under the engine lock, OK messages wait until showPendingMessages runs
 * after the outermost leave. Assertion texts and the replaceable progress factory are covered at
 * the end.
 */
#include <gtest/gtest.h>

#include "base/critsec.h"
#include "base/msgscript.h"
#include "base/progress.h"
#include "base/tlist.h"

TEST(TParamStr, Expand) {
    TParamStr range("The value of '$1' must be between $2 and $3.");
    // setParam returns the string itself so calls can be chained, and reals print without trailing
    // zeros, so 1.0 becomes 1.
    range.setParam(1, "Voices").setParam(2, 1.0).setParam(3, 32.0);
    EXPECT_EQ(range.expand(), "The value of 'Voices' must be between 1 and 32.");

    // Parameters are substituted one after another, $1 then $2 then $3, each over the whole
    // current text. A $2 inserted by $1 is replaced later, but a $1 inserted by $2 is not. A
    // parameter's own placeholder inside its value is inserted once and not repeated, and a $ not
    // followed by a digit stays as it is.
    const struct {
        const char* text;
        const char* p1;
        const char* p2;
        const char* p3;
        const char* expected;
    } cases[] = {
        {"$1 and $1", "x", "", "", "x and x"},
        {"no placeholders", "x", "y", "z", "no placeholders"},
        {"$3$2$1", "a", "b", "c", "cba"},
        {"[$1]", "$2", "two", "", "[two]"},         // a later placeholder is expanded too
        {"[$2]", "one", "$1", "", "[$1]"},          // an earlier one is not
        {"[$1|$1]", "$1$1", "", "", "[$1$1|$1$1]"}, // its own placeholder: inserted once
        {"$1", "", "", "", ""},
        {"$$1$", "5", "", "", "$5$"},
        {"", "a", "b", "c", ""},
    };
    for (const auto& c : cases) {
        TParamStr m(c.text);
        m.setParam(1, c.p1).setParam(2, c.p2).setParam(3, c.p3);
        EXPECT_EQ(m.expand(), c.expected) << c.text;
    }
}

TEST(TParamStr, SetParameter) {
    TParamStr m("$1");
    // Only slots 1 to 3 are stored, so setting 0 and 4 is ignored: slot 1 stays empty and param(0)
    // gives an empty text.
    m.setParam(0, "zero").setParam(4, "four");
    EXPECT_TRUE(m.param(1).isEmpty());
    EXPECT_TRUE(m.param(0).isEmpty());

    // Reals are formatted with "%.7G".
    const struct {
        double value;
        const char* text;
    } reals[] = {{32.0, "32"},
                 {0.5, "0.5"},
                 {-2147483648.0, "-2.147484E+09"},
                 {1234567.0, "1234567"},
                 {12345678.0, "1.234568E+07"},
                 {0.0001, "0.0001"},
                 {0.00001, "1E-05"}};
    // Seven significant digits still hold 1234567 in plain form, while 12345678 switches to
    // exponent form, as does 0.00001, whose exponent is below -4.
    for (const auto& r : reals) {
        m.setParam(2, r.value);
        EXPECT_EQ(m.param(2), r.text) << r.value;
    }
    // clearParams empties every slot.
    m.clearParams();
    EXPECT_TRUE(m.param(2).isEmpty());
}

TEST(Messages, GlobalTexts) {
    EXPECT_EQ(msgDefaultCaption.text(), "Quarvel Demo");
    EXPECT_EQ(msgRange.text(), "The value of '$1' must be between $2 and $3.");
    EXPECT_TRUE(msgEmpty.text().isEmpty());
}

TEST(Messages, ShowUsesCaptionAndButtonSet) {
    TScriptedMessageBox box;
    TParamStr msg("Delete '$1'?");
    msg.setParam(1, "Osc");
    // When no caption is passed, the default caption is used, as the first recorded entry shows.
    EXPECT_EQ(showMessage(msg), kAnswerOk);
    TParamStr caption("Caption $1");
    caption.setParam(1, "two");
    box.answer(kAnswerYes);
    // The caption is a TParamStr and is expanded like the message.
    EXPECT_EQ(showMessage(msg, kMsgYesNo, &caption), kAnswerYes);
    ASSERT_EQ(box.shown().size(), 2u);
    EXPECT_EQ(box.shown()[0].text, "Delete 'Osc'?");
    EXPECT_EQ(box.shown()[0].caption, "Quarvel Demo");
    EXPECT_EQ(box.shown()[0].buttons, kMsgOk);
    EXPECT_EQ(box.shown()[1].caption, "Caption two");
    EXPECT_EQ(box.shown()[1].buttons, kMsgYesNo);
}

TEST(Messages, AnswersOutsideTheButtonSetCountAsZero) {
    TScriptedMessageBox box;
    const TParamStr msg("?");
    // A reply comes back only if the button set offers it, so, for example, Yes to an OK/Cancel
    // box, Cancel to a Yes/No box and out-of-range numbers such as 7 and -1 all come back as 0.
    const struct {
        int buttons;
        int reply;
        int expected;
    } cases[] = {
        {kMsgOk, kAnswerOk, 0},           {kMsgOk, kAnswerCancel, 0},
        {kMsgOkCancel, kAnswerCancel, 1}, {kMsgOkCancel, kAnswerYes, 0},
        {kMsgYesNo, kAnswerYes, 2},       {kMsgYesNo, kAnswerNo, 3},
        {kMsgYesNo, kAnswerCancel, 0},    {kMsgYesNoCancel, kAnswerCancel, 1},
        {kMsgYesNoCancel, kAnswerNo, 3},  {kMsgYesNoCancel, 7, 0},
        {kMsgYesNoCancel, -1, 0},
    };
    for (const auto& c : cases) {
        box.answer(c.reply);
        EXPECT_EQ(showMessage(msg, c.buttons), c.expected) << c.buttons << " " << c.reply;
    }
}

TEST(Messages, HeadlessDefaultAnswersZero) {
    // setMessageBox returns the box installed before; nullptr shows that no box is left over, and
    // with none installed every question answers 0.
    ASSERT_EQ(setMessageBox(nullptr), nullptr);
    EXPECT_EQ(showMessage(TParamStr("headless"), kMsgYesNoCancel), 0);
    {
        TScriptedMessageBox outer;
        {
            TScriptedMessageBox inner;
            showMessage(TParamStr("to inner"));
            EXPECT_EQ(inner.shown().size(), 1u);
        }
        showMessage(TParamStr("to outer")); // the previous box is back
        EXPECT_EQ(outer.shown().size(), 1u);
    }
    // Once both scripted boxes are destroyed, the installed box is null again, so each destruction
    // restores exactly what was there before.
    EXPECT_EQ(setMessageBox(nullptr), nullptr);
}

// Under the engine lock an OK message is kept, with its text expanded as it was when
// raised; the kept messages come out in order once the outermost lock is released.
// A question cannot wait for its answer and is asked at once.
TEST(Messages, KeptUnderTheEngineLockAndShownInOrderAfterIt) {
    TScriptedMessageBox box;
    TParamStr msg("Module '$1' failed");
    engineLock().enter();
    engineLock().enter(); // nested, as compile inside a change bracket
    msg.setParam(1, "A");
    // The kept message still returns OK at once, although nothing has been shown yet.
    EXPECT_EQ(showMessage(msg), kAnswerOk);
    msg.setParam(1, "B");
    // The caption is kept with its message and comes out alongside it later.
    showMessage(msg, kMsgOk, &msgRange);
    box.answer(kAnswerNo);
    EXPECT_EQ(showMessage(TParamStr("Keep it?"), kMsgYesNo), kAnswerNo);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text, "Keep it?");

    engineLock().leave();
    showPendingMessages(); // still held by this thread: nothing yet
    EXPECT_EQ(box.shown().size(), 1u);
    engineLock().leave();
    showPendingMessages();
    ASSERT_EQ(box.shown().size(), 3u);
    EXPECT_EQ(box.shown()[1].text, "Module 'A' failed");
    EXPECT_EQ(box.shown()[1].caption, "Quarvel Demo");
    EXPECT_EQ(box.shown()[2].text, "Module 'B' failed");
    EXPECT_EQ(box.shown()[2].caption, msgRange.expand());
    showPendingMessages(); // each is shown once
    EXPECT_EQ(box.shown().size(), 3u);
}

TEST(Raise, RecordsTheMessageAndThrows) {
    TParamStr msg("Cannot open '$1'.");
    msg.setParam(1, "a.wav");
    EXPECT_THROW(raiseError(msg), TError);
    msg.setParam(1, "changed later");
    EXPECT_EQ(currentError().expand(), "Cannot open 'a.wav'."); // the record is a copy

    TScriptedMessageBox box;
    // showCurrentError shows the recorded error with the default caption and an OK button.
    showCurrentError();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text, "Cannot open 'a.wav'.");
    EXPECT_EQ(box.shown()[0].caption, "Quarvel Demo");
    EXPECT_EQ(box.shown()[0].buttons, kMsgOk);

    try {
        // raiseAgain throws without touching the record, so it still holds the message raiseError
        // stored.
        raiseAgain();
    } catch (const TError&) {
        EXPECT_EQ(currentError().expand(), "Cannot open 'a.wav'.");
    }
}

namespace {

// Cleans up with an operation that fails, and catches that failure itself.
struct TFailingCleanup : TBase {
    ~TFailingCleanup() override {
        // While the guard is alive, raiseError still throws but leaves the current error record
        // alone; the tests below rely on this.
        TDestructorGuard guard;
        try {
            raiseError(TParamStr("cleanup failed"));
        } catch (const TError&) {
        }
    }
};

} // namespace

TEST(Raise, ErrorInsideADestructorKeepsTheTravellingMessage) {
    // While an error travels, the destructors it runs may fail without replacing it.
    try {
        // cleanup is destroyed while 'first' unwinds, and the raise inside its destructor is
        // caught there.
        TFailingCleanup cleanup;
        raiseError(TParamStr("first"));
    } catch (const TError&) {
        EXPECT_EQ(currentError().text(), "first");
    }
    // The guard alone also protects the record.
    setCurrentError(TParamStr("before"));
    { TFailingCleanup cleanup; }
    EXPECT_EQ(currentError().text(), "before");
    EXPECT_EQ(TDestructorGuard::depth(), 0);
    // Outside any destructor raising replaces the record again.
    EXPECT_THROW(raiseError(TParamStr("next")), TError);
    EXPECT_EQ(currentError().text(), "next");
}

// A message, when given, goes on its own first line; without an expression the 'Expression ... is
// FALSE!' part is dropped and only the file and line remain.
TEST(Assertion, ReportText) {
    EXPECT_EQ(assertionText("n > 0", nullptr, "SRC\\MOD\\modul.cpp", 120),
              "Expression 'n > 0' in File 'SRC\\MOD\\modul.cpp' in Line 120 is FALSE!");
    EXPECT_EQ(assertionText("p", "No port", "f.cpp", 7),
              "No port\nExpression 'p' in File 'f.cpp' in Line 7 is FALSE!");
    EXPECT_EQ(assertionText(nullptr, "Unknown type", "f.cpp", 9),
              "Unknown type\nin File 'f.cpp' in Line 9");
    EXPECT_EQ(assertionText(nullptr, nullptr, "f.cpp", 9), "in File 'f.cpp' in Line 9");
}

TEST(Assertion, MacroShowsAReportOnlyWhenFalse) {
    TScriptedMessageBox box;
    int calls = 0;
    // The expression is true here, so nothing is shown.
    QV_ASSERT(++calls == 1);
    EXPECT_TRUE(box.shown().empty());
    // calls is 1, so this expression is false, and the report carries the message, the expression
    // exactly as written, and the file.
    QV_ASSERT_MSG(calls == 2 && "$1", "Count is off");
    ASSERT_EQ(box.shown().size(), 1u);
    const auto& shown = box.shown()[0];
    EXPECT_EQ(shown.caption, "Assertion");
    EXPECT_EQ(shown.buttons, kMsgOk);
    // Placeholders inside the expression are shown as they are.
    EXPECT_EQ(shown.text.find(TStr("Count is off\nExpression 'calls == 2 && \"$1\"' in File '")), 0)
        << shown.text;
    EXPECT_NE(shown.text.find(TStr(__FILE__)), -1);
    EXPECT_EQ(calls, 1); // the expression ran once
}

namespace {

// The static counters stay readable after EPtr has destroyed the progress object.
struct TCountingProgress : IProgress {
    static inline int created = 0;
    static inline int lastPos = -1;
    void setPos(int pos) override { lastPos = pos; }
    void finish() override {}
};

// Counts every call but makes a progress object only for one title, returning nullptr for any
// other.
IProgress* makeCounting(const TStr& title, int, int high, bool) {
    ++TCountingProgress::created;
    return title == "Loading Your Sound.." ? new TCountingProgress : nullptr;
}

} // namespace

TEST(Progress, SilentByDefaultAndReplaceable) {
    {
        // With no factory installed, createProgress still returns an object, and it accepts
        // positions and finish.
        EPtr<IProgress> silent(createProgress(TStr("Analysing Your Sound.."), 0, 100, false));
        ASSERT_TRUE(silent);
        silent->setPos(50);
        silent->finish();
    }
    setProgressFactory(makeCounting);
    {
        EPtr<IProgress> p(createProgress(TStr("Loading Your Sound.."), 0, 10, true));
        p->setPos(3);
        EXPECT_EQ(TCountingProgress::created, 1);
        EXPECT_EQ(TCountingProgress::lastPos, 3);
    }
    // Resetting the factory to nullptr brings back the default: an object is still returned and
    // makeCounting is not called again, so created stays 1.
    setProgressFactory(nullptr);
    EPtr<IProgress> again(createProgress(TStr("Loading Your Sound.."), 0, 10, true));
    EXPECT_TRUE(again);
    EXPECT_EQ(TCountingProgress::created, 1);
}
