// What the structure window must keep within reach: modules dragged to negative
// positions, and undo in an ensemble that took in an instrument file saved from a top
// structure (which holds the Audio In and Out).
#include <functional>

#include <QScrollBar>

#include "appfixture.h"
#include "mod/structfile.h"
#include "soundfiles.h"

namespace {

constexpr int32_t kInsertSawtooth = 2000;
constexpr int32_t kTileHorizontally = 24362, kTileVertically = 24363;

class StructReachTest : public AppTest {
  protected:
    KSModul* firstSelected() {
        for (int32_t c = 0; c < top().childCount(); ++c)
            if (top().child(c)->selected) return top().child(c);
        return nullptr;
    }
    // A pointer drag given in the view's own (window) coordinates, each step turned
    // into the widget's as the surface grows under the pointer.
    void dragInWindow(QPoint from, QPoint to) {
        TStructView& v = topWindow().view();
        QTest::mousePress(&v, Qt::LeftButton, {}, v.widgetPointOf(from));
        QTest::mouseMove(&v, v.widgetPointOf((from + to) / 2));
        QTest::mouseMove(&v, v.widgetPointOf(to));
        QTest::mouseRelease(&v, Qt::LeftButton, {}, v.widgetPointOf(to));
    }
    // The module's box lies on the drawing surface, and a click there selects it.
    void expectReachable(KSModul& m, const char* when) {
        TStructView& v = topWindow().view();
        const QRect box = viewOf(m).windowRect().translated(-v.origin());
        EXPECT_TRUE(v.rect().contains(box)) << when << ": box " << box.x() << "," << box.y();
        QTest::mouseClick(&v, Qt::LeftButton, {}, v.widgetPointOf(QPoint(-1000, -1000)));
        m.selected = false;
        QTest::mouseClick(&v, Qt::LeftButton, {}, box.center());
        EXPECT_TRUE(m.selected) << when;
    }
};

TEST_F(StructReachTest, AModuleDraggedLeftAndUpStaysReachable) {
    ASSERT_TRUE(run(kInsertSawtooth));
    KSModul& saw = *firstSelected();
    const QPoint grab = viewOf(saw).windowRect().center();
    const QPoint start(saw.pos.x, saw.pos.y);
    dragInWindow(grab, grab + QPoint(-200, -150));
    EXPECT_EQ(QPoint(saw.pos.x, saw.pos.y), start + QPoint(-200, -148)) << "snapped to the grid";
    EXPECT_LE(topWindow().view().origin().x(), saw.pos.x);
    EXPECT_LE(topWindow().view().origin().y(), saw.pos.y);
    expectReachable(saw, "after the drag");
    // Scrolled to the far left and top, the box is in sight.
    topWindow().horizontalScrollBar()->setValue(0);
    topWindow().verticalScrollBar()->setValue(0);
    const QRect box = viewOf(saw).windowRect().translated(-topWindow().view().origin());
    EXPECT_TRUE(topWindow().viewport()->rect().contains(box.topLeft()));

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"tiled horizontally", [&] { app->execute(kTileHorizontally); }},
        {"tiled vertically", [&] { app->execute(kTileVertically); }},
        {"rebuilt", [&] { topWindow().rebuild(); }},
    };
    for (const Step& s : steps) {
        s.act();
        QApplication::processEvents();
        expectReachable(saw, s.name);
    }
}

TEST_F(StructReachTest, AnInstrumentSavedFromTheTopComesInWithoutAudioInAndOut) {
    // The top structure, saved as an instrument, holds the Audio In and Out.
    const QString voice = tempPath("voice.ism");
    saveModule(top(), ts(voice));
    const int32_t before = top().childCount();
    topWindow().insertFile(voice);
    ASSERT_EQ(top().childCount(), before + 1);
    KSModul& instr = *top().child(before);
    for (int32_t c = 0; c < instr.childCount(); ++c)
        EXPECT_FALSE(instr.child(c)->isAudioIn() || instr.child(c)->isAudioOut());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], msgAudioInOutInMacros.text().c_str());

    // Deleted and brought back by undo, and the insert undone: nothing to report.
    messages.shown.clear();
    instr.selected = true;
    topWindow().deleteSelection();
    ASSERT_EQ(top().childCount(), before);
    app->ensemble().undo().undo();
    EXPECT_EQ(top().childCount(), before + 1);
    app->ensemble().undo().undo();
    EXPECT_EQ(top().childCount(), before);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
}

} // namespace
