/*
 * Tests the recursive lock: one thread entering it several times, a leave by a thread that does
 * not own it, and keeping two threads apart under load. Ownership is probed from a second thread
 * because the owner's own tryEnter succeeds while it holds the lock.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/critsec.h"
#include "base/msgscript.h"

namespace {

// Runs tryEnter on a new thread and joins it, so the answer says whether some other thread could
// take the lock now; a successful probe leaves at once so it never keeps the lock.
bool otherThreadCanEnter(ICriticalSection& cs) {
    bool entered = false;
    std::thread t([&] {
        entered = cs.tryEnter();
        if (entered) cs.leave();
    });
    t.join();
    return entered;
}

} // namespace

TEST(DCriticalSection, NestedEntriesReleaseOnlyAtTheLastLeave) {
    DCriticalSection cs;
    EXPECT_FALSE(cs.isHeldByCurrentThread());
    cs.enter();
    cs.enter();
    // Three entries in all, so only the third leave below frees the lock.
    EXPECT_TRUE(cs.tryEnter());
    EXPECT_TRUE(cs.isHeldByCurrentThread());
    EXPECT_FALSE(otherThreadCanEnter(cs));
    cs.leave();
    cs.leave();
    EXPECT_FALSE(otherThreadCanEnter(cs));
    cs.leave();
    EXPECT_FALSE(cs.isHeldByCurrentThread());
    EXPECT_TRUE(otherThreadCanEnter(cs));
}

TEST(DCriticalSection, ALeaveWithoutEnterIsReportedAndChangesNothing) {
    DCriticalSection cs;
    TScriptedMessageBox box;
    cs.leave();
    EXPECT_EQ(box.shown().size(), 1u);

    cs.enter();
    std::thread t([&] { cs.leave(); }); // not the owner
    t.join();
    EXPECT_EQ(box.shown().size(), 2u);
    EXPECT_TRUE(cs.isHeldByCurrentThread());
    EXPECT_FALSE(otherThreadCanEnter(cs));
    cs.leave();
}

TEST(DCriticalSection, KeepsTwoThreadsApart) {
    // An unguarded read-modify-write of a plain int loses updates when two threads
    // overlap; under the lock (entered twice, as nested brackets do) none is lost.
    ICriticalSection& lock = engineLock();
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 200000; ++i) {
            TCriticalSectionGuard outer(lock);
            TCriticalSectionGuard inner(lock);
            counter = counter + 1;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 400000);
    EXPECT_FALSE(lock.isHeldByCurrentThread());
}
