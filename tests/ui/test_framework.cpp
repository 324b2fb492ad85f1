// The window framework: the shared timer, idle actions, command routing, hint lines.
#include <vector>

#include <gtest/gtest.h>

#include "sky/app.h"
#include "sky/commands.h"
#include "sky/timers.h"
#include "sky/views.h"

namespace {

struct Counter {
    int calls = 0;
    int stopAfter = -1; // return 0 on this call
};

// Bumps the counter behind the untyped argument and returns 0 only on the call whose number equals
// stopAfter; with the default of -1 the count, which is 1 after the first call, never matches, so
// the callback keeps returning 1.
int32_t count(void* arg) {
    auto* c = static_cast<Counter*>(arg);
    ++c->calls;
    return c->calls == c->stopAfter ? 0 : 1;
}

TEST(Timers, PeriodsRoundUpToWholeTicks) {
    DTimerSet timers;
    Counter t100, t120, t1;
    timers.add(100, count, &t100);
    timers.add(120, count, &t120);
    timers.add(1, count, &t1);
    EXPECT_TRUE(timers.running());
    // Six ticks: a period of one tick runs 6 times, one of two ticks 3 times, one of three ticks 2
    // times, so 100 rounds to two ticks and 120 up to three.
    for (int i = 0; i < 6; ++i)
        timers.tick();
    EXPECT_EQ(t100.calls, 3); // every second tick
    EXPECT_EQ(t120.calls, 2); // every third tick
    EXPECT_EQ(t1.calls, 6);   // every tick
}

TEST(Timers, CallbackReturningZeroRunsItsLastTime) {
    DTimerSet timers;
    Counter c;
    c.stopAfter = 3;
    timers.add(50, count, &c);
    // Ten ticks, but only three calls: the zero returned on call 3 removes the entry, so later
    // ticks find nothing to run.
    for (int i = 0; i < 10; ++i)
        timers.tick();
    EXPECT_EQ(c.calls, 3);
    EXPECT_EQ(timers.count(), 0);
    EXPECT_FALSE(timers.running()); // the system timer stops with the last entry
}

TEST(Timers, RemovingFromInsideACallbackIsSafe) {
    DTimerSet timers;
    // Statics let the lambda reach the set and the counter without capturing, since only a lambda
    // with no captures converts to the plain function pointer add takes; other is reset because a
    // static keeps its value across runs.
    static DTimerSet* set = &timers;
    static Counter other;
    other = {};
    timers.add(
        50,
        [](void*) -> int32_t {
            set->remove(count, &other);
            return 1;
        },
        nullptr);
    timers.add(50, count, &other);
    timers.tick();
    // The first entry removes the second during the same tick, before its turn, so count is never
    // called.
    EXPECT_EQ(other.calls, 0);
    EXPECT_EQ(timers.count(), 1);
}

TEST(IdleActions, RunUntilTheyReturnZero) {
    DApp app;
    Counter c;
    c.stopAfter = 2;
    app.addIdle(count, &c);
    app.runIdle();
    app.runIdle();
    // The third pass finds no action: returning 0 on call 2 removed it.
    app.runIdle();
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(app.idleCount(), 0);
}

TEST(Commands, ActiveChildComesBeforeTheApplication) {
    struct Target : ICommandTarget {
        DCommandTable table;
        DCommandTable& commands() override { return table; }
    } child, app;
    std::vector<int> ran;
    child.table.add(10, [&] { ran.push_back(1); });
    app.table.add(10, [&] { ran.push_back(2); });
    app.table.add(
        11, [&] { ran.push_back(3); }, [] { return false; });
    routeCommand(10, &child, &app)->execute();
    // With no active child the command falls through to the application's table.
    routeCommand(10, nullptr, &app)->execute();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // The second lambda is the enabled check; it returns false, so the command is routed but
    // disabled.
    EXPECT_FALSE(routeCommand(11, &child, &app)->isEnabled());
    EXPECT_EQ(routeCommand(12, &child, &app), nullptr); // nobody registers it: disabled
}

TEST(Hints, LongTextsBreakIntoLinesOfSixty) {
    // Thirty five-character words, less the trailing space: 30 x 5 - 1 = 149.
    const QString text = QString("word ").repeated(30).trimmed(); // 149 characters
    const QStringList lines = breakHintLines(text).split('\n');
    // Twelve words fill 12 x 5 - 1 = 59 characters and a thirteenth would make 64, so the lines
    // hold 12, 12 and 6 words (59, 59, 29).
    ASSERT_EQ(lines.size(), 3);
    for (const QString& l : lines)
        EXPECT_LE(l.size(), 60);
    // Joining with spaces gives back the text, so each break replaces one space.
    EXPECT_EQ(lines.join(' '), text);
    EXPECT_EQ(breakHintLines(QString(70, 'x')).split('\n').size(), 2); // no space: cut at 60
}

} // namespace
