/*
 * Tests shared observable values. Each value keeps a list of slots, one per subscription of an
 * observer and a callback. set stores the new value, then calls the slots in subscription order,
 * skipping every slot of the observer passed as the editor. TView records calls in a shared
 * journal so the order can be checked. Further tests cover subscribing with an immediate call, the
 * current slot during a callback, detaching, and changes to the slot list made during a
 * notification, nested ones included. The rest check range tests and their messages for counts,
 * reals and kinds without a range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/shared.h"

namespace {

// An observer that logs its calls into a shared journal.
struct TView {
    // Keeps a reference to the journal, so each test declares the log before its views.
    TView(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void changed() { log.push_back(name); }
    std::string name;
    std::vector<std::string>& log;
};

} // namespace

TEST(TShared, NotifiesInOrderExceptTheEditor) {
    std::vector<std::string> log;
    TView a("a", log), editor("editor", log), c("c", log);
    TSharedCnt voices("Voices", 8, 1, 32);
    voices.subscribe(&a, &TView::changed);
    voices.subscribe(&editor, &TView::changed);
    voices.subscribe(&c, &TView::changed);

    // The editor is the party that made the change, so its own slot is skipped and only a and c
    // are told.
    voices.set(12, &editor);
    EXPECT_EQ(voices.value(), 12);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));

    log.clear();
    // set does not compare with the old value: an unchanged 12 still notifies every slot.
    voices.set(12); // same value, no exclusion: still notifies everyone
    EXPECT_EQ(log, (std::vector<std::string>{"a", "editor", "c"}));

    log.clear();
    // 99 is above the maximum of 32 but is stored as given. Range checking is left to inRange.
    voices.set(99, &a); // no clamping or range test on set
    EXPECT_EQ(voices.value(), 99);
    EXPECT_EQ(log, (std::vector<std::string>{"editor", "c"}));
}

TEST(TShared, SubscribeWithCallNowCallsOnlyTheNewObserver) {
    std::vector<std::string> log;
    TView a("a", log), b("b", log);
    TSharedStr text("Name");
    text.subscribe(&a, &TView::changed);
    EXPECT_TRUE(log.empty());
    // The third argument names the slot and the fourth calls only this new callback right away.
    // The slot is returned so that slotOf can be checked against it.
    TSlot* slot = text.subscribe(&b, &TView::changed, "Label", true);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    EXPECT_EQ(slot->name(), "Label");
    EXPECT_EQ(text.slotOf(&b), slot);
    EXPECT_EQ(text.slots().count(), 2);
}

// currentSlot returns the slot whose callback is running and nullptr outside a notification. The
// int's address serves only as the observer's identity.
TEST(TShared, CurrentSlotIsSetOnlyDuringTheCall) {
    TSharedBoolean flag("Flag");
    const TSlot* seen = nullptr;
    int observer = 0;
    TSlot* slot = flag.subscribe(&observer, [&] { seen = flag.currentSlot(); });
    flag.toggle();
    EXPECT_TRUE(flag.value());
    EXPECT_EQ(seen, slot);
    EXPECT_EQ(flag.currentSlot(), nullptr);
    flag.toggle();
    EXPECT_FALSE(flag.value());
}

TEST(TShared, DetachRemovesTheFirstSlotOfTheObserver) {
    std::vector<std::string> log;
    TView a("a", log), b("b", log), stranger("x", log);
    // The count is taken before the value exists, so equality at the end shows its three slots
    // were freed with it.
    const int before = TBase::liveCount();
    {
        TSharedReal level("Level", 0.0f, 0.0f, 1.0f);
        level.subscribe(&a, &TView::changed);
        level.subscribe(&b, &TView::changed);
        level.subscribe(&a, &TView::changed);
        // detach with an observer that has no slot changes nothing.
        level.detach(&stranger); // no slot: nothing changes
        EXPECT_EQ(level.slots().count(), 3);
        level.detach(&a);
        EXPECT_EQ(level.slots().count(), 2);
        level.set(0.5f);
        // a had slots at positions 0 and 2. detach removed only the first, so the order is b, then
        // a.
        EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    }
    // Destroying the value destroyed its slots.
    EXPECT_EQ(TBase::liveCount(), before);
}

// Trace: self runs and detaches itself; later runs, detaches last before it is reached, and
// subscribes added. added, appended behind later, runs within the same notification, while last
// never runs. The slots left are later and added.
TEST(TShared, ObserversMayChangeTheSlotListDuringANotification) {
    std::vector<std::string> log;
    TSharedPnt where("Where");
    int self = 0, later = 0, added = 0, last = 0;
    where.subscribe(&self, [&] {
        log.push_back("self");
        where.detach(&self); // detaches itself while it runs
    });
    where.subscribe(&later, [&] {
        log.push_back("later");
        where.detach(&last); // detaches one not yet reached
        where.subscribe(&added, [&] { log.push_back("added"); });
    });
    where.subscribe(&last, [&] { log.push_back("last"); });

    where.set(TPnt{3, 4});
    EXPECT_EQ(where.value(), (TPnt{3, 4}));
    EXPECT_EQ(log, (std::vector<std::string>{"self", "later", "added"}));
    EXPECT_EQ(where.slots().count(), 2);
}

TEST(TShared, NestedNotificationDetachingTheOuterSlot) {
    // The outer observer's change triggers a second notification of the same value
    // in which another observer detaches the outer one, which is still running.
    TSharedArea area("Area");
    std::vector<std::string> log;
    int outer = 0, inner = 0;
    bool nested = false;
    area.subscribe(&outer, [&] {
        log.push_back("outer");
        if (!nested) {
            nested = true;
            area.set(TArea{1, 2, 3, 4}, &outer);
        }
    });
    area.subscribe(&inner, [&] {
        log.push_back("inner");
        area.detach(&outer);
    });
    // Trace: outer runs and sets the value again with itself as editor. In that nested call only
    // inner runs, and it detaches outer while outer is still running. The outer notification then
    // reaches inner again, whose detach finds nothing.
    area.set(TArea{0, 0, 10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "inner"}));
    // The nested set came last, so its value is the one kept.
    EXPECT_EQ(area.value(), (TArea{1, 2, 3, 4}));
    EXPECT_EQ(area.slots().count(), 1);
}

// Bounds are inclusive: 1 and 32 pass, 0 and 33 fail.
TEST(TShared, CountRangeAndMessage) {
    TSharedCnt voices("Count", 8, 1, 32);
    const struct {
        int32_t value;
        bool ok;
    } cases[] = {{0, false}, {1, true}, {32, true}, {33, false}, {INT32_MIN, false}};
    for (const auto& c : cases)
        EXPECT_EQ(voices.inRange(c.value), c.ok) << c.value;

    int editor = 0, unnamed = 0, stranger = 0;
    voices.subscribe(
        &editor, [] {}, "Voices");
    voices.subscribe(&unnamed, [] {});
    // The message is the shared msgRange object, filled with the slot's name and the bounds.
    EXPECT_EQ(voices.rangeMessage(&editor).expand(),
              "The value of 'Voices' must be between 1 and 32.");
    EXPECT_EQ(&voices.rangeMessage(&editor), &msgRange);
    // Without a slot or a slot name the value's own name is used.
    EXPECT_EQ(voices.rangeMessage(&unnamed).expand(),
              "The value of 'Count' must be between 1 and 32.");
    EXPECT_EQ(voices.rangeMessage(&stranger).expand(),
              "The value of 'Count' must be between 1 and 32.");
}

// Real bounds are inclusive as well, and NaN is out of range because it compares false with both
// bounds.
TEST(TShared, RealRangeAndMessage) {
    TSharedReal gain("Gain", 0.5f, 0.0f, 1.0f);
    EXPECT_TRUE(gain.inRange(1.0));
    EXPECT_TRUE(gain.inRange(0.0f));
    EXPECT_FALSE(gain.inRange(1.0000001));
    EXPECT_FALSE(gain.inRange(-1e-30));
    EXPECT_FALSE(gain.inRange(std::nan("")));

    TSharedReal factor("Factor", 1.0f, 0.5f, 3.0f);
    EXPECT_EQ(factor.rangeMessage(nullptr).expand(),
              "The value of 'Factor' must be between 0.5 and 3.");
    // Bounds are shown as the float they are, to seven digits.
    TSharedReal tenth("Tenth", 0.0f, 0.1f, 2.0f);
    // As a float, 0.1 is not exactly a tenth. Shown to seven significant digits it still reads
    // 0.1, and 2.0 reads 2.
    EXPECT_EQ(tenth.rangeMessage(nullptr).expand(),
              "The value of 'Tenth' must be between 0.1 and 2.");
}

// Kinds with no range accept any value and report the shared empty message msgEmpty.
TEST(TShared, KindsWithoutRange) {
    TSharedBoolean b("B");
    TSharedStr s("S");
    TSharedPnt p("P");
    EXPECT_TRUE(b.inRange(true));
    EXPECT_TRUE(s.inRange(TStr("anything")));
    EXPECT_TRUE(p.inRange(TPnt{-5, 7}));
    EXPECT_EQ(&b.rangeMessage(nullptr), &msgEmpty);
    EXPECT_EQ(&s.rangeMessage(nullptr), &msgEmpty);
    s.set(TStr("text"));
    EXPECT_EQ(s.value(), "text");
}

// These are program-wide values, so the test relies on no earlier code having changed them.
TEST(TShared, GlobalSampleRates) {
    EXPECT_EQ(gSampleRate.value(), 44100.0f);
    EXPECT_EQ(gSampleRateFactor.value(), 0.75f);
    for (float f : {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f})
        EXPECT_TRUE(gSampleRateFactor.inRange(f)) << f;
    // 3 is the largest factor accepted here; 4 fails.
    EXPECT_FALSE(gSampleRateFactor.inRange(4.0f));
}
