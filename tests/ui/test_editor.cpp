// The structure editor end to end: inserting from the menu, moving, wiring by drag,
// undo and redo, save and reopen, delete rules, cut and paste.
#include <QDir>
#include <QFile>
#include <QMenu>

#include "appfixture.h"
#include "base/names.h"
#include "base/settings.h"
#include "sky/menus.h"

namespace {

int32_t childOfType(const KSModul& c, int32_t group, int32_t type) {
    for (int32_t i = 0; i < c.childCount(); ++i)
        if (c.child(i)->group == group && c.child(i)->type == type) return i;
    return -1;
}

int32_t firstAudioInput(const KSModul& m) {
    for (int32_t i = 0; i < m.inCount(); ++i)
        if (m.in(i)->isAudio()) return i;
    return -1;
}

QString tempPath(const char* name) {
    return QString::fromUtf8(tempFolder().c_str()) + "/" + name;
}

// What a structure is, as far as a reopen must keep it.
std::vector<std::string> describe(const KSModul& c) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < c.childCount(); ++i) {
        const KSModul& m = *c.child(i);
        out.push_back(std::to_string(m.group) + "." + std::to_string(m.type) + " @" +
                      std::to_string(m.pos.x) + "," + std::to_string(m.pos.y) +
                      (m.isMuted() ? " muted" : ""));
        for (int32_t p = 0; p < m.inCount(); ++p)
            if (m.in(p)->flags & kPortDisabled) out.push_back("  in " + std::to_string(p) + " off");
        for (int32_t p = 0; p < m.inCount(); ++p)
            for (int32_t w = 0; w < m.in(p)->wireCount(); ++w) {
                const KOutPort* src = m.in(p)->wire(w).source;
                out.push_back("  in " + std::to_string(p) + " <- child " +
                              std::to_string(c.childIndex(src->owner)) + " out " +
                              std::to_string(src->number()));
            }
    }
    return out;
}

TEST_F(AppTest, InsertWireUndoRedoSaveAndReopen) {
    const int32_t before = top().childCount(); // Audio In and Out of a new ensemble
    ASSERT_TRUE(run(2000));                    // Sawtooth
    ASSERT_TRUE(run(2382));                    // Multi 2-Pole
    ASSERT_TRUE(run(1960));                    // Amp
    ASSERT_EQ(top().childCount(), before + 3);
    KSModul& saw = *top().child(before);
    KSModul& filter = *top().child(before + 1);
    KSModul& amp = *top().child(before + 2);
    // Three inserts without a click cascade from the insert point (8, 8).
    EXPECT_EQ(saw.pos.x, 8);
    EXPECT_EQ(saw.pos.y, 8);
    EXPECT_EQ(filter.pos.x, 24);
    EXPECT_EQ(amp.pos.x, 40);
    EXPECT_EQ(amp.pos.y, 40);
    EXPECT_TRUE(amp.selected);
    EXPECT_FALSE(saw.selected);

    // Spread them out by dragging their name areas.
    const auto nameAt = [&](KSModul& m) {
        return viewOf(m).windowRect().topLeft() + QPoint(40, 5);
    };
    drag(nameAt(amp), nameAt(amp) + QPoint(400, 200));
    drag(nameAt(filter), nameAt(filter) + QPoint(200, 140));
    EXPECT_EQ(amp.pos.x, 440);
    EXPECT_EQ(amp.pos.y, 240);
    EXPECT_EQ(filter.pos.x, 224);

    // Wire saw -> filter -> amp by dragging from output pin to input pin.
    const int32_t fIn = firstAudioInput(filter), aIn = firstAudioInput(amp);
    ASSERT_GE(fIn, 0);
    ASSERT_GE(aIn, 0);
    drag(portPoint(saw, false, 0), portPoint(filter, true, fIn));
    drag(portPoint(amp, true, aIn), portPoint(filter, false, 2)); // either direction
    EXPECT_GE(filter.in(fIn)->findWire(saw.out(0)), 0);
    EXPECT_GE(amp.in(aIn)->findWire(filter.out(2)), 0);
    EXPECT_EQ(topWindow().wireViews().size(), 2u);

    // Mute the amp (selected by a click; not an undo step of its own) and set a value
    // through the port menu: the amp input's Mute ("Change Properties").
    drag(nameAt(amp), nameAt(amp));
    ASSERT_TRUE(run(1555));
    EXPECT_TRUE(amp.isMuted());
    TPortView* port = nullptr;
    for (const auto& c : viewOf(amp).children())
        if (auto* p = static_cast<TPortView*>(c.get()); p->isInput() && p->number == aIn) port = p;
    ASSERT_NE(port, nullptr);
    std::unique_ptr<QMenu> menu = topWindow().portMenu(*port);
    findCommandItem(menu.get(), 4002)->trigger();
    EXPECT_TRUE(amp.in(aIn)->flags & kPortDisabled);
    const std::vector<std::string> done = describe(top());
    ASSERT_TRUE(run(1050));
    EXPECT_FALSE(top().child(before + 2)->in(aIn)->flags & kPortDisabled);
    EXPECT_EQ(topWindow().wireViews().size(), 2u); // the window shows the restored tree
    ASSERT_TRUE(run(1050));                        // and the second wire goes
    EXPECT_EQ(topWindow().wireViews().size(), 1u);
    ASSERT_TRUE(run(1051));
    ASSERT_TRUE(run(1051));
    EXPECT_EQ(describe(top()), done);

    const QString path = tempPath("editor-roundtrip.ens");
    ASSERT_TRUE(app->document().saveAs(path));
    EXPECT_TRUE(app->ensemble().saved());
    app->document().newEnsemble();
    EXPECT_EQ(top().childCount(), before);
    app->document().openFile(path);
    EXPECT_EQ(describe(top()), done);
    EXPECT_EQ(app->document().recentFiles().entry(0), path);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AppTest, DraggingSnapsToTheGridAndMarksTheDocumentOnlyWhenItMoves) {
    ASSERT_TRUE(run(2000));
    KSModul& saw = *top().child(top().childCount() - 1);
    const QPoint grip = viewOf(saw).windowRect().topLeft() + QPoint(40, 5);
    KUndoList& undo = app->ensemble().undo();
    undo.markSaved();
    drag(grip, grip + QPoint(1, 0)); // less than half a grid step: nothing moves
    EXPECT_EQ(saw.pos.x, 8);
    EXPECT_TRUE(app->ensemble().saved());
    drag(grip, grip + QPoint(2, 0));
    EXPECT_EQ(saw.pos.x, 12);
    EXPECT_FALSE(app->ensemble().saved());
    EXPECT_EQ(undo.pendingKind(), kUndoNone); // the release ends the move's step
    const QPoint moved = viewOf(saw).windowRect().topLeft() + QPoint(40, 5);
    drag(moved, moved + QPoint(-2, 0)); // half way down goes to the higher multiple
    EXPECT_EQ(saw.pos.x, 12);
    drag(moved, moved + QPoint(-3, 0));
    EXPECT_EQ(saw.pos.x, 8);
    drag(moved, moved + QPoint(100, 60));
    EXPECT_EQ(saw.pos.x, 108);
    EXPECT_EQ(saw.pos.y, 68);
    EXPECT_EQ(viewOf(saw).windowRect().topLeft(), QPoint(108, 68));
}

TEST_F(AppTest, DroppingOnAWiredPortRemovesTheWireAndAgainRecreatesIt) {
    ASSERT_TRUE(run(2000));
    ASSERT_TRUE(run(1960));
    KSModul& saw = *top().child(top().childCount() - 2);
    KSModul& amp = *top().child(top().childCount() - 1);
    const QPoint grip = viewOf(amp).windowRect().topLeft() + QPoint(40, 5);
    drag(grip, grip + QPoint(200, 0));
    const int32_t in = firstAudioInput(amp);
    drag(portPoint(saw, false, 0), portPoint(amp, true, in));
    EXPECT_GE(amp.in(in)->findWire(saw.out(0)), 0);
    drag(portPoint(saw, false, 0), portPoint(amp, true, in));
    EXPECT_LT(amp.in(in)->findWire(saw.out(0)), 0);
    drag(portPoint(amp, true, in), portPoint(saw, false, 0));
    EXPECT_GE(amp.in(in)->findWire(saw.out(0)), 0);
    // A drop on nothing, or on a port of the same direction, changes nothing.
    drag(portPoint(saw, false, 0), QPoint(600, 400));
    EXPECT_EQ(amp.in(in)->wireCount(), 1);
}

TEST_F(AppTest, RubberBandSelectsWhatItTouchesAndDeleteKeepsAudioOut) {
    ASSERT_TRUE(run(2000));
    KSModul& saw = *top().child(top().childCount() - 1);
    ASSERT_NE(app->ensemble().audioOut, nullptr);
    // A band over the whole window takes the Audio In and Out too: nothing is deleted.
    drag(QPoint(2, 2), QPoint(700, 400));
    EXPECT_TRUE(saw.selected);
    EXPECT_TRUE(app->ensemble().audioOut->selected);
    const int32_t count = top().childCount();
    ASSERT_TRUE(run(1553));
    EXPECT_EQ(top().childCount(), count);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0],
              "You cannot use Cut, Copy, Delete or Save As\nwith an Audio In or Out.");
    // A plain click selects one view; Delete then removes it.
    const QPoint grip = viewOf(saw).windowRect().topLeft() + QPoint(40, 5);
    drag(grip, grip);
    EXPECT_FALSE(app->ensemble().audioOut->selected);
    ASSERT_TRUE(run(1553));
    EXPECT_EQ(top().childCount(), count - 1);
    EXPECT_EQ(childOfType(top(), 0, 88), -1);
}

TEST_F(AppTest, CutAndPasteKeepTheWiresBetweenTheModules) {
    ASSERT_TRUE(run(2000));
    ASSERT_TRUE(run(1960));
    const int32_t count = top().childCount();
    KSModul& saw = *top().child(count - 2);
    KSModul& amp = *top().child(count - 1);
    const int32_t in = firstAudioInput(amp);
    {
        KChangeBracket bracket(&app->ensemble());
        amp.pos = {200, 120};
        ASSERT_TRUE(amp.in(in)->connect(*saw.out(0)));
    }
    topWindow().rebuild();
    QFile::remove(TStructWnd::clipboardPath());
    EXPECT_FALSE(app->isEnabled(1552)); // no clipboard file yet
    saw.selected = amp.selected = true;
    ASSERT_TRUE(run(1550));
    EXPECT_EQ(top().childCount(), count - 2);
    EXPECT_TRUE(app->isEnabled(1552));
    topWindow().setInsertPoint({300, 300});
    ASSERT_TRUE(run(1552));
    ASSERT_EQ(top().childCount(), count);
    KSModul& saw2 = *top().child(count - 2);
    KSModul& amp2 = *top().child(count - 1);
    EXPECT_EQ(saw2.type, 88);
    EXPECT_GE(amp2.in(in)->findWire(saw2.out(0)), 0);
    EXPECT_TRUE(saw2.selected && amp2.selected);
    // Pasting again lands 16 pixels further on.
    ASSERT_TRUE(run(1552));
    EXPECT_EQ(top().child(count)->pos.x - saw2.pos.x, 16);
}

TEST_F(AppTest, NestedContainersOpenTheirOwnWindows) {
    KSModul* macro;
    {
        KChangeBracket bracket(&app->ensemble());
        macro = top().createChild(4, 0);
    }
    topWindow().rebuild();
    EXPECT_FALSE(app->isEnabled(3022)); // the top has no parent
    TStructWnd* inner = app->windows().openStructure(*macro);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->windowTitle(), "Macro - Structure");
    app->mainFrame().mdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(inner->parentWidget()));
    // Terminals can be inserted below the top only.
    EXPECT_TRUE(app->execute(2860));
    EXPECT_EQ(macro->childCount(), 1);
    EXPECT_EQ(macro->inCount(), 1);
    EXPECT_TRUE(app->isEnabled(3022));
    EXPECT_FALSE(run(2860));
}

} // namespace

namespace {

TEST_F(AppTest, CreateControlWiresARangedFaderToTheInput) {
    ASSERT_TRUE(run(2000)); // Sawtooth: P (event), A (audio amplitude)
    KSModul& saw = *top().child(top().childCount() - 1);
    {
        KChangeBracket bracket(&app->ensemble());
        saw.pos = {200, 100};
    }
    topWindow().rebuild();
    int32_t made = 0;
    for (int32_t n = 0; n < saw.inCount(); ++n) {
        TPortView* port = nullptr;
        for (const auto& c : viewOf(saw).children())
            if (auto* p = static_cast<TPortView*>(c.get()); p->isInput() && p->number == n)
                port = p;
        ASSERT_NE(port, nullptr);
        const int32_t style = saw.modType->inputs->slots[n].ctrlStyle;
        KSModul* c = topWindow().createControl(*port);
        if (style != kCtrlFader && style != kCtrlKnob) continue;
        ASSERT_NE(c, nullptr);
        ++made;
        EXPECT_EQ(c->group, kGroupSource);
        EXPECT_EQ(c->type, kSourceFader);
        EXPECT_EQ(c->pos.x, 104);
        EXPECT_STREQ(c->label.c_str(), saw.modType->inputs->slots[n].longLabel);
        EXPECT_GE(saw.in(n)->findWire(c->out(0)), 0);
        EXPECT_EQ(c->ctrlStyle, style);
        EXPECT_TRUE(c->selected);
    }
    EXPECT_GT(made, 0);
}

} // namespace

// The background colour comes from the settings as they are when the window is drawn:
// the program's own settings folder is chosen in main, after its globals are built.
TEST_F(AppTest, StructureBackgroundIsTheStoredColourWhenDrawn) {
    const QColor stored(0x10, 0x20, 0x30);
    TSettings::writeNumber("StructBG", 0x00302010); // 0x00BBGGRR
    EXPECT_EQ(TStructView::background(), stored);
    topWindow().view().update();
    QApplication::processEvents();
    const QImage picture = topWindow().view().grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() - 3), stored);
    TSettings::deleteValue("StructBG");
}
