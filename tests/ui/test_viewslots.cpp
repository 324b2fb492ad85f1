// Windows follow values: view slots on shared values, displays repainted from marks the
// engine leaves, tiled backgrounds, film strips and default menu items.
#include <atomic>
#include <thread>

#include <QMenu>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "mod/smodul.h"
#include "sky/app.h"
#include "sky/menus.h"
#include "sky/pictures.h"
#include "sky/refresh.h"
#include "sky/views.h"
#include "sky/viewslots.h"

namespace {

// A view that shows a shared count as its text and counts its paints.
class TCountView : public TTView {
  public:
    // The slot's callback is called with the present value when the slot is built, so shown is
    // already 4 right after addView, before any set().
    explicit TCountView(TReadCnt& value)
        : m_slot(value, [this](int32_t v) {
              shown = v;
              // invalidate() only marks the view for repainting; the paint count rises after
              // processEvents, as the test checks.
              invalidate();
          }) {}
    int32_t shown = -1;
    int paints = 0;
    // Each paint is counted, so a repaint can be told apart from a mere value change. The text is
    // drawn in view-local coordinates by moving rect to the origin.
    void paint(QPainter& p) override {
        ++paints;
        p.drawText(rect.translated(-rect.topLeft()), Qt::AlignCenter, QString::number(shown));
    }
    const TCntViewSlot& slot() const { return m_slot; }

  private:
    // Declared after shown, so shown holds -1 before this slot is built and the first callback's
    // write is not overwritten.
    TCntViewSlot m_slot;
};

TEST(ViewSlots, AViewFollowsItsValueAndAnEditorIsNotToldOfItsOwnChange) {
    TSharedCnt voices("Voices", 4, 1, 32);
    DViewWnd wnd;
    wnd.resize(100, 40);
    // addView takes the unique_ptr and returns the base pointer; the cast holds because a
    // TCountView was made just above.
    auto* view = static_cast<TCountView*>(wnd.addView(std::make_unique<TCountView>(voices)));
    view->rect = QRect(0, 0, 100, 40);
    EXPECT_EQ(view->shown, 4) << "shows the present value at once";
    wnd.show();
    QApplication::processEvents();
    // The count is taken after the first show, so the next check sees only paints caused by
    // set(9).
    const int paintsBefore = view->paints;

    voices.set(9);
    EXPECT_EQ(view->shown, 9);
    QApplication::processEvents();
    EXPECT_GT(view->paints, paintsBefore) << "the change repaints the view";

    int editorCalls = 0;
    // With false, the slot is not called with the present value when it is made; the detach test
    // below relies on this too.
    TCntViewSlot editor(
        voices, [&](int32_t) { ++editorCalls; }, false);
    // The editor is passed as the source of the change: every other slot is told, but the source
    // is skipped, so an editor gets no echo of its own change.
    voices.set(12, &editor);
    EXPECT_EQ(view->shown, 12);
    EXPECT_EQ(editorCalls, 0);
    // The message names the value and the limits 1 and 32 given when it was built.
    EXPECT_EQ(voices.rangeMessage(&editor).expand(),
              "The value of 'Voices' must be between 1 and 32.");

    std::vector<bool> flags;
    std::vector<TStr> names;
    TSharedBoolean mono("Mono");
    TSharedStr label("Label", "Osc");
    {
        TBooleanViewSlot flagView(mono, [&](bool b) { flags.push_back(b); });
        TStrViewSlot nameView(label, [&](const TStr& s) { names.push_back(s); });
        // Each slot first reports the present value when it is made (false, "Osc") and then the
        // change (true, "Osc 2"), which gives two entries each.
        mono.toggle();
        label.set("Osc 2");
    }
    mono.toggle(); // the views are gone: nobody is told
    label.set("Osc 3");
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(names, (std::vector<TStr>{"Osc", "Osc 2"}));
    // Slots leave the value's list when they are destroyed, so the list ends up empty.
    EXPECT_TRUE(mono.slots().isEmpty());
}

TEST(ViewSlots, AValueThatGoesFirstLeavesItsViewSlotDetached) {
    int calls = 0;
    auto value = std::make_unique<TSharedBoolean>("Flag");
    TBooleanViewSlot slot(
        *value, [&](bool) { ++calls; }, false);
    EXPECT_TRUE(slot.attached());
    value->set(true);
    // Destroying the value first must detach the slot, so the slot's destructor has nothing left
    // to unregister from.
    value.reset();
    EXPECT_FALSE(slot.attached());
    // One call only, from set(true); false kept the slot from being called when it was made.
    EXPECT_EQ(calls, 1);
} // the slot's own end must not touch the value that went

// What the audio thread leaves for the user interface: a display flag on a module and
// a counter, written from another thread through std::atomic_ref as the engine does.
TEST(DisplayRefresh, MarksFromTheEngineRepaintOnTheNextTickOnly) {
    DTimerSet timers;
    DRefreshSet refresh(timers);
    int32_t flag = kDisplayIdle;
    uint32_t counter = 0;
    int flagPaints = 0, counterPaints = 0;
    // owner and other serve only as distinct addresses that key the watches; their equal values
    // play no part.
    const int owner = 0, other = 0;
    // The flag watch fires when the flag reads kDisplayRepaintDue and then resets it to
    // kDisplayIdle. The counter watch fires once for each change of the counter.
    refresh.watchFlag(&owner, flag, kDisplayRepaintDue, kDisplayIdle, [&] { ++flagPaints; });
    refresh.watchCounter(&other, counter, [&] { ++counterPaints; });
    // The first watch adds a timer entry; the last unwatch removes it again.
    EXPECT_TRUE(timers.running());

    timers.tick();
    EXPECT_EQ(flagPaints + counterPaints, 0) << "nothing marked, nothing repainted";

    // The thread only writes and is joined before the tick, so the tick reads finished marks.
    std::thread engine([&] {
        std::atomic_ref<int32_t>(flag).store(kDisplayRepaintDue, std::memory_order_relaxed);
        std::atomic_ref<uint32_t>(counter).fetch_add(3, std::memory_order_relaxed);
    });
    engine.join();
    timers.tick();
    EXPECT_EQ(flagPaints, 1);
    EXPECT_EQ(counterPaints, 1);
    EXPECT_EQ(flag, kDisplayIdle) << "a repaint consumes its mark";
    timers.tick();
    EXPECT_EQ(flagPaints, 1);
    EXPECT_EQ(counterPaints, 1);

    // A change marked but not yet turned into a repaint by the refresh routine waits.
    flag = kDisplayChanged;
    timers.tick();
    EXPECT_EQ(flagPaints, 1);
    EXPECT_EQ(flag, kDisplayChanged);

    refresh.unwatch(&owner);
    refresh.unwatch(&other);
    EXPECT_EQ(refresh.count(), 0);
    EXPECT_FALSE(timers.running()) << "the timer entry goes with the last watch";
}

TEST(DisplayRefresh, AViewMayUnwatchItselfOrOthersWhileRepainting) {
    DTimerSet timers;
    DRefreshSet refresh(timers);
    int32_t a = kDisplayRepaintDue, b = kDisplayRepaintDue;
    int aPaints = 0, bPaints = 0;
    const int ownerA = 0, ownerB = 0;
    // This callback removes both watches during the poll. The pass must cope with entries that
    // vanish mid-pass, so b is never repainted although it is marked due.
    refresh.watchFlag(&ownerA, a, kDisplayRepaintDue, kDisplayIdle, [&] {
        ++aPaints;
        refresh.unwatch(&ownerA); // its view closes while it repaints
        refresh.unwatch(&ownerB);
    });
    refresh.watchFlag(&ownerB, b, kDisplayRepaintDue, kDisplayIdle, [&] { ++bPaints; });
    refresh.poll();
    EXPECT_EQ(aPaints, 1);
    EXPECT_EQ(bPaints, 0);
    EXPECT_EQ(refresh.count(), 0);
    EXPECT_FALSE(timers.running());
}

// The tile is 8x6: red in the top-left 4x3, blue in the bottom-right 4x3, white elsewhere, so any
// tiling offset shows up as a pixel mismatch.
QPixmap checkerTexture() {
    QPixmap pm(8, 6);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.fillRect(0, 0, 4, 3, QColor(200, 0, 0));
    p.fillRect(4, 3, 4, 3, QColor(0, 0, 200));
    return pm;
}

TEST(Drawing, ABackgroundTextureTilesFromTheWindowCorner) {
    DViewWnd wnd;
    wnd.resize(37, 23);
    const QPixmap texture = checkerTexture();
    wnd.setBackgroundTexture(texture);
    const QImage shot = wnd.grab().toImage();
    const QImage tile = texture.toImage();
    // Tiling from the corner means pixel (x,y) equals tile pixel (x%8,y%6). For example, (20,10)
    // maps to (4,4), which is blue. A width of 37 and a height of 23 also test partial tiles.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_EQ(shot.pixel(x, y), tile.pixel(x % 8, y % 6)) << x << "," << y;

    // A plain colour replaces the texture.
    wnd.setBackground(QColor(10, 20, 30));
    EXPECT_EQ(wnd.grab().toImage().pixelColor(20, 20), QColor(10, 20, 30));
}

TEST(Drawing, AFilmStripDrawsOneFrameClampedToTheStrip) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    // Frames are stacked vertically: frame i fills rows 4i to 4i+3.
    QPixmap strip(5, 3 * 4); // three frames of 5 x 4
    QPainter sp(&strip);
    for (int i = 0; i < 3; ++i)
        sp.fillRect(0, i * 4, 5, 4, colours[i]);
    sp.end();
    // Frame 7 is clamped to the last frame, 2, and frame -1 to the first, 0.
    for (const auto& [frame, shown] : {std::pair{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 0}}) {
        QImage canvas(9, 9, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter p(&canvas);
        // The 5x4 frame lands at (2,3) to (6,6); the pixel below it at (2,7) and the one to its
        // right at (7,3) stay black.
        drawFilmFrame(p, QPoint(2, 3), strip, 3, frame);
        p.end();
        EXPECT_EQ(canvas.pixelColor(2, 3), colours[shown]) << frame;
        EXPECT_EQ(canvas.pixelColor(6, 6), colours[shown]) << frame;
        EXPECT_EQ(canvas.pixelColor(2, 7), QColor(Qt::black)) << "one frame high: " << frame;
        EXPECT_EQ(canvas.pixelColor(7, 3), QColor(Qt::black)) << frame;
    }
}

TEST(Menus, TheDefaultItemIsTheOneMarked) {
    DCommandTable table;
    table.add(7, [] {});
    table.add(8, [] {});
    // The router turns a command id into its table entry, and addCommandItem wires each item
    // through it.
    const DRouter router = [&](int32_t id) { return table.find(id); };
    QMenu menu;
    addCommandItem(&menu, 7, "Delete", router);
    QAction* properties = addCommandItem(&menu, 8, "Properties...", router);
    setDefaultItem(&menu, 8);
    EXPECT_EQ(menu.defaultAction(), properties);
    // An id that no item carries leaves the default as it was.
    setDefaultItem(&menu, 99); // not in the menu: unchanged
    EXPECT_EQ(menu.defaultAction(), properties);
}

} // namespace
